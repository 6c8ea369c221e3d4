// Visiting every element of a compiled stylesheet: of its main document, of
// the documents it includes and of every module it imports, as libxslt
// compiled them. Speed-ups and the message watch put their own precomputed
// data on the XSLT elements they find this way.
#ifndef QUILLON_ENGINE_STYLESHEETELEMENTS_H
#define QUILLON_ENGINE_STYLESHEETELEMENTS_H

#include <libxml/tree.h>
#include <libxslt/xsltInternals.h>

namespace quillon {

// Calls visit(pStyle, pElement) for each element in document order, with the
// stylesheet that owns its document; stops, returning false, as soon as a
// call returns false.
template <typename Visit>
bool ForEachStylesheetElement(xsltStylesheet* pStyle, Visit&& visit) {
  const auto EachIn = [&visit](xsltStylesheet* pOwner, xmlDoc* pDoc) {
    xmlNode* pNode = pDoc ? xmlDocGetRootElement(pDoc) : nullptr;
    while (pNode) {
      if (pNode->type == XML_ELEMENT_NODE && !visit(pOwner, pNode)) return false;
      if (pNode->children && pNode->type == XML_ELEMENT_NODE) {
        pNode = pNode->children;
        continue;
      }
      while (pNode && !pNode->next) {
        pNode = pNode->parent;
        if (pNode && pNode->type != XML_ELEMENT_NODE) pNode = nullptr;
      }
      if (pNode) pNode = pNode->next;
    }
    return true;
  };
  for (; pStyle; pStyle = pStyle->next) {
    if (!EachIn(pStyle, pStyle->doc)) return false;
    for (xsltDocument* pIncluded = pStyle->docList; pIncluded; pIncluded = pIncluded->next)
      if (!EachIn(pStyle, pIncluded->doc)) return false;
    if (!ForEachStylesheetElement(pStyle->imports, visit)) return false;
  }
  return true;
}

}  // namespace quillon

#endif  // QUILLON_ENGINE_STYLESHEETELEMENTS_H
