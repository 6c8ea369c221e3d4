#include "engine/speedups/SpeedUps.h"

#include <libxml/xpathInternals.h>

#include <cstdlib>
#include <cstring>

// The patched libraries of the static program (patches/) count here; the
// libraries of a shared build have no such symbols, and the weak references
// are then null.
extern "C" {
extern unsigned long quillon_filter_position_runs __attribute__((weak));
extern unsigned long quillon_key_table_add_runs __attribute__((weak));
extern unsigned long quillon_union_hash_runs __attribute__((weak));
extern unsigned long quillon_avt_cache_runs __attribute__((weak));
}

namespace quillon {

unsigned long g_anSpeedUpUses[static_cast<int>(SpeedUp::kCount)] = {};

bool SwitchedOn(const char* pszVariable) {
  const char* pszValue = std::getenv(pszVariable);
  return pszValue != nullptr && pszValue[0] != '\0' && std::strcmp(pszValue, "0") != 0;
}

void ReplaceXPathFunction(xsltTransformContext* pContext, const char* pszName,
                          xmlXPathFunction pfnFunction) {
  if (pContext == nullptr || pContext->xpathCtxt == nullptr) return;
  const auto* pszXmlName = reinterpret_cast<const xmlChar*>(pszName);
  // Registering over an existing name fails, so the built-in goes first.
  xmlXPathRegisterFunc(pContext->xpathCtxt, pszXmlName, nullptr);
  xmlXPathRegisterFunc(pContext->xpathCtxt, pszXmlName, pfnFunction);
}

namespace {

void ReportOne(std::FILE* pStream, const char* pszName, const char* pszOffVariable,
               unsigned long nCount) {
  std::fprintf(pStream, "quillon: speed-up %s: %lu%s\n", pszName, nCount,
               LeverEnabled(pszOffVariable) ? "" : " (switched off)");
}

}  // namespace

void ReportSpeedUps(std::FILE* pStream) {
  struct Own {
    const char* pszName;
    const char* pszOffVariable;
    SpeedUp speedUp;
  };
  static constexpr Own kOwn[] = {
      {"key-index", "QUILLON_NO_KEY_INDEX", SpeedUp::kKeyIndex},
      {"first-key", "QUILLON_NO_FIRST_KEY", SpeedUp::kFirstKey},
      {"plain-ids", "QUILLON_NO_PLAIN_IDS", SpeedUp::kPlainIds},
      {"sort", "QUILLON_NO_SORT", SpeedUp::kSort},
      {"translate", "QUILLON_NO_TRANSLATE", SpeedUp::kTranslate}};
  for (const Own& own : kOwn)
    ReportOne(pStream, own.pszName, own.pszOffVariable,
              g_anSpeedUpUses[static_cast<int>(own.speedUp)]);
  struct Patched {
    const char* pszName;
    const char* pszOffVariable;
    const unsigned long* pnCount;
  };
  const Patched patched[] = {
      {"filter-position", "QUILLON_NO_FILTER_POSITION", &quillon_filter_position_runs},
      {"key-table-add", "QUILLON_NO_KEY_TABLE_ADD", &quillon_key_table_add_runs},
      {"union-hash", "QUILLON_NO_UNION_HASH", &quillon_union_hash_runs},
      {"avt-cache", "QUILLON_NO_AVT_CACHE", &quillon_avt_cache_runs}};
  for (const Patched& one : patched)
    if (one.pnCount != nullptr) ReportOne(pStream, one.pszName, one.pszOffVariable, *one.pnCount);
  std::fflush(pStream);
}

}  // namespace quillon
