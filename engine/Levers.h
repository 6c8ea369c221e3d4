// Switches for the speed-ups that stand in for parts of libxslt and
// libxml2. Each is on unless its environment variable asks for the
// library's own code, so a run can always be repeated without it and the
// two outputs compared.
#ifndef QUILLON_ENGINE_LEVERS_H
#define QUILLON_ENGINE_LEVERS_H

#include <libxml/xpath.h>
#include <libxslt/transform.h>

namespace quillon {

// False when the environment variable pszOffVariable is set to anything but
// "" or "0". Callers read it once and keep the answer for the process.
bool LeverEnabled(const char* pszOffVariable);

// Puts pfnFunction in place of the built-in XPath function pszName (no
// namespace) in the transformation's function table.
void ReplaceXPathFunction(xsltTransformContext* pContext, const char* pszName,
                          xmlXPathFunction pfnFunction);

}  // namespace quillon

#endif  // QUILLON_ENGINE_LEVERS_H
