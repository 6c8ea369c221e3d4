// Node-sets that the speed-ups hand to libxml2 as a function's result.
#ifndef QUILLON_ENGINE_SPEEDUPS_NODESETS_H
#define QUILLON_ENGINE_SPEEDUPS_NODESETS_H

#include <libxml/xmlmemory.h>
#include <libxml/xpath.h>

#include <cstring>

namespace quillon {

// A node-set that owns a copy of nodes (none of them a namespace node,
// which the set would have to own); null when out of memory.
inline xmlNodeSet* NewNodeSet(xmlNode* const* ppNodes, int nCount) {
  xmlNodeSet* pSet = xmlXPathNodeSetCreate(nullptr);
  if (pSet == nullptr || nCount == 0) return pSet;
  pSet->nodeTab = static_cast<xmlNode**>(xmlMalloc(sizeof(xmlNode*) * nCount));
  if (pSet->nodeTab == nullptr) {
    xmlXPathFreeNodeSet(pSet);
    return nullptr;
  }
  std::memcpy(pSet->nodeTab, ppNodes, sizeof(xmlNode*) * nCount);
  pSet->nodeMax = pSet->nodeNr = nCount;
  return pSet;
}

}  // namespace quillon

#endif  // QUILLON_ENGINE_SPEEDUPS_NODESETS_H
