// Owning pointers for the objects that libxml2 and libxslt hand out: one
// deleter names the library's release function for each type, so every
// resource of the adapter is released on every path.
#ifndef QUILLON_ENGINE_XMLPTR_H
#define QUILLON_ENGINE_XMLPTR_H

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>

#include <memory>

namespace quillon {

struct XmlDeleter {
  void operator()(xmlChar* p) const { xmlFree(p); }
  void operator()(xmlNs** p) const { xmlFree(p); }  // as xmlGetNsList gives it
  void operator()(xmlXPathContext* p) const { xmlXPathFreeContext(p); }
  void operator()(xmlXPathObject* p) const { xmlXPathFreeObject(p); }
  void operator()(xmlDoc* p) const { xmlFreeDoc(p); }
  void operator()(xmlParserCtxt* p) const { xmlFreeParserCtxt(p); }
  void operator()(xsltStylesheet* p) const { xsltFreeStylesheet(p); }
  void operator()(xsltTransformContext* p) const { xsltFreeTransformContext(p); }
  void operator()(xsltSecurityPrefs* p) const { xsltFreeSecurityPrefs(p); }
};

template <typename T>
using XmlPtr = std::unique_ptr<T, XmlDeleter>;

}  // namespace quillon

#endif  // QUILLON_ENGINE_XMLPTR_H
