// quillon: applies an XSLT stylesheet to an XML document and writes the
// result, usually an HTML page.
//
//   quillon -xsl <xsl file> -xml <xml file> -html <html file>
//
// The banner, the usage text and the closing line go to standard output;
// the reasons for a failure, quillon's own and the XSLT libraries' (with file
// and line), go to standard error.
#include "CommandLine.h"
#include "EnvironmentConfiguration.h"
#include "LargeStack.h"
#include "Progress.h"
#include "engine/DocumentKind.h"
#include "engine/Environment.h"
#include "engine/LibraryMemory.h"
#include "engine/Processor.h"
#include "engine/ReportStream.h"
#include "engine/Situation.h"
#include "engine/output/TargetFile.h"
#include "engine/speedups/SpeedUps.h"
#include "OrvString.h"

#include <libexslt/exslt.h>
#include <libxml/xmlversion.h>
#include <libxslt/xslt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <system_error>

// How the run ended, for scripts and build tools.
enum ExitStatus {
  kExitSuccess = 0,         // output generated, or the usage text was asked for
  kExitFailed = 1,          // the transformation failed or could not be set up
  kExitBadCommandLine = 2,  // the command line was not accepted
};

const char* g_pszVersion = QUILLON_VERSION;
// Empty until the command line is read: a string allocates, and an
// allocation that fails before main could only end the program unexplained.
std::optional<COrvString> g_szXSLFile;
std::optional<COrvString> g_szXMLFile;
std::optional<COrvString> g_szHTMLFile;
bool g_bxsl = false;
bool g_bxml = false;
bool g_bhtml = false;

bool Catchargs(int argc, char** argv);
void DisplayHelp();
void DisplayLogo();

namespace {

// The command line as read by Catchargs, for explaining a refusal.
CommandLine s_commandLine;

// libxml2 and libxslt give their versions as numbers such as 20914.
std::string DottedVersion(long nVersion) {
  return std::to_string(nVersion / 10000) + "." + std::to_string(nVersion / 100 % 100) + "." +
         std::to_string(nVersion % 100);
}

// The versions of the libraries this program runs with, which may differ
// from those it was built with when they are shared. The static program
// names the Debian versions of the sources its libraries were built from
// instead, which change with each security update where the libraries' own
// numbers do not; libexslt comes from libxslt's.
void ShowVersions() {
#ifdef QUILLON_LIBXSLT_SOURCE
  fprintf(stderr, "quillon %s\nlibxml2 %s, libxslt %s, libexslt %s", g_pszVersion,
          QUILLON_LIBXML2_SOURCE, QUILLON_LIBXSLT_SOURCE,
          DottedVersion(exsltLibexsltVersion).c_str());
#ifdef QUILLON_MIMALLOC_SOURCE
  fprintf(stderr, ", mimalloc %s", QUILLON_MIMALLOC_SOURCE);
#endif
  fprintf(stderr, "\n");
#else
  fprintf(stderr, "quillon %s\nlibxml2 %s, libxslt %s, libexslt %s\n", g_pszVersion,
          DottedVersion(std::strtol(xmlParserVersion, nullptr, 10)).c_str(),
          DottedVersion(xsltLibxsltVersion).c_str(), DottedVersion(exsltLibexsltVersion).c_str());
#endif
}

// What to add to "No such file or directory" for a page or side document,
// so that the user sees which part is missing.
const char* MissingTargetHint(const quillon::RunResult& result) {
  if (result.path.empty()) return " (no file name was given)";
  if (result.targetKind == quillon::TargetKind::kDanglingLink)
    return " (a symbolic link to a place that does not exist)";
  return "";
}

// Whether the page goes to the terminal that standard error shows, where a
// progress line would be drawn between the page's lines: the same device,
// or the process's controlling terminal (/dev/tty).
bool PageGoesToTheTerminal(const char* pszOutput) {
  const quillon::Target target = quillon::ClassifyTarget(pszOutput);
  struct stat err;
  if (target.kind != quillon::TargetKind::kOther || !S_ISCHR(target.status.st_mode) ||
      ::fstat(STDERR_FILENO, &err) != 0 || !S_ISCHR(err.st_mode))
    return false;
  struct stat tty;
  return target.status.st_rdev == err.st_rdev ||
         (::stat("/dev/tty", &tty) == 0 && target.status.st_rdev == tty.st_rdev);
}

// Where a report of the libraries points, as " at <file> line <n>", or
// nothing when they named no place.
std::string PlaceOf(const quillon::LibraryReport& report) {
  std::string place;
  if (!report.file.empty()) place = " at " + report.file;
  if (report.nLine > 0)
    place += (place.empty() ? " at line " : " line ") + std::to_string(report.nLine);
  return place;
}

// A report's text as the closing line quotes it: a long one (an expression
// of thousands of characters) cut short, never inside a UTF-8 sequence.
std::string Quoted(const std::string& message) {
  constexpr size_t kMost = 300;
  if (message.size() <= kMost) return message;
  size_t nCut = kMost;
  while (nCut > 0 && (static_cast<unsigned char>(message[nCut]) & 0xC0) == 0x80) --nCut;
  return message.substr(0, nCut) + "...";
}

// Where a report points, said after the name of the file it is about:
// ": line <n>" in that file, " at <file> line <n>" in another (an entity,
// an included file), nothing when it names no place.
std::string LineIn(const quillon::LibraryReport& report, const std::string& path) {
  if (report.file.empty() || report.file == path)
    return report.nLine > 0 ? ": line " + std::to_string(report.nLine) : std::string();
  return PlaceOf(report);
}

// The same as " at line <n>" or " at <file> line <n>".
std::string AtLineIn(const quillon::LibraryReport& report, const std::string& path) {
  if (report.file.empty() || report.file == path)
    return report.nLine > 0 ? " at line " + std::to_string(report.nLine) : std::string();
  return PlaceOf(report);
}

// ": <the library's first error>" with where it is, or nothing.
std::string FirstErrorOf(const quillon::LibraryReport& report, const std::string& path) {
  if (report.message.empty()) return std::string();
  return LineIn(report, path) + ": " + Quoted(report.message);
}

// What to add when the cause is plain from the names and files given.
std::string HintForStandardInput(const quillon::RunResult& result, const char* pszOption) {
  if (result.path != "-" || result.error != std::errc::no_such_file_or_directory)
    return std::string();
  return std::string(" (quillon reads no file called '-'; for standard input give ") + pszOption +
         " /dev/stdin)";
}

std::string HintForStylesheet(const quillon::RunResult& result) {
  const char* pszInput = *g_szXMLFile;
  if (quillon::KindOf(pszInput) != quillon::DocumentKind::kStylesheet ||
      quillon::KindOf(result.path.c_str()) == quillon::DocumentKind::kStylesheet)
    return std::string();
  return "; the input '" + std::string(pszInput) +
         "' is a stylesheet: were -xsl and -xml swapped?";
}

std::string HintForInput(const quillon::RunResult& result) {
  if (quillon::KindOf(result.path.c_str()) != quillon::DocumentKind::kHtmlPage)
    return std::string();
  return "; it looks like an HTML page, and quillon reads XML (an XHTML page is XML, a page "
         "of HTML is not)";
}

// The last line on standard error of every failed run: what happened, in
// one line, after the libraries' own reports. quillon's own failures (a
// file it opens or writes, memory) carry the system's reason; the others
// say what the libraries reported first, without guessing at more, and a
// hint where the cause is plain.
void ExplainFailure(const quillon::RunResult& result) {
  const char* pszPath = result.path.c_str();
  const std::string reason = result.error ? ": " + result.error.message() : std::string();
  const quillon::LibraryReport& report = result.report;
  // The libraries' last report may not have finished its line.
  if (!quillon::LibraryReportsEndLine()) fputc('\n', stderr);
  switch (result.status) {
    case quillon::RunStatus::kOutOfMemory:
      fprintf(stderr, "quillon: out of memory; the output was not written\n");
      break;
    case quillon::RunStatus::kStylesheetNotRead:
      fprintf(stderr, "quillon: cannot read stylesheet '%s'%s%s\n", pszPath, reason.c_str(),
              HintForStandardInput(result, "-xsl").c_str());
      break;
    case quillon::RunStatus::kStylesheetNotWellFormed:
      fprintf(stderr, "quillon: stylesheet '%s' is not well-formed XML%s%s\n", pszPath,
              FirstErrorOf(report, result.path).c_str(), HintForStylesheet(result).c_str());
      break;
    case quillon::RunStatus::kStylesheetNotCompiled:
      if (report.message.empty())
        fprintf(stderr, "quillon: stylesheet '%s' could not be compiled%s\n", pszPath,
                HintForStylesheet(result).c_str());
      else
        fprintf(stderr, "quillon: stylesheet '%s' could not be compiled; the first error%s: %s%s\n",
                pszPath, PlaceOf(report).c_str(), Quoted(report.message).c_str(),
                HintForStylesheet(result).c_str());
      break;
    case quillon::RunStatus::kInputNotRead:
      fprintf(stderr, "quillon: cannot read input '%s'%s%s\n", pszPath, reason.c_str(),
              HintForStandardInput(result, "-xml").c_str());
      break;
    case quillon::RunStatus::kInputNotWellFormed:
      fprintf(stderr, "quillon: input '%s' is not well-formed XML%s%s\n", pszPath,
              FirstErrorOf(report, result.path).c_str(), HintForInput(result).c_str());
      break;
    case quillon::RunStatus::kStylesheetAtLimit:
    case quillon::RunStatus::kInputAtLimit:
      // Said as a limit: the document may well be sound.
      fprintf(stderr, "quillon: %s '%s' was stopped%s by a limit, not by an error in it: %s\n",
              result.status == quillon::RunStatus::kInputAtLimit ? "input" : "stylesheet", pszPath,
              AtLineIn(report, result.path).c_str(), result.limit.c_str());
      break;
    case quillon::RunStatus::kIncludeFailed:
      fprintf(stderr, "quillon: an XInclude of '%s' failed%s: %s\n", pszPath,
              AtLineIn(report, result.path).c_str(), Quoted(report.message).c_str());
      break;
    case quillon::RunStatus::kTransformFailed:
      if (report.message.empty())
        fprintf(stderr,
                "quillon: the transformation failed%s, and the XSLT library gave no reason\n",
                PlaceOf(report).c_str());
      else if (result.versionNote.empty())
        fprintf(stderr, "quillon: the transformation failed%s: %s\n", PlaceOf(report).c_str(),
                Quoted(report.message).c_str());
      else
        fprintf(stderr,
                "quillon: the transformation failed%s: %s; the stylesheet is XSLT %s; quillon "
                "runs XSLT 1.0: %s\n",
                PlaceOf(report).c_str(), Quoted(report.message).c_str(),
                result.laterVersion.c_str(),
                result.versionNote.c_str());
      break;
    case quillon::RunStatus::kTransformTerminated:
      // The stylesheet's own message, printed above, may not say so.
      fprintf(stderr,
              "quillon: the transformation was stopped by xsl:message terminate=\"yes\"%s\n",
              PlaceOf(report).c_str());
      break;
    case quillon::RunStatus::kRecursionLimit: {
      const std::string place = PlaceOf(report);
      fprintf(stderr, "quillon: the transformation was stopped at the recursion limit%s%s\n",
              place.empty() ? "" : ", reached", place.c_str());
      break;
    }
    case quillon::RunStatus::kOutputNotWritten:
      fprintf(stderr, "quillon: cannot write '%s'%s%s\n", pszPath, reason.c_str(),
              result.error == std::errc::no_such_file_or_directory ? MissingTargetHint(result)
                                                                    : "");
      break;
    case quillon::RunStatus::kSideDocumentNotWritten:
      // Its folders are made, so only a link can be missing its target.
      fprintf(stderr, "quillon: cannot write side document '%s'%s%s\n", pszPath, reason.c_str(),
              result.error == std::errc::no_such_file_or_directory ? MissingTargetHint(result)
                                                                    : "");
      break;
    case quillon::RunStatus::kWritten:
      break;
  }
}

// libxslt reports a stylesheet problem it recovers from exactly like one it
// does not; after a page was made all the same, the reports need a word.
void ExplainRecoveredProblems(const quillon::RunResult& result) {
  const int nProblems = result.nStylesheetWarnings;
  if (nProblems <= 0) return;
  if (!quillon::LibraryReportsEndLine()) fputc('\n', stderr);
  if (nProblems == 1)
    fprintf(stderr,
            "quillon: the stylesheet had 1 problem that was reported above and recovered from; "
            "the output was written\n");
  else
    fprintf(stderr,
            "quillon: the stylesheet had %d problems that were reported above and recovered "
            "from; the output was written\n",
            nProblems);
  // What forwards-compatible processing left out of a later version's
  // stylesheet, which the reports above do not make plain.
  if (!result.versionNote.empty())
    fprintf(stderr, "quillon: the stylesheet is XSLT %s; quillon runs XSLT 1.0: %s\n",
            result.laterVersion.c_str(), result.versionNote.c_str());
}

// The release program ends right after the closing line, and freeing a large
// tree only delays that: the system takes the memory back at once. Builds
// that check for leaks, and QUILLON_FREE_AT_EXIT=1, free everything.
bool FreeAtExit() {
#ifdef QUILLON_FAST_EXIT
  return quillon::SwitchedOn("QUILLON_FREE_AT_EXIT");
#else
  return true;
#endif
}

// The whole life of the libraries, from set-up to teardown, on one thread:
// see Transform.
ExitStatus TransformOnThisThread() {
  std::unique_ptr<quillon::Situation> pSituation = quillon::Situation::Create();
  if (!pSituation) {
    printf("Unable To Create Situation\n");
    return kExitFailed;
  }
  std::unique_ptr<quillon::Processor> pProcessor = pSituation->CreateProcessor();
  if (!pProcessor) {
    printf("Unable To CreateProcessor For Situation\n");
    return kExitFailed;
  }
  // The output may be this very stream (/dev/stdout): the banner goes first.
  fflush(stdout);
  const char* pszOutput = *g_szHTMLFile;
  const quillon::Configuration configuration = ConfigurationFromEnvironment();
  quillon::RunResult result;
  bool bRunEnded = false;
  {
    Progress progress(stderr, ::isatty(STDERR_FILENO) == 1 && !PageGoesToTheTerminal(pszOutput),
                      TimingRequested());
    try {
      pProcessor->SetStackBytes(quillon::StackBytes());
      pProcessor->SetConfiguration(configuration);
      result = pProcessor->Run(*g_szXSLFile, *g_szXMLFile, pszOutput, &progress);
      bRunEnded = true;
    } catch (const std::bad_alloc&) {
      result.status = quillon::RunStatus::kOutOfMemory;
    }
  }
  // After the last phase's time, how often each speed-up did its work.
  if (bRunEnded && TimingRequested()) {
    quillon::ReportSpeedUps(stderr, result.speedUpCounts, configuration.speedUps);
    quillon::ReportLibraryMemory(stderr);
  }
  const bool bGenerated = result.status == quillon::RunStatus::kWritten;
  // Said as soon as the output is in place, before the documents are freed.
  if (bGenerated)
    printf("\nSUCCESS:%s has been generated...\n\n", pszOutput);
  else
    printf("\nHTML %s generation failed\n\n", pszOutput);
  fflush(stdout);
  if (bGenerated)
    ExplainRecoveredProblems(result);
  else
    ExplainFailure(result);
  if (FreeAtExit()) {
    TimeFreeing(stderr, TimingRequested(),
                [](void* p) { static_cast<quillon::Processor*>(p)->Release(); }, pProcessor.get());
  } else {
    // Left to the system, which reclaims it all when the process ends.
    (void)pProcessor.release();
    (void)pSituation.release();
    TimeFreeing(stderr, TimingRequested(), nullptr, nullptr);
  }
  return bGenerated ? kExitSuccess : kExitFailed;
}

// Deep trees make the libraries recurse deeply, in the run and when its
// documents are freed, so all of it happens on a large stack, on one thread
// (the process's own, or a new one in AddressSanitizer builds) that is the
// first and only one to call libxml2 and so the library's main thread: its error handlers and other per-thread settings
// then live in the library's own variables, not in per-thread state that it
// would have to allocate (and whose failed allocation it reports through
// that same state, recursing without end).
ExitStatus Transform() {
  ExitStatus status = kExitFailed;
  quillon::RunOnLargeStack([&] { status = TransformOnThisThread(); });
  return status;
}

ExitStatus Main(int argc, char** argv) {
  DisplayLogo();
  if (!Catchargs(argc, argv)) {
    DisplayHelp();
    if (s_commandLine.bVersionRequest) {
      ShowVersions();
      return kExitSuccess;
    }
    // Asked for, the usage text is the answer rather than a complaint.
    if (s_commandLine.bHelpRequest) return kExitSuccess;
    ExplainCommandLine(s_commandLine, stderr);
    return kExitBadCommandLine;
  }
  // Three pairs were read, so a flag still down means an option came twice.
  if (!g_bxsl || !g_bxml || !g_bhtml) {
    printf("Invalid options supplied...see help\n");
    ExplainCommandLine(s_commandLine, stderr);
    return kExitBadCommandLine;
  }
  return Transform();
}

}  // namespace

int main(int argc, char** argv) {
  // When memory is exhausted from the start, the C++ runtime has not even
  // set aside the reserve from which it throws std::bad_alloc, and the first
  // throw would abort the program; a plain allocation tells.
  void* pProbe = std::malloc(1024);
  if (!pProbe) {
    fputs("quillon: out of memory\n", stderr);
    return kExitFailed;
  }
  std::free(pProbe);
  try {
    return Main(argc, argv);
  } catch (const std::bad_alloc&) {
    fflush(stdout);
    fprintf(stderr, "quillon: out of memory\n");
    return kExitFailed;
  }
}

// Accepts exactly three option/value pairs in any order; option names match
// whole, ignoring ASCII case, and a value is taken whatever it holds. A
// repeated option replaces the earlier value and leaves another flag down.
// At a word that names no option it stops, with the pairs before it stored.
bool Catchargs(int argc, char** argv) {
  s_commandLine = ReadCommandLine(argc, argv);
  if (argc != 7) return false;
  const struct {
    Option option;
    std::optional<COrvString>& value;
    bool& bFlag;
  } kStores[] = {{Option::kXsl, g_szXSLFile, g_bxsl},
                 {Option::kXml, g_szXMLFile, g_bxml},
                 {Option::kHtml, g_szHTMLFile, g_bhtml}};
  for (const auto& store : kStores) {
    if (!s_commandLine.Value(store.option)) continue;
    store.value = s_commandLine.Value(store.option);
    store.bFlag = true;
  }
  return s_commandLine.HasAcceptedShape();
}

void DisplayHelp() {
  printf("Usage:\n\n");
  printf("quillon -xsl <xsl file> -xml <xml file> -html <html file>\n\n");
  printf("-xsl <xsl file>      supply xsl file name\n");
  printf("-xml <xml file>      supply xml file name\n");
  printf("-html <html file>    output html file name\n");
  printf("-?/-h                displays this message.\n\n");
  printf("example:\n\n");
  printf("quillon -xsl test.xsl -xml test.xml -html test.html\n\n");
}

void DisplayLogo() {
  printf("quillon v%s (beta) - xml to html converter.\n", g_pszVersion);
  printf("Copyright (C) 2026 the quillon developers; terms and details in README.md \n");
  printf("https://quillon.example.org/\n");
  printf("quillon@example.org\n\n");
}
