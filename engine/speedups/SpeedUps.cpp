/*
 * Keeps the table that ties each speed-up to its switch, and uses it to print the report of what
 * ran. Counts come from two places: quillon's own speed-ups count in the run's SpeedUpCounts, the
 * patched ones in process-wide variables that may not be linked in. TransformSpeedUps puts the
 * speed-ups of one transformation on its context, partly through members that live as long as it
 * does and partly through calls that set functions on the context.
 */
#include "engine/speedups/SpeedUps.h"

#include "engine/speedups/GeneratedIds.h"
#include "engine/speedups/Sort.h"
#include "engine/speedups/Translate.h"

#include <libxml/xpathInternals.h>

#include <cctype>
#include <cstring>

// The patched libraries of the static program (patches/) count here; the
// libraries of a shared build have no such symbols, and the weak references
// are then null.
extern "C" {
extern unsigned long quillon_filter_position_runs __attribute__((weak));
extern unsigned long quillon_key_table_add_runs __attribute__((weak));
extern unsigned long quillon_union_hash_runs __attribute__((weak));
extern unsigned long quillon_avt_cache_runs __attribute__((weak));
extern unsigned long quillon_plain_nodesets_runs __attribute__((weak));
}

namespace quillon {

// Each enumerator before kCount needs its row: a row too many does not compile, but a missing one
// leaves a zeroed entry whose null switch SpeedUpName would read.
const SpeedUpRow kSpeedUps[kSpeedUpCount] = {
    {SpeedUp::kKeyIndex, "QUILLON_NO_KEY_INDEX", false},
    {SpeedUp::kFirstKey, "QUILLON_NO_FIRST_KEY", false},
    {SpeedUp::kPlainIds, "QUILLON_NO_PLAIN_IDS", false},
    {SpeedUp::kResultIds, "QUILLON_NO_RESULT_IDS", false},
    {SpeedUp::kSort, "QUILLON_NO_SORT", false},
    {SpeedUp::kTranslate, "QUILLON_NO_TRANSLATE", false},
    {SpeedUp::kNumberIndex, "QUILLON_NO_NUMBER_INDEX", false},
    {SpeedUp::kGeneratedIds, "QUILLON_NO_GENERATED_IDS", false},
    {SpeedUp::kNamedSteps, "QUILLON_NO_NAMED_STEPS", false},
    {SpeedUp::kModeTemplates, "QUILLON_NO_MODE_TEMPLATES", false},
    {SpeedUp::kGroupIds, "QUILLON_NO_GROUP_IDS", false},
    {SpeedUp::kFilterPosition, "QUILLON_NO_FILTER_POSITION", true},
    {SpeedUp::kKeyTableAdd, "QUILLON_NO_KEY_TABLE_ADD", true},
    {SpeedUp::kUnionHash, "QUILLON_NO_UNION_HASH", true},
    {SpeedUp::kAvtCache, "QUILLON_NO_AVT_CACHE", true},
    {SpeedUp::kPlainNodesets, "QUILLON_NO_PLAIN_NODESETS", true},
};

namespace {

// The count of a patched library's speed-up, or null when this program does
// not have it.
const unsigned long* PatchedRunsOf(SpeedUp speedUp) {
  // Only addresses are taken here, so a missing weak symbol gives null without being read. A new
  // patched speed-up needs its case, or the report leaves its row out.
  switch (speedUp) {
    case SpeedUp::kFilterPosition: return &quillon_filter_position_runs;
    case SpeedUp::kKeyTableAdd: return &quillon_key_table_add_runs;
    case SpeedUp::kUnionHash: return &quillon_union_hash_runs;
    case SpeedUp::kAvtCache: return &quillon_avt_cache_runs;
    case SpeedUp::kPlainNodesets: return &quillon_plain_nodesets_runs;
    default: return nullptr;
  }
}

}  // namespace

std::string SpeedUpName(const SpeedUpRow& row) {
  constexpr char kPrefix[] = "QUILLON_NO_";
  // sizeof counts the closing null, so 12 - 1 skips the 11 characters of the prefix:
  // QUILLON_NO_SORT gives sort. The prefix is not checked, so every switch must start with it.
  std::string name = row.pszSwitch + sizeof kPrefix - 1;
  for (char& c : name)
    c = c == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

void ReportSpeedUps(std::FILE* pStream, const SpeedUpCounts& counts,
                    const SpeedUpSwitches& switches) {
  for (const SpeedUpRow& row : kSpeedUps) {
    const unsigned long* pnPatched = PatchedRunsOf(row.speedUp);
    // Past this line a patched row has a count to read; for quillon's own rows the pointer is null
    // and stays unused.
    if (row.bPatched && pnPatched == nullptr) continue;
    std::fprintf(pStream, "quillon: speed-up %s: %lu%s\n", SpeedUpName(row).c_str(),
                 row.bPatched ? *pnPatched : counts[row.speedUp],
                 switches.Enabled(row.speedUp) ? "" : " (switched off)");
  }
  std::fflush(pStream);
}

void ReplaceXPathFunction(xsltTransformContext* pContext, const char* pszName,
                          xmlXPathFunction pfnFunction) {
  if (pContext == nullptr || pContext->xpathCtxt == nullptr) return;
  const auto* pszXmlName = reinterpret_cast<const xmlChar*>(pszName);
  // Registering over an existing name fails, so the built-in goes first.
  xmlXPathRegisterFunc(pContext->xpathCtxt, pszXmlName, nullptr);
  xmlXPathRegisterFunc(pContext->xpathCtxt, pszXmlName, pfnFunction);
}

// Members are built in the order the class declares them, so m_documents exists before m_numbers
// and m_namedSteps take it, and is destroyed after them.
TransformSpeedUps::TransformSpeedUps(xsltTransformContext* pContext, bool bRewritten)
    : m_idTables(pContext, RunState::Of(pContext)), m_keyCalls(pContext, bRewritten),
      m_documents(pContext), m_numbers(pContext, m_documents), m_namedSteps(pContext, m_documents),
      m_modeTemplates(pContext) {
  UseFastSort(pContext);
  UseFastTranslate(pContext);
  UseGeneratedIdTables(pContext);
}

}  // namespace quillon
