// The set-up that libxml2 and libxslt share across one process, made once and
// torn down once.
#ifndef QUILLON_ENGINE_SITUATION_H
#define QUILLON_ENGINE_SITUATION_H

#include "engine/Processor.h"
#include "engine/XmlPtr.h"

#include <libxml/catalog.h>
#include <libxml/parser.h>

#include <memory>

namespace quillon {

// While a situation lives: the parser is initialised, the EXSLT extensions
// are registered, libxml2 reads only local regular files by name (DTDs,
// external entities, document(), xsl:import, xsl:include, catalogs) and
// writes only through the running processor's side documents, a network
// address is read only when the machine's XML catalog maps it to a local
// file, and catalog instructions inside documents are ignored. Its
// destructor puts the library's own handlers back and frees its global
// state, so a leak checker finds nothing left.
//
// That state is process-wide, so at most one situation lives at a time, and
// every processor made from it must be destroyed before it.
class Situation {
 public:
  // Null when another situation is alive or the set-up fails.
  static std::unique_ptr<Situation> Create();
  ~Situation();
  Situation(const Situation&) = delete;
  Situation& operator=(const Situation&) = delete;

  // Null when no processor can be made.
  std::unique_ptr<Processor> CreateProcessor();

 private:
  Situation();

  XmlPtr<xsltSecurityPrefs> m_pSecurity;
  // Null until the no-network loader is installed.
  xmlExternalEntityLoader m_pfnPreviousLoader = nullptr;
  bool m_bHandlersInstalled = false;
  xmlCatalogAllow m_nPreviousCatalogAllow = XML_CATA_ALLOW_ALL;
};

}  // namespace quillon

#endif  // QUILLON_ENGINE_SITUATION_H
