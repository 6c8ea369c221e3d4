// The table of speed-ups is the one list: the table of switches in
// docs/speed-ups.md and the manual page must each name every speed-up in it,
// and nothing else, and the differential tests read their switches from
// that page. A speed-up added to the table without its switch documented
// fails here.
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

// tests/speedup_diff.sh takes its switches from the rows of
// docs/speed-ups.md that end in "<builds> | `<switch>=1` |": each speed-up
// must be there, under the builds that have it, and each program's pass
// must ask for the rows of the builds it is.
TEST(SpeedUpTable, EverySpeedUpIsInItsProgramsDifferentialPass) {
  const std::string docs = ReadSource("docs/speed-ups.md");
  for (const quillon::SpeedUpRow& row : quillon::kSpeedUps) {
    const std::string rowEnd = std::string(row.bPatched ? ", static program" : ", both builds") +
                               " | `" + row.pszSwitch + "=1` |\n";
    EXPECT_NE(docs.find(rowEnd), std::string::npos) << rowEnd;
  }
  const std::string tests = ReadSource("tests/CMakeLists.txt");
  for (const char* pszPass :
       {"quillon_add_speedup_pass(speedup $<TARGET_FILE:quillon> shared ",
        "quillon_add_speedup_pass(speedup_static ${QUILLON_STATIC_BUILD}/quillon shared,patched"})
    EXPECT_NE(tests.find(pszPass), std::string::npos) << pszPass;
  // No second list of switches: the tests name none but the made-up one
  // of the test of the script.
  std::set<std::string> named = SwitchesIn(tests);
  named.erase("QUILLON_NO_SUCH_SWITCH");
  EXPECT_EQ(named, std::set<std::string>());
}

}  // namespace
