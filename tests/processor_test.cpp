// What Processor::Run reports for each way a run can end: the exact status,
// and for the files quillon itself opens or writes, the file and the
// system's reason.
#include "engine/Processor.h"
#include "engine/Situation.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace {

using quillon::RunStatus;

std::string Repeated(const std::string& text, int nTimes) {
  std::string all;
  for (int i = 0; i < nTimes; ++i) all += text;
  return all;
}

// Declares only the xsl prefix, so a stylesheet that uses exsl:document has to spell out its own
// root element, as the failed-commit test below does.
std::string Xsl(const std::string& body) {
  return "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">" +
         body + "</xsl:stylesheet>";
}

const std::string kCopyXsl =
    Xsl("<xsl:template match=\"/\"><out><xsl:copy-of select=\"*\"/></out></xsl:template>");
const std::string kXml = "<list><item>one</item></list>";

class ProcessorTest : public TempFolderTest {};

TEST_F(ProcessorTest, EachWayARunEndsHasItsStatus) {
  const struct {
    const char* pszWhat;
    std::optional<std::string> xsl, xml;  // none: no such file
    const char* pszOutput;                // relative to the folder
    RunStatus status;
    const char* pszPath;  // the file named with the reason, or ""
    std::errc reason;     // the system's reason, or none (zero)
  } kCases[] = {
      {"written", kCopyXsl, kXml, "out.html", RunStatus::kWritten, "", {}},
      {"stylesheet missing", std::nullopt, kXml, "out.html", RunStatus::kStylesheetNotRead, "s.xsl",
       std::errc::no_such_file_or_directory},
      {"stylesheet not well-formed", "<xsl:stylesheet", kXml, "out.html",
       RunStatus::kStylesheetNotWellFormed, "s.xsl", {}},
      {"stylesheet not compiling", Xsl("<xsl:template match=\"((\"/>"), kXml, "out.html",
       RunStatus::kStylesheetNotCompiled, "s.xsl", {}},
      {"not a stylesheet", "<html/>", kXml, "out.html", RunStatus::kStylesheetNotCompiled, "s.xsl",
       {}},
      {"input missing", kCopyXsl, std::nullopt, "out.html", RunStatus::kInputNotRead, "d.xml",
       std::errc::no_such_file_or_directory},
      {"input not well-formed", kCopyXsl, "<list>", "out.html", RunStatus::kInputNotWellFormed,
       "d.xml", {}},
      // a limit of the parser's, which a sound document can meet
      {"input nested too deep", kCopyXsl, Repeated("<a>", 20000) + Repeated("</a>", 20000),
       "out.html", RunStatus::kInputAtLimit, "d.xml", {}},
      {"entities in the stylesheet that expand too far",
       "<!DOCTYPE x [<!ENTITY e \"" + std::string(100000, 'x') + "\">]>" +
           Xsl("<xsl:template match=\"/\">" + Repeated("&e;", 100000) + "</xsl:template>"),
       kXml, "out.html", RunStatus::kStylesheetAtLimit, "s.xsl", {}},
      // an include that fails, in the input or in a document that document() loads
      {"input includes a missing file", kCopyXsl,
       "<list xmlns:xi=\"http://www.w3.org/2001/XInclude\"><xi:include href=\"gone.xml\"/></list>",
       "out.html", RunStatus::kIncludeFailed, "d.xml", {}},
      {"transform error",
       Xsl("<xsl:template match=\"/\"><xsl:element name=\"{'1bad'}\"/></xsl:template>"), kXml,
       "out.html", RunStatus::kTransformFailed, "", {}},
      {"terminate",
       Xsl("<xsl:template match=\"/\"><xsl:message terminate=\"yes\">stop</xsl:message>"
           "</xsl:template>"),
       kXml, "out.html", RunStatus::kTransformTerminated, "", {}},
      {"recursion limit",
       Xsl("<xsl:template match=\"/\"><xsl:call-template name=\"a\"/></xsl:template>"
           "<xsl:template name=\"a\"><xsl:call-template name=\"a\"/></xsl:template>"),
       kXml, "out.html", RunStatus::kRecursionLimit, "", {}},
      // a missing folder is made; one under a file cannot be
      {"output under a file", kCopyXsl, kXml, "d.xml/out.html", RunStatus::kOutputNotWritten,
       "d.xml/out.html", std::errc::not_a_directory},
      {"output in a missing folder", kCopyXsl, kXml, "missing/out.html", RunStatus::kWritten, "",
       {}},
      {"output a folder", kCopyXsl, kXml, ".", RunStatus::kOutputNotWritten, ".",
       std::errc::is_a_directory},
  };
  auto pSituation = quillon::Situation::Create();
  ASSERT_NE(pSituation, nullptr);
  auto pProcessor = pSituation->CreateProcessor();
  ASSERT_NE(pProcessor, nullptr);
  const std::string folder = m_folder.string() + "/";
  for (const auto& c : kCases) {
    std::filesystem::remove(m_folder / "s.xsl");
    std::filesystem::remove(m_folder / "d.xml");
    if (c.xsl) WriteFile(m_folder / "s.xsl", *c.xsl);
    if (c.xml) WriteFile(m_folder / "d.xml", *c.xml);
    const quillon::RunResult result =
        pProcessor->Run((folder + "s.xsl").c_str(), (folder + "d.xml").c_str(),
                        (folder + c.pszOutput).c_str());
    EXPECT_EQ(result.status, c.status) << c.pszWhat;
    if (*c.pszPath) {
      EXPECT_EQ(result.path, folder + c.pszPath) << c.pszWhat;
    }
    if (c.reason != std::errc()) {
      EXPECT_EQ(result.error, std::make_error_code(c.reason)) << c.pszWhat;
    } else {
      EXPECT_FALSE(result.error) << c.pszWhat << ": " << result.error.message();
    }
    if (c.status == RunStatus::kWritten) {
      EXPECT_EQ(result.nStylesheetWarnings, 0) << c.pszWhat;
    }
  }
}

TEST_F(ProcessorTest, RecoveredStylesheetProblemsAreCounted) {
  auto pSituation = quillon::Situation::Create();
  ASSERT_NE(pSituation, nullptr);
  auto pProcessor = pSituation->CreateProcessor();
  WriteFile(m_folder / "d.xml", kXml);
  // two in the stylesheet, one in the stylesheet it imports
  WriteFile(m_folder / "imported.xsl", Xsl("<xsl:output method=\"bogus\"/>"));
  // XSLT 1.0 wants xsl:import before all other children of the stylesheet element, so new elements
  // belong after it.
  WriteFile(m_folder / "s.xsl",
            Xsl("<xsl:import href=\"imported.xsl\"/><xsl:decimal-format name=\"a\"/>"
                "<xsl:decimal-format name=\"a\"/><xsl:output method=\"bogus\"/>"
                "<xsl:template match=\"/\">x</xsl:template>"));
  const quillon::RunResult result =
      pProcessor->Run((m_folder / "s.xsl").c_str(), (m_folder / "d.xml").c_str(),
                      (m_folder / "out.txt").c_str());
  EXPECT_EQ(result.status, RunStatus::kWritten);
  // The imported bogus method counts 1, the second decimal-format named "a" 1 and the bogus method
  // here 1, which makes 3. The first decimal-format is valid.
  EXPECT_EQ(result.nStylesheetWarnings, 3);
}

// Takes away the temporary files of one folder's side documents once the
// run has staged them all, so that their rename fails in the middle of the
// commit.
class TemporariesTakenAway : public quillon::RunObserver {
 public:
  explicit TemporariesTakenAway(std::filesystem::path folder) : m_folder(std::move(folder)) {}
  // Acts only when the write phase is announced, and looks only at direct entries of the folder.
  // rfind with position 0 tests for a prefix: ".quillon-x" gives 0 and is removed, while
  // "last.txt" gives npos and stays.
  void OnPhase(quillon::RunPhase phase) override {
    if (phase != quillon::RunPhase::kWrite) return;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder))
      if (entry.path().filename().string().rfind(".quillon-", 0) == 0)
        std::filesystem::remove(entry.path());
  }
  void OnInputSize(std::uint64_t) override {}
  void OnInputRead(std::uint64_t) override {}
  void OnOutputWritten(std::uint64_t) override {}

 private:
  // Temporary files in other folders are left alone, so the documents staged there can still be
  // renamed.
  std::filesystem::path m_folder;
};

// A document that cannot be put in place takes back those put in place
// before it: a replaced file comes back, a new one goes, and so do the
// folders made for them.
TEST_F(ProcessorTest, AFailedCommitPutsBackTheDocumentsBeforeIt) {
  const auto Side = [](const std::string& href) {
    return "<exsl:document href=\"" + href + "\" method=\"text\">new</exsl:document>";
  };
  // The order of the side documents matters: one replaces a file, one is new, one needs a new
  // folder, and the one that fails comes last, when there are three to take back.
  WriteFile(m_folder / "s.xsl",
            "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\""
            " xmlns:exsl=\"http://exslt.org/common\" extension-element-prefixes=\"exsl\">"
            "<xsl:template match=\"/\">" + Side("old.txt") + Side("new.txt") +
            Side("made/new.txt") + Side("late/last.txt") + "<main/></xsl:template>"
            "</xsl:stylesheet>");
  WriteFile(m_folder / "d.xml", kXml);
  WriteFile(m_folder / "old.txt", "old");
  // Has to exist before the run, because the observer's directory_iterator throws on a missing
  // folder. It is also part of the snapshot, so the rollback must not remove it.
  std::filesystem::create_directory(m_folder / "late");
  // Lists folders as well as files, so a leftover temporary file or made folder shows. Sorting is
  // needed because directory iteration has no fixed order.
  const auto Tree = [&] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_folder))
      names.push_back(std::filesystem::relative(entry.path(), m_folder).string());
    std::sort(names.begin(), names.end());
    return names;
  };
  // Taken once the inputs are in place and before the run. It holds no out.html, so a page left by
  // the failed run would show as a difference.
  const std::vector<std::string> before = Tree();
  auto pSituation = quillon::Situation::Create();
  ASSERT_NE(pSituation, nullptr);
  auto pProcessor = pSituation->CreateProcessor();
  TemporariesTakenAway observer(m_folder / "late");
  const quillon::RunResult result =
      pProcessor->Run((m_folder / "s.xsl").c_str(), (m_folder / "d.xml").c_str(),
                      (m_folder / "out.html").c_str(), &observer);
  EXPECT_EQ(result.status, RunStatus::kSideDocumentNotWritten);
  EXPECT_EQ(result.path, (m_folder / "late/last.txt").string());
  // The reason comes from the rename, whose source the observer has removed.
  EXPECT_EQ(result.error, std::errc::no_such_file_or_directory) << result.error.message();
  EXPECT_EQ(Tree(), before);
  // The tree compares names only, so the content of the replaced file needs a check of its own.
  EXPECT_EQ(ReadFile(m_folder / "old.txt"), "old");
}

// One process runs the same transformation under several configurations:
// each of quillon's own speed-ups works in a run that leaves it on and not
// in one that switches it off, the counts are the run's own, and the page is
// the same. The environment switches them all off, as a program would read
// it: the engine must not.
TEST_F(ProcessorTest, EachRunHasItsOwnSwitchesAndCounts) {
  using quillon::SpeedUp;
  WriteFile(m_folder / "s.xsl",
            Xsl("<xsl:output method=\"html\"/><xsl:key name=\"k\" match=\"item\" use=\"@g\"/>"
                "<xsl:template match=\"/\"><div><xsl:for-each select=\"//item\">"
                "<xsl:sort select=\"translate(., 'abc', 'cba')\"/>"
                "<p id=\"{generate-id()}\"><xsl:number level=\"any\" count=\"item\"/>"
                " <xsl:value-of select=\"count(preceding::item)\"/>"
                " <xsl:value-of select=\"key('k', @g)[1]\"/>"
                " <xsl:value-of select=\"generate-id(key('k', @g)) = generate-id()\"/></p>"
                "</xsl:for-each><xsl:apply-templates mode=\"m\"/></div></xsl:template>"
                "<xsl:template match=\"item\" mode=\"m\">m</xsl:template>"
                "<xsl:template match=\"item\">x</xsl:template>"));
  WriteFile(m_folder / "d.xml",
            "<list><item g='1'>b</item><item g='2'>a</item><item g='1'>c</item></list>");
  const std::vector<SpeedUp> ours = {
      SpeedUp::kKeyIndex,    SpeedUp::kFirstKey,     SpeedUp::kPlainIds,
      SpeedUp::kResultIds,   SpeedUp::kSort,         SpeedUp::kTranslate,
      SpeedUp::kNumberIndex, SpeedUp::kGeneratedIds, SpeedUp::kNamedSteps,
      SpeedUp::kModeTemplates, SpeedUp::kGroupIds};
  struct SwitchedOffInTheEnvironment {
    SwitchedOffInTheEnvironment() {
      for (const quillon::SpeedUpRow& row : quillon::kSpeedUps) ::setenv(row.pszSwitch, "1", 1);
    }
    ~SwitchedOffInTheEnvironment() {
      for (const quillon::SpeedUpRow& row : quillon::kSpeedUps) ::unsetenv(row.pszSwitch);
    }
  } const environment;
  auto pSituation = quillon::Situation::Create();
  ASSERT_NE(pSituation, nullptr);
  auto pProcessor = pSituation->CreateProcessor();
  const auto RunWith = [&](const quillon::Configuration& configuration, std::string& page) {
    std::filesystem::remove(m_folder / "out.html");
    pProcessor->SetConfiguration(configuration);
    const quillon::RunResult result =
        pProcessor->Run((m_folder / "s.xsl").c_str(), (m_folder / "d.xml").c_str(),
                        (m_folder / "out.html").c_str());
    EXPECT_EQ(result.status, RunStatus::kWritten);
    page = ReadFile(m_folder / "out.html");
    return result.speedUpCounts;
  };
  std::string onPage;
  const quillon::SpeedUpCounts on = RunWith({}, onPage);
  EXPECT_NE(onPage.find("<p id="), std::string::npos) << onPage;
  quillon::Configuration none;
  none.speedUps.SwitchOffOurs();
  std::string nonePage;
  const quillon::SpeedUpCounts off = RunWith(none, nonePage);
  EXPECT_EQ(nonePage, onPage);
  for (const SpeedUp speedUp : ours) {
    const std::string name = quillon::SpeedUpName(quillon::kSpeedUps[static_cast<int>(speedUp)]);
    EXPECT_GT(on[speedUp], 0u) << name;
    EXPECT_EQ(off[speedUp], 0u) << name;
    quillon::Configuration without;
    without.speedUps.SwitchOff(speedUp);
    std::string page;
    const quillon::SpeedUpCounts counts = RunWith(without, page);
    EXPECT_EQ(counts[speedUp], 0u) << name;
    EXPECT_EQ(page, onPage) << name;
  }
  // The runs without leave nothing switched off behind them.
  std::string againPage;
  const quillon::SpeedUpCounts again = RunWith({}, againPage);
  EXPECT_EQ(againPage, onPage);
  for (const SpeedUp speedUp : ours)
    EXPECT_GT(again[speedUp], 0u)
        << quillon::SpeedUpName(quillon::kSpeedUps[static_cast<int>(speedUp)]);
}

}  // namespace
