/*
 * Parses an XML file by path through a read callback that counts bytes for the observer and keeps
 * the first errno, so a failed read can be told from malformed XML.
 */
#include "engine/DocumentFile.h"

#include "engine/LibraryMemory.h"
#include "engine/LocalFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <libxml/parser.h>

#include <cerrno>
#include <cstdint>
#include <string>

namespace quillon {

namespace {

struct Source {
  int nFd = -1;
  int nErrno = 0;  // the first read error
  // Running total, not the last chunk: reads of 4096 and 100 bytes report 4096, then 4196.
  std::uint64_t nRead = 0;
  RunObserver* pObserver = nullptr;
};

// The parser's read callback: every byte of the document passes here.
int ReadSource(void* pContext, char* pBuffer, int nLength) {
  Source& source = *static_cast<Source*>(pContext);
  ssize_t nRead;
  // A signal can interrupt a read before any data arrives; that is retried, not reported as
  // failure.
  do
    nRead = ::read(source.nFd, pBuffer, static_cast<size_t>(nLength));
  while (nRead < 0 && errno == EINTR);
  if (nRead < 0) {
    if (source.nErrno == 0) source.nErrno = errno;
    return -1;
  }
  source.nRead += static_cast<std::uint64_t>(nRead);
  if (source.pObserver) source.pObserver->OnInputRead(source.nRead);
  return static_cast<int>(nRead);
}

}  // namespace

XmlPtr<xmlDoc> ReadDocumentFile(xmlParserCtxt* pParser, const char* pszPath, int nOptions,
                                RunObserver* pObserver, bool bFaultAhead, std::error_code& error) {
  error.clear();
  if (!pParser) return nullptr;
  Source source;
  source.pObserver = pObserver;
  source.nFd = ::open(pszPath, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (source.nFd < 0) {
    error = std::error_code(errno, std::generic_category());
    return nullptr;
  }
  struct stat status {};
  // Pipes and devices have no meaningful st_size, so they are parsed without preparation or an
  // announced size.
  if (::fstat(source.nFd, &status) == 0 && S_ISREG(status.st_mode)) {
    const auto nSize = static_cast<std::uint64_t>(status.st_size);
    PrepareForDocument(nSize, bFaultAhead);
    if (pObserver) pObserver->OnInputSize(nSize);
  }
  const std::string base = BaseUriOf(pszPath);
  // The null close callback leaves the descriptor ours to close.
  XmlPtr<xmlDoc> pDoc(
      xmlCtxtReadIO(pParser, ReadSource, nullptr, &source, base.c_str(), nullptr, nOptions));
  ::close(source.nFd);
  // Null with a clear error means the input was read but not parsed.
  if (!pDoc && source.nErrno != 0) error = std::error_code(source.nErrno, std::generic_category());
  return pDoc;
}

}  // namespace quillon
