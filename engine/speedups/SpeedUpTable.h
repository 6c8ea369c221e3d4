// The list of the speed-ups (SpeedUps.h), the switches that leave them out of
// a run and the counts of their work, in a header of their own: the
// processor's configuration and its results hold them.
#ifndef QUILLON_ENGINE_SPEEDUPS_SPEEDUPTABLE_H
#define QUILLON_ENGINE_SPEEDUPS_SPEEDUPTABLE_H

#include <array>
#include <cstddef>
#include <string>

namespace quillon {

enum class SpeedUp {
  // quillon's own code, in both builds.
  kKeyIndex,   // key() calls answered from the key tables without copies
  kFirstKey,   // key(A, B)[1] calls answered by the first-only path
  kPlainIds,   // ID tables made without the dictionary, or grown by us
  kResultIds,  // HTML results built without filing their ids
  kSort,       // xsl:sort lists sorted by our function
  kTranslate,  // translate() calls answered through the table
  kNumberIndex,  // xsl:number level="any" counts answered from the index
  kGeneratedIds, // generate-id() calls whose tables are kept short
  kNamedSteps,   // preceding::name and //name steps answered from lists by name
  kModeTemplates,  // xsl:apply-templates whose lookups saw their mode's rules alone
  kGroupIds,       // generate-id(key(...)) calls answered by the group's kept first node
  // Patches to the static program's libraries (patches/), which count in
  // the libraries; a program on other libraries does not have them.
  kFilterPosition,  // a literal position predicate stops the filter early
  kKeyTableAdd,     // key tables filled without a quadratic merge
  kUnionHash,       // node-set unions merged through a hash of the nodes
  kAvtCache,        // attribute value templates compiled once
  kPlainNodesets,   // node sets freed and copied without reading their nodes
  kCount
};

inline constexpr std::size_t kSpeedUpCount = static_cast<std::size_t>(SpeedUp::kCount);

struct SpeedUpRow {
  SpeedUp speedUp;
  // The variable that switches it off. The speed-up's name in reports and
  // tests is derived from it (see SpeedUpName).
  const char* pszSwitch;
  bool bPatched;  // lives in the static program's patched libraries
};

// Every speed-up, in the order in which reports list them.
extern const SpeedUpRow kSpeedUps[kSpeedUpCount];

// The switch's name without QUILLON_NO_, in lower case with hyphens:
// QUILLON_NO_KEY_INDEX is key-index.
std::string SpeedUpName(const SpeedUpRow& row);

// Which speed-ups a run leaves out; by default none. The patched libraries
// read their own variables, once per process, so for their rows this only
// says what the report shows.
class SpeedUpSwitches {
 public:
  bool Enabled(SpeedUp speedUp) const { return !m_abOff[static_cast<std::size_t>(speedUp)]; }
  void SwitchOff(SpeedUp speedUp, bool bOff = true) {
    m_abOff[static_cast<std::size_t>(speedUp)] = bOff;
  }
  // Every one of quillon's own, so that a run can be compared with one that
  // has them (fuzz/speedups_fuzzer.cpp).
  void SwitchOffOurs() {
    for (const SpeedUpRow& row : kSpeedUps)
      if (!row.bPatched) SwitchOff(row.speedUp);
  }

 private:
  std::array<bool, kSpeedUpCount> m_abOff{};
};

// How often each of quillon's own speed-ups did its work.
class SpeedUpCounts {
 public:
  unsigned long operator[](SpeedUp speedUp) const {
    return m_anRuns[static_cast<std::size_t>(speedUp)];
  }
  void Count(SpeedUp speedUp) { ++m_anRuns[static_cast<std::size_t>(speedUp)]; }

 private:
  std::array<unsigned long, kSpeedUpCount> m_anRuns{};
};

}  // namespace quillon

#endif  // QUILLON_ENGINE_SPEEDUPS_SPEEDUPTABLE_H
