#include "IdTables.h"

#include "Levers.h"

#include <libxml/hash.h>
#include <libxml/tree.h>

namespace quillon {

namespace {

// A small start: result tree fragments are documents too, and most of them
// hold no ID at all. The table grows as IDs arrive.
constexpr int kInitialIdBuckets = 16;

xmlRegisterNodeFunc s_pfnPrevious = nullptr;

void GiveDocumentPlainIdTable(xmlNode* pNode) {
  if (pNode->type == XML_DOCUMENT_NODE || pNode->type == XML_HTML_DOCUMENT_NODE) {
    xmlDoc* pDoc = reinterpret_cast<xmlDoc*>(pNode);
    // Made before the document gets its dictionary, so the table has none;
    // xmlAddID uses a table that is already there. Without memory the
    // table stays absent and libxml2 makes its usual one later.
    if (pDoc->ids == nullptr) pDoc->ids = xmlHashCreate(kInitialIdBuckets);
  }
  if (s_pfnPrevious) s_pfnPrevious(pNode);
}

}  // namespace

PlainIdTables::PlainIdTables() {
  static const bool bEnabled = LeverEnabled("QUILLON_NO_PLAIN_IDS");
  if (!bEnabled) return;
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
