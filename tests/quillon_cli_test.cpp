// The quillon program end to end: what it prints, how it exits, and what a
// run leaves on disk. Each test runs the built program in a fresh folder.
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <libexslt/exsltconfig.h>
#include <libxml/xmlversion.h>
#include <libxslt/xsltconfig.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

extern char** environ;

namespace {

const std::string kBanner =
    "quillon v1.0 (beta) - xml to html converter.\n"
    "Copyright (C) 2026 the quillon developers; terms and details in README.md \n"
    "https://quillon.example.org/\n"
    "quillon@example.org\n\n";

const std::string kUsage =
    "Usage:\n\n"
    "quillon -xsl <xsl file> -xml <xml file> -html <html file>\n\n"
    "-xsl <xsl file>      supply xsl file name\n"
    "-xml <xml file>      supply xml file name\n"
    "-html <html file>    output html file name\n"
    "-?/-h                displays this message.\n\n"
    "example:\n\n"
    "quillon -xsl test.xsl -xml test.xml -html test.html\n\n";

const std::string kInvalidOptions = "Invalid options supplied...see help\n";

// The library versions this test was built against, which are the ones the
// program runs with here.
const std::string kVersions = [] {
  const auto Dotted = [](long n) {
    return std::to_string(n / 10000) + "." + std::to_string(n / 100 % 100) + "." +
           std::to_string(n % 100);
  };
  return "quillon 1.0\nlibxml2 " + Dotted(LIBXML_VERSION) + ", libxslt " +
         Dotted(LIBXSLT_VERSION) + ", libexslt " + Dotted(LIBEXSLT_VERSION) + "\n";
}();

std::string Succeeded(const std::string& output) {
  return kBanner + "\nSUCCESS:" + output + " has been generated...\n\n";
}
std::string Failed(const std::string& output) {
  return kBanner + "\nHTML " + output + " generation failed\n\n";
}

// A stylesheet made of the given top-level elements.
std::string Xsl(const std::string& body) {
  return "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\""
         " xmlns:exsl=\"http://exslt.org/common\" extension-element-prefixes=\"exsl\">" +
         body + "</xsl:stylesheet>";
}

const std::string kCopyXsl = Xsl(
    "<xsl:output method=\"html\"/>"
    "<xsl:template match=\"/\"><html><body><xsl:copy-of select=\"*\"/></body></html>"
    "</xsl:template>");
const std::string kCopyXml = "<?xml version=\"1.0\"?>\n<list><item>one</item></list>\n";
const std::string kCopyHtml = "<html><body><list><item>one</item></list></body></html>\n";


mode_t ModeOf(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

struct RunResult {
  std::string out;
  std::string err;
  int nExit = -1;    // -1: killed by a signal (a crash, or the watchdog)
  long nPeakKb = 0;  // the program's maximum resident set size
};

// Far above what any failing run here needs (the 50 MB value is read once),
// far below what an entity expansion that got through would take.
constexpr long kPeakLimitKb = 1024 * 1024;

// A run still going after this long has hung; the watchdog kills it, so the
// test fails instead of waiting for ever. It is no speed goal: every run of
// these tests ends within a second or two.
constexpr unsigned kWatchdogSeconds = 120;

// Text n times over.
std::string Repeated(const std::string& text, size_t n) {
  std::string out;
  out.reserve(text.size() * n);
  for (size_t i = 0; i < n; ++i) out += text;
  return out;
}

// The last line of a text, without its line break.
std::string LastLine(const std::string& text) {
  const std::string body =
      !text.empty() && text.back() == '\n' ? text.substr(0, text.size() - 1) : text;
  const size_t nStart = body.rfind('\n');
  return nStart == std::string::npos ? body : body.substr(nStart + 1);
}

class QuillonTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    m_work = m_folder / "work";
    fs::create_directory(m_work);
  }

  // How a program is started, beyond its arguments.
  struct Launch {
    mode_t nUmask = 022;
    std::vector<std::string> env;  // NAME=value, added to the test's own
    int nStdin = -1;               // -1: /dev/null
    fs::path appendStdoutTo;       // empty: a pipe that the run's result gets
    bool bOtherUser = false;       // when the test runs as root: as nobody
    rlim_t nOpenFiles = 0;         // a limit on open descriptors (ulimit -n); 0: none
    long nAddressSpaceKb = 0;      // ulimit -v; 0: as the test has it
  };

  // The program to run: for the other user, a copy beside the work folder,
  // since that user may not reach the build folder (a checkout under a
  // private folder); the test's folders are opened to it.
  std::string ProgramFor(const Launch& launch) {
    if (!launch.bOtherUser || ::geteuid() != 0) return QUILLON_BINARY;
    const fs::path copy = m_folder / "quillon";
    if (!fs::exists(copy)) {
      fs::copy_file(QUILLON_BINARY, copy);
      ::chmod(copy.c_str(), 0755);
      ::chmod(m_folder.c_str(), 0755);
    }
    return copy.string();
  }

  // Runs a program (found on PATH unless the name has a slash) in the work
  // folder; captures standard output, standard error and the exit status.
  RunResult RunProgram(std::vector<std::string> args, const Launch& launch) {
    RunResult result;
    const fs::path errPath = m_folder / "stderr";
    // Everything the child needs is ready before the fork: it only makes
    // system calls until it runs the program.
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = launch.env;
    for (char** p = environ; *p; ++p) env.push_back(*p);
    std::vector<char*> envp;
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    const bool bAsNobody = launch.bOtherUser && ::geteuid() == 0;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return result;
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int nErr = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      const int nOut = launch.appendStdoutTo.empty()
                           ? fds[1]
                           : ::open(launch.appendStdoutTo.c_str(), O_WRONLY | O_APPEND);
      const int nIn = launch.nStdin >= 0 ? launch.nStdin : ::open("/dev/null", O_RDONLY);
      if (nOut < 0 || ::dup2(nOut, 1) < 0 || nErr < 0 || ::dup2(nErr, 2) < 0 || nIn < 0 ||
          ::dup2(nIn, 0) < 0 || ::chdir(m_work.c_str()) != 0)
        ::_exit(126);
      if (bAsNobody && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(126);
      ::umask(launch.nUmask);
      const struct rlimit openFiles {launch.nOpenFiles, launch.nOpenFiles};
      if (launch.nOpenFiles != 0 && ::setrlimit(RLIMIT_NOFILE, &openFiles) != 0) ::_exit(126);
      const rlim_t nAddressSpace = static_cast<rlim_t>(launch.nAddressSpaceKb) * 1024;
      const struct rlimit addressSpace {nAddressSpace, nAddressSpace};
      if (launch.nAddressSpaceKb > 0 && ::setrlimit(RLIMIT_AS, &addressSpace) != 0) ::_exit(126);
      ::alarm(kWatchdogSeconds);  // survives the exec
      ::execvpe(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    ::close(fds[1]);
    char buffer[4096];
    ssize_t nRead;
    while ((nRead = ::read(fds[0], buffer, sizeof buffer)) > 0 || (nRead < 0 && errno == EINTR))
      if (nRead > 0) result.out.append(buffer, static_cast<size_t>(nRead));
    ::close(fds[0]);
    int nStatus = 0;
    struct rusage usage {};
    if (pid > 0 && ::wait4(pid, &nStatus, 0, &usage) == pid) {
      if (WIFEXITED(nStatus)) result.nExit = WEXITSTATUS(nStatus);
      result.nPeakKb = usage.ru_maxrss;
    }
    result.err = ReadFile(errPath);
    return result;
  }
  RunResult RunProgram(std::vector<std::string> args, mode_t nUmask = 022) {
    Launch launch;
    launch.nUmask = nUmask;
    return RunProgram(std::move(args), launch);
  }

  RunResult Quillon(const std::vector<std::string>& args, const Launch& launch) {
    std::vector<std::string> all{ProgramFor(launch)};
    all.insert(all.end(), args.begin(), args.end());
    return RunProgram(all, launch);
  }
  RunResult Quillon(const std::vector<std::string>& args, mode_t nUmask = 022) {
    Launch launch;
    launch.nUmask = nUmask;
    return Quillon(args, launch);
  }

  // What the reference processor prints for the same files.
  std::string Reference(const std::string& xsl, const std::string& xml) {
    const RunResult r = RunProgram({"xsltproc", xsl, xml});
    EXPECT_EQ(r.nExit, 0) << "xsltproc " << xsl << " " << xml << ": " << r.err;
    return r.out;
  }

  fs::path Work(const std::string& name) const { return m_work / name; }
  void Put(const std::string& name, const std::string& text) const { WriteFile(Work(name), text); }

  // The names in the work folder, sorted: a leftover temporary file shows.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_work))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Every path under the work folder, folders included, sorted.
  std::vector<std::string> Tree() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(m_work))
      names.push_back(fs::relative(entry.path(), m_work).string());
    std::sort(names.begin(), names.end());
    return names;
  }
  void ClearWork() {
    fs::remove_all(m_work);
    fs::create_directory(m_work);
  }

  fs::path m_work;
};

using Args = std::vector<std::string>;

// --- the command line ------------------------------------------------------

const std::string kOptionsAre =
    "options are -xsl, -xml and -html, each followed by its value\n";
const std::string kParametersAre =
    "quillon: stylesheet parameters are set in a customization layer, a small stylesheet that "
    "imports yours and sets them with xsl:param; see \"Passing parameters\" in the README and "
    "the manual page (man quillon)\n";

TEST_F(QuillonTest, CommandLinesThatRunNothing) {
  struct Case {
    Args args;
    std::string after;  // what follows the banner
    int nExit;
    std::string err;    // exactly what goes to standard error
  };
  const Case kCases[] = {
      // a single help word asks for the usage text, in any letter case
      {{"-h"}, kUsage, 0, ""},
      {{"-?"}, kUsage, 0, ""},
      {{"--help"}, kUsage, 0, ""},
      {{"-H"}, kUsage, 0, ""},
      {{"--HeLp"}, kUsage, 0, ""},
      // so does --version, which names the versions on standard error
      {{"--version"}, kUsage, 0, kVersions},
      {{"--VERSION"}, kUsage, 0, kVersions},
      // any other count of arguments is refused with the usage text and why
      {{}, kUsage, 2, "quillon: no options given; " + kOptionsAre},
      {{"-h", "-h"}, kUsage, 2, "quillon: unknown option '-h'; " + kOptionsAre},
      {{"-help"}, kUsage, 2, "quillon: unknown option '-help'; " + kOptionsAre},
      {{"--version", "x"}, kUsage, 2, "quillon: unknown option '--version'; " + kOptionsAre},
      {{"-xsl", "a.xsl", "-xml", "a.xml", "-html"}, kUsage, 2,
       "quillon: option -html is not followed by its value\n"},
      {{"-xsl", "a.xsl", "-xml", "a.xml"}, kUsage, 2, "quillon: option -html is missing\n"},
      {{"-xsl", "a.xsl", "-xml", "a.xml", "-html", "a.html", "extra"}, kUsage, 2,
       "quillon: unknown option 'extra'; " + kOptionsAre},
      // six arguments with a word that is no option name, whole
      {{"--xsl=orders.xsl", "-xml", "a.xml", "-html", "a.html", "x"}, kUsage, 2,
       "quillon: unknown option '--xsl=orders.xsl'; " + kOptionsAre},
      {{"-xsl", "a.xsl", "-xml", "a.xml", "-out", "a.html"}, kUsage, 2,
       "quillon: unknown option '-out'; " + kOptionsAre},
      {{"-xsl", "a.xsl", "-xmlx", "a.xml", "-html", "a.html"}, kUsage, 2,
       "quillon: unknown option '-xmlx'; " + kOptionsAre},
      {{"-xsl", "a.xsl", "-xml", "a.xml", "html", "a.html"}, kUsage, 2,
       "quillon: unknown option 'html'; " + kOptionsAre},
      // xsltproc's ways of passing a parameter: told where quillon's is
      {{"--param", "n", "1", "-xsl", "a.xsl", "-xml", "a.xml", "-html", "a.html"}, kUsage, 2,
       "quillon: unknown option '--param'; " + kOptionsAre + kParametersAre},
      {{"-xsl", "a.xsl", "--stringparam", "n", "v", "-xml", "a.xml", "-html", "a.html"}, kUsage,
       2, "quillon: unknown option '--stringparam'; " + kOptionsAre + kParametersAre},
      {{"-xsl", "a.xsl", "-xml", "a.xml", "-param", "n"}, kUsage, 2,
       "quillon: unknown option '-param'; " + kOptionsAre + kParametersAre},
      {{"-p", "n", "1"}, kUsage, 2,
       "quillon: unknown option '-p'; " + kOptionsAre + kParametersAre},
      // a repeated option leaves another one missing; both are named
      {{"-xsl", "a.xsl", "-XSL", "b.xsl", "-html", "a.html"}, kInvalidOptions, 2,
       "quillon: option -xsl is given twice\nquillon: option -xml is missing\n"},
      {{"-html", "a.html", "-xml", "a.xml", "-html", "b.html"}, kInvalidOptions, 2,
       "quillon: option -html is given twice\nquillon: option -xsl is missing\n"},
  };
  for (const Case& c : kCases) {
    std::string line;
    for (const std::string& arg : c.args) line += " [" + arg + "]";
    const RunResult r = Quillon(c.args);
    EXPECT_EQ(r.out, kBanner + c.after) << line;
    EXPECT_EQ(r.nExit, c.nExit) << line;
    EXPECT_EQ(r.err, c.err) << line;
    EXPECT_TRUE(Entries().empty()) << line;
  }
}

TEST_F(QuillonTest, OptionsInAnyOrderAndCaseWithValuesTakenAsTyped) {
  struct Case {
    std::string xsl, xml, html;
    Args args;
  };
  const Case kCases[] = {
      {"s.xsl", "d.xml", "out.html", {"-xsl", "s.xsl", "-xml", "d.xml", "-html", "out.html"}},
      {"s.xsl", "d.xml", "out.html", {"-HTML", "out.html", "-Xml", "d.xml", "-xSL", "s.xsl"}},
      {"my style.xsl", "my data.xml", "my page.html",
       {"-xml", "my data.xml", "-xsl", "my style.xsl", "-html", "my page.html"}},
      // a value that reads like an option is a file name
      {"-xml", "-html", "-xsl", {"-xsl", "-xml", "-xml", "-html", "-html", "-xsl"}},
      // the output name is a file name, never a URI to unescape
      {"s.xsl", "d.xml", "report%20v1.html", {"-xsl", "s.xsl", "-xml", "d.xml", "-html", "report%20v1.html"}},
  };
  for (const Case& c : kCases) {
    fs::remove_all(m_work);
    fs::create_directory(m_work);
    Put(c.xsl, kCopyXsl);
    Put(c.xml, kCopyXml);
    const RunResult r = Quillon(c.args);
    EXPECT_EQ(r.out, Succeeded(c.html)) << c.html << ": " << r.err;
    EXPECT_EQ(r.nExit, 0) << c.html;
    EXPECT_EQ(ReadFile(Work(c.html)), kCopyHtml) << c.html;
    std::vector<std::string> expected{c.xsl, c.xml, c.html};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Entries(), expected) << c.html;
  }
}

// --- what the output holds -------------------------------------------------

TEST_F(QuillonTest, OutputIsByteForByteTheReferenceProcessors) {
  const std::string kExamples = QUILLON_EXAMPLES_DIR;
  const std::string kData = QUILLON_TEST_DATA_DIR;
  const struct {
    std::string xsl, xml;
  } kCases[] = {
      // the bundled page: HTML method, doctype, indentation, meta charset
      {kExamples + "/test.xsl", kExamples + "/test.xml"},
      // entities, DTD default attributes, CDATA; XML re-encoded to Latin-1
      {kData + "/xml-latin1.xsl", kData + "/catalog.xml"},
      {kData + "/text.xsl", kData + "/catalog.xml"},
      // EXSLT and a local document() read
      {kData + "/exslt.xsl", kData + "/catalog.xml"},
  };
  for (const auto& c : kCases) {
    const std::string expected = Reference(c.xsl, c.xml);
    ASSERT_FALSE(expected.empty()) << c.xsl;
    const RunResult r = Quillon({"-xsl", c.xsl, "-xml", c.xml, "-html", "out.html"});
    EXPECT_EQ(r.nExit, 0) << c.xsl << ": " << r.err;
    EXPECT_EQ(ReadFile(Work("out.html")), expected) << c.xsl;
  }
}

TEST_F(QuillonTest, EmptyResultGivesAnEmptyFile) {
  Put("s.xsl", Xsl("<xsl:template match=\"/\"/>"));
  Put("d.xml", kCopyXml);
  const RunResult r = Quillon({"-xsl", "s.xsl", "-xml", "d.xml", "-html", "out.html"});
  EXPECT_EQ(r.out, Succeeded("out.html"));
  EXPECT_EQ(r.nExit, 0);
  EXPECT_TRUE(fs::exists(Work("out.html")));
  EXPECT_EQ(ReadFile(Work("out.html")), "");
}

// The page would replace a file that the run reads: refused before the
// work, with the reason, and the file left as it was.
TEST_F(QuillonTest, OutputThatIsTheInputOrTheStylesheetIsRefused) {
  Put("s.xsl", kCopyXsl);
  Put("d.xml", kCopyXml);
  fs::create_symlink("s.xsl", Work("link.xsl"));
  const struct {
    const char* pszTarget;
    const char* pszReason;
  } kCases[] = {
      {"d.xml", "it is this run's input, which the page would replace"},
      {"s.xsl", "it is this run's stylesheet, which the page would replace"},
      {"./s.xsl", "it is this run's stylesheet, which the page would replace"},
      {"link.xsl", "it is this run's stylesheet, which the page would replace"},
  };
  for (const auto& c : kCases) {
    const RunResult r = Quillon({"-xsl", "s.xsl", "-xml", "d.xml", "-html", c.pszTarget});
    EXPECT_EQ(r.out, Failed(c.pszTarget));
    EXPECT_EQ(r.nExit, 1) << c.pszTarget;
    EXPECT_EQ(LastLine(r.err),
              std::string("quillon: cannot write '") + c.pszTarget + "': " + c.pszReason)
        << r.err;
    EXPECT_EQ(ReadFile(Work("d.xml")), kCopyXml) << c.pszTarget;
    EXPECT_EQ(ReadFile(Work("s.xsl")), kCopyXsl) << c.pszTarget;
    EXPECT_EQ(Entries(), (std::vector<std::string>{"d.xml", "link.xsl", "s.xsl"})) << c.pszTarget;
  }
}

TEST_F(QuillonTest, StandardOutputAsTargetGetsThePageBetweenTheMessages) {
  Put("s.xsl", kCopyXsl);
  Put("d.xml", kCopyXml);
  const RunResult r = Quillon({"-xsl", "s.xsl", "-xml", "d.xml", "-html", "/dev/stdout"});
  EXPECT_EQ(r.out, kBanner + kCopyHtml + "\nSUCCESS:/dev/stdout has been generated...\n\n");
  EXPECT_EQ(r.nExit, 0);
}

TEST_F(QuillonTest, ExtensionDocumentsAreWrittenToLocalFiles) {
  Put("s.xsl", Xsl("<xsl:template match=\"/\">"
                   "<exsl:document href=\"side.txt\" method=\"text\">side</exsl:document><main/>"
                   "</xsl:template>"));
  Put("d.xml", kCopyXml);
  const RunResult r = Quillon({"-xsl", "s.xsl", "-xml", "d.xml", "-html", "out.html"});
  EXPECT_EQ(r.nExit, 0) << r.err;
  EXPECT_EQ(ReadFile(Work("side.txt")), "side");
}

// In XSLT 1.0 a document() that cannot be loaded is a recoverable error: an
// empty node-set and the library's warning, and the run goes on.
TEST_F(QuillonTest, MissingDocumentIsAnEmptyNodeSetAndAWarning) {
  Put("s.xsl", Xsl("<xsl:output method=\"html\"/><xsl:template match=\"/\"><p>"
                   "<xsl:copy-of select=\"document('missing.xml')\"/>"
                   "<xsl:value-of select=\"count(document('missing.xml'))\"/></p>"
                   "</xsl:template>"));
  Put("d.xml", kCopyXml);
  const RunResult r = Quillon({"-xsl", "s.xsl", "-xml", "d.xml", "-html", "out.html"});
  EXPECT_EQ(r.out, Succeeded("out.html"));
  EXPECT_EQ(r.nExit, 0) << r.err;
  EXPECT_NE(r.err.find("missing.xml"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(Work("out.html")), "<p>0</p>\n");
}

// --- file modes ------------------------------------------------------------

TEST_F(QuillonTest, NewFileTakesTheUmaskAndAReplacedFileKeepsItsMode) {
  Put("s.xsl", kCopyXsl);
  Put("d.xml", kCopyXml);
  const struct {
    mode_t nUmask;
    int nExistingMode;  // -1: no file before the run
    mode_t nExpected;
  } kCases[] = {
      {022, -1, 0644}, {077, -1, 0600}, {002, -1, 0664},
      {022, 0600, 0600}, {077, 0755, 0755}, {002, 0640, 0640},
  };
  for (const auto& c : kCases) {
    fs::remove(Work("out.html"));
    if (c.nExistingMode >= 0) {
      Put("out.html", "old");
      ::chmod(Work("out.html").c_str(), static_cast<mode_t>(c.nExistingMode));
    }
    const RunResult r = Quillon({"-xsl", "s.xsl", "-xml", "d.xml", "-html", "out.html"}, c.nUmask);
    EXPECT_EQ(r.nExit, 0) << r.err;
    EXPECT_EQ(ModeOf(Work("out.html")), c.nExpected)
        << "umask " << std::oct << c.nUmask << ", before " << c.nExistingMode;
    EXPECT_EQ(ReadFile(Work("out.html")), kCopyHtml);
  }
}

TEST_F(QuillonTest, ThroughASymbolicLinkTheTargetIsReplacedAndTheLinkStays) {
  Put("s.xsl", kCopyXsl);
  Put("d.xml", kCopyXml);
  Put("real.html", "old");
  fs::create_symlink("real.html", Work("link.html"));
  const RunResult r = Quillon({"-xsl", "s.xsl", "-xml", "d.xml", "-html", "link.html"});
  EXPECT_EQ(r.nExit, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(Work("link.html")));
  EXPECT_EQ(ReadFile(Work("real.html")), kCopyHtml);
}

// --- failures leave the output as it was -----------------------------------

TEST_F(QuillonTest, FailedRunsLeaveTheOutputAsItWas) {
  const std::string kRecursion = Xsl(
      "<xsl:template match=\"/\"><xsl:call-template name=\"again\"/></xsl:template>"
      "<xsl:template name=\"again\"><x><xsl:call-template name=\"again\"/></x></xsl:template>");
  // Nine levels of ten references each: 10^9 expansions of "ha".
  const std::string kLaughs = [] {
    std::string dtd = "<!DOCTYPE x [<!ENTITY l0 \"ha\">";
    for (int i = 1; i <= 9; ++i)
      dtd += "<!ENTITY l" + std::to_string(i) + " \"" +
             Repeated("&l" + std::to_string(i - 1) + ";", 10) + "\">";
    return dtd + "]>";
  }();
  const std::string kJunk = [] {
    std::string bytes;
    for (int i = 0; i < 4096; ++i) bytes += static_cast<char>((i * 7919 + 13) % 256);
    return bytes;
  }();
  const struct {
    const char* pszWhat;
    std::optional<std::string> xsl;  // none: no stylesheet file
    std::optional<std::string> xml;  // none: no input file
    const char* pszSays = "";        // part of the library's report
  } kCases[] = {
      // quillon's own reason for a file it cannot read
      {"missing stylesheet", std::nullopt, kCopyXml,
       "quillon: cannot read stylesheet 's.xsl': No such file or directory\n"},
      {"missing input", kCopyXsl, std::nullopt,
       "quillon: cannot read input 'd.xml': No such file or directory\n"},
      // the library's, with file and line
      {"stylesheet not well-formed", "<xsl:stylesheet", kCopyXml, "s.xsl:1: parser error"},
      {"input not well-formed", kCopyXsl, "<list><item></list>",
       "d.xml:1: parser error : Opening and ending tag mismatch"},
      {"not a stylesheet", "<html/>", kCopyXml,
       "compilation error: file s.xsl line 1 element html"},
      {"stylesheet does not compile",
       Xsl("<xsl:template match=\"/\"><xsl:value-of select=\"((\"/></xsl:template>"), kCopyXml,
       "compilation error: file s.xsl line 1 element value-of"},
      {"runtime error",
       Xsl("<xsl:template match=\"/\"><xsl:element name=\"{'1bad'}\"/></xsl:template>"), kCopyXml,
       "runtime error: file s.xsl line 1 element element"},
      {"unknown function at run time",
       Xsl("<xsl:template match=\"/\"><xsl:value-of select=\"nosuch(1)\"/></xsl:template>"),
       kCopyXml, "runtime error: file s.xsl line 1 element value-of"},
      // a stop, which the stylesheet's own message may not make plain
      {"terminating message",
       Xsl("<xsl:template match=\"/\"><out>partial</out>"
           "<xsl:message terminate=\"yes\">stop</xsl:message></xsl:template>"),
       kCopyXml, "stop\nquillon: the transformation was stopped"},
      // the limit itself, not an option of another program's to raise it
      {"endless recursion", kRecursion, kCopyXml,
       "A potential infinite template recursion was detected.\n"
       "The limit is 3000 nested template calls and variables/params.\n"},
      // hostile or broken input: each is stopped by the parser's own checks
      {"empty input", kCopyXsl, std::string(), "Document is empty"},
      {"empty stylesheet", std::string(), kCopyXml, "Document is empty"},
      {"binary junk", kCopyXsl, kJunk, "Start tag expected"},
      {"truncated input", kCopyXsl, kCopyXml.substr(0, kCopyXml.size() / 2),
       "Couldn't find end of Start Tag"},
      {"undeclared entity", kCopyXsl, "<list>&nosuch;</list>", "Entity 'nosuch' not defined"},
      {"billion laughs", kCopyXsl, kLaughs + "<list>&l9;</list>", "entity reference loop"},
      {"billion laughs in the stylesheet",
       kLaughs + Xsl("<xsl:template match=\"/\">&l9;</xsl:template>"), kCopyXml,
       "entity reference loop"},
      {"quadratic blow-up", kCopyXsl,
       "<!DOCTYPE list [<!ENTITY e \"" + std::string(100000, 'x') + "\">]><list>" +
           Repeated("&e;", 100000) + "</list>",
       "entity reference loop"},
      {"100,000-deep nesting", kCopyXsl, Repeated("<a>", 100000) + Repeated("</a>", 100000),
       "Excessive depth in document"},
      {"50 MB attribute value", kCopyXsl, "<list a=\"" + std::string(50u << 20, 'v') + "\"/>",
       "AttValue length too long"},
      {"UTF-16 declared, UTF-8 given", kCopyXsl,
       "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<list>one</list>",
       "labelled UTF-16 but has UTF-8 content"},
      {"UTF-8 declared, Latin-1 given", kCopyXsl,
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<list>caf\xe9</list>",
       "Input is not proper UTF-8"},
      {"unknown encoding", kCopyXsl,
       "<?xml version=\"1.0\" encoding=\"no-such-charset\"?>\n<list/>", "Unsupported encoding"},
  };
  for (const auto& c : kCases) {
    for (const bool bExisting : {false, true}) {
      fs::remove_all(m_work);
      fs::create_directory(m_work);
      if (c.xsl) Put("s.xsl", *c.xsl);
      if (c.xml) Put("d.xml", *c.xml);
      if (bExisting) {
        Put("out.html", "precious\n");
        ::chmod(Work("out.html").c_str(), 0640);
      }
      const std::vector<std::string> before = Entries();
      const RunResult r = Quillon({"-xsl", "s.xsl", "-xml", "d.xml", "-html", "out.html"});
      const std::string what = std::string(c.pszWhat) + (bExisting ? ", existing output" : "");
      EXPECT_EQ(r.out, Failed("out.html")) << what;
      EXPECT_EQ(r.nExit, 1) << what;
      EXPECT_NE(r.err, "") << what << ": the library says why";
      EXPECT_NE(r.err.find(c.pszSays), std::string::npos) << what << ": " << r.err.substr(0, 400);
      EXPECT_EQ(r.err.find("--maxdepth"), std::string::npos) << what;
      // after the libraries' reports, one line of quillon's says what happened
      EXPECT_EQ(LastLine(r.err).rfind("quillon: ", 0), 0u) << what << ": " << LastLine(r.err);
      EXPECT_EQ(Entries(), before) << what;
      // An expansion that the parser let through would take gigabytes.
      EXPECT_LT(r.nPeakKb, kPeakLimitKb) << what;
      if (bExisting) {
        EXPECT_EQ(ReadFile(Work("out.html")), "precious\n") << what;
        EXPECT_EQ(ModeOf(Work("out.html")), 0640u) << what;
      }
    }
  }
}

// A target that cannot be written fails before anything is read: the
// stylesheet here is not even well-formed and the input is missing, and
// only the output's line shows. /dev/full shows its error only when the
// bytes are written out, after the work.
TEST_F(QuillonTest, OutputThatCannotBeWrittenFailsAndSaysWhy) {
  Put("s.xsl", kCopyXsl);
  Put("d.xml", kCopyXml);
  Put("broken.xsl", "<xsl:stylesheet");
  fs::create_directory(Work("folder"));
  fs::create_symlink("nowhere/x.html", Work("dangling.html"));
  fs::create_symlink("loop.html", Work("loop.html"));
  const std::string kLongName(300, 'n');
  const struct {
    std::string target;
    std::string reason;  // what follows "quillon: cannot write '<target>': "
    bool bBeforeTheWork = true;
  } kCases[] = {
      {"/dev/full", "No space left on device", false},
      {"folder", "Is a directory"},
      {"d.xml/x.html", "Not a directory"},
      {"d.xml/new/x.html", "Not a directory"},
      {"", "No such file or directory (no file name was given)"},
      {"dangling.html",
       "No such file or directory (a symbolic link to a place that does not exist)"},
      {"loop.html", "Too many levels of symbolic links"},
      {kLongName, "File name too long"},
      // a file system that takes no new files, even from root
      {"/sys/x.html", "Permission denied"},
  };
  const std::vector<std::string> before = Entries();
  for (const auto& c : kCases) {
    const RunResult r =
        c.bBeforeTheWork
            ? Quillon({"-xsl", "broken.xsl", "-xml", "missing.xml", "-html", c.target})
            : Quillon({"-xsl", "s.xsl", "-xml", "d.xml", "-html", c.target});
    EXPECT_EQ(r.out, Failed(c.target)) << c.target;
    EXPECT_EQ(r.nExit, 1) << c.target;
    const std::string line = "quillon: cannot write '" + c.target + "': " + c.reason + "\n";
    EXPECT_EQ(r.err.find(line), c.bBeforeTheWork ? 0 : r.err.size() - line.size())
        << c.target << ": " << r.err;
    EXPECT_EQ(Entries(), before) << c.target;
    EXPECT_TRUE(fs::is_empty(Work("folder"))) << c.target;
  }
}

// The page's missing folders are made, as the reference processor makes
// them, and its side documents are relative to that folder even though it
// did not exist: the same files, byte for byte, as xsltproc -o. A run that
// fails removes the folders it made.
TEST_F(QuillonTest, MissingFoldersOfThePageAreMadeAndSideDocumentsGoThere) {
  const std::string kSides =
      "<exsl:document href=\"chapter.html\" method=\"text\">chapter</exsl:document>"
      "<exsl:document href=\"newdir/toc.html\" method=\"text\">toc</exsl:document>";
  const std::string kWriting = Xsl("<xsl:output method=\"text\"/><xsl:template match=\"/\">" +
                                   kSides + "index</xsl:template>");
  const std::string kStopping =
      Xsl("<xsl:template match=\"/\">" + kSides +
          "<xsl:message terminate=\"yes\">stop</xsl:message></xsl:template>");
  const struct {
    const char* pszPage;
    bool bFolderThere;  // "folder" exists, empty
  } kCases[] = {
      {"newdir/index.html", false},
      {"a/b/c/index.html", false},
      {"folder/new/index.html", true},
      {"folder/index.html", true},
  };
  for (const auto& c : kCases) {
    for (const bool bFails : {false, true}) {
      const std::string what = std::string(c.pszPage) + (bFails ? ", failing" : "");
      ClearWork();
      Put("s.xsl", bFails ? kStopping : kWriting);
      Put("d.xml", kCopyXml);
      if (c.bFolderThere) fs::create_directory(Work("folder"));
      const std::vector<std::string> before = Tree();
      const RunResult r = Quillon({"-xsl", "s.xsl", "-xml", "d.xml", "-html", c.pszPage});
      EXPECT_EQ(r.nExit, bFails ? 1 : 0) << what << ": " << r.err;
      if (bFails) {
        EXPECT_EQ(Tree(), before) << what;
        continue;
      }
      // The reference, in a folder of its own with the same files.
      const fs::path ref = m_folder / "ref";
      fs::remove_all(ref);
      fs::create_directory(ref);
      fs::copy(Work("s.xsl"), ref / "s.xsl");
      fs::copy(Work("d.xml"), ref / "d.xml");
      if (c.bFolderThere) fs::create_directory(ref / "folder");
      const RunResult reference = RunProgram(
          {"sh", "-c", "cd '" + ref.string() + "' && xsltproc -o " + c.pszPage + " s.xsl d.xml"});
      ASSERT_EQ(reference.nExit, 0) << reference.err;
      std::vector<std::string> expected;
      for (const auto& entry : fs::recursive_directory_iterator(ref))
        expected.push_back(fs::relative(entry.path(), ref).string());
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(Tree(), expected) << what;
      for (const std::string& name : expected)
        if (fs::is_regular_file(ref / name)) {
          EXPECT_EQ(ReadFile(Work(name)), ReadFile(ref / name)) << what << ": " << name;
        }
    }
  }
}

// The clean ways to send the page to another program: a descriptor that
// holds a pipe (/dev/fd/N, a link to "pipe:[N]") and bash's process
// substitution. The page is written straight to it, xsltproc's bytes.
TEST_F(QuillonTest, PipesAsThePageAreWrittenStraight) {
  Put("s.xsl", kCopyXsl);
  Put("d.xml", kCopyXml);
  const std::string expected = Reference("s.xsl", "d.xml");
  const std::string program = QUILLON_BINARY;
  const std::string run = "'" + program + "' -xsl s.xsl -xml d.xml -html ";
  const struct {
    std::string command;  // for bash, in the work folder
    std::string page;     // where the page lands: empty for standard output
  } kCases[] = {
      {run + "/dev/fd/3 3>&1 >/dev/null", ""},
      {run + "/proc/self/fd/3 3>&1 >/dev/null", ""},
      {run + ">(gzip > p.html.gz) >/dev/null; wait $!; gzip -dc p.html.gz", ""},
      {run + ">(cat > p.html) >/dev/null; wait $!", "p.html"},
  };
  for (const auto& c : kCases) {
    const RunResult r = RunProgram({"bash", "-c", c.command});
    EXPECT_EQ(r.nExit, 0) << c.command << ": " << r.err;
    EXPECT_EQ(r.err, "") << c.command;
    EXPECT_EQ(c.page.empty() ? r.out : ReadFile(Work(c.page)), expected) << c.command;
  }
}

// Only a user without root's override sees a folder's permissions.
TEST_F(QuillonTest, OutputInAFolderWithoutWritePermissionFails) {
  Put("s.xsl", kCopyXsl);
  Put("d.xml", kCopyXml);
  fs::create_directory(Work("locked"));
  ::chmod(Work("locked").c_str(), 0555);
  // root writes into any folder, so a test run as root runs it as nobody
  Launch launch;
  launch.bOtherUser = true;
  const RunResult r =
      Quillon({"-xsl", "s.xsl", "-xml", "d.xml", "-html", "locked/x.html"}, launch);
  ::chmod(Work("locked").c_str(), 0755);
  EXPECT_EQ(r.nExit, 1);
  EXPECT_NE(r.err.find("quillon: cannot write 'locked/x.html': Permission denied\n"),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(fs::is_empty(Work("locked")));
}

TEST_F(QuillonTest, InputsThatCannotBeReadSayWhy) {
  Put("s.xsl", kCopyXsl);
  Put("d.xml", kCopyXml);
  fs::create_directory(Work("folder"));
  const struct {
    std::string xsl, xml, line;
  } kCases[] = {
      {"s.xsl", "ordrs.xml", "quillon: cannot read input 'ordrs.xml': No such file or directory\n"},
      {"s.xsl", "folder", "quillon: cannot read input 'folder': Is a directory\n"},
      {"s.xsl", "", "quillon: cannot read input '': No such file or directory\n"},
      {"nosuch.xsl", "d.xml",
       "quillon: cannot read stylesheet 'nosuch.xsl': No such file or directory\n"},
      {"folder", "d.xml", "quillon: cannot read stylesheet 'folder': Is a directory\n"},
  };
  for (const auto& c : kCases) {
    const RunResult r = Quillon({"-xsl", c.xsl, "-xml", c.xml, "-html", "out.html"});
    EXPECT_EQ(r.out, Failed("out.html")) << c.line;
    EXPECT_EQ(r.nExit, 1) << c.line;
    EXPECT_NE(r.err.find(c.line), std::string::npos) << c.line << r.err;
    EXPECT_FALSE(fs::exists(Work("out.html"))) << c.line;
  }
}

// --- the last line of a failed run -------------------------------------------

// After the libraries' reports, the last line says what ended the run, and
// only what they reported: libxslt stops quietly on several failures as it
// does on xsl:message terminate="yes".
TEST_F(QuillonTest, FailedRunsEndWithALineThatSaysWhatHappened) {
  const std::string kTemplate = "<xsl:template match=\"/\">%s</xsl:template>";
  const auto Body = [&](const std::string& body) {
    std::string text = kTemplate;
    return Xsl(text.replace(text.find("%s"), 2, body));
  };
  const std::string kStop = "<xsl:message terminate=\"yes\">stop</xsl:message>";
  const std::string kRecursion =
      "<xsl:template match=\"/\"><xsl:call-template name=\"again\"/></xsl:template>"
      "<xsl:template name=\"again\"><x><xsl:call-template name=\"again\"/></x></xsl:template>";
  const std::string kFailed = "quillon: the transformation failed at s.xsl line ";
  const struct {
    const char* pszWhat;
    std::string xsl;
    std::string xml;
    std::string included;  // inc.xsl, when the stylesheet imports or includes it
    std::string last;      // the last line on standard error
    const char* pszInput = "d.xml";  // as given with -xml
  } kCases[] = {
      // documents that the parser refuses, named with the first error's line and text
      {"stylesheet not well-formed", "<xsl:stylesheet", kCopyXml, "",
       "quillon: stylesheet 's.xsl' is not well-formed XML: line 1: Namespace prefix xsl on "
       "stylesheet is not defined"},
      {"input not well-formed", kCopyXsl, "<list>\n<item></list>", "",
       "quillon: input 'd.xml' is not well-formed XML: line 2: Opening and ending tag mismatch: "
       "item line 2 and list"},
      {"empty input", kCopyXsl, "", "",
       "quillon: input 'd.xml' is not well-formed XML: line 1: Document is empty"},
      // an HTML page is no XML document, and the user should hear it
      {"HTML page as input", kCopyXsl,
       "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"></head><body></body></html>", "",
       "quillon: input 'd.xml' is not well-formed XML: line 2: Opening and ending tag mismatch: "
       "meta line 2 and head; it looks like an HTML page, and quillon reads XML (an XHTML page is "
       "XML, a page of HTML is not)"},
      // the parser's limits are said to be limits, not faults of the document
      {"nesting past the limit", kCopyXsl, Repeated("<a>", 20000) + Repeated("</a>", 20000), "",
       "quillon: input 'd.xml' was stopped at line 1 by a limit, not by an error in it: elements "
       "nested more than 10000 deep (quillon's limit on nesting)"},
      {"entities that expand too far", kCopyXsl,
       "<!DOCTYPE list [<!ENTITY e \"" + std::string(100000, 'x') + "\">]>\n<list>" +
           Repeated("&e;", 100000) + "</list>",
       "",
       "quillon: input 'd.xml' was stopped at line 2 by a limit, not by an error in it: entity "
       "references that expand to far more text than they take (libxml2's guard against "
       "billion-laughs and quadratic blow-up documents), or that refer to themselves"},
      {"attribute value past the limit", kCopyXsl,
       "<list a=\"" + std::string(11u << 20, 'v') + "\"/>", "",
       "quillon: input 'd.xml' was stopped at line 1 by a limit, not by an error in it: an "
       "attribute value of more than 10,000,000 bytes (libxml2's limit)"},
      // stylesheets that libxslt does not compile, named with the first error
      {"select that does not compile", Body("<xsl:value-of select=\"((\"/>"), kCopyXml, "",
       "quillon: stylesheet 's.xsl' could not be compiled; the first error at s.xsl line 1: "
       "xsl:value-of : could not compile select expression '(('"},
      {"the first of two compile errors, on its line",
       Body(Repeated("\n", 299) + "<xsl:value-of select=\"1 +\"/>\n<xsl:value-of select=\"((\"/>"),
       kCopyXml, "",
       "quillon: stylesheet 's.xsl' could not be compiled; the first error at s.xsl line 300: "
       "xsl:value-of : could not compile select expression '1 +'"},
      {"unknown xsl element at the top", Xsl("<xsl:bogus/>" + kTemplate), kCopyXml, "",
       "quillon: stylesheet 's.xsl' could not be compiled; the first error at s.xsl line 1: "
       "xsltParseStylesheetTop: unknown bogus element"},
      {"not a stylesheet", "<html/>", kCopyXml, "",
       "quillon: stylesheet 's.xsl' could not be compiled; the first error at s.xsl line 1: "
       "xsltParseStylesheetProcess : document is not a stylesheet"},
      {"included file that does not compile", Xsl("<xsl:include href=\"inc.xsl\"/>"), kCopyXml,
       Xsl("<xsl:template match=\"((\"/>"),
       "quillon: stylesheet 's.xsl' could not be compiled; the first error at inc.xsl line 1: "
       "xsltCompilePattern : failed to compile '(('"},
      {"missing import", Xsl("\n<xsl:import href=\"missing.xsl\"/>" + kTemplate), kCopyXml, "",
       "quillon: stylesheet 's.xsl' could not be compiled; the first error at s.xsl line 2: "
       "xsl:import : unable to load missing.xsl"},
      // the two files swapped: the "stylesheet" is none and the input is one
      {"stylesheet and input swapped", kCopyXml, kCopyXsl, "",
       "quillon: stylesheet 's.xsl' could not be compiled; the first error at s.xsl line 2: "
       "xsltParseStylesheetProcess : document is not a stylesheet; the input 'd.xml' is a "
       "stylesheet: were -xsl and -xml swapped?"},
      // "-" is a file name to quillon, as it always was
      {"standard input as '-'", kCopyXsl, kCopyXml, "",
       "quillon: cannot read input '-': No such file or directory (quillon reads no file called "
       "'-'; for standard input give -xml /dev/stdin)",
       "-"},
      // an XSLT 2.0 function fails as XSLT 1.0's forwards-compatible rules say, and why
      {"XSLT 2.0 function",
       "<xsl:stylesheet version=\"2.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\n" +
           kTemplate.substr(0, kTemplate.find("%s")) +
           "\n<xsl:value-of select=\"upper-case('a')\"/></xsl:template></xsl:stylesheet>",
       kCopyXml, "",
       kFailed + "3: Unregistered function; the stylesheet is XSLT 2.0; quillon runs XSLT 1.0: "
                 "upper-case() is XSLT 2.0"},
      // the transformation's first error, where the stylesheet has it
      {"missing named template", Body("<xsl:call-template name=\"nosuch\"/>"), kCopyXml, "",
       kFailed + "1: The called template 'nosuch' was not found."},
      {"undeclared variable", Body("<xsl:value-of select=\"$nosuch\"/>"), kCopyXml, "",
       kFailed + "1: Variable 'nosuch' has not been declared."},
      // libxml2 reports the XPath error, libxslt only that there was no result
      {"unknown function", Body("<xsl:value-of select=\"nosuch(1)\"/>"), kCopyXml, "",
       kFailed + "1: Unregistered function"},
      // libxslt stops on it without a report, so there is no place
      {"unknown function in a test", Body("<xsl:if test=\"nosuch(1)\">x</xsl:if>"), kCopyXml, "",
       "quillon: the transformation failed: Unregistered function"},
      {"select that is no node-set", Body("<xsl:for-each select=\"1\"><x/></xsl:for-each>"),
       kCopyXml, "", kFailed + "1: The 'select' expression does not evaluate to a node set."},
      {"the first of two errors, on its line",
       Body("\n<xsl:element name=\"{'1bad'}\"/>\n<xsl:value-of select=\"$nosuch\"/>"), kCopyXml,
       "", kFailed + "2: xsl:element: The effective name '1bad' is not a valid QName."},
      {"an error, then a terminating message",
       Body("<xsl:element name=\"{'1bad'}\"/>" + kStop), kCopyXml, "",
       kFailed + "1: xsl:element: The effective name '1bad' is not a valid QName."},
      {"a message that does not terminate, then an error",
       Body("<xsl:message>note</xsl:message><xsl:value-of select=\"$nosuch\"/>"), kCopyXml, "",
       kFailed + "1: Variable 'nosuch' has not been declared."},
      // stopped by the stylesheet, wherever the message is
      {"terminating message", Body("<out>partial</out>\n" + kStop), kCopyXml, "",
       "quillon: the transformation was stopped by xsl:message terminate=\"yes\" at s.xsl line 2"},
      {"empty terminating message", Body("<xsl:message terminate=\"yes\"/>"), kCopyXml, "",
       "quillon: the transformation was stopped by xsl:message terminate=\"yes\" at s.xsl line 1"},
      {"terminating message in a global variable",
       Xsl("<xsl:variable name=\"v\">" + kStop + "</xsl:variable>" +
           "<xsl:template match=\"/\"><xsl:value-of select=\"$v\"/></xsl:template>"),
       kCopyXml, "",
       "quillon: the transformation was stopped by xsl:message terminate=\"yes\" at s.xsl line 1"},
      {"terminating message in an included file", Xsl("<xsl:include href=\"inc.xsl\"/>"),
       kCopyXml, Xsl("\n\n" + kTemplate.substr(0, kTemplate.find("%s")) + kStop + "</xsl:template>"),
       "quillon: the transformation was stopped by xsl:message terminate=\"yes\" at inc.xsl line 3"},
      {"terminating message in an imported file", Xsl("<xsl:import href=\"inc.xsl\"/>"),
       kCopyXml, Xsl("\n" + kTemplate.substr(0, kTemplate.find("%s")) + kStop + "</xsl:template>"),
       "quillon: the transformation was stopped by xsl:message terminate=\"yes\" at inc.xsl line 2"},
      // a message's text is no report of the library's, whatever it says
      {"terminating message that reads like the recursion report",
       Body("<xsl:message terminate=\"yes\">A potential infinite template recursion was "
            "detected.</xsl:message>"),
       kCopyXml, "",
       "quillon: the transformation was stopped by xsl:message terminate=\"yes\" at s.xsl line 1"},
      // stopped at the limit, and only there
      {"an error whose text quotes the recursion report",
       Body("<xsl:element name=\"{'A potential infinite template recursion was detected.'}\"/>"),
       kCopyXml, "",
       kFailed + "1: xsl:element: The effective name 'A potential infinite template recursion was "
                 "detected.' is not a valid QName."},
      {"endless recursion", Xsl(kRecursion), kCopyXml, "",
       "quillon: the transformation was stopped at the recursion limit, reached at s.xsl line 1"},
      // ... even when the error that quotes it comes at the deepest level (2997 calls down,
      // with the limit of 3000), where libxslt would stop on the next call
      {"an error that quotes the recursion report, at the limit",
       Xsl("<xsl:template match=\"/\"><xsl:call-template name=\"down\"/></xsl:template>"
           "<xsl:template name=\"down\"><xsl:param name=\"n\" select=\"0\"/>"
           "<xsl:if test=\"$n = 2997\"><xsl:element name=\"{'A potential infinite template "
           "recursion was detected.'}\"/></xsl:if><x><xsl:call-template name=\"down\">"
           "<xsl:with-param name=\"n\" select=\"$n + 1\"/></xsl:call-template></x></xsl:template>"),
       kCopyXml, "",
       kFailed + "1: xsl:element: The effective name 'A potential infinite template recursion was "
                 "detected.' is not a valid QName."},
      {"endless recursion past a terminating message that is never reached",
       Xsl(kRecursion + "<xsl:template match=\"never\">" + kStop + "</xsl:template>"), kCopyXml, "",
       "quillon: the transformation was stopped at the recursion limit, reached at s.xsl line 1"},
  };
  for (const auto& c : kCases) {
    ClearWork();
    Put("s.xsl", c.xsl);
    Put("d.xml", c.xml);
    if (!c.included.empty()) Put("inc.xsl", c.included);
    const RunResult r = Quillon({"-xsl", "s.xsl", "-xml", c.pszInput, "-html", "out.html"});
    EXPECT_EQ(r.out, Failed("out.html")) << c.pszWhat;
    EXPECT_EQ(r.nExit, 1) << c.pszWhat;
    EXPECT_EQ(LastLine(r.err), c.last) << c.pszWhat << ":\n" << r.err.substr(0, 600);
    EXPECT_FALSE(fs::exists(Work("out.html"))) << c.pszWhat;
  }
}

// libxslt gives a truncated report of a long expression without its line
// feed; quillon's line still starts a line of its own.
TEST_F(QuillonTest, TheClosingLineStartsALineAfterAnUnfinishedReport) {
  Put("s.xsl", Xsl("<xsl:template match=\"/\"><xsl:value-of select=\"'" +
                   std::string(70000, 'a') + "' +\"/></xsl:template>"));
  Put("d.xml", kCopyXml);
  const RunResult r = Quillon({"-xsl", "s.xsl", "-xml", "d.xml", "-html", "out.html"});
  EXPECT_EQ(r.nExit, 1);
  const std::string last = LastLine(r.err);
  EXPECT_EQ(last.rfind("quillon: stylesheet 's.xsl' could not be compiled; the first error at "
                       "s.xsl line 1: xsl:value-of : could not compile select expression ''aaa",
                       0),
            0u)
      << r.err.substr(r.err.size() > 400 ? r.err.size() - 400 : 0);
  // the text quoted is cut short too
  EXPECT_LT(last.size(), 400u);
}

// --- XInclude -------------------------------------------------------------------

// A book of parts, as xsltproc --xinclude reads it: the same bytes, the
// xml:base attributes that XInclude adds among them.
TEST_F(QuillonTest, XIncludesAreProcessedAsTheReferenceDoesWithXInclude) {
  const std::string kXi = " xmlns:xi=\"http://www.w3.org/2001/XInclude\"";
  Put("book.xml", "<book" + kXi + "><xi:include href=\"parts/ch.xml\"/>"
                  "<pre><xi:include href=\"parts/code.txt\" parse=\"text\"/></pre>"
                  "<xi:include href=\"parts/gone.xml\"><xi:fallback><p>none</p></xi:fallback>"
                  "</xi:include></book>");
  fs::create_directories(Work("parts/sub"));
  Put("parts/ch.xml", "<chapter" + kXi + "><title>One</title>"
                      "<xi:include href=\"sub/sect.xml\"/></chapter>");
  Put("parts/sub/sect.xml", "<section><title>Nested</title><p>a &amp; b</p></section>");
  Put("parts/code.txt", "if (a < b) { x(); }\n");
  Put("list.xml", "<list><book href=\"book.xml\"/></list>");
  const std::string kCopy = Xsl("<xsl:output method=\"xml\"/>"
                                "<xsl:template match=\"/\"><out><xsl:copy-of select=\"/\"/>"
                                "<n><xsl:value-of select=\"count(//*)\"/></n></out></xsl:template>");
  const std::string kLoaded = Xsl("<xsl:output method=\"xml\"/>"
                                  "<xsl:template match=\"/\"><out><xsl:copy-of "
                                  "select=\"document(//book/@href)//title\"/></out></xsl:template>");
  const struct {
    const char* pszWhat;
    std::string xsl;
    const char* pszInput;
    bool bXInclude;  // on by default; QUILLON_NO_XINCLUDE=1 turns it off
  } kCases[] = {
      {"the input", kCopy, "book.xml", true},
      {"the input, switched off", kCopy, "book.xml", false},
      {"a document that document() loads", kLoaded, "list.xml", true},
      {"a document that document() loads, switched off", kLoaded, "list.xml", false},
  };
  for (const auto& c : kCases) {
    Put("s.xsl", c.xsl);
    Launch launch;
    if (!c.bXInclude) launch.env = {"QUILLON_NO_XINCLUDE=1"};
    const RunResult r =
        Quillon({"-xsl", "s.xsl", "-xml", c.pszInput, "-html", "out.html"}, launch);
    EXPECT_EQ(r.nExit, 0) << c.pszWhat << ": " << r.err;
    std::vector<std::string> reference{"xsltproc"};
    if (c.bXInclude) reference.push_back("--xinclude");
    reference.insert(reference.end(), {Work("s.xsl").string(), Work(c.pszInput).string()});
    const RunResult x = RunProgram(reference);
    EXPECT_EQ(x.nExit, 0) << c.pszWhat << ": " << x.err;
    const std::string page = ReadFile(Work("out.html"));
    EXPECT_EQ(page, x.out) << c.pszWhat;
    // Both ways differ, or the case shows nothing.
    EXPECT_EQ(page.find(">Nested</title>") != std::string::npos, c.bXInclude) << c.pszWhat;
  }
}

// Where the reference goes on after reporting a loop, or leaves the xi:include
// of a document() document in place, quillon fails the run: the page would
// lack the part. Included files are read as every file is: local regular
// files only.
TEST_F(QuillonTest, XIncludesThatFailStopTheRunWithFileAndLine) {
  const std::string kXi = " xmlns:xi=\"http://www.w3.org/2001/XInclude\"";
  const auto Including = [&](const std::string& href, const char* pszParse = "xml") {
    return "<a" + kXi + ">\n<xi:include href=\"" + href + "\" parse=\"" + pszParse + "\"/>\n</a>";
  };
  const std::string kLoads = Xsl("<xsl:template match=\"/\">"
                                 "<out><xsl:copy-of select=\"document('m.xml')\"/></out>"
                                 "</xsl:template>");
  const struct {
    const char* pszWhat;
    std::string xsl;
    std::string xml;    // d.xml
    std::string other;  // m.xml
    std::string last;
  } kCases[] = {
      {"missing target", kCopyXsl, Including("gone.xml"), "",
       "quillon: an XInclude of 'd.xml' failed at line 2: could not load gone.xml, and no "
       "fallback was found"},
      {"loop", kCopyXsl, Including("m.xml"), Including("d.xml"),
       "quillon: an XInclude of 'd.xml' failed at m.xml line 2: detected a recursion in d.xml"},
      {"network address", kCopyXsl, Including("http://127.0.0.1:9/x.xml"), "",
       "quillon: an XInclude of 'd.xml' failed at line 2: could not load "
       "http://127.0.0.1:9/x.xml, and no fallback was found"},
      {"network address, as text", kCopyXsl, Including("http://127.0.0.1:9/x.txt", "text"), "",
       "quillon: an XInclude of 'd.xml' failed at line 2: could not load "
       "http://127.0.0.1:9/x.txt, and no fallback was found"},
      {"a device, as text", kCopyXsl, Including("/dev/zero", "text"), "",
       "quillon: an XInclude of 'd.xml' failed at line 2: could not load /dev/zero, and no "
       "fallback was found"},
      {"missing target in a document that document() loads", kLoads, kCopyXml,
       Including("gone.xml"),
       "quillon: an XInclude of 'm.xml' failed at line 2: could not load gone.xml, and no "
       "fallback was found"},
  };
  for (const auto& c : kCases) {
    ClearWork();
    Put("s.xsl", c.xsl);
    Put("d.xml", c.xml);
    if (!c.other.empty()) Put("m.xml", c.other);
    const RunResult r = Quillon({"-xsl", "s.xsl", "-xml", "d.xml", "-html", "out.html"});
    EXPECT_EQ(r.out, Failed("out.html")) << c.pszWhat;
    EXPECT_EQ(r.nExit, 1) << c.pszWhat;
    EXPECT_EQ(LastLine(r.err), c.last) << c.pszWhat << ":\n" << r.err;
    EXPECT_FALSE(fs::exists(Work("out.html"))) << c.pszWhat;
  }
}

// --- big documents ----------------------------------------------------------------

// Well-formed documents past libxml2's default limits on nesting (256) and on
// a text node (10 MB), which the reference reads with options of its own.
TEST_F(QuillonTest, DeepAndHugeDocumentsAreRead) {
  const std::string kCount = Xsl("<xsl:output method=\"text\"/><xsl:template match=\"/\">"
                                 "<xsl:value-of select=\"count(//a)\"/><xsl:text> </xsl:text>"
                                 "<xsl:value-of select=\"string-length(/)\"/></xsl:template>");
  const std::string kText(12u << 20, 't');
  const struct {
    const char* pszWhat;
    std::string xsl;
    std::string xml;
    std::string page;
  } kCases[] = {
      {"nested 300 deep", kCopyXsl, Repeated("<a>", 300) + "x" + Repeated("</a>", 300),
       "<html><body>" + Repeated("<a>", 300) + "x" + Repeated("</a>", 300) + "</body></html>\n"},
      {"nested 9000 deep", kCount, Repeated("<a>", 9000) + "x" + Repeated("</a>", 9000),
       "9000 1"},
      {"a 12 MB text node", kCopyXsl, "<a>" + kText + "</a>",
       "<html><body><a>" + kText + "</a></body></html>\n"},
      {"a 12 MB text node of entities", kCount, "<a>" + Repeated("&amp;", 12u << 20) + "</a>",
       "1 " + std::to_string(12u << 20)},
  };
  for (const auto& c : kCases) {
    Put("s.xsl", c.xsl);
    Put("d.xml", c.xml);
    const RunResult r = Quillon({"-xsl", "s.xsl", "-xml", "d.xml", "-html", "out.html"});
    EXPECT_EQ(r.out, Succeeded("out.html")) << c.pszWhat;
    EXPECT_EQ(r.nExit, 0) << c.pszWhat << ": " << r.err.substr(0, 400);
    EXPECT_EQ(r.err, "") << c.pszWhat;
    EXPECT_TRUE(ReadFile(Work("out.html")) == c.page) << c.pszWhat;
  }
  // the reference agrees where an option of its own lets it read the document
  Put("s.xsl", kCopyXsl);
  Put("d.xml", kCases[0].xml);
  const RunResult x = RunProgram({"xsltproc", "--maxparserdepth", "1000", Work("s.xsl").string(),
                                  Work("d.xml").string()});
  EXPECT_EQ(x.out, kCases[0].page) << x.err;
}

// XSLT 1.0's forwards-compatible rules run a later version's stylesheet with
// the elements 1.0 does not have left out; quillon says which.
TEST_F(QuillonTest, LaterVersionStylesheetsSayWhatWasIgnored) {
  Put("d.xml", "<list><item k=\"a\">1</item></list>");
  const auto Versioned = [](const char* pszVersion, const std::string& body) {
    return std::string("<xsl:stylesheet version=\"") + pszVersion +
           "\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\n<xsl:template match=\"/\">"
           "<p>\n" + body + "</p></xsl:template></xsl:stylesheet>";
  };
  const std::string kGroup =
      "<xsl:for-each-group select=\"//item\" group-by=\"@k\">g</xsl:for-each-group>";
  const struct {
    const char* pszWhat;
    std::string xsl;
    std::string note;  // the last line; empty: no note
  } kCases[] = {
      {"one element", Versioned("2.0", kGroup),
       "quillon: the stylesheet is XSLT 2.0; quillon runs XSLT 1.0: xsl:for-each-group at line 3 "
       "was ignored"},
      {"three elements", Versioned("3.0", kGroup + "\n<xsl:sequence select=\"1\"/>" + kGroup),
       "quillon: the stylesheet is XSLT 3.0; quillon runs XSLT 1.0: xsl:for-each-group at line 3 "
       "and 2 more XSLT elements that XSLT 1.0 does not have were ignored"},
      // an XSLT 1.0 stylesheet with an unknown element is simply at fault
      {"a 1.0 stylesheet", Versioned("1.0", "<xsl:fallback/>"), ""},
  };
  for (const auto& c : kCases) {
    Put("s.xsl", c.xsl);
    const RunResult r = Quillon({"-xsl", "s.xsl", "-xml", "d.xml", "-html", "out.html"});
    EXPECT_EQ(r.nExit, 0) << c.pszWhat << ": " << r.err;
    EXPECT_EQ(ReadFile(Work("out.html")), Reference(Work("s.xsl"), Work("d.xml"))) << c.pszWhat;
    if (c.note.empty())
      EXPECT_EQ(r.err.find("quillon runs XSLT 1.0"), std::string::npos) << c.pszWhat;
    else
      EXPECT_EQ(LastLine(r.err), c.note) << c.pszWhat << ": " << r.err;
  }
}

// --- problems recovered from --------------------------------------------------

// libxslt reports these as compilation errors yet makes the page, as the
// reference processor does; quillon says so after the closing line.
TEST_F(QuillonTest, RecoveredStylesheetProblemsAreCountedAfterTheRun) {
  Put("d.xml", "<list><item>b</item><item>a</item></list>");
  const std::string kEach =
      "<xsl:template match=\"/\"><xsl:for-each select=\"//item\">%s<xsl:value-of select=\".\"/>"
      "</xsl:for-each></xsl:template>";
  const auto Sorted = [&](const std::string& sort) {
    std::string body = kEach;
    return Xsl(body.replace(body.find("%s"), 2, sort));
  };
  const std::string kRecovered =
      " that were reported above and recovered from; the output was written\n";
  const struct {
    const char* pszWhat;
    std::string xsl;
    int nProblems;  // 0: a clean stylesheet, no such line
  } kCases[] = {
      {"clean", Sorted("<xsl:sort/>"), 0},
      {"unknown output method", Xsl("<xsl:output method=\"bogus\"/><xsl:template match=\"/\">x</xsl:template>"), 1},
      {"sort data-type", Sorted("<xsl:sort data-type=\"bogus\"/>"), 1},
      {"sort order", Sorted("<xsl:sort order=\"up\"/>"), 1},
      {"sort case-order", Sorted("<xsl:sort case-order=\"big\"/>"), 1},
      {"unknown instruction", Xsl("<xsl:template match=\"/\"><xsl:bogus/>x</xsl:template>"), 1},
      {"alias of an unbound prefix",
       Xsl("<xsl:namespace-alias stylesheet-prefix=\"nope\" result-prefix=\"#default\"/>"
           "<xsl:template match=\"/\">x</xsl:template>"), 1},
      {"decimal-format twice",
       Xsl("<xsl:decimal-format name=\"a\"/><xsl:decimal-format name=\"a\"/>"
           "<xsl:template match=\"/\">x</xsl:template>"), 1},
      {"bad child of an attribute-set",
       Xsl("<xsl:attribute-set name=\"a\"><p/></xsl:attribute-set>"
           "<xsl:template match=\"/\">x</xsl:template>"), 1},
      // reported, but not counted by libxslt itself
      {"number with a lang",
       Xsl("<xsl:template match=\"/\"><xsl:number value=\"3\" lang=\"zz\"/></xsl:template>"), 1},
      {"two at once",
       Xsl("<xsl:output method=\"bogus\"/><xsl:decimal-format name=\"a\"/>"
           "<xsl:decimal-format name=\"a\"/><xsl:template match=\"/\">x</xsl:template>"), 2},
  };
  for (const auto& c : kCases) {
    Put("s.xsl", c.xsl);
    const RunResult r = Quillon({"-xsl", "s.xsl", "-xml", "d.xml", "-html", "out.html"});
    EXPECT_EQ(r.out, Succeeded("out.html")) << c.pszWhat;
    EXPECT_EQ(r.nExit, 0) << c.pszWhat;
    EXPECT_EQ(ReadFile(Work("out.html")), Reference(Work("s.xsl"), Work("d.xml"))) << c.pszWhat;
    const std::string line =
        c.nProblems == 0 ? std::string("quillon: the stylesheet had")
        : c.nProblems == 1
            ? "quillon: the stylesheet had 1 problem that was reported above and recovered from;"
              " the output was written\n"
            : "quillon: the stylesheet had " + std::to_string(c.nProblems) + " problems" + kRecovered;
    if (c.nProblems == 0) {
      EXPECT_EQ(r.err, "") << c.pszWhat;
    } else {
      // the last line, after the libraries' reports
      ASSERT_GE(r.err.size(), line.size()) << c.pszWhat;
      EXPECT_EQ(r.err.substr(r.err.size() - line.size()), line) << c.pszWhat << ": " << r.err;
    }
  }
}

// --- deep trees ----------------------------------------------------------------

// A template that nests elements around a call of itself, down to the given
// level: with 1,400 levels of 128 a fragment 179,200 levels deep, built in
// linear time. Copied with xsl:copy-of, it takes one recursion per level,
// far past what an 8 MB stack holds (the reference processor dies of it);
// just built, the template calls nest 1,400 deep.
std::string DeepXsl(int nLevels, size_t nPerLevel, bool bCopy) {
  const std::string kNested = Repeated("<a>", nPerLevel) +
                              "<xsl:call-template name=\"deep\"><xsl:with-param name=\"n\" "
                              "select=\"$n - 1\"/></xsl:call-template>" +
                              Repeated("</a>", nPerLevel);
  const std::string kCopy =
      "<xsl:variable name=\"c\"><xsl:copy-of select=\"$t\"/></xsl:variable><out><xsl:value-of "
      "select=\"count(exsl:node-set($c)//a)\"/></out>";
  return Xsl("<xsl:output method=\"xml\"/><xsl:template match=\"/\"><xsl:variable name=\"t\">"
             "<xsl:call-template name=\"deep\"><xsl:with-param name=\"n\" select=\"" +
             std::to_string(nLevels) + "\"/></xsl:call-template></xsl:variable>" +
             (bCopy ? kCopy : "<out>built</out>") +
             "</xsl:template><xsl:template name=\"deep\"><xsl:param name=\"n\"/><xsl:if "
             "test=\"$n &gt; 0\">" +
             kNested + "</xsl:if></xsl:template>");
}

// The transformation runs on a large stack; under a limit on the address
// space (ulimit -v) on the largest share it can have, and libxslt's limit on
// nested templates is lowered to what that stack holds: a run either
// succeeds or stops with the recursion reason, never dies of the stack.
TEST_F(QuillonTest, DeepTreesGetTheStackThereIs) {
  struct DeepCase {
    const char* pszWhat;
    bool bCopy;
    long nAddressSpaceKb;  // 0: unlimited
    const char* pszPage;   // null: the run stops
  };
  const DeepCase kCases[] = {
      {"deep copy", true, 0, "<out>179200</out>"},
      // the 1 GB stack does not fit: the run once fell back to the 8 MB one
      // and died of a segmentation fault
      {"deep copy in 900,000 KB", true, 900000, "<out>179200</out>"},
      {"deep templates", false, 0, "<out>built</out>"},
      // a stack of a few MB holds fewer than 1,400 nested calls
      {"deep templates in 80,000 KB", false, 80000, nullptr},
  };
  Put("d.xml", kCopyXml);
  for (const DeepCase& c : kCases) {
#if defined(__SANITIZE_ADDRESS__)
    if (c.nAddressSpaceKb != 0) continue;  // the sanitizer reserves terabytes
#endif
    Put("s.xsl", DeepXsl(1400, c.bCopy ? 128 : 1, c.bCopy));
    fs::remove(Work("out.html"));
    Launch launch;
    launch.nAddressSpaceKb = c.nAddressSpaceKb;
    const RunResult r = Quillon({"-xsl", "s.xsl", "-xml", "d.xml", "-html", "out.html"}, launch);
    ASSERT_NE(r.nExit, -1) << c.pszWhat << ": killed by a signal: " << r.err.substr(0, 400);
    if (c.pszPage) {
      EXPECT_EQ(r.nExit, 0) << c.pszWhat << ": " << r.err.substr(0, 400);
      EXPECT_EQ(r.out, Succeeded("out.html")) << c.pszWhat;
      EXPECT_EQ(ReadFile(Work("out.html")), std::string("<?xml version=\"1.0\"?>\n") + c.pszPage + "\n")
          << c.pszWhat;
    } else {
      EXPECT_EQ(r.nExit, 1) << c.pszWhat;
      EXPECT_NE(r.err.find("A potential infinite template recursion was detected"),
                std::string::npos)
          << c.pszWhat << ": " << r.err.substr(0, 400);
      EXPECT_FALSE(fs::exists(Work("out.html"))) << c.pszWhat;
    }
  }
}

// The stack's share of a limited address space grows with the limit, and so
// does the heap's: once the whole 1 GB stack fitted, it took the space that
// a sort of 300,000 nodes had below that limit, which then ran out of
// memory.
TEST_F(QuillonTest, RaisingTheAddressSpaceLimitKeepsARunWorking) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer reserves terabytes of address space";
#endif
  std::string records = "<records>";
  for (int i = 1; i <= 50000; ++i)
    records += "<r id=\"r" + std::to_string(i) + "\"><name>n" + std::to_string(i * 7919 % 50000) +
               "</name></r>";
  Put("d.xml", records + "</records>");
  Put("s.xsl", Xsl("<xsl:output method=\"html\"/><xsl:template match=\"/\"><ol><xsl:for-each "
                   "select=\"records/r\"><xsl:sort select=\"name\"/><li><xsl:value-of "
                   "select=\"@id\"/></li></xsl:for-each></ol></xsl:template>"));
  const std::string expected = Reference(Work("s.xsl"), Work("d.xml"));
  for (long nKb = 1050000; nKb <= 1250000; nKb += 50000) {
    Launch launch;
    launch.nAddressSpaceKb = nKb;
    const RunResult r = Quillon({"-xsl", "s.xsl", "-xml", "d.xml", "-html", "out.html"}, launch);
    EXPECT_EQ(r.nExit, 0) << "ulimit -v " << nKb << ": " << r.err.substr(0, 400);
    EXPECT_EQ(ReadFile(Work("out.html")), expected) << "ulimit -v " << nKb;
  }
}

// --- memory exhaustion ------------------------------------------------------------

// With allocations failing from the Nth on, for every N up to the first that
// lets the run through: each run either writes exactly the page or fails and
// leaves the old output alone. Crashes inside the libraries that quillon
// cannot prevent (a failed allocation that libxml2 does not check) are
// listed, not counted as wrong pages. The sanitizers replace malloc
// themselves, so the shim cannot work there.
TEST_F(QuillonTest, RunningOutOfMemoryNeverGivesAWrongPage) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator cannot be replaced";
#endif
  Put("s.xsl", Xsl("<xsl:output method=\"html\"/><xsl:template match=\"/\"><html><body>"
                   "<xsl:for-each select=\"//item\"><p class=\"{name()}\"><xsl:value-of "
                   "select=\"concat(., '!')\"/></p></xsl:for-each></body></html></xsl:template>"));
  Put("d.xml", "<list><item>one</item><item>two</item><item>three</item></list>");
  const std::string expected = Reference(Work("s.xsl"), Work("d.xml"));
  ::setenv("LD_PRELOAD", QUILLON_FAILING_MALLOC, 1);
  int nPages = 0, nFailures = 0;
  std::vector<std::string> crashes;
  for (int nFailFrom = 1; nFailFrom < 100000 && nPages < 20; ++nFailFrom) {
    Put("out.html", "precious\n");
    ::setenv("QUILLON_FAIL_ALLOCATION", std::to_string(nFailFrom).c_str(), 1);
    const RunResult r = Quillon({"-xsl", "s.xsl", "-xml", "d.xml", "-html", "out.html"});
    const std::string page = ReadFile(Work("out.html"));
    if (r.nExit == 0) {
      ++nPages;
      EXPECT_EQ(page, expected) << "allocation " << nFailFrom << " failed; exit 0 with another page";
    } else if (r.nExit == 1) {
      ++nFailures;
      EXPECT_EQ(page, "precious\n") << "allocation " << nFailFrom << " failed";
    } else if (r.nExit == -1) {
      crashes.push_back(std::to_string(nFailFrom));
      EXPECT_EQ(page, "precious\n") << "allocation " << nFailFrom << " failed";
    } else {
      ADD_FAILURE() << "allocation " << nFailFrom << " failed: exit " << r.nExit << ": " << r.err;
    }
  }
  ::unsetenv("QUILLON_FAIL_ALLOCATION");
  ::unsetenv("LD_PRELOAD");
  EXPECT_EQ(nPages, 20) << "the run never got through";
  EXPECT_GT(nFailures, 100);
  std::string list;
  for (const std::string& n : crashes) list += " " + n;
  if (!crashes.empty()) std::cout << "killed by a signal when allocations failed from:" << list << "\n";
  RecordProperty("crashes", list);
}

// --- messages that point the right way -------------------------------------------

// Every name that is no local file is refused alike, at the place that made
// the reference, and the page is xsltproc --nonet's.
TEST_F(QuillonTest, RefusedNetworkReferencesAreReportedWithTheirFileAndLine) {
  const struct {
    const char* pszWhat;
    const char* pszXml;
    const char* pszRefused;  // the name as the warning gives it, on line 2
  } kCases[] = {
      {"DTD over http", "<!DOCTYPE list SYSTEM \"http://127.0.0.1:9/x.dtd\">\n<list/>",
       "http://127.0.0.1:9/x.dtd"},
      {"DTD over ftp", "<!DOCTYPE list SYSTEM \"ftp://127.0.0.1:9/x.dtd\">\n<list/>",
       "ftp://127.0.0.1:9/x.dtd"},
      // These were only files that failed to load, the reason unsaid.
      {"DTD over https", "<!DOCTYPE list SYSTEM \"https://127.0.0.1:9/x.dtd\">\n<list/>",
       "https://127.0.0.1:9/x.dtd"},
      {"DTD on another machine", "<!DOCTYPE list SYSTEM \"file://otherhost/x.dtd\">\n<list/>",
       "file://otherhost/x.dtd"},
  };
  Put("s.xsl", kCopyXsl);
  for (const auto& c : kCases) {
    Put("d.xml", std::string("<?xml version=\"1.0\"?>\n") + c.pszXml + "\n");
    const RunResult r = Quillon({"-xsl", "s.xsl", "-xml", "d.xml", "-html", "out.html"});
    EXPECT_EQ(r.nExit, 0) << c.pszWhat << ": " << r.err;
    EXPECT_NE(r.err.find("d.xml:2: warning: network access refused: " + std::string(c.pszRefused) +
                         "\n"),
              std::string::npos)
        << c.pszWhat << ": " << r.err;
    const RunResult reference = RunProgram({"xsltproc", "--nonet", "s.xsl", "d.xml"});
    EXPECT_EQ(ReadFile(Work("out.html")), reference.out) << c.pszWhat;
  }
}

// --- progress and timing -----------------------------------------------------------

// Every phase is reported, free included, also by the release program,
// which leaves its documents to the system unless asked to free them.
TEST_F(QuillonTest, TimingReportsEachPhaseOnlyWhenAskedFor) {
  Put("s.xsl", kCopyXsl);
  Put("d.xml", kCopyXml);
  const std::string kRelease = QUILLON_STATIC_BINARY;
  for (const std::string& program : {std::string(QUILLON_BINARY), kRelease}) {
    if (program == kRelease && !fs::exists(program)) continue;  // `make static` builds it
    const Args args{program, "-xsl", "s.xsl", "-xml", "d.xml", "-html", "out.html"};
    const RunResult quiet = RunProgram(args);
    EXPECT_EQ(quiet.err, "") << program;
    // A switch is on when set to anything but "" or "0".
    ::setenv("QUILLON_TIMING", "0", 1);
    EXPECT_EQ(RunProgram(args).err, "") << program;
    ::setenv("QUILLON_TIMING", "yes", 1);
    const RunResult timed = RunProgram(args);
    ::unsetenv("QUILLON_TIMING");
    EXPECT_EQ(timed.out, Succeeded("out.html")) << program;
    size_t nAt = 0;
    for (const char* pszPhase : {"parse stylesheet", "parse input", "transform", "write", "free"}) {
      const size_t nFound = timed.err.find(std::string("quillon: ") + pszPhase + ": ", nAt);
      EXPECT_NE(nFound, std::string::npos) << program << ": " << pszPhase << " in " << timed.err;
      if (nFound != std::string::npos) nAt = nFound;
    }
    EXPECT_NE(timed.err.find(" ms, peak memory "), std::string::npos) << timed.err;
  }
}

// With the times, one line per speed-up says how often it did its work; a
// switch that leaves a speed-up out shows there. The static program's
// patched libraries add lines of their own, which this build has not.
TEST_F(QuillonTest, TimingReportsHowOftenEachSpeedUpRan) {
  Put("s.xsl", Xsl("<xsl:output method=\"text\"/><xsl:key name=\"k\" match=\"item\" use=\".\"/>"
                   "<xsl:template match=\"/\"><xsl:value-of select=\"translate(list, 'o', '0')\"/>"
                   "<xsl:value-of select=\"count(key('k', 'one'))\"/>"
                   "<xsl:value-of select=\"key('k', 'one')[1]\"/>"
                   "<xsl:for-each select=\"//item\"><xsl:sort select=\".\"/></xsl:for-each>"
                   "</xsl:template>"));
  Put("d.xml", "<?xml version=\"1.0\"?>\n<list><item>one</item><item>two</item></list>\n");
  const RunResult quiet = Quillon({"-xsl", "s.xsl", "-xml", "d.xml", "-html", "out.txt"});
  EXPECT_EQ(quiet.err, "");
  ::setenv("QUILLON_TIMING", "1", 1);
  const RunResult timed = Quillon({"-xsl", "s.xsl", "-xml", "d.xml", "-html", "out.txt"});
  ::setenv("QUILLON_NO_TRANSLATE", "1", 1);
  const RunResult off = Quillon({"-xsl", "s.xsl", "-xml", "d.xml", "-html", "out.txt"});
  ::unsetenv("QUILLON_NO_TRANSLATE");
  ::unsetenv("QUILLON_TIMING");
  EXPECT_EQ(timed.out, Succeeded("out.txt"));
  // After the last phase and before the closing line's free.
  const std::string expected =
      "quillon: speed-up key-index: 2\n"
      "quillon: speed-up first-key: 1\n"
      "quillon: speed-up plain-ids: ";
  const size_t nAt = timed.err.find(expected);
  ASSERT_NE(nAt, std::string::npos) << timed.err;
  EXPECT_LT(timed.err.find("quillon: write: "), nAt) << timed.err;
  EXPECT_NE(timed.err.find("\nquillon: speed-up sort: 1\nquillon: speed-up translate: 1\n", nAt),
            std::string::npos)
      << timed.err;
  EXPECT_NE(off.err.find("\nquillon: speed-up translate: 0 (switched off)\n"), std::string::npos)
      << off.err;
  EXPECT_EQ(ReadFile(Work("out.txt")), "0netw01one");
}

// Freeing a large tree takes seconds; the closing line does not wait for it.
TEST_F(QuillonTest, ClosingLineComesBeforeTheDocumentsAreFreed) {
  Put("s.xsl", kCopyXsl);
  Put("d.xml", kCopyXml);
  ::setenv("QUILLON_TIMING", "1", 1);
  // Both streams into one pipe, in the order they were written.
  const RunResult r = RunProgram(
      {"/bin/sh", "-c", std::string(QUILLON_BINARY) + " -xsl s.xsl -xml d.xml -html out.html 2>&1"});
  ::unsetenv("QUILLON_TIMING");
  EXPECT_EQ(r.nExit, 0);
  const size_t nClosing = r.out.find("SUCCESS:out.html has been generated...");
  const size_t nFree = r.out.find("quillon: free: ");
  ASSERT_NE(nClosing, std::string::npos) << r.out;
  ASSERT_NE(nFree, std::string::npos) << r.out;
  EXPECT_LT(nClosing, nFree) << r.out;
}

// Feeds a named pipe that quillon reads as its input: half the text, a
// pause of a second and a half, then the rest. A run reading it lasts over a
// second whatever the machine's speed. Gives up if no reader comes.
std::thread SlowFeed(const fs::path& fifo, const std::string& text) {
  return std::thread([fifo, text] {
    int nFd = -1;
    for (int nTry = 0; nTry < 3000 && nFd < 0; ++nTry) {
      nFd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (nFd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (nFd < 0) return;
    ::fcntl(nFd, F_SETFL, 0);
    const size_t nHalf = text.size() / 2;
    if (::write(nFd, text.data(), nHalf) == static_cast<ssize_t>(nHalf)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      // A short write shows as a page that differs.
      [[maybe_unused]] const ssize_t nRest = ::write(nFd, text.data() + nHalf, text.size() - nHalf);
    }
    ::close(nFd);
  });
}

TEST_F(QuillonTest, NoProgressLineWhenStandardErrorIsNoTerminal) {
  Put("s.xsl", kCopyXsl);
  ASSERT_EQ(::mkfifo(Work("d.xml").c_str(), 0600), 0);
  std::thread feed = SlowFeed(Work("d.xml"), kCopyXml);
  const RunResult r = Quillon({"-xsl", "s.xsl", "-xml", "d.xml", "-html", "out.html"});
  feed.join();
  EXPECT_EQ(r.out, Succeeded("out.html"));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadFile(Work("out.html")), kCopyHtml);
}

// What a run on a terminal showed: standard error is the terminal, and the
// input a named pipe fed slowly, so that the progress line appears.
struct TerminalRun {
  bool bExitedZero = false;
  int nKilledBy = 0;  // the signal that ended the run, if one did
  int nThreads = 0;   // the program's threads when the line first showed
  std::string out, err;
};

// The threads of a running process.
int ThreadsOf(pid_t pid) {
  std::error_code error;
  int nThreads = 0;
  for (fs::directory_iterator it("/proc/" + std::to_string(pid) + "/task", error), end;
       !error && it != end; it.increment(error))
    ++nThreads;
  return nThreads;
}

// The page's name that RunOnTerminal replaces with the terminal's own.
const std::string kTheTerminal = "<the terminal>";

// With nSignal, the run gets that signal as soon as the line shows.
TerminalRun RunOnTerminal(const fs::path& work, const fs::path& folder, int nSignal = 0,
                          std::string output = "out.html") {
  TerminalRun run;
  EXPECT_EQ(::mkfifo((work / "d.xml").c_str(), 0600), 0);
  int nMaster = -1, nSlave = -1;
  EXPECT_EQ(::openpty(&nMaster, &nSlave, nullptr, nullptr, nullptr), 0);
  char szTerminal[PATH_MAX] = {};
  EXPECT_EQ(::ttyname_r(nSlave, szTerminal, sizeof szTerminal), 0);
  if (output == kTheTerminal) output = szTerminal;
  const fs::path outPath = folder / "stdout";
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int nOut = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (nOut < 0 || ::dup2(nOut, 1) < 0 || ::dup2(nSlave, 2) < 0 || ::chdir(work.c_str()) != 0)
      ::_exit(126);
    ::close(nMaster);
    ::alarm(kWatchdogSeconds);
    ::execl(QUILLON_BINARY, QUILLON_BINARY, "-xsl", "s.xsl", "-xml", "d.xml", "-html",
            output.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(nSlave);
  std::thread feed = SlowFeed(work / "d.xml", kCopyXml);
  char buffer[4096];
  ssize_t nRead;
  // The master reads EIO once the program, the slave's last holder, is gone.
  bool bSignalled = false;
  while ((nRead = ::read(nMaster, buffer, sizeof buffer)) > 0 || (nRead < 0 && errno == EINTR)) {
    if (nRead > 0) run.err.append(buffer, static_cast<size_t>(nRead));
    if (run.nThreads == 0 && run.err.find("quillon: parse input") != std::string::npos)
      run.nThreads = ThreadsOf(pid);
    if (nSignal != 0 && !bSignalled && run.err.find("quillon: parse input") != std::string::npos)
      bSignalled = ::kill(pid, nSignal) == 0;
  }
  ::close(nMaster);
  feed.join();
  int nStatus = 0;
  EXPECT_EQ(::waitpid(pid, &nStatus, 0), pid);
  run.bExitedZero = WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0;
  if (WIFSIGNALED(nStatus)) run.nKilledBy = WTERMSIG(nStatus);
  run.out = ReadFile(outPath);
  return run;
}

const std::string kEraseLine = "\r\x1b[K";

// The run's threads: its own, and in builds with AddressSanitizer the one
// that gets the large stack (see LargeStack.h).
#if defined(__SANITIZE_ADDRESS__)
constexpr int kRunThreads = 2;
#else
constexpr int kRunThreads = 1;
#endif

// On a terminal the line shows after a second, rewrites itself, and is
// erased before the closing line. It is drawn without a thread of its own.
TEST_F(QuillonTest, ProgressLineOnATerminalIsErasedAtTheEnd) {
  Put("s.xsl", kCopyXsl);
  const TerminalRun run = RunOnTerminal(m_work, m_folder);
  EXPECT_TRUE(run.bExitedZero);
  EXPECT_EQ(run.nThreads, kRunThreads);
  EXPECT_EQ(run.out, Succeeded("out.html"));
  // a pipe has no size to take a share of, so the line counts megabytes
  EXPECT_EQ(run.err.rfind("\rquillon: parse input: 0.0 MB (", 0), 0u) << run.err;
  ASSERT_GE(run.err.size(), kEraseLine.size());
  EXPECT_EQ(run.err.substr(run.err.size() - kEraseLine.size()), kEraseLine) << run.err;
}

// Ctrl-C, or another fatal signal, leaves no line on the terminal; the run
// still dies of the signal.
TEST_F(QuillonTest, ProgressLineIsErasedWhenASignalEndsTheRun) {
  Put("s.xsl", kCopyXsl);
  // The feed may still write after quillon is gone.
  const sighandler_t pfnOldPipe = ::signal(SIGPIPE, SIG_IGN);
  const TerminalRun run = RunOnTerminal(m_work, m_folder, SIGINT);
  ::signal(SIGPIPE, pfnOldPipe);
  EXPECT_EQ(run.nKilledBy, SIGINT);
  ASSERT_NE(run.err.find("quillon: parse input"), std::string::npos) << run.err;
  ASSERT_GE(run.err.size(), kEraseLine.size());
  EXPECT_EQ(run.err.substr(run.err.size() - kEraseLine.size()), kEraseLine) << run.err;
}

// A page that goes to the very terminal that shows standard error gets no
// progress line drawn between its lines.
TEST_F(QuillonTest, NoProgressLineWhenThePageGoesToTheTerminal) {
  for (const std::string& output : {std::string("/dev/stderr"), kTheTerminal}) {
    ClearWork();
    Put("s.xsl", kCopyXsl);
    const TerminalRun run = RunOnTerminal(m_work, m_folder, 0, output);
    EXPECT_TRUE(run.bExitedZero) << output;
    EXPECT_EQ(run.err.find("quillon: parse input"), std::string::npos) << output << ": " << run.err;
    EXPECT_EQ(run.err.find(kEraseLine), std::string::npos) << output << ": " << run.err;
    // the terminal turns each line feed into a carriage return and a line feed
    EXPECT_NE(run.err.find("<item>one</item>"), std::string::npos) << output << ": " << run.err;
  }
}

// A report of the libraries starts on a line of its own, not after the
// progress line's text.
TEST_F(QuillonTest, ProgressLineIsErasedBeforeEachReport) {
  Put("s.xsl", Xsl("<xsl:template match=\"/\"><xsl:message>reached the list</xsl:message>"
                   "<xsl:copy-of select=\"*\"/></xsl:template>"));
  const TerminalRun run = RunOnTerminal(m_work, m_folder);
  EXPECT_TRUE(run.bExitedZero);
  EXPECT_NE(run.err.find(kEraseLine + "reached the list"), std::string::npos) << run.err;
}

// On a terminal, where the progress line's function prints the reports, the
// closing line still starts a line of its own after a report that libxslt
// cut short without its line feed (a name of more than 64,000 characters).
TEST_F(QuillonTest, OnATerminalTheClosingLineStartsALineAfterAnUnfinishedReport) {
  Put("s.xsl", Xsl("<xsl:template match=\"/\"><xsl:element name=\"{'1" +
                   std::string(70000, 'n') + "'}\"/></xsl:template>"));
  const TerminalRun run = RunOnTerminal(m_work, m_folder);
  EXPECT_FALSE(run.bExitedZero);
  EXPECT_NE(run.err.find("\nquillon: the transformation failed at s.xsl line 1: xsl:element: "),
            std::string::npos)
      << run.err.substr(run.err.size() > 400 ? run.err.size() - 400 : 0);
  EXPECT_EQ(run.err.find("nquillon: "), std::string::npos);
}

// --- no network --------------------------------------------------------------

// A listening socket on the loopback interface that counts the connections
// made to it and drops each at once, so a program that does connect fails
// the test quickly instead of waiting for an answer.
class Listener {
 public:
  Listener() {
    m_nFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t nLength = sizeof address;
    if (m_nFd < 0 || ::bind(m_nFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_nFd, 16) != 0 ||
        ::getsockname(m_nFd, reinterpret_cast<sockaddr*>(&address), &nLength) != 0)
      return;
    m_nPort = ntohs(address.sin_port);
    m_thread = std::thread([this] {
      pollfd listening{m_nFd, POLLIN, 0};
      while (!m_bStop) {
        if (::poll(&listening, 1, 20) <= 0) continue;
        const int nClient = ::accept4(m_nFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (nClient < 0) continue;
        ++m_nConnections;
        ::close(nClient);
      }
    });
  }
  ~Listener() {
    m_bStop = true;
    if (m_thread.joinable()) m_thread.join();
    if (m_nFd >= 0) ::close(m_nFd);
  }
  int Port() const { return m_nPort; }
  // Connections since the last call.
  int TakeConnections() { return m_nConnections.exchange(0); }

 private:
  int m_nFd = -1;
  int m_nPort = 0;
  std::atomic<bool> m_bStop{false};
  std::atomic<int> m_nConnections{0};
  std::thread m_thread;
};

TEST_F(QuillonTest, NetworkReferencesAreRefusedWithoutConnecting) {
  Listener listener;
  ASSERT_NE(listener.Port(), 0);
  const std::string url = "http://127.0.0.1:" + std::to_string(listener.Port()) + "/x";
  const struct {
    const char* pszWhat;
    std::string xsl, xml;
    int nExit;  // a DTD or entity that cannot be loaded is only a warning
  } kCases[] = {
      {"external DTD", kCopyXsl, "<!DOCTYPE list SYSTEM \"" + url + ".dtd\"><list/>", 0},
      {"external entity", kCopyXsl,
       "<!DOCTYPE list [<!ENTITY e SYSTEM \"" + url + ".xml\">]><list>&e;</list>", 0},
      {"document()",
       Xsl("<xsl:template match=\"/\"><xsl:copy-of select=\"document('" + url +
           ".xml')\"/></xsl:template>"),
       kCopyXml, 1},
      {"xsl:import",
       Xsl("<xsl:import href=\"" + url + ".xsl\"/><xsl:template match=\"/\"/>"), kCopyXml, 1},
      {"stylesheet DTD", "<!DOCTYPE x SYSTEM \"" + url + ".dtd\">" + kCopyXsl, kCopyXml, 0},
      {"exsl:document write",
       Xsl("<xsl:template match=\"/\"><exsl:document href=\"" + url +
           ".txt\" method=\"text\">side</exsl:document><main/></xsl:template>"),
       kCopyXml, 1},
  };
  for (const auto& c : kCases) {
    Put("s.xsl", c.xsl);
    Put("d.xml", c.xml);
    fs::remove(Work("out.html"));
    const RunResult r = Quillon({"-xsl", "s.xsl", "-xml", "d.xml", "-html", "out.html"});
    EXPECT_EQ(listener.TakeConnections(), 0) << c.pszWhat;
    EXPECT_EQ(r.nExit, c.nExit) << c.pszWhat << ": " << r.err;
    EXPECT_NE(r.err.find(url), std::string::npos) << c.pszWhat << ": " << r.err;
    EXPECT_EQ(fs::exists(Work("out.html")), c.nExit == 0) << c.pszWhat;
  }
}

// A file: URI names a file on this machine only: with a host other than
// localhost it names another machine's file, which is not read, even when a
// local folder bears the host's name (as xsltproc refuses it).
TEST_F(QuillonTest, FileUrisWithAnotherHostAreNotRead) {
  fs::create_directories(Work("otherhost/etc"));
  Put("otherhost/etc/x.xml", "<x>local</x>");
  const std::string absolute = Work("otherhost/etc/x.xml").string();
  const struct {
    std::string uri;
    const char* pszRead;  // what document() gives
  } kCases[] = {
      {"file://otherhost/etc/x.xml", ""},
      {"file://OtherHost/etc/x.xml", ""},
      {"file://127.0.0.1" + absolute, ""},
      {"file://localhost" + absolute, "local"},
      {"file://" + absolute, "local"},
      {"otherhost/etc/x.xml", "local"},
  };
  for (const auto& c : kCases) {
    Put("s.xsl", Xsl("<xsl:output method=\"text\"/><xsl:template match=\"/\">[<xsl:value-of "
                     "select=\"document('" + c.uri + "')\"/>]</xsl:template>"));
    Put("d.xml", kCopyXml);
    const RunResult r = Quillon({"-xsl", "s.xsl", "-xml", "d.xml", "-html", "out.txt"});
    EXPECT_EQ(r.nExit, 0) << c.uri << ": " << r.err;
    EXPECT_EQ(ReadFile(Work("out.txt")), "[" + std::string(c.pszRead) + "]") << c.uri;
    EXPECT_EQ(Reference("s.xsl", "d.xml"), "[" + std::string(c.pszRead) + "]") << c.uri;
  }
}

// The names typed after -xml and -xsl are file names, used as typed; a
// reference inside resolves from the file's folder.
TEST_F(QuillonTest, InputNamesAreFileNamesUsedAsTyped) {
  const std::string kEntityXml = "<!DOCTYPE list [<!ENTITY e SYSTEM \"ent.xml\">]><list>&e;</list>";
  const std::string kValueXsl =
      Xsl("<xsl:template match=\"/\"><p><xsl:value-of select=\".\"/></p></xsl:template>");
  const struct {
    const char* pszWhat;
    std::vector<std::pair<std::string, std::string>> files;  // name, content
    std::string xsl, xml;                                    // as typed
    std::string stdinText;                                   // what standard input holds
    std::string expected;  // the output, or "" for a failure
    std::string says;      // part of the failure's line on standard error
  } kCases[] = {
      {"'-' is a file of that name, not standard input",
       {{"-", "<list>file</list>"}, {"s.xsl", kValueXsl}}, "s.xsl", "-", "<list>stdin</list>",
       "<?xml version=\"1.0\"?>\n<p>file</p>\n", ""},
      {"/dev/stdin is still read", {{"s.xsl", kValueXsl}}, "s.xsl", "/dev/stdin",
       "<list>stdin</list>", "<?xml version=\"1.0\"?>\n<p>stdin</p>\n", ""},
      {"an escape in the input name is not decoded",
       {{"a b.xml", "<list>space</list>"}, {"s.xsl", kValueXsl}}, "s.xsl", "a%20b.xml", "", "",
       "quillon: cannot read input 'a%20b.xml': No such file or directory"},
      {"nor in the stylesheet name", {{"s t.xsl", kValueXsl}, {"d.xml", kCopyXml}}, "s%20t.xsl",
       "d.xml", "", "", "quillon: cannot read stylesheet 's%20t.xsl': No such file or directory"},
      {"a reference resolves from the folder of a name with a space",
       {{"my dir/d.xml", kEntityXml}, {"my dir/ent.xml", "entity"}, {"s.xsl", kValueXsl}}, "s.xsl",
       "my dir/d.xml", "", "<?xml version=\"1.0\"?>\n<p>entity</p>\n", ""},
      {"and of a name with a colon",
       {{"a:b/d.xml", kEntityXml}, {"a:b/ent.xml", "entity"}, {"s.xsl", kValueXsl}}, "s.xsl",
       "a:b/d.xml", "", "<?xml version=\"1.0\"?>\n<p>entity</p>\n", ""},
  };
  for (const auto& c : kCases) {
    ClearWork();
    for (const auto& file : c.files) {
      fs::create_directories(Work(file.first).parent_path());
      Put(file.first, file.second);
    }
    Put("stdin.txt", c.stdinText);
    Launch launch;
    launch.nStdin = ::open(Work("stdin.txt").c_str(), O_RDONLY | O_CLOEXEC);
    const RunResult r = Quillon({"-xsl", c.xsl, "-xml", c.xml, "-html", "out.html"}, launch);
    ::close(launch.nStdin);
    if (c.expected.empty()) {
      EXPECT_EQ(r.out, Failed("out.html")) << c.pszWhat;
      EXPECT_NE(r.err.find(c.says), std::string::npos) << c.pszWhat << ": " << r.err;
      EXPECT_FALSE(fs::exists(Work("out.html"))) << c.pszWhat;
    } else {
      EXPECT_EQ(r.out, Succeeded("out.html")) << c.pszWhat << ": " << r.err;
      EXPECT_EQ(ReadFile(Work("out.html")), c.expected) << c.pszWhat;
    }
  }
}

// A reference inside a document to a pipe, a terminal or standard input
// would wait for ever; only regular files are loaded, and the run ends as
// it does for a missing file.
TEST_F(QuillonTest, ReferencesToFilesThatAreNotRegularLoadNothing) {
  int stdinPipe[2];
  ASSERT_EQ(::pipe2(stdinPipe, O_CLOEXEC), 0);  // kept open and empty: a read waits
  const struct {
    const char* pszWhat;
    std::string xsl, xml;
    int nExit;
  } kCases[] = {
      {"DTD from a pipe", kCopyXsl, "<!DOCTYPE list SYSTEM \"fifo\"><list/>", 0},
      {"external entity from a pipe", kCopyXsl,
       "<!DOCTYPE list [<!ENTITY e SYSTEM \"fifo\">]><list>&e;</list>", 0},
      {"external entity from standard input", kCopyXsl,
       "<!DOCTYPE list [<!ENTITY e SYSTEM \"/dev/stdin\">]><list>&e;</list>", 0},
      {"document() of a pipe",
       Xsl("<xsl:template match=\"/\"><p><xsl:value-of select=\"count(document('fifo'))\"/></p>"
           "</xsl:template>"),
       kCopyXml, 0},
      {"document() of standard input",
       Xsl("<xsl:template match=\"/\"><p><xsl:value-of select=\"count(document('/dev/stdin'))\"/>"
           "</p></xsl:template>"),
       kCopyXml, 0},
      {"xsl:include of a pipe", Xsl("<xsl:include href=\"fifo\"/><xsl:template match=\"/\"/>"),
       kCopyXml, 1},
  };
  for (const auto& c : kCases) {
    ClearWork();
    ASSERT_EQ(::mkfifo(Work("fifo").c_str(), 0600), 0);
    Put("s.xsl", c.xsl);
    Put("d.xml", c.xml);
    Launch launch;
    launch.nStdin = stdinPipe[0];
    const RunResult r = Quillon({"-xsl", "s.xsl", "-xml", "d.xml", "-html", "out.html"}, launch);
    EXPECT_EQ(r.nExit, c.nExit) << c.pszWhat << ": " << r.err;
    EXPECT_EQ(fs::exists(Work("out.html")), c.nExit == 0) << c.pszWhat;
  }
  ::close(stdinPipe[0]);
  ::close(stdinPipe[1]);
}

// --- where the output goes ----------------------------------------------------

// `quillon ... -html /dev/stdout >> build.log`: the page joins the log
// between the messages, as a shell redirection would put it there.
TEST_F(QuillonTest, TargetOpenOnStandardOutputIsWrittenThroughIt) {
  Put("s.xsl", kCopyXsl);
  Put("d.xml", kCopyXml);
  for (const char* pszTarget : {"/dev/stdout", "build.log"}) {
    Put("build.log", "earlier line\n");
    Launch launch;
    launch.appendStdoutTo = Work("build.log");
    const RunResult r = Quillon({"-xsl", "s.xsl", "-xml", "d.xml", "-html", pszTarget}, launch);
    EXPECT_EQ(r.nExit, 0) << pszTarget << ": " << r.err;
    EXPECT_EQ(ReadFile(Work("build.log")), "earlier line\n" + kBanner + kCopyHtml + "\nSUCCESS:" +
                                               pszTarget + " has been generated...\n\n")
        << pszTarget;
    EXPECT_EQ(Entries(), (std::vector<std::string>{"build.log", "d.xml", "s.xsl"})) << pszTarget;
  }
}

// The temporary name is longer than the target's; names are taken relative
// to the open folder, so a target that the system accepts works.
TEST_F(QuillonTest, TargetNameNearPathMaxIsWritten) {
  Put("s.xsl", kCopyXsl);
  Put("d.xml", kCopyXml);
  std::string folder = "d";
  while (folder.size() + 200 + 7 < PATH_MAX - 6) folder += "/" + std::string(199, 'd');
  folder += "/" + std::string(PATH_MAX - 6 - 7 - folder.size() - 1, 'e');
  const std::string target = folder + "/o.html";
  ASSERT_EQ(target.size(), static_cast<size_t>(PATH_MAX - 6));
  // Run in the work folder: the whole path from the root would be too long.
  ASSERT_EQ(RunProgram({"mkdir", "-p", folder}).nExit, 0);
  const RunResult r = Quillon({"-xsl", "s.xsl", "-xml", "d.xml", "-html", target});
  EXPECT_EQ(r.nExit, 0) << r.err;
  EXPECT_EQ(RunProgram({"cat", target}).out, kCopyHtml);
  EXPECT_EQ(RunProgram({"ls", "-A", folder}).out, "o.html\n");
  EXPECT_EQ(RunProgram({"rm", "-rf", "d"}).nExit, 0);
}

// A file the user may not write is refused, as `>` refuses it, and left as
// it was. Run as nobody when the test runs as root, who may write anything.
TEST_F(QuillonTest, TargetTheUserMayNotWriteIsRefused) {
  ::chmod(m_folder.c_str(), 0755);
  ::chmod(m_work.c_str(), 01777);
  Put("s.xsl", kCopyXsl);
  Put("d.xml", kCopyXml);
  Launch launch;
  launch.bOtherUser = true;
  const bool bOtherUser = ::geteuid() == 0;
  const struct {
    const char* pszWhat;
    mode_t nMode;
    bool bOwnedByAnother;  // only possible for a test that runs as root
  } kCases[] = {
      {"read-only file", 0444, false},
      {"another user's file in a shared folder", 0644, true},
  };
  for (const auto& c : kCases) {
    if (c.bOwnedByAnother && !bOtherUser) continue;
    // The run's user owns the file unless the case says otherwise.
    const RunResult create = RunProgram({"sh", "-c", "echo precious > out.html"},
                                        c.bOwnedByAnother ? Launch() : launch);
    ASSERT_EQ(create.nExit, 0) << create.err;
    ::chmod(Work("out.html").c_str(), c.nMode);
    const RunResult r = Quillon({"-xsl", "s.xsl", "-xml", "d.xml", "-html", "out.html"}, launch);
    EXPECT_EQ(r.out, Failed("out.html")) << c.pszWhat;
    EXPECT_EQ(r.nExit, 1) << c.pszWhat;
    EXPECT_NE(r.err.find("quillon: cannot write 'out.html': Permission denied"), std::string::npos)
        << c.pszWhat << ": " << r.err;
    EXPECT_EQ(ReadFile(Work("out.html")), "precious\n") << c.pszWhat;
    EXPECT_EQ(ModeOf(Work("out.html")), c.nMode) << c.pszWhat;
    EXPECT_EQ(Entries(), (std::vector<std::string>{"d.xml", "out.html", "s.xsl"})) << c.pszWhat;
    fs::remove(Work("out.html"));
  }
}

// --- side documents -------------------------------------------------------------

// exsl:document is part of the run: relative to the output's folder, put in
// place with the output, and never instead of it.
TEST_F(QuillonTest, SideDocumentsAreWrittenBesideTheOutput) {
  const struct {
    std::string output, folder;
  } kCases[] = {
      {"site/index.html", "site"},
      // the output name is a file name, not a URI, also as the base
      {"my site/a:b%41.html", "my site"},
  };
  for (const auto& c : kCases) {
    ClearWork();
    Put("s.xsl", Xsl("<xsl:template match=\"/\">"
                     "<exsl:document href=\"side.txt\" method=\"text\">side</exsl:document>"
                     "<exsl:document href=\"new//deep/page.txt\" method=\"text\">deep"
                     "</exsl:document><main/></xsl:template>"));
    Put("d.xml", kCopyXml);
    fs::create_directory(Work(c.folder));
    const RunResult r = Quillon({"-xsl", "s.xsl", "-xml", "d.xml", "-html", c.output});
    EXPECT_EQ(r.out, Succeeded(c.output)) << r.err;
    EXPECT_EQ(ReadFile(Work(c.folder + "/side.txt")), "side") << c.output;
    EXPECT_EQ(ReadFile(Work(c.folder + "/new/deep/page.txt")), "deep") << c.output;
    std::vector<std::string> expected{"d.xml", "s.xsl"};
    for (const char* pszName : {"", "/new", "/new/deep", "/new/deep/page.txt", "/side.txt"})
      expected.push_back(c.folder + pszName);
    expected.push_back(c.output);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Tree(), expected) << c.output;
  }
}

TEST_F(QuillonTest, FailedRunsLeaveNoSideDocument) {
  const std::string kStop = "<xsl:message terminate=\"yes\">stop</xsl:message>";
  const auto Side = [](const std::string& href) {
    return "<exsl:document href=\"" + href + "\" method=\"text\">side</exsl:document>";
  };
  const struct {
    const char* pszWhat;
    std::string body;  // of the template for "/"
    std::string says;  // on standard error
  } kCases[] = {
      {"side document, then a stop", Side("side.txt") + kStop, "stop"},
      {"side document in new folders, then a stop", Side("a/b/side.txt") + kStop, "stop"},
      // it may be the page, until the stop
      {"side document on the output path, then a stop", Side("out.html") + kStop, "stop"},
      // the page twice, both with content
      {"side document on the output path", Side("out.html") + "<main/>",
       "cannot write side document 'out.html': it would overwrite"},
      {"side document on the input", Side("d.xml") + "<main/>",
       "cannot write side document 'd.xml': it would overwrite"},
      {"side document on the stylesheet", Side("s.xsl") + "<main/>",
       "cannot write side document 's.xsl': it would overwrite"},
      {"side document under a regular file", Side("side.txt") + Side("d.xml/sub/x.txt") + "<main/>",
       "cannot write side document 'd.xml/sub/x.txt': Not a directory"},
      {"side document on a folder", Side("side.txt") + Side("folder") + "<main/>",
       "cannot write side document 'folder': Is a directory"},
      // one document would be the folder of another: refused when the second
      // is opened, before the commit could leave the first in place
      {"side document under another", Side("c.html") + Side("d") + Side("d/x.html") + "<main/>",
       "cannot write side document 'd/x.html': Not a directory"},
      {"side document under another, deeper", Side("c.html") + Side("d") + Side("d/e/x.html") +
       "<main/>", "cannot write side document 'd/e/x.html': Not a directory"},
      {"side document over the folder of another", Side("c.html") + Side("d/x.html") + Side("d") +
       "<main/>", "cannot write side document 'd': Is a directory"},
      {"side document under the output", Side("c.html") + Side("out.html/x.html") + "<main/>",
       "cannot write side document 'out.html/x.html': Not a directory"},
  };
  for (const auto& c : kCases) {
    for (const bool bExisting : {false, true}) {
      ClearWork();
      Put("s.xsl", Xsl("<xsl:template match=\"/\">" + c.body + "</xsl:template>"));
      Put("d.xml", kCopyXml);
      fs::create_directory(Work("folder"));
      if (bExisting) Put("out.html", "precious\n");
      const std::vector<std::string> before = Tree();
      const std::string xsl = ReadFile(Work("s.xsl"));
      const RunResult r = Quillon({"-xsl", "s.xsl", "-xml", "d.xml", "-html", "out.html"});
      const std::string what = std::string(c.pszWhat) + (bExisting ? ", existing output" : "");
      EXPECT_EQ(r.out, Failed("out.html")) << what;
      EXPECT_EQ(r.nExit, 1) << what;
      EXPECT_NE(r.err.find(c.says), std::string::npos) << what << ": " << r.err;
      EXPECT_EQ(LastLine(r.err).rfind("quillon: ", 0), 0u) << what << ": " << r.err;
      EXPECT_EQ(Tree(), before) << what;
      if (bExisting) {
        EXPECT_EQ(ReadFile(Work("out.html")), "precious\n") << what;
      }
      EXPECT_EQ(ReadFile(Work("d.xml")), kCopyXml) << what;
      EXPECT_EQ(ReadFile(Work("s.xsl")), xsl) << what;
    }
  }
}

// Starts quillon in folder with the cleanup signals at their defaults, as
// from an interactive shell (a shell without job control starts background
// commands with SIGINT and SIGQUIT ignored), no core file, and its output
// going nowhere: standard error to nErrFd when given, and with nFileSizeLimit
// a limit on the size of the files it writes. The caller waits for it.
pid_t StartQuillon(const fs::path& folder, std::vector<std::string> args, int nErrFd = -1,
                   rlim_t nFileSizeLimit = 0) {
  args.insert(args.begin(), QUILLON_BINARY);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int nNull = ::open("/dev/null", O_RDWR);
    if (nNull < 0 || ::dup2(nNull, 0) < 0 || ::dup2(nNull, 1) < 0 ||
        ::dup2(nErrFd >= 0 ? nErrFd : nNull, 2) < 0 || ::chdir(folder.c_str()) != 0)
      ::_exit(126);
    for (const int nSignal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ})
      ::signal(nSignal, SIG_DFL);
    const struct rlimit noCore {0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    if (nFileSizeLimit != 0) {
      const struct rlimit fileSize {nFileSizeLimit, nFileSizeLimit};
      ::setrlimit(RLIMIT_FSIZE, &fileSize);
    }
    ::alarm(kWatchdogSeconds);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

// A kill during the run removes the temporary files of the output and of the
// side documents and the folders made for them, and the process still dies
// of the signal that killed it.
TEST_F(QuillonTest, FatalSignalsLeaveNoTemporaryFile) {
  // The side documents are staged, "ready" goes out, and then a long message
  // fills the pipe of standard error, where the run waits. The folders made
  // for the second go too.
  Put("s.xsl", Xsl("<xsl:template match=\"/\">"
                   "<exsl:document href=\"side.txt\" method=\"text\"><xsl:value-of select=\".\"/>"
                   "</exsl:document><exsl:document href=\"a/b/c/side.txt\" method=\"text\">"
                   "side</exsl:document><xsl:message>ready</xsl:message>"
                   "<xsl:message><xsl:value-of select=\".\"/></xsl:message><main/>"
                   "</xsl:template>"));
  Put("d.xml", "<list>" + std::string(256 * 1024, 'x') + "</list>");
  const std::vector<std::string> before = Entries();
  const struct {
    int nSignal;
    bool bBySizeLimit;  // SIGXFSZ comes from the file size limit, during the write
  } kCases[] = {{SIGINT, false},  {SIGTERM, false}, {SIGHUP, false},
                {SIGQUIT, false}, {SIGPIPE, false}, {SIGXFSZ, true}};
  for (const auto& c : kCases) {
    int errPipe[2];
    ASSERT_EQ(::pipe2(errPipe, O_CLOEXEC), 0);
    const pid_t pid = StartQuillon(m_work, {"-xsl", "s.xsl", "-xml", "d.xml", "-html", "out.html"},
                                   errPipe[1], c.bBySizeLimit ? 64 * 1024 : 0);
    ASSERT_GT(pid, 0);
    ::close(errPipe[1]);
    if (!c.bBySizeLimit) {
      std::string err;
      char buffer[256];
      ssize_t nRead;
      while (err.find("ready") == std::string::npos &&
             ((nRead = ::read(errPipe[0], buffer, sizeof buffer)) > 0 ||
              (nRead < 0 && errno == EINTR)))
        if (nRead > 0) err.append(buffer, static_cast<size_t>(nRead));
      EXPECT_NE(err.find("ready"), std::string::npos) << strsignal(c.nSignal) << ": " << err;
      if (c.nSignal == SIGPIPE)
        ::close(errPipe[0]);  // the next message the run writes is its end
      else
        ::kill(pid, c.nSignal);
    }
    int nStatus = 0;
    ASSERT_EQ(::waitpid(pid, &nStatus, 0), pid);
    if (c.nSignal != SIGPIPE) ::close(errPipe[0]);
    EXPECT_TRUE(WIFSIGNALED(nStatus) && WTERMSIG(nStatus) == c.nSignal)
        << strsignal(c.nSignal) << ": status " << nStatus;
    EXPECT_EQ(Entries(), before) << strsignal(c.nSignal);
  }
}

// A stylesheet that writes one side document per item of the input, and the
// input with n items.
std::string ManyDocumentsXsl(const std::string& href) {
  return Xsl("<xsl:template match=\"/\"><xsl:for-each select=\"list/i\">"
             "<exsl:document href=\"{" + href + "}\" method=\"text\">"
             "<xsl:value-of select=\"position()\"/></exsl:document></xsl:for-each><main/>"
             "</xsl:template>");
}
std::string ManyItems(size_t n) { return "<list>" + Repeated("<i/>", n) + "</list>"; }

// Thousands of side documents, as a chunked book has, need no descriptor
// each.
TEST_F(QuillonTest, ThousandsOfSideDocumentsUnderASmallDescriptorLimit) {
  constexpr size_t kDocuments = 5000;
  Put("s.xsl", ManyDocumentsXsl("concat('docs/', position() mod 3, '/', position(), '.txt')"));
  Put("d.xml", ManyItems(kDocuments));
  Launch launch;
  launch.nOpenFiles = 64;
  const RunResult r = Quillon({"-xsl", "s.xsl", "-xml", "d.xml", "-html", "out.html"}, launch);
  EXPECT_EQ(r.out, Succeeded("out.html")) << r.err.substr(0, 400);
  size_t nFiles = 0;
  ASSERT_TRUE(fs::is_directory(Work("docs")));
  for (const auto& entry : fs::recursive_directory_iterator(Work("docs")))
    nFiles += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(nFiles, kDocuments);
  EXPECT_EQ(ReadFile(Work("docs/2/5000.txt")), "5000");
}

// A signal that comes while the documents go into place waits until all of
// them, and the page, are there: the kill is sent as soon as the first of
// them appears, and the run then dies of it with everything in place (a run
// that let the signal in between left a part of them and no page).
TEST_F(QuillonTest, ASignalDuringTheCommitFindsEverythingInPlace) {
  constexpr size_t kDocuments = 5000;
  Put("s.xsl", ManyDocumentsXsl("concat(position(), '.txt')"));
  Put("d.xml", ManyItems(kDocuments));
  const int nWatch = ::inotify_init1(IN_CLOEXEC);
  ASSERT_GE(nWatch, 0);
  ASSERT_GE(::inotify_add_watch(nWatch, m_work.c_str(), IN_MOVED_TO), 0);
  const pid_t pid = StartQuillon(m_work, {"-xsl", "s.xsl", "-xml", "d.xml", "-html", "out.html"});
  ASSERT_GT(pid, 0);
  bool bKilled = false;
  alignas(struct inotify_event) char buffer[4096];
  while (!bKilled) {
    const ssize_t nRead = ::read(nWatch, buffer, sizeof buffer);
    if (nRead < 0 && errno == EINTR) continue;
    ASSERT_GT(nRead, 0);
    for (ssize_t i = 0; i < nRead && !bKilled;) {
      const auto* pEvent = reinterpret_cast<const struct inotify_event*>(buffer + i);
      if (pEvent->len > 0 && std::strncmp(pEvent->name, ".quillon-", 9) != 0) {
        ::kill(pid, SIGTERM);
        bKilled = true;
      }
      i += static_cast<ssize_t>(sizeof(struct inotify_event) + pEvent->len);
    }
  }
  ::close(nWatch);
  int nStatus = 0;
  ASSERT_EQ(::waitpid(pid, &nStatus, 0), pid);
  // Dead of the signal once everything was in place, or, on a busy machine,
  // finished before the kill reached it.
  EXPECT_TRUE((WIFSIGNALED(nStatus) && WTERMSIG(nStatus) == SIGTERM) ||
              (WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0))
      << "status " << nStatus;
  size_t nDocuments = 0, nOthers = 0;
  for (const std::string& name : Entries())
    (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0 ? nDocuments : nOthers)++;
  EXPECT_EQ(nDocuments, kDocuments);
  EXPECT_EQ(nOthers, 3u) << "d.xml, out.html, s.xsl and no temporary file";
  EXPECT_TRUE(fs::exists(Work("out.html")));
}

// Two runs at once that need the same new folders: a folder that the other
// run made a moment ago is used, not an error, and neither removes a folder
// that the other still needs.
TEST_F(QuillonTest, TwoRunsAtOnceShareTheFoldersTheyMake) {
  constexpr size_t kFolders = 300;
  Put("s.xsl", ManyDocumentsXsl("concat('t/', position(), '/deep/', /list/@who, '.txt')"));
  const std::string items = Repeated("<i/>", kFolders);
  // A few tries: the runs of today's code failed each other in most of them.
  for (int nTry = 0; nTry < 4; ++nTry) {
    fs::remove_all(Work("t"));
    Put("1.xml", "<list who=\"1\">" + items + "</list>");
    Put("2.xml", "<list who=\"2\">" + items + "</list>");
    const pid_t first = StartQuillon(m_work, {"-xsl", "s.xsl", "-xml", "1.xml", "-html", "1.html"});
    const pid_t second = StartQuillon(m_work, {"-xsl", "s.xsl", "-xml", "2.xml", "-html", "2.html"});
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    for (const pid_t pid : {first, second}) {
      int nStatus = 0;
      ASSERT_EQ(::waitpid(pid, &nStatus, 0), pid);
      EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0)
          << "try " << nTry << ": status " << nStatus;
    }
    for (const char* pszWho : {"1", "2"})
      for (const size_t n : {size_t{1}, kFolders / 2, kFolders})
        EXPECT_EQ(ReadFile(Work("t/" + std::to_string(n) + "/deep/" + pszWho + ".txt")),
                  std::to_string(n))
            << "try " << nTry;
  }
}

// A symbolic link is judged the same way whether it names the page or a side
// document: a link to a file has that file replaced and stays; a dangling
// link, a loop or a link to a folder is refused and left as it was.
TEST_F(QuillonTest, ALinkIsTheSameTargetForThePageAndForASideDocument) {
  const struct {
    const char* pszWhat;
    const char* pszLinkTo;  // what link.html leads to
    bool bRegularThere;     // a regular file real.html exists
    std::string says;       // on standard error when refused; empty: written
  } kCases[] = {
      {"link to a file", "real.html", true, ""},
      {"dangling link", "real.html", false,
       "No such file or directory (a symbolic link to a place that does not exist)"},
      {"dangling link into a missing folder", "nowhere/real.html", false,
       "No such file or directory (a symbolic link to a place that does not exist)"},
      {"link loop", "link.html", false, "Too many levels of symbolic links"},
      {"link to a folder", "folder", false, "Is a directory"},
  };
  for (const auto& c : kCases) {
    for (const bool bSide : {false, true}) {
      ClearWork();
      const std::string what = std::string(c.pszWhat) + (bSide ? ", side document" : ", page");
      Put("s.xsl", bSide ? Xsl("<xsl:template match=\"/\"><exsl:document href=\"link.html\" "
                               "method=\"text\">page</exsl:document><main/></xsl:template>")
                         : Xsl("<xsl:output method=\"text\"/>"
                               "<xsl:template match=\"/\">page</xsl:template>"));
      Put("d.xml", kCopyXml);
      fs::create_directory(Work("folder"));
      if (c.bRegularThere) Put("real.html", "old");
      fs::create_symlink(c.pszLinkTo, Work("link.html"));
      const std::vector<std::string> before = Entries();
      const RunResult r = Quillon(
          {"-xsl", "s.xsl", "-xml", "d.xml", "-html", bSide ? "out.html" : "link.html"});
      EXPECT_EQ(r.nExit, c.says.empty() ? 0 : 1) << what << ": " << r.err;
      EXPECT_NE(r.err.find(c.says), std::string::npos) << what << ": " << r.err;
      EXPECT_TRUE(fs::is_symlink(Work("link.html"))) << what;
      EXPECT_EQ(fs::read_symlink(Work("link.html")), c.pszLinkTo) << what;
      if (c.says.empty()) {
        EXPECT_EQ(ReadFile(Work("real.html")), "page") << what;
      } else {
        EXPECT_EQ(Entries(), before) << what;
      }
    }
  }
}

// A stylesheet that leaves the main result empty and writes a side document
// to the output's name has written the page; only two pages with content
// are one too many.
TEST_F(QuillonTest, ASideDocumentOnTheOutputPathIsThePageWhenTheResultIsEmpty) {
  const auto Page = [](const std::string& text) {
    return "<exsl:document href=\"out.html\" method=\"text\">" + text + "</exsl:document>";
  };
  const struct {
    const char* pszWhat;
    std::string body;  // of the template for "/"
    int nExit;
    std::string page;  // what out.html holds after a success
  } kCases[] = {
      {"empty result", Page("page"), 0, "page"},
      {"empty result, written twice", Page("first") + Page("second"), 0, "second"},
      {"empty side document", Page("") + "main", 0, "main"},
      {"both empty", Page(""), 0, ""},
      {"both with content", Page("page") + "main", 1, ""},
  };
  for (const auto& c : kCases) {
    ClearWork();
    Put("s.xsl", Xsl("<xsl:output method=\"text\"/><xsl:template match=\"/\">" + c.body +
                     "</xsl:template>"));
    Put("d.xml", kCopyXml);
    const RunResult r = Quillon({"-xsl", "s.xsl", "-xml", "d.xml", "-html", "out.html"});
    EXPECT_EQ(r.nExit, c.nExit) << c.pszWhat << ": " << r.err;
    if (c.nExit == 0) {
      EXPECT_EQ(r.out, Succeeded("out.html")) << c.pszWhat;
      EXPECT_EQ(ReadFile(Work("out.html")), c.page) << c.pszWhat;
    }
    EXPECT_EQ(Entries(), (c.nExit == 0 ? std::vector<std::string>{"d.xml", "out.html", "s.xsl"}
                                        : std::vector<std::string>{"d.xml", "s.xsl"}))
        << c.pszWhat;
  }
}

// DocBook's chunked HTML, asked for the natural way: every page, index.html
// included, is a side document and the main result is empty. The same
// files, byte for byte, as the reference processor's -o.
TEST_F(QuillonTest, DocBookChunksIntoTheOutputsFolder) {
  const std::string kChunk = "/usr/share/xml/docbook/stylesheet/docbook-xsl/html/chunk.xsl";
  if (!fs::exists(kChunk)) GTEST_SKIP() << "docbook-xsl is not installed";
  std::string chapters;
  for (int n = 1; n <= 3; ++n)
    chapters += "<chapter id=\"c" + std::to_string(n) + "\"><title>Chapter " + std::to_string(n) +
                "</title><section id=\"s" + std::to_string(n) + "\"><title>Part</title>"
                "<para>Text " + std::to_string(n) + ".</para></section></chapter>";
  Put("book.xml", "<?xml version=\"1.0\"?>\n<book><title>Small</title>" + chapters + "</book>\n");
  fs::create_directory(Work("ref"));
  fs::create_directory(Work("out"));
  const RunResult reference =
      RunProgram({"xsltproc", "--nonet", "-o", "ref/index.html", kChunk, "book.xml"});
  ASSERT_EQ(reference.nExit, 0) << reference.err;
  const RunResult r = Quillon({"-xsl", kChunk, "-xml", "book.xml", "-html", "out/index.html"});
  EXPECT_EQ(r.out, Succeeded("out/index.html")) << r.err;
  const auto Files = [&](const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Work(folder)))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<std::string> names = Files("ref");
  EXPECT_GT(names.size(), 3u);
  EXPECT_EQ(Files("out"), names);
  for (const std::string& name : names)
    EXPECT_EQ(ReadFile(Work("out/" + name)), ReadFile(Work("ref/" + name))) << name;
}

// The other ways a document reached the network: a side document whose
// address is escaped (libxml2's writer unescaped it and picked its HTTP
// client), and catalogs, which are loaded outside the entity loader.
TEST_F(QuillonTest, EscapedAddressesAndCatalogsConnectNowhere) {
  Listener listener;
  ASSERT_NE(listener.Port(), 0);
  const std::string host = "127.0.0.1:" + std::to_string(listener.Port());
  const std::string kWithDtd = "<!DOCTYPE list SYSTEM \"missing.dtd\"><list/>";
  const std::string kNextCatalog =
      "<catalog xmlns=\"urn:oasis:names:tc:entity:xmlns:xml:catalog\">"
      "<nextCatalog catalog=\"http://" + host + "/next.xml\"/></catalog>";
  const struct {
    const char* pszWhat;
    std::string xsl, xml;
    std::vector<std::string> env;
    int nExit;  // a DTD that cannot be loaded is only a warning
  } kCases[] = {
      {"escaped scheme in exsl:document",
       Xsl("<xsl:template match=\"/\"><exsl:document href=\"http%3A//" + host +
           "/leak\" method=\"text\"><xsl:value-of select=\"document('d.xml')\"/>"
           "</exsl:document><main/></xsl:template>"),
       kCopyXml, {}, 1},
      {"escaped scheme and port in exsl:document",
       Xsl("<xsl:template match=\"/\"><exsl:document href=\"http%3A//127.0.0.1%3A" +
           std::to_string(listener.Port()) + "/leak\" method=\"text\">side</exsl:document>"
           "<main/></xsl:template>"),
       kCopyXml, {}, 1},
      {"catalog instruction in the input", kCopyXsl,
       "<?oasis-xml-catalog catalog=\"http://" + host + "/c.xml\"?>" + kWithDtd, {}, 0},
      {"network catalog in XML_CATALOG_FILES", kCopyXsl, kWithDtd,
       {"XML_CATALOG_FILES=http://" + host + "/c.xml"}, 0},
      {"local catalog that names a network one", kCopyXsl, kWithDtd,
       {"XML_CATALOG_FILES=catalog.xml"}, 0},
  };
  for (const auto& c : kCases) {
    ClearWork();
    Put("s.xsl", c.xsl);
    Put("d.xml", c.xml);
    Put("catalog.xml", kNextCatalog);
    Launch launch;
    launch.env = c.env;
    const RunResult r = Quillon({"-xsl", "s.xsl", "-xml", "d.xml", "-html", "out.html"}, launch);
    EXPECT_EQ(listener.TakeConnections(), 0) << c.pszWhat;
    EXPECT_EQ(r.nExit, c.nExit) << c.pszWhat << ": " << r.err;
    EXPECT_EQ(fs::exists(Work("out.html")), c.nExit == 0) << c.pszWhat;
    if (c.nExit != 0) {
      EXPECT_NE(r.err.find("quillon: cannot write side document"), std::string::npos)
          << c.pszWhat << ": " << r.err;
      EXPECT_NE(r.err.find("network access refused"), std::string::npos) << c.pszWhat;
    }
    // Nor was the address taken for a local path.
    std::vector<std::string> expected{"catalog.xml", "d.xml", "s.xsl"};
    if (c.nExit == 0) expected.insert(expected.begin() + 2, "out.html");
    EXPECT_EQ(Tree(), expected) << c.pszWhat;
  }
}

// A network address that the machine's XML catalog maps to a local copy is
// a local read: a DocBook customization layer runs as under xsltproc --nonet.
TEST_F(QuillonTest, CatalogMappedAddressesAreLocalReads) {
  Put("custom.xsl",
      "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\n"
      "  <xsl:import\n"
      "    href=\"http://docbook.sourceforge.net/release/xsl/current/html/docbook.xsl\"/>\n"
      "  <xsl:param name=\"generate.toc\" select=\"''\"/>\n"
      "</xsl:stylesheet>\n");
  Put("article.xml",
      "<article><title>Notes</title><section><title>One</title>"
      "<para>Hello <emphasis>world</emphasis>.</para></section></article>\n");
  const RunResult reference = RunProgram({"xsltproc", "--nonet", "custom.xsl", "article.xml"});
  ASSERT_EQ(reference.nExit, 0) << reference.err;
  ASSERT_NE(reference.out.find("<em>world</em>"), std::string::npos) << reference.out;
  const RunResult r = Quillon({"-xsl", "custom.xsl", "-xml", "article.xml", "-html", "out.html"});
  EXPECT_EQ(r.out, Succeeded("out.html")) << r.err;
  EXPECT_EQ(ReadFile(Work("out.html")), reference.out);
}

}  // namespace
