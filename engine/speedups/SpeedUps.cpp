#include "engine/speedups/SpeedUps.h"

#include "engine/Environment.h"
#include "engine/speedups/GeneratedIds.h"
#include "engine/speedups/KeyIndex.h"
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

const SpeedUpRow kSpeedUps[static_cast<std::size_t>(SpeedUp::kCount)] = {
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

unsigned long s_anOwnRuns[static_cast<std::size_t>(SpeedUp::kCount)] = {};

const SpeedUpRow& RowOf(SpeedUp speedUp) { return kSpeedUps[static_cast<std::size_t>(speedUp)]; }

// The count of a speed-up, or null when this program does not have it.
const unsigned long* RunsOf(SpeedUp speedUp) {
  switch (speedUp) {
    case SpeedUp::kFilterPosition: return &quillon_filter_position_runs;
    case SpeedUp::kKeyTableAdd: return &quillon_key_table_add_runs;
    case SpeedUp::kUnionHash: return &quillon_union_hash_runs;
    case SpeedUp::kAvtCache: return &quillon_avt_cache_runs;
    case SpeedUp::kPlainNodesets: return &quillon_plain_nodesets_runs;
    default: return &s_anOwnRuns[static_cast<std::size_t>(speedUp)];
  }
}

}  // namespace

std::string SpeedUpName(const SpeedUpRow& row) {
  constexpr char kPrefix[] = "QUILLON_NO_";
  std::string name = row.pszSwitch + sizeof kPrefix - 1;
  for (char& c : name)
    c = c == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

namespace {
bool s_bOursOff = false;
}  // namespace

void SwitchOffOurSpeedUps(bool bOff) { s_bOursOff = bOff; }

bool SpeedUpEnabled(SpeedUp speedUp) {
  if (s_bOursOff && !RowOf(speedUp).bPatched) return false;
  return !SwitchedOn(RowOf(speedUp).pszSwitch);
}

void CountSpeedUp(SpeedUp speedUp) { ++s_anOwnRuns[static_cast<std::size_t>(speedUp)]; }

void ReportSpeedUps(std::FILE* pStream) {
  for (const SpeedUpRow& row : kSpeedUps) {
    const unsigned long* pnRuns = RunsOf(row.speedUp);
    if (pnRuns == nullptr) continue;
    std::fprintf(pStream, "quillon: speed-up %s: %lu%s\n", SpeedUpName(row).c_str(), *pnRuns,
                 SpeedUpEnabled(row.speedUp) ? "" : " (switched off)");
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

TransformSpeedUps::TransformSpeedUps(xsltTransformContext* pContext)
    : m_idTables(pContext),
      m_documents(pContext), m_numbers(pContext, m_documents), m_namedSteps(pContext, m_documents),
      m_modeTemplates(pContext) {
  UseFastKeyFunction(pContext);
  UseRewrittenCalls(pContext);
  UseFastSort(pContext);
  UseFastTranslate(pContext);
  UseGeneratedIdTables(pContext);
}

}  // namespace quillon
