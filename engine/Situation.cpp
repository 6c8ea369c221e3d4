#include "Situation.h"

#include "LibraryMemory.h"
#include "Messages.h"

#include <libexslt/exslt.h>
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

  // Anything with a network scheme is refused at the moment it would be read
  // or written; local files and directories are left to the file system's
  // own permissions, as in any XSLT processor.
  pSituation->m_pSecurity.reset(xsltNewSecurityPrefs());
  xsltSecurityPrefs* pSecurity = pSituation->m_pSecurity.get();
  if (!pSecurity ||
      xsltSetSecurityPrefs(pSecurity, XSLT_SECPREF_READ_NETWORK, xsltSecurityForbid) != 0 ||
      xsltSetSecurityPrefs(pSecurity, XSLT_SECPREF_WRITE_NETWORK, xsltSecurityForbid) != 0)
    return nullptr;
  xsltSetDefaultSecurityPrefs(pSecurity);

  // The loader is the one gate that every document, DTD and external entity
  // passes, including those that document() loads: http:// and ftp://
  // references fail there, before anything connects, and the refusal names
  // the file and line that made the reference.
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
  xsltCleanupGlobals();
  xmlCleanupParser();
  UnwatchLibraryMemory();
  s_bSituationAlive = false;
}

std::unique_ptr<Processor> Situation::CreateProcessor() {
  return std::unique_ptr<Processor>(new (std::nothrow) Processor());
}

}  // namespace quillon
