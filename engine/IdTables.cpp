#include "IdTables.h"

#include "Levers.h"

#include <libxml/SAX2.h>
#include <libxml/hash.h>
#include <libxml/tree.h>

namespace quillon {

namespace {

// A small start: result tree fragments are documents too, and most of them
// hold no ID at all. The table grows as IDs arrive.
constexpr int kInitialIdBuckets = 16;

xmlRegisterNodeFunc s_pfnPrevious = nullptr;

// A table made without the document's dictionary keeps its own keys, and
// xmlAddID uses a table that is already there. Without memory the table
// stays absent and libxml2 makes its usual one later.
void GivePlainIdTable(xmlDoc* pDoc) {
  if (pDoc->ids == nullptr) pDoc->ids = xmlHashCreate(kInitialIdBuckets);
}

void GiveDocumentPlainIdTable(xmlNode* pNode) {
  if (pNode->type == XML_DOCUMENT_NODE || pNode->type == XML_HTML_DOCUMENT_NODE)
    GivePlainIdTable(reinterpret_cast<xmlDoc*>(pNode));
  if (s_pfnPrevious) s_pfnPrevious(pNode);
}

// The parser's own start of the document, then the table, before the
// first element can add an ID.
void StartDocumentWithPlainIdTable(void* pContext) {
  xmlSAX2StartDocument(pContext);
  xmlParserCtxt* pParser = static_cast<xmlParserCtxt*>(pContext);
  if (pParser->myDoc) GivePlainIdTable(pParser->myDoc);
}

}  // namespace

bool PlainIdTablesEnabled() {
  static const bool bEnabled = LeverEnabled("QUILLON_NO_PLAIN_IDS");
  return bEnabled;
}

void UsePlainIdTable(xmlParserCtxt* pParser) {
  if (PlainIdTablesEnabled() && pParser && pParser->sax)
    pParser->sax->startDocument = StartDocumentWithPlainIdTable;
}

PlainIdTables::PlainIdTables() {
  if (!PlainIdTablesEnabled()) return;
  m_pfnPrevious = xmlRegisterNodeDefault(GiveDocumentPlainIdTable);
  s_pfnPrevious = m_pfnPrevious;
  m_bInstalled = true;
}

PlainIdTables::~PlainIdTables() {
  if (!m_bInstalled) return;
  xmlRegisterNodeDefault(m_pfnPrevious);
  s_pfnPrevious = nullptr;
}

}  // namespace quillon
