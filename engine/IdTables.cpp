#include "IdTables.h"

#include "Levers.h"

#include <libxml/hash.h>
#include <libxml/tree.h>

#include <unordered_map>

namespace quillon {

namespace {

// A small start: result tree fragments are documents too, and most of them
// hold no ID at all. The table grows as IDs arrive.
constexpr int kInitialIdBuckets = 16;

// libxml2 grows a table eightfold whenever a chain passes eight entries, but
// never past 16384 buckets: from 16 it stops at 8192. Past this many IDs we
// take over the growing, so chains stay short however many IDs there are.
constexpr int kTakeOverAt = 1 << 16;

// A table we rebuilt is rebuilt again once it holds this many IDs a bucket;
// each rebuild gives one bucket an ID, so the work stays linear in the IDs.
constexpr int kMaxLoad = 2;

xmlRegisterNodeFunc s_pfnPrevious = nullptr;
xmlDeregisterNodeFunc s_pfnPreviousDeregister = nullptr;

// Bucket counts of the tables we rebuilt; every other table is libxml2's to
// grow. Entries go when their document is freed.
std::unordered_map<const xmlHashTable*, int>& RebuiltTables() {
  static auto* pTables = new std::unordered_map<const xmlHashTable*, int>;
  return *pTables;
}

void MoveId(void* pPayload, void* pTarget, const xmlChar* pszValue) {
  // A failed add is noticed below through the count.
  xmlHashAddEntry(static_cast<xmlHashTable*>(pTarget), pszValue, pPayload);
}

// Moves the document's IDs into a table with about one bucket per ID. The
// count is odd because libxml2 takes the hash modulo the count, and its hash
// spreads poorly over the low bits that a power of two would keep. The entries
// are the same xmlID records, so every lookup and removal finds what it did
// before. Without memory the old table stays.
void RebuildIdTable(xmlDoc* pDoc, int nIds) {
  xmlHashTable* pOld = static_cast<xmlHashTable*>(pDoc->ids);
  const int nBuckets = (2 * nIds) | 1;
  xmlHashTable* pNew = xmlHashCreate(nBuckets);
  if (pNew == nullptr) return;
  xmlHashScan(pOld, MoveId, pNew);
  if (xmlHashSize(pNew) != nIds) {
    xmlHashFree(pNew, nullptr);
    return;
  }
  auto& tables = RebuiltTables();
  tables.erase(pOld);
  xmlHashFree(pOld, nullptr);  // the records now belong to pNew
  pDoc->ids = pNew;
  tables[pNew] = nBuckets;
}

void KeepIdChainsShort(xmlDoc* pDoc) {
  const xmlHashTable* pTable = static_cast<const xmlHashTable*>(pDoc->ids);
  if (pTable == nullptr) return;
  const int nIds = xmlHashSize(const_cast<xmlHashTable*>(pTable));
  if (nIds < kTakeOverAt) return;
  const auto& tables = RebuiltTables();
  const auto it = tables.find(pTable);
  if (it == tables.end() || nIds >= kMaxLoad * it->second) RebuildIdTable(pDoc, nIds);
}

void OnNodeCreated(xmlNode* pNode) {
  if (pNode->type == XML_DOCUMENT_NODE || pNode->type == XML_HTML_DOCUMENT_NODE) {
    xmlDoc* pDoc = reinterpret_cast<xmlDoc*>(pNode);
    // Made before the document gets its dictionary, so the table has none;
    // xmlAddID uses a table that is already there. Without memory the
    // table stays absent and libxml2 makes its usual one later.
    if (pDoc->ids == nullptr) pDoc->ids = xmlHashCreate(kInitialIdBuckets);
  } else if (pNode->type == XML_ATTRIBUTE_NODE && pNode->doc != nullptr) {
    // libxml2 registers an attribute just before or just after it files the
    // attribute's ID, so the check runs at most one ID late.
    KeepIdChainsShort(pNode->doc);
  }
  if (s_pfnPrevious) s_pfnPrevious(pNode);
}

void OnNodeFreed(xmlNode* pNode) {
  if (pNode->type == XML_DOCUMENT_NODE || pNode->type == XML_HTML_DOCUMENT_NODE) {
    const void* pTable = reinterpret_cast<xmlDoc*>(pNode)->ids;
    if (pTable != nullptr) RebuiltTables().erase(static_cast<const xmlHashTable*>(pTable));
  }
  if (s_pfnPreviousDeregister) s_pfnPreviousDeregister(pNode);
}

}  // namespace

PlainIdTables::PlainIdTables() {
  static const bool bEnabled = LeverEnabled("QUILLON_NO_PLAIN_IDS");
  if (!bEnabled) return;
  m_pfnPrevious = xmlRegisterNodeDefault(OnNodeCreated);
  m_pfnPreviousDeregister = xmlDeregisterNodeDefault(OnNodeFreed);
  s_pfnPrevious = m_pfnPrevious;
  s_pfnPreviousDeregister = m_pfnPreviousDeregister;
  m_bInstalled = true;
}

PlainIdTables::~PlainIdTables() {
  if (!m_bInstalled) return;
  xmlRegisterNodeDefault(m_pfnPrevious);
  xmlDeregisterNodeDefault(m_pfnPreviousDeregister);
  s_pfnPrevious = nullptr;
  s_pfnPreviousDeregister = nullptr;
}

}  // namespace quillon
