/*
 * Decides from the environment whether a speed-up is on, and swaps XPath functions in one
 * transformation's context.
 */
#include "Levers.h"

#include <libxml/xpathInternals.h>

#include <cstdlib>
#include <cstring>

namespace quillon {

bool LeverEnabled(const char* pszOffVariable) {
  const char* pszValue = std::getenv(pszOffVariable);
  // The value is compared as text, not parsed, so "00" or "no" turns the speed-up off.
  return pszValue == nullptr || pszValue[0] == '\0' || std::strcmp(pszValue, "0") == 0;
}

void ReplaceXPathFunction(xsltTransformContext* pContext, const char* pszName,
                          xmlXPathFunction pfnFunction) {
  // Returns silently, so the caller cannot tell that nothing was replaced.
  if (pContext == nullptr || pContext->xpathCtxt == nullptr) return;
  const auto* pszXmlName = reinterpret_cast<const xmlChar*>(pszName);
  // Registering over an existing name fails, so the built-in goes first.
  xmlXPathRegisterFunc(pContext->xpathCtxt, pszXmlName, nullptr);
  xmlXPathRegisterFunc(pContext->xpathCtxt, pszXmlName, pfnFunction);
}

}  // namespace quillon
