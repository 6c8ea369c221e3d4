#include "engine/XIncludes.h"

#include "engine/CBoundary.h"
#include "engine/ReportStream.h"

#include <libxml/xinclude.h>

#include <utility>

namespace quillon {

namespace {

// The one transformation whose document() loads are watched: the loader is
// the library's global, its context only says which transformation asks.
DocumentIncludes* s_pCurrent = nullptr;
xsltDocLoaderFunc s_pfnPrevious = nullptr;

}  // namespace

bool ProcessXIncludes(xmlDoc* pDoc, int nOptions, LibraryReport& report) {
  FirstLibxmlError first(XML_FROM_XINCLUDE);
  // libxml2 reports a loop and goes on, leaving that xi:include in place;
  // the result would lack the part as surely as with a missing one.
  if (xmlXIncludeProcessFlags(pDoc, nOptions) >= 0 && !first.Seen()) return true;
  report = first.Report();
  if (report.message.empty()) report.message = "XInclude processing failed";
  return false;
}

DocumentIncludes::DocumentIncludes(xsltTransformContext* pContext) : m_pContext(pContext) {
  if (s_pCurrent || !xsltDocDefaultLoader) return;
  m_pfnPrevious = xsltDocDefaultLoader;
  s_pfnPrevious = m_pfnPrevious;
  s_pCurrent = this;
  xsltSetLoaderFunc(&DocumentIncludes::Load);
  m_bInstalled = true;
}

DocumentIncludes::~DocumentIncludes() {
  if (!m_bInstalled) return;
  xsltSetLoaderFunc(m_pfnPrevious);
  s_pCurrent = nullptr;
}

xmlDoc* DocumentIncludes::Load(const xmlChar* pszUri, xmlDict* pDict, int nOptions,
                               void* pContext, xsltLoadType type) {
  xmlDoc* pDoc = s_pfnPrevious(pszUri, pDict, nOptions, pContext, type);
  DocumentIncludes* pThis = s_pCurrent;
  if (!pDoc || type != XSLT_LOAD_DOCUMENT || !pThis || pContext != pThis->m_pContext ||
      pThis->m_bFailed)
    return pDoc;
  LibraryReport report;
  if (ProcessXIncludes(pDoc, nOptions, report)) return pDoc;
  xmlFreeDoc(pDoc);
  pThis->m_bFailed = true;
  // Without memory the stop stands; only the closing line knows less.
  NoThrowAtCBoundary([&] {
    pThis->m_path = reinterpret_cast<const char*>(pszUri);
    pThis->m_report = std::move(report);
  });
  // What the stylesheet would do with the document is beside the point now.
  pThis->m_pContext->state = XSLT_STATE_STOPPED;
  return nullptr;
}

}  // namespace quillon
