// Node-sets that the speed-ups hand to libxml2 as a function's result.
#ifndef QUILLON_ENGINE_SPEEDUPS_NODESETS_H
#define QUILLON_ENGINE_SPEEDUPS_NODESETS_H

#include <libxml/xmlmemory.h>
#include <libxml/xpath.h>

#include <cstring>

namespace quillon {

// An empty node-set with room for nCapacity nodes, none of them a namespace
// node (which the set would have to own); null when out of memory.
inline xmlNodeSet* NewNodeSetWithRoom(int nCapacity) {
  xmlNodeSet* pSet = xmlXPathNodeSetCreate(nullptr);
  if (pSet == nullptr || nCapacity == 0) return pSet;
  pSet->nodeTab = static_cast<xmlNode**>(xmlMalloc(sizeof(xmlNode*) * nCapacity));
  if (pSet->nodeTab == nullptr) {
    xmlXPathFreeNodeSet(pSet);
    return nullptr;
  }
  pSet->nodeMax = nCapacity;
  return pSet;
}

// Appends nCount nodes to a set that has room for them.
inline void AppendNodes(xmlNodeSet* pSet, xmlNode* const* ppNodes, int nCount) {
  if (nCount == 0) return;
  std::memcpy(pSet->nodeTab + pSet->nodeNr, ppNodes, sizeof(xmlNode*) * nCount);
  pSet->nodeNr += nCount;
}

// A node-set that owns a copy of nodes; null when out of memory.
inline xmlNodeSet* NewNodeSet(xmlNode* const* ppNodes, int nCount) {
  xmlNodeSet* pSet = NewNodeSetWithRoom(nCount);
  if (pSet != nullptr) AppendNodes(pSet, ppNodes, nCount);
  return pSet;
}

}  // namespace quillon

#endif  // QUILLON_ENGINE_SPEEDUPS_NODESETS_H
