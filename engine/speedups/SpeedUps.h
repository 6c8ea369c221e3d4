// Switches for the speed-ups that stand in for parts of libxslt and
// libxml2. Each is on unless its environment variable asks for the
// library's own code, so a run can always be repeated without it and the
// two outputs compared. Each speed-up also counts how often it did its work,
// so that a run can show that it ran (QUILLON_TIMING=1) and a test can
// require it.
#ifndef QUILLON_ENGINE_SPEEDUPS_SPEEDUPS_H
#define QUILLON_ENGINE_SPEEDUPS_SPEEDUPS_H

#include <libxml/xpath.h>
#include <libxslt/transform.h>

#include <cstdio>

namespace quillon {

// True when the environment variable is set to anything but "" or "0": the
// one rule for every yes/no variable of quillon's (the patched libraries of
// the static program read theirs the same way).
bool SwitchedOn(const char* pszVariable);

// False when the speed-up's variable pszOffVariable is switched on. Callers
// read it once and keep the answer for the process.
inline bool LeverEnabled(const char* pszOffVariable) { return !SwitchedOn(pszOffVariable); }

// Puts pfnFunction in place of the built-in XPath function pszName (no
// namespace) in the transformation's function table.
void ReplaceXPathFunction(xsltTransformContext* pContext, const char* pszName,
                          xmlXPathFunction pfnFunction);

// The speed-ups of quillon's own code. Those of the static program's
// patched libraries count in the libraries (see ReportSpeedUps).
enum class SpeedUp {
  kKeyIndex,   // key() calls answered from the key tables without copies
  kFirstKey,   // key(A, B)[1] calls answered by the first-only path
  kPlainIds,   // ID tables made without the dictionary, or grown by us
  kSort,       // xsl:sort lists sorted by our function
  kTranslate,  // translate() calls answered through the table
  kCount
};

// The counts, for this process. Only the transformation's thread adds.
extern unsigned long g_anSpeedUpUses[static_cast<int>(SpeedUp::kCount)];

inline void CountSpeedUp(SpeedUp speedUp) { ++g_anSpeedUpUses[static_cast<int>(speedUp)]; }

// Writes one line per speed-up that this program has, in a fixed order:
//   quillon: speed-up <name>: <count>
// with " (switched off)" after the count when its variable turns it off.
// <name> is its switch's name without QUILLON_NO_, in lower case with
// hyphens (QUILLON_NO_KEY_INDEX: key-index). The static program's patched
// libraries add filter-position, key-table-add, union-hash and avt-cache;
// a program on other libraries has no line for them.
void ReportSpeedUps(std::FILE* pStream);

}  // namespace quillon

#endif  // QUILLON_ENGINE_SPEEDUPS_SPEEDUPS_H
