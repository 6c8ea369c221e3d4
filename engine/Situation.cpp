#include "engine/Situation.h"

#include "engine/EncodingNames.h"
#include "engine/LibraryMemory.h"
#include "engine/LocalFiles.h"
#include "engine/Messages.h"
#include "engine/ParseLimits.h"
#include "engine/ReportStream.h"
#include "engine/output/SideDocuments.h"

#include <libexslt/exslt.h>
#include <libxml/catalog.h>
#include <libxml/xmlIO.h>
#include <libxslt/xslt.h>

#include <new>

namespace quillon {

namespace {

// The libraries' global state can be set up and torn down only as a whole.
bool s_bSituationAlive = false;

}  // namespace

std::unique_ptr<Situation> Situation::Create() {
  if (s_bSituationAlive) return nullptr;
  // From here on the destructor undoes whatever part of the set-up was done.
  std::unique_ptr<Situation> pSituation(new (std::nothrow) Situation());
  if (!pSituation) return nullptr;

  // Before the libraries' first allocation that outlives a call.
  WatchLibraryMemory();
  LIBXML_TEST_VERSION
  xmlInitParser();
  // Before any document names its encoding: where ICU converts alone, glibc's
  // names lead to the converters that map as the reference's iconv does.
  AliasEncodingNames();
  // Every report of the libraries passes the stream that knows how it
  // ended, so that quillon's closing line always starts a line of its own.
  RouteLibraryReports();
  RaiseParseLimits();

  // libxml2 opens every file it reads or writes by name through its I/O
  // handlers; ours open local regular files only, so nothing connects and
  // no reference inside a document waits on a pipe or a terminal, whatever
  // the documents or the catalogs say. Writes are staged with the run.
  InstallLocalInput();
  SideDocuments::InstallOutputHandlers();
  pSituation->m_bHandlersInstalled = true;
  // The machine's catalogs (XML_CATALOG_FILES, /etc/xml/catalog) only: an
  // <?oasis-xml-catalog?> instruction in a document is ignored.
  pSituation->m_nPreviousCatalogAllow = xmlCatalogGetDefaults();
  xmlCatalogSetDefaults(XML_CATA_ALLOW_GLOBAL);

  // The security preferences say the same at the moment a stylesheet reads
  // or writes: a network address is read only when the catalog maps it to a
  // local copy (DocBook's stylesheets), never written; a side document's
  // folders are made, and its write checked, by the side documents.
  pSituation->m_pSecurity.reset(xsltNewSecurityPrefs());
  xsltSecurityPrefs* pSecurity = pSituation->m_pSecurity.get();
  if (!pSecurity ||
      xsltSetSecurityPrefs(pSecurity, XSLT_SECPREF_READ_NETWORK, ReadNetworkIfCatalogued) != 0 ||
      xsltSetSecurityPrefs(pSecurity, XSLT_SECPREF_WRITE_NETWORK, xsltSecurityForbid) != 0 ||
      xsltSetSecurityPrefs(pSecurity, XSLT_SECPREF_WRITE_FILE, SideDocuments::CheckWrite) != 0)
    return nullptr;
  xsltSetDefaultSecurityPrefs(pSecurity);

  // The loader is the one gate that every document, DTD and external entity
  // passes, including those that document() loads: it asks the catalog
  // first, and refuses a reference that is no local file and stays one,
  // naming the file and line that made the reference.
  pSituation->m_pfnPreviousLoader = xmlGetExternalEntityLoader();
  xmlSetExternalEntityLoader(LoadLocalOnly);

  exsltRegisterAll();
  return pSituation;
}

Situation::Situation() { s_bSituationAlive = true; }

Situation::~Situation() {
  xsltSetDefaultSecurityPrefs(nullptr);
  m_pSecurity.reset();
  if (m_pfnPreviousLoader) xmlSetExternalEntityLoader(m_pfnPreviousLoader);
  if (m_bHandlersInstalled) {
    xmlCatalogSetDefaults(m_nPreviousCatalogAllow);
    RestoreDefaultInput();
    SideDocuments::RestoreDefaultOutput();
  }
  RestoreParseLimits();
  xsltCleanupGlobals();
  xmlCleanupParser();
  UnrouteLibraryReports();
  UnwatchLibraryMemory();
  s_bSituationAlive = false;
}

std::unique_ptr<Processor> Situation::CreateProcessor() {
  return std::unique_ptr<Processor>(new (std::nothrow) Processor());
}

}  // namespace quillon
