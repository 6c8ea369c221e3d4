#include "DocumentFile.h"

#include "LocalFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <libxml/parser.h>

#include <cerrno>
#include <string>

namespace quillon {

namespace {

struct Source {
  int nFd = -1;
  int nErrno = 0;  // the first read error
};

// The parser's read callback: every byte of the document passes here.
int ReadSource(void* pContext, char* pBuffer, int nLength) {
  Source& source = *static_cast<Source*>(pContext);
  ssize_t nRead;
  do
    nRead = ::read(source.nFd, pBuffer, static_cast<size_t>(nLength));
  while (nRead < 0 && errno == EINTR);
  if (nRead >= 0) return static_cast<int>(nRead);
  if (source.nErrno == 0) source.nErrno = errno;
  return -1;
}

}  // namespace

XmlPtr<xmlDoc> ReadDocumentFile(xmlParserCtxt* pParser, const char* pszPath, int nOptions,
                                std::error_code& error) {
  error.clear();
  if (!pParser) return nullptr;
  Source source;
  source.nFd = ::open(pszPath, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (source.nFd < 0) {
    error = std::error_code(errno, std::generic_category());
    return nullptr;
  }
  const std::string base = BaseUriOf(pszPath);
  XmlPtr<xmlDoc> pDoc(
      xmlCtxtReadIO(pParser, ReadSource, nullptr, &source, base.c_str(), nullptr, nOptions));
  ::close(source.nFd);
  if (!pDoc && source.nErrno != 0) error = std::error_code(source.nErrno, std::generic_category());
  return pDoc;
}

}  // namespace quillon
