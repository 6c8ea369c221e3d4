#include "engine/speedups/IdTables.h"

#include "engine/CBoundary.h"
#include "engine/RunState.h"
#include "engine/speedups/HashTables.h"

#include <libxml/SAX2.h>
#include <libxml/hash.h>
#include <libxml/tree.h>

#include <new>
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
// each rebuild gives every ID two buckets, so the count has quadrupled by the
// next one and the work stays linear in the IDs.
constexpr int kMaxLoad = 2;

// Bucket counts of the tables we rebuilt; every other table is libxml2's to
// grow. Entries go when their document is freed, which the deregister hook
// and ForgetIdTable hear of with the document alone, so the map cannot be a
// run's: it is right for any run, as a table's entry lives exactly as long
// as the table. Per thread, as libxml2 keeps its hooks. The map allocates at
// the first rebuild only: the hooks and the freeing of documents run inside
// libxml2 and at the end of a run, where a failed allocation could only
// abort or fail a run whose output is already in place.
thread_local std::unordered_map<const xmlHashTable*, int> t_rebuiltTables;

void ForgetTable(const void* pTable) {
  if (pTable && !t_rebuiltTables.empty())
    t_rebuiltTables.erase(static_cast<const xmlHashTable*>(pTable));
}

void CountFor(RunState* pRun) {
  if (pRun != nullptr) pRun->Count(SpeedUp::kPlainIds);
}

// Moves the document's IDs into a table with about two buckets per ID. The
// entries are the same xmlID records, so every lookup and removal finds what
// it did before. Without memory the old table stays.
void RebuildIdTable(xmlDoc* pDoc, int nIds, RunState* pRun) {
  xmlHashTable* pOld = static_cast<xmlHashTable*>(pDoc->ids);
  const int nBuckets = (2 * nIds) | 1;
  xmlHashTable* pNew = CopyIntoLargerTable(pOld, nBuckets);
  if (pNew == nullptr) return;
  if (!NoThrowAtCBoundary([&] { t_rebuiltTables[pNew] = nBuckets; })) {
    // Called from libxml2's C code, which no exception may cross.
    xmlHashFree(pNew, nullptr);
    return;
  }
  ForgetTable(pOld);
  xmlHashFree(pOld, nullptr);  // the records now belong to pNew
  pDoc->ids = pNew;
  CountFor(pRun);
}

void KeepIdChainsShort(xmlDoc* pDoc, RunState* pRun) {
  const xmlHashTable* pTable = static_cast<const xmlHashTable*>(pDoc->ids);
  if (pTable == nullptr) return;
  const int nIds = xmlHashSize(const_cast<xmlHashTable*>(pTable));
  if (nIds < kTakeOverAt) return;
  const auto it = t_rebuiltTables.find(pTable);
  if (it != t_rebuiltTables.end() && nIds < kMaxLoad * it->second) return;
  RebuildIdTable(pDoc, nIds, pRun);
}

// A table made without the document's dictionary keeps its own keys, and
// xmlAddID uses a table that is already there. Without memory the table
// stays absent and libxml2 makes its usual one later.
void GivePlainIdTable(xmlDoc* pDoc, RunState* pRun) {
  if (pDoc->ids != nullptr) return;
  pDoc->ids = xmlHashCreate(kInitialIdBuckets);
  if (pDoc->ids != nullptr) CountFor(pRun);
}

// The guard whose hooks are installed: libxml2's register and deregister
// callbacks get the node alone, no data of ours, so this must stay a global.
// Per thread, as libxml2 keeps the hooks.
thread_local TransformIdTables* t_pInstalled = nullptr;

// The parser's own start of the document, then the table, before the
// first element can add an ID.
void StartDocumentWithPlainIdTable(void* pContext) {
  xmlSAX2StartDocument(pContext);
  xmlParserCtxt* pParser = static_cast<xmlParserCtxt*>(pContext);
  if (pParser->myDoc) GivePlainIdTable(pParser->myDoc, RunState::Of(pParser));
}

// The parser files an element's IDs with its attributes; the check after
// each element with attributes runs at most an element's IDs late.
void StartElementKeepingIdChainsShort(void* pContext, const xmlChar* pszLocalName,
                                      const xmlChar* pszPrefix, const xmlChar* pszUri,
                                      int nNamespaces, const xmlChar** ppszNamespaces,
                                      int nAttributes, int nDefaulted,
                                      const xmlChar** ppszAttributes) {
  xmlSAX2StartElementNs(pContext, pszLocalName, pszPrefix, pszUri, nNamespaces, ppszNamespaces,
                        nAttributes, nDefaulted, ppszAttributes);
  xmlParserCtxt* pParser = static_cast<xmlParserCtxt*>(pContext);
  if (nAttributes > 0 && pParser->myDoc) KeepIdChainsShort(pParser->myDoc, RunState::Of(pParser));
}

}  // namespace

// The result is the one HTML document made before the context has an
// output; htmlNewDoc() registers it last, once it is complete.
void TransformIdTables::BuildResultAsXml(xmlDoc* pDoc) {
  if (m_pTransform == nullptr || m_pTransform->output != nullptr || m_pHtmlResult != nullptr)
    return;
  pDoc->type = XML_DOCUMENT_NODE;
  m_pHtmlResult = pDoc;
  m_pRun->Count(SpeedUp::kResultIds);
}

void TransformIdTables::OnNodeCreated(xmlNode* pNode) {
  TransformIdTables* pThis = t_pInstalled;
  if (pThis == nullptr) return;
  if (pNode->type == XML_HTML_DOCUMENT_NODE) pThis->BuildResultAsXml(reinterpret_cast<xmlDoc*>(pNode));
  if (pNode->type == XML_DOCUMENT_NODE || pNode->type == XML_HTML_DOCUMENT_NODE) {
    // Made before the document gets its dictionary.
    if (pThis->m_bPlainIds) GivePlainIdTable(reinterpret_cast<xmlDoc*>(pNode), pThis->m_pRun);
  } else if (pNode->type == XML_ATTRIBUTE_NODE && pNode->doc != nullptr && pThis->m_bPlainIds) {
    // libxml2 registers an attribute just before or just after it files the
    // attribute's ID, so the check runs at most one ID late.
    KeepIdChainsShort(pNode->doc, pThis->m_pRun);
  }
  if (pThis->m_pfnPrevious) pThis->m_pfnPrevious(pNode);
}

void TransformIdTables::OnNodeFreed(xmlNode* pNode) {
  TransformIdTables* pThis = t_pInstalled;
  if (pThis == nullptr) return;
  if (pNode->type == XML_DOCUMENT_NODE || pNode->type == XML_HTML_DOCUMENT_NODE)
    ForgetTable(reinterpret_cast<xmlDoc*>(pNode)->ids);
  if (pNode == reinterpret_cast<xmlNode*>(pThis->m_pHtmlResult)) pThis->m_pHtmlResult = nullptr;
  if (pThis->m_pfnPreviousDeregister) pThis->m_pfnPreviousDeregister(pNode);
}

void ForgetIdTable(const xmlDoc* pDoc) {
  if (pDoc) ForgetTable(pDoc->ids);
}

void UsePlainIdTable(xmlParserCtxt* pParser, RunState& run) {
  if (pParser == nullptr) return;
  pParser->_private = &run;
  if (!run.Enabled(SpeedUp::kPlainIds) || !pParser->sax) return;
  pParser->sax->startDocument = StartDocumentWithPlainIdTable;
  pParser->sax->startElementNs = StartElementKeepingIdChainsShort;
}

TransformIdTables::TransformIdTables(xsltTransformContext* pContext, RunState* pRun)
    : m_pRun(pRun) {
  if (m_pRun == nullptr || t_pInstalled != nullptr) return;
  m_bPlainIds = m_pRun->Enabled(SpeedUp::kPlainIds);
  if (m_pRun->Enabled(SpeedUp::kResultIds)) m_pTransform = pContext;
  if (!m_bPlainIds && m_pTransform == nullptr) return;
  m_pfnPrevious = xmlRegisterNodeDefault(OnNodeCreated);
  m_pfnPreviousDeregister = xmlDeregisterNodeDefault(OnNodeFreed);
  t_pInstalled = this;
}

TransformIdTables::~TransformIdTables() {
  if (m_pHtmlResult != nullptr) m_pHtmlResult->type = XML_HTML_DOCUMENT_NODE;
  if (t_pInstalled != this) return;
  xmlRegisterNodeDefault(m_pfnPrevious);
  xmlDeregisterNodeDefault(m_pfnPreviousDeregister);
  t_pInstalled = nullptr;
}

}  // namespace quillon
