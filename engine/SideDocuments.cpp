#include "SideDocuments.h"

#include "EngineError.h"
#include "LocalFiles.h"
#include "OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <libxml/uri.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlmemory.h>

#include <cerrno>
#include <cstdlib>

namespace quillon {

namespace {

// The run whose side documents are being staged; the library's output
// handlers and security checks are process-wide and get no context of ours.
SideDocuments* s_pActive = nullptr;

std::error_code LastError() {
  return std::error_code(errno != 0 ? errno : EIO, std::generic_category());
}

// The folder part and the last part of a path.
void Split(const std::string& path, std::string& folder, std::string& name) {
  const std::string::size_type nSlash = path.rfind('/');
  folder = nSlash == std::string::npos ? "." : nSlash == 0 ? "/" : path.substr(0, nSlash);
  name = nSlash == std::string::npos ? path : path.substr(nSlash + 1);
}

int MatchAny(const char*) { return 1; }

}  // namespace

// Tells two names for the same file apart from two different files, also
// when the file does not exist yet.
struct SideDocuments::Identity {
  bool bExists = false;
  dev_t nDevice = 0;
  ino_t nInode = 0;
  std::string name;  // for a file that does not exist: its name in the folder

  explicit Identity(const std::string& path) {
    struct stat status;
    if (::stat(path.c_str(), &status) == 0) {
      bExists = true;
    } else {
      std::string folder;
      Split(path, folder, name);
      if (::stat(folder.c_str(), &status) != 0) {
        name = path;
        return;
      }
    }
    nDevice = status.st_dev;
    nInode = status.st_ino;
  }
  bool operator==(const Identity& other) const {
    return bExists == other.bExists && nDevice == other.nDevice && nInode == other.nInode &&
           name == other.name;
  }
};

struct SideDocuments::Document {
  StagedFile staged;
  std::string path;  // as the library named it
  mode_t nMode = 0;
};

SideDocuments::SideDocuments(const char* pszOutput, const char* pszInput,
                             const char* pszStylesheet) {
  for (const char* pszPath : {pszOutput, pszInput, pszStylesheet})
    m_runFiles.push_back(std::make_unique<Identity>(pszPath));
  // libxslt resolves side documents against the name it is given as the
  // output, and checks at the end that it could write there, making a
  // missing folder; a run that writes into a missing folder fails anyway,
  // so it gets no name, nor does an output that is written directly
  // (/dev/stdout's folder is no place for side documents).
  struct stat status;
  std::string folder, name;
  Split(pszOutput, folder, name);
  if (*pszOutput && !IsWrittenDirectly(pszOutput) && ::stat(folder.c_str(), &status) == 0 &&
      S_ISDIR(status.st_mode)) {
    // Every character but the slashes escaped, so that the URI names exactly
    // that file: a '%' or a ':' in the name stays what it is.
    xmlChar* pEscaped = xmlURIEscapeStr(reinterpret_cast<const xmlChar*>(pszOutput),
                                        reinterpret_cast<const xmlChar*>("/"));
    if (pEscaped) m_base = reinterpret_cast<const char*>(pEscaped);
    xmlFree(pEscaped);
    m_output = pszOutput;
  }
  s_pActive = this;
}

SideDocuments::~SideDocuments() {
  if (s_pActive == this) s_pActive = nullptr;
  if (m_bCommitted) return;
  m_documents.clear();  // removes the temporary files
  for (auto it = m_createdFolders.rbegin(); it != m_createdFolders.rend(); ++it)
    ::rmdir(it->c_str());
}

void SideDocuments::Fail(const std::string& path, std::error_code error) {
  if (m_error) return;
  m_failedPath = path;
  m_error = error;
}

std::error_code SideDocuments::Error() {
  if (m_pendingError) Fail(m_pendingPath, m_pendingError);
  m_pendingError.clear();
  return m_error;
}

std::error_code SideDocuments::Commit(std::string& failedPath) {
  for (const auto& pDocument : m_documents) {
    if (const std::error_code error = pDocument->staged.Commit(pDocument->nMode)) {
      failedPath = pDocument->path;
      return error;
    }
  }
  m_bCommitted = true;
  return {};
}

int SideDocuments::CheckWrite(xsltSecurityPrefsPtr, xsltTransformContextPtr, const char* pszPath) {
  SideDocuments* pSelf = s_pActive;
  if (!pSelf) return 0;
  // libxslt's own last look at the output, under the name it was given.
  if (!pSelf->m_output.empty() && pSelf->m_output == pszPath) return 1;
  // A new document begins: an open that failed under every spelling counts.
  pSelf->Error();
  std::string path;
  if (!LocalPathOf(pszPath, path)) {
    pSelf->Fail(pszPath, MakeError(EngineError::kNetworkRefused));
    return 0;
  }
  // The folders are made here, before the library would make them itself:
  // it ignores its own failures there and loses the document in silence.
  std::string folder, name;
  Split(path, folder, name);
  std::string::size_type nEnd = 0;
  while (nEnd != std::string::npos) {
    nEnd = folder.find('/', nEnd + 1);
    const std::string part = folder.substr(0, nEnd);
    if (part.empty() || part.back() == '/') continue;
    struct stat status;
    if (::stat(part.c_str(), &status) == 0) {
      if (S_ISDIR(status.st_mode)) continue;
      pSelf->Fail(path, std::make_error_code(std::errc::not_a_directory));
      return 0;
    }
    if (errno != ENOENT || ::mkdir(part.c_str(), 0777) != 0) {
      pSelf->Fail(path, LastError());
      return 0;
    }
    pSelf->m_createdFolders.push_back(part);
  }
  return 1;
}

void* SideDocuments::Open(const char* pszName) {
  SideDocuments* pSelf = s_pActive;
  if (!pSelf) return nullptr;
  return pSelf->OpenDocument(pszName);
}

void* SideDocuments::OpenDocument(const char* pszName) {
  std::error_code error;
  std::string path;
  auto pDocument = std::make_unique<Document>();
  pDocument->path = pszName;
  struct stat status;
  if (!LocalPathOf(pszName, path)) {
    error = MakeError(EngineError::kNetworkRefused);
  } else {
    pDocument->path = path;
    const Identity target(path);
    for (const auto& pRunFile : m_runFiles)
      if (*pRunFile == target) error = MakeError(EngineError::kOverwritesRunFile);
    if (!error && ::stat(path.c_str(), &status) == 0) {
      if (S_ISDIR(status.st_mode))
        error = std::make_error_code(std::errc::is_a_directory);
      else if (!S_ISREG(status.st_mode))
        error = MakeError(EngineError::kNotRegularFile);
      else if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
        error = LastError();
      pDocument->nMode = status.st_mode & 07777;
      // Through a symbolic link, the file it leads to is replaced.
      struct stat link;
      if (!error && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        char* pszResolved = ::realpath(path.c_str(), nullptr);
        if (pszResolved) path = pszResolved;
        std::free(pszResolved);
      }
    } else if (!error) {
      pDocument->nMode = NewFileMode();
    }
  }
  if (!error) {
    std::string folder, name;
    Split(path, folder, name);
    const int nDirFd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (nDirFd < 0) {
      error = LastError();
    } else {
      error = name.empty() ? std::make_error_code(std::errc::is_a_directory)
                           : pDocument->staged.Create(nDirFd, name);
      ::close(nDirFd);
    }
  }
  if (error) {
    if (!m_pendingError) {
      m_pendingPath = pDocument->path;
      m_pendingError = error;
    }
    return nullptr;
  }
  m_pendingError.clear();
  m_documents.push_back(std::move(pDocument));
  return m_documents.back().get();
}

int SideDocuments::Write(void* pContext, const char* pBuffer, int nLength) {
  Document& document = *static_cast<Document*>(pContext);
  int nDone = 0;
  while (nDone < nLength) {
    const ssize_t n = ::write(document.staged.Fd(), pBuffer + nDone,
                              static_cast<size_t>(nLength - nDone));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (s_pActive) s_pActive->Fail(document.path, LastError());
      return -1;
    }
    nDone += static_cast<int>(n);
  }
  return nDone;
}

int SideDocuments::Close(void* pContext) {
  Document& document = *static_cast<Document*>(pContext);
  if (const std::error_code error = document.staged.Close()) {
    if (s_pActive) s_pActive->Fail(document.path, error);
    return -1;
  }
  return 0;
}

void SideDocuments::InstallOutputHandlers() {
  // Emptied first: after a failed open of ours the library would try its
  // own handlers, and its HTTP one would connect.
  xmlCleanupOutputCallbacks();
  xmlRegisterOutputCallbacks(MatchAny, Open, Write, Close);
}

void SideDocuments::RestoreDefaultOutput() {
  xmlCleanupOutputCallbacks();
  xmlRegisterDefaultOutputCallbacks();
}

}  // namespace quillon
