// What libxml2 may open by name: local regular files, nothing on the network.
#ifndef QUILLON_ENGINE_LOCALFILES_H
#define QUILLON_ENGINE_LOCALFILES_H

#include <libxml/parser.h>
#include <libxslt/security.h>

#include <string>

namespace quillon {

// The local path that a name stands for, or false when the name, as given
// or once %-unescaped, begins with a URI scheme other than file: (so
// "http%3A//host/x" is refused like "http://host/x"), or is a file: URI
// with a host other than localhost. The prefixes "file://localhost",
// "file://" and "file:" are taken off; nothing is unescaped.
bool LocalPathOf(const char* pszName, std::string& path);

// A file name as typed, made into the base URI that relative references
// inside the file resolve against: characters that a URI cannot hold are
// escaped, and a name whose first part holds a colon is made absolute so
// that it does not read as a scheme.
std::string BaseUriOf(const char* pszPath);

// Makes local regular files the only thing that libxml2 opens by name for
// reading (DTDs, external entities, document(), xsl:import, xsl:include,
// catalogs): a name with another scheme, a device, a pipe or a folder fails
// at once instead of connecting or waiting. RestoreDefaultInput puts back
// the library's own handlers.
void InstallLocalInput();
void RestoreDefaultInput();

// Whether the XML catalog maps a network address (or, with pszId, a public
// identifier) to a local file, which is then what the entity loader opens.
bool CatalogMapsToLocal(const char* pszUrl, const char* pszId);

// The external entity loader, the one gate that every document, DTD and
// external entity passes, those that document() loads included. A name that
// LocalPathOf refuses is read only when the XML catalog maps it to a local
// file; otherwise it is refused, with a warning at the place in the
// document that made the reference (libxml2 would report it without one, or
// only as a file it failed to load). Everything else goes to libxml2's
// no-network loader, which asks the catalog and opens through the handlers
// of InstallLocalInput.
xmlParserInputPtr LoadLocalOnly(const char* pszUrl, const char* pszId, xmlParserCtxtPtr pContext);

// The check for XSLT_SECPREF_READ_NETWORK: a network URI may be read only
// when the XML catalog maps it to a local file (a DocBook stylesheet's
// http://docbook.sourceforge.net/... address, for one), which is then what
// the entity loader opens.
int ReadNetworkIfCatalogued(xsltSecurityPrefsPtr pSecurity, xsltTransformContextPtr pContext,
                            const char* pszUrl);

}  // namespace quillon

#endif  // QUILLON_ENGINE_LOCALFILES_H
