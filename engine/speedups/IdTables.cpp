#include "engine/speedups/IdTables.h"

#include "engine/speedups/HashTables.h"
#include "engine/speedups/SpeedUps.h"
#include "engine/CBoundary.h"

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

xmlRegisterNodeFunc s_pfnPrevious = nullptr;
xmlDeregisterNodeFunc s_pfnPreviousDeregister = nullptr;

bool PlainIdTablesEnabled() {
  return SpeedUpEnabled(SpeedUp::kPlainIds);
}

bool ResultIdsLeftOutEnabled() {
  return SpeedUpEnabled(SpeedUp::kResultIds);
}

// The transformation whose HTML result is built as XML, and that result
// while it lives.
xsltTransformContext* s_pTransform = nullptr;
xmlDoc* s_pHtmlResult = nullptr;

// Bucket counts of the tables we rebuilt; every other table is libxml2's to
// grow. Entries go when their document is freed. Made at the first rebuild:
// the hooks and the freeing of documents run inside libxml2 and at the end
// of a run, where a failed allocation could only abort or fail a run whose
// output is already in place, so only a rebuild allocates.
std::unordered_map<const xmlHashTable*, int>* s_pRebuiltTables = nullptr;

void ForgetTable(const void* pTable) {
  if (s_pRebuiltTables && pTable)
    s_pRebuiltTables->erase(static_cast<const xmlHashTable*>(pTable));
}

// Moves the document's IDs into a table with about two buckets per ID. The
// entries are the same xmlID records, so every lookup and removal finds what
// it did before. Without memory the old table stays.
void RebuildIdTable(xmlDoc* pDoc, int nIds) {
  xmlHashTable* pOld = static_cast<xmlHashTable*>(pDoc->ids);
  const int nBuckets = (2 * nIds) | 1;
  xmlHashTable* pNew = CopyIntoLargerTable(pOld, nBuckets);
  if (pNew == nullptr) return;
  if (!NoThrowAtCBoundary([&] {
    if (!s_pRebuiltTables) s_pRebuiltTables = new std::unordered_map<const xmlHashTable*, int>;
    (*s_pRebuiltTables)[pNew] = nBuckets;
  })) {
    // Called from libxml2's C code, which no exception may cross.
    xmlHashFree(pNew, nullptr);
    return;
  }
  ForgetTable(pOld);
  xmlHashFree(pOld, nullptr);  // the records now belong to pNew
  pDoc->ids = pNew;
  CountSpeedUp(SpeedUp::kPlainIds);
}

void KeepIdChainsShort(xmlDoc* pDoc) {
  const xmlHashTable* pTable = static_cast<const xmlHashTable*>(pDoc->ids);
  if (pTable == nullptr) return;
  const int nIds = xmlHashSize(const_cast<xmlHashTable*>(pTable));
  if (nIds < kTakeOverAt) return;
  if (s_pRebuiltTables) {
    const auto it = s_pRebuiltTables->find(pTable);
    if (it != s_pRebuiltTables->end() && nIds < kMaxLoad * it->second) return;
  }
  RebuildIdTable(pDoc, nIds);
}

// A table made without the document's dictionary keeps its own keys, and
// xmlAddID uses a table that is already there. Without memory the table
// stays absent and libxml2 makes its usual one later.
void GivePlainIdTable(xmlDoc* pDoc) {
  if (pDoc->ids != nullptr) return;
  pDoc->ids = xmlHashCreate(kInitialIdBuckets);
  if (pDoc->ids != nullptr) CountSpeedUp(SpeedUp::kPlainIds);
}

// The result is the one HTML document made before the context has an
// output; htmlNewDoc() registers it last, once it is complete.
void BuildResultAsXml(xmlDoc* pDoc) {
  if (s_pTransform == nullptr || s_pTransform->output != nullptr || s_pHtmlResult != nullptr)
    return;
  pDoc->type = XML_DOCUMENT_NODE;
  s_pHtmlResult = pDoc;
  CountSpeedUp(SpeedUp::kResultIds);
}

void OnNodeCreated(xmlNode* pNode) {
  if (pNode->type == XML_HTML_DOCUMENT_NODE) BuildResultAsXml(reinterpret_cast<xmlDoc*>(pNode));
  if (pNode->type == XML_DOCUMENT_NODE || pNode->type == XML_HTML_DOCUMENT_NODE) {
    // Made before the document gets its dictionary.
    if (PlainIdTablesEnabled()) GivePlainIdTable(reinterpret_cast<xmlDoc*>(pNode));
  } else if (pNode->type == XML_ATTRIBUTE_NODE && pNode->doc != nullptr && PlainIdTablesEnabled()) {
    // libxml2 registers an attribute just before or just after it files the
    // attribute's ID, so the check runs at most one ID late.
    KeepIdChainsShort(pNode->doc);
  }
  if (s_pfnPrevious) s_pfnPrevious(pNode);
}

void OnNodeFreed(xmlNode* pNode) {
  if (pNode->type == XML_DOCUMENT_NODE || pNode->type == XML_HTML_DOCUMENT_NODE)
    ForgetTable(reinterpret_cast<xmlDoc*>(pNode)->ids);
  if (pNode == reinterpret_cast<xmlNode*>(s_pHtmlResult)) s_pHtmlResult = nullptr;
  if (s_pfnPreviousDeregister) s_pfnPreviousDeregister(pNode);
}

// The parser's own start of the document, then the table, before the
// first element can add an ID.
void StartDocumentWithPlainIdTable(void* pContext) {
  xmlSAX2StartDocument(pContext);
  xmlParserCtxt* pParser = static_cast<xmlParserCtxt*>(pContext);
  if (pParser->myDoc) GivePlainIdTable(pParser->myDoc);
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
  if (nAttributes > 0 && pParser->myDoc) KeepIdChainsShort(pParser->myDoc);
}

}  // namespace

void ForgetIdTable(const xmlDoc* pDoc) {
  if (pDoc) ForgetTable(pDoc->ids);
}

void UsePlainIdTable(xmlParserCtxt* pParser) {
  if (!PlainIdTablesEnabled() || !pParser || !pParser->sax) return;
  pParser->sax->startDocument = StartDocumentWithPlainIdTable;
  pParser->sax->startElementNs = StartElementKeepingIdChainsShort;
}

TransformIdTables::TransformIdTables(xsltTransformContext* pContext) {
  if (ResultIdsLeftOutEnabled()) s_pTransform = pContext;
  if (!PlainIdTablesEnabled() && s_pTransform == nullptr) return;
  m_pfnPrevious = xmlRegisterNodeDefault(OnNodeCreated);
  m_pfnPreviousDeregister = xmlDeregisterNodeDefault(OnNodeFreed);
  s_pfnPrevious = m_pfnPrevious;
  s_pfnPreviousDeregister = m_pfnPreviousDeregister;
  m_bInstalled = true;
}

TransformIdTables::~TransformIdTables() {
  if (s_pHtmlResult != nullptr) s_pHtmlResult->type = XML_HTML_DOCUMENT_NODE;
  s_pHtmlResult = nullptr;
  s_pTransform = nullptr;
  if (!m_bInstalled) return;
  xmlRegisterNodeDefault(m_pfnPrevious);
  xmlDeregisterNodeDefault(m_pfnPreviousDeregister);
  s_pfnPrevious = nullptr;
  s_pfnPreviousDeregister = nullptr;
}

}  // namespace quillon
