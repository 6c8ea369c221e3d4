// The table of speed-ups is the one list: the table of switches in
// docs/speed-ups.md, the manual page and the differential tests must each
// name every speed-up in it, and nothing else. A speed-up added to the table without its switch
// documented or its test registered fails here.
#include "engine/speedups/SpeedUps.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

namespace {

std::string ReadSource(const std::string& relative) {
  std::ifstream in(std::string(QUILLON_SOURCE_DIR) + "/" + relative);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every QUILLON_NO_<NAME> in text; the man page writes them after "\%",
// and QUILLON_NO_ alone (the family) is no switch.
std::set<std::string> SwitchesIn(const std::string& text) {
  constexpr std::string_view kPrefix = "QUILLON_NO_";
  std::set<std::string> names;
  for (std::size_t nAt = text.find(kPrefix); nAt != std::string::npos;
       nAt = text.find(kPrefix, nAt + 1)) {
    std::size_t nEnd = nAt + kPrefix.size();
    while (nEnd < text.size() && (std::isupper(static_cast<unsigned char>(text[nEnd])) ||
                                  text[nEnd] == '_'))
      ++nEnd;
    while (text[nEnd - 1] == '_') --nEnd;
    if (nEnd > nAt + kPrefix.size()) names.insert(text.substr(nAt, nEnd - nAt));
  }
  return names;
}

// Switches of the same family that change what quillon does rather than how
// fast: the manual page names them too, the speed-ups' page does not.
const std::set<std::string> kBehaviourSwitches = {"QUILLON_NO_XINCLUDE"};

std::set<std::string> TableSwitches() {
  std::set<std::string> names;
  for (const quillon::SpeedUpRow& row : quillon::kSpeedUps) names.insert(row.pszSwitch);
  return names;
}

TEST(SpeedUpTable, RowsAreInEnumOrderAndNamedAfterTheirSwitch) {
  for (std::size_t i = 0; i < std::size(quillon::kSpeedUps); ++i)
    EXPECT_EQ(static_cast<std::size_t>(quillon::kSpeedUps[i].speedUp), i);
  EXPECT_EQ(quillon::SpeedUpName(quillon::kSpeedUps[0]), "key-index");
}

TEST(SpeedUpTable, TheDocumentsNameExactlyTheTablesSwitches) {
  const std::set<std::string> table = TableSwitches();
  EXPECT_EQ(SwitchesIn(ReadSource("docs/speed-ups.md")), table);
  std::set<std::string> manPage = SwitchesIn(ReadSource("man/quillon.1"));
  for (const std::string& behaviour : kBehaviourSwitches) manPage.erase(behaviour);
  EXPECT_EQ(manPage, table);
}

TEST(SpeedUpTable, EverySpeedUpHasItsDifferentialTest) {
  const std::string tests = ReadSource("tests/CMakeLists.txt");
  for (const quillon::SpeedUpRow& row : quillon::kSpeedUps) {
    std::string testName = quillon::SpeedUpName(row);
    for (char& c : testName)
      if (c == '-') c = '_';
    const std::string registration =
        "quillon_add_speedup_test(" + testName + " " + row.pszSwitch;
    EXPECT_NE(tests.find(registration), std::string::npos) << registration;
  }
  // Every switch the tests turn off is one of the table's.
  std::set<std::string> tested = SwitchesIn(tests);
  tested.erase("QUILLON_NO_SUCH_SWITCH");  // the test of the test script
  EXPECT_EQ(tested, TableSwitches());
}

}  // namespace
