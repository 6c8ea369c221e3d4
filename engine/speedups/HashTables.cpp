#include "engine/speedups/HashTables.h"

namespace quillon {

namespace {

void CopyEntry(void* pPayload, void* pTarget, const xmlChar* pszKey) {
  // A failed add is noticed below through the count.
  xmlHashAddEntry(static_cast<xmlHashTable*>(pTarget), pszKey, pPayload);
}

}  // namespace

xmlHashTable* CopyIntoLargerTable(xmlHashTable* pOld, int nBuckets) {
  xmlHashTable* pNew = xmlHashCreate(nBuckets | 1);
  if (pNew == nullptr) return nullptr;
  xmlHashScan(pOld, CopyEntry, pNew);
  if (xmlHashSize(pNew) != xmlHashSize(pOld)) {
    xmlHashFree(pNew, nullptr);
    return nullptr;
  }
  return pNew;
}

}  // namespace quillon
