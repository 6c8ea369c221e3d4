#include "engine/LocalFiles.h"

#include "engine/Messages.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <libxml/catalog.h>
#include <libxml/uri.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlmemory.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace quillon {

namespace {

struct XmlFree {
  void operator()(void* p) const { xmlFree(p); }
};
using XmlString = std::unique_ptr<char, XmlFree>;

// The length of a URI scheme at the start of the name ("http" for
// "http://x"), 0 when there is none.
size_t SchemeLength(const char* pszName) {
  if (!((*pszName >= 'a' && *pszName <= 'z') || (*pszName >= 'A' && *pszName <= 'Z'))) return 0;
  size_t n = 1;
  while (pszName[n] && (std::isalnum(static_cast<unsigned char>(pszName[n])) ||
                        pszName[n] == '+' || pszName[n] == '-' || pszName[n] == '.'))
    ++n;
  return pszName[n] == ':' ? n : 0;
}

bool HasForeignScheme(const char* pszName) {
  const size_t n = SchemeLength(pszName);
  return n != 0 && !(n == 4 && strncasecmp(pszName, "file", 4) == 0);
}

// Opens a regular file for reading; -1 with errno set otherwise. O_NONBLOCK
// keeps the open of a pipe or a terminal from waiting; it changes nothing
// for a regular file.
int OpenRegular(const std::string& path) {
  const int nFd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (nFd < 0) return -1;
  struct stat status;
  int nErrno = 0;
  if (::fstat(nFd, &status) != 0)
    nErrno = errno;
  else if (S_ISDIR(status.st_mode))
    nErrno = EISDIR;
  else if (!S_ISREG(status.st_mode))
    nErrno = EINVAL;
  if (nErrno != 0) {
    ::close(nFd);
    errno = nErrno;
    return -1;
  }
  return nFd;
}

// The input handler's context is the descriptor plus one, so that it is
// never null.
void* ContextOf(int nFd) { return reinterpret_cast<void*>(static_cast<intptr_t>(nFd) + 1); }
int DescriptorOf(void* pContext) {
  return static_cast<int>(reinterpret_cast<intptr_t>(pContext) - 1);
}

int MatchAny(const char*) { return 1; }

// As the library's own file handler does, the name is tried as given, then
// %-unescaped (a reference "my%20page.xml" means the file "my page.xml").
void* OpenLocalRegular(const char* pszName) {
  std::string path;
  errno = 0;
  if (!LocalPathOf(pszName, path)) return nullptr;
  int nFd = OpenRegular(path);
  if (nFd < 0 && errno == ENOENT) {
    const XmlString pUnescaped(xmlURIUnescapeString(path.c_str(), 0, nullptr));
    if (pUnescaped && path != pUnescaped.get()) nFd = OpenRegular(pUnescaped.get());
  }
  return nFd < 0 ? nullptr : ContextOf(nFd);
}

int ReadLocal(void* pContext, char* pBuffer, int nLength) {
  ssize_t nRead;
  do
    nRead = ::read(DescriptorOf(pContext), pBuffer, static_cast<size_t>(nLength));
  while (nRead < 0 && errno == EINTR);
  return nRead < 0 ? -1 : static_cast<int>(nRead);
}

int CloseLocal(void* pContext) { return ::close(DescriptorOf(pContext)) == 0 ? 0 : -1; }

}  // namespace

bool LocalPathOf(const char* pszName, std::string& path) {
  if (!pszName || HasForeignScheme(pszName)) return false;
  const XmlString pUnescaped(xmlURIUnescapeString(pszName, 0, nullptr));
  if (pUnescaped && HasForeignScheme(pUnescaped.get())) return false;
  const char* pszPath = pszName;
  if (strncasecmp(pszName, "file://localhost/", 17) == 0)
    pszPath = pszName + 16;
  else if (strncasecmp(pszName, "file:///", 8) == 0)
    pszPath = pszName + 7;
  else if (strncasecmp(pszName, "file://", 7) == 0)
    return false;  // another machine's file, whatever a local folder of that name holds
  else if (strncasecmp(pszName, "file:", 5) == 0)
    pszPath = pszName + 5;
  path = pszPath;
  return true;
}

std::string BaseUriOf(const char* pszPath) {
  std::string name = pszPath;
  // "a:b/d.xml" would read as a URI of scheme "a", and so would every
  // reference resolved against it: such a name is made absolute.
  const std::string::size_type nColon = name.find(':');
  if (nColon != std::string::npos && name.find('/') > nColon) {
    const std::unique_ptr<char, decltype(&std::free)> pCwd(::getcwd(nullptr, 0), &std::free);
    if (pCwd) name = std::string(pCwd.get()) + (pCwd.get()[1] ? "/" : "") + name;
  }
  const XmlString pUri(
      reinterpret_cast<char*>(xmlPathToURI(reinterpret_cast<const xmlChar*>(name.c_str()))));
  return pUri ? std::string(pUri.get()) : name;
}

void InstallLocalInput() {
  // Emptied first: the library's handlers are tried after a failed open of
  // ours, and its HTTP and FTP handlers would then connect.
  xmlCleanupInputCallbacks();
  xmlRegisterInputCallbacks(MatchAny, OpenLocalRegular, ReadLocal, CloseLocal);
}

void RestoreDefaultInput() {
  xmlCleanupInputCallbacks();
  xmlRegisterDefaultInputCallbacks();
}

bool CatalogMapsToLocal(const char* pszUrl, const char* pszId) {
  // The same two steps as the entity loader's catalog look-up: as a system
  // (or public) identifier, then as a URI.
  const xmlChar* pUrl = reinterpret_cast<const xmlChar*>(pszUrl);
  XmlString pResolved(reinterpret_cast<char*>(
      xmlCatalogResolve(reinterpret_cast<const xmlChar*>(pszId), pUrl)));
  XmlString pByUri(reinterpret_cast<char*>(xmlCatalogResolveURI(
      pResolved ? reinterpret_cast<const xmlChar*>(pResolved.get()) : pUrl)));
  if (pByUri) pResolved = std::move(pByUri);
  std::string path;
  return pResolved && LocalPathOf(pResolved.get(), path);
}

xmlParserInputPtr LoadLocalOnly(const char* pszUrl, const char* pszId, xmlParserCtxtPtr pContext) {
  std::string path;
  // An address that the catalog maps to a local copy is a local read.
  if (!pszUrl || LocalPathOf(pszUrl, path) || CatalogMapsToLocal(pszUrl, pszId))
    return xmlNoNetExternalEntityLoader(pszUrl, pszId, pContext);
  // With no document being read there is no place to name; libxml2's own
  // report says all there is to say, and the input handlers open nothing.
  if (!pContext || !pContext->input || !pContext->input->filename)
    return xmlNoNetExternalEntityLoader(pszUrl, pszId, pContext);
  WarnRefusedRead(pContext, pszUrl);
  return nullptr;
}

int ReadNetworkIfCatalogued(xsltSecurityPrefsPtr, xsltTransformContextPtr, const char* pszUrl) {
  return pszUrl && CatalogMapsToLocal(pszUrl, nullptr) ? 1 : 0;
}

}  // namespace quillon
