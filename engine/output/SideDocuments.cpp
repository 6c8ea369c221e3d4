#include "engine/output/SideDocuments.h"

#include "engine/EngineError.h"
#include "engine/LocalFiles.h"
#include "engine/output/OutputFile.h"
#include "engine/output/TargetFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <libxml/uri.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlmemory.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace quillon {

namespace {

// The run whose side documents are being staged; the library's output
// handlers and security checks are process-wide and get no context of ours.
SideDocuments* s_pActive = nullptr;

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
  // For a file that does not exist yet: its folder and its name there.
  std::tuple<dev_t, ino_t, std::string> NewName() const { return {nDevice, nInode, name}; }
};

struct SideDocuments::Document {
  StagedFile staged;
  std::string path;  // as the library named it
  mode_t nMode = 0;
  std::uint64_t nBytes = 0;
  bool bPage = false;     // aimed at the output
  bool bDropped = false;  // an empty page that the main result wins over
};

SideDocuments::SideDocuments(const char* pszOutput, const char* pszInput,
                             const char* pszStylesheet)
    : m_nNewFileMode(NewFileMode()) {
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
  // The temporary files (or, after a commit, the files it replaced) first,
  // then the folders, deepest first; a kept folder is left alone.
  m_documents.clear();
  while (!m_createdFolders.empty()) m_createdFolders.pop_back();
}

void SideDocuments::Fail(const std::string& path, std::error_code error) {
  if (m_error) return;
  m_failedPath = path;
  m_error = error;
}

void SideDocuments::SettlePending() {
  if (m_pendingError) Fail(m_pendingPath, m_pendingError);
  m_pendingError.clear();
}

std::error_code SideDocuments::Error() {
  SettlePending();
  return m_error;
}

std::error_code SideDocuments::Commit(PreparedOutput& output, std::string& failedPath) {
  failedPath.clear();
  // A document aimed at the output is the page when the main result is
  // empty (DocBook's chunker writes every page so); an empty one gives way
  // to the main result; two pages with content are one too many.
  bool bPageFromStylesheet = false;
  for (const auto& pDocument : m_documents) {
    if (!pDocument->bPage) continue;
    if (output.IsEmptyStaged()) {
      bPageFromStylesheet = true;
    } else if (pDocument->nBytes == 0) {
      pDocument->bDropped = true;
    } else {
      failedPath = pDocument->path;
      return MakeError(EngineError::kOverwritesRunFile);
    }
  }
  if (bPageFromStylesheet) output.Discard();

  // In place in the order written (a later one to the same place wins),
  // the output last; a failure puts back, in the reverse order, what went
  // in place before it. A signal waits for either end.
  const CleanupSignalsHeld held;
  std::error_code error;
  size_t nPlaced = 0;
  for (; nPlaced < m_documents.size(); ++nPlaced) {
    Document& document = *m_documents[nPlaced];
    if (document.bDropped) continue;
    error = document.staged.CommitUndoable(document.nMode);
    if (error) {
      failedPath = document.path;
      break;
    }
  }
  if (!error) error = output.Commit();
  if (error) {
    while (nPlaced > 0) m_documents[--nPlaced]->staged.Undo();
    return error;
  }
  for (const auto& pFolder : m_createdFolders) pFolder->Keep();
  return {};
}

bool SideDocuments::IsToBeAFile(const std::string& path) const {
  const Identity identity(path);
  if (identity.bExists) return false;
  for (const auto& pRunFile : m_runFiles)
    if (*pRunFile == identity) return true;
  return m_newNames.count(identity.NewName()) != 0;
}

std::shared_ptr<const StagingFolder> SideDocuments::FolderFor(const std::string& folder,
                                                              std::error_code& error) {
  const int nFd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  struct stat status;
  if (nFd < 0 || ::fstat(nFd, &status) != 0) {
    error = LastError();
    if (nFd >= 0) ::close(nFd);
    return nullptr;
  }
  auto& pFolder = m_folders[{status.st_dev, status.st_ino}];
  if (pFolder)
    ::close(nFd);
  else
    pFolder = std::make_shared<const StagingFolder>(nFd);
  return pFolder;
}

int SideDocuments::CheckWrite(xsltSecurityPrefsPtr, xsltTransformContextPtr, const char* pszPath) {
  SideDocuments* pSelf = s_pActive;
  if (!pSelf) return 0;
  // libxslt's own last look at the output, under the name it was given.
  if (!pSelf->m_output.empty() && pSelf->m_output == pszPath) return 1;
  // A new document begins: an open that failed under every spelling counts.
  pSelf->SettlePending();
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
    if (errno != ENOENT) {
      pSelf->Fail(path, LastError());
      return 0;
    }
    // A folder where this run puts a file would fail its commit.
    if (pSelf->IsToBeAFile(part)) {
      pSelf->Fail(path, std::make_error_code(std::errc::not_a_directory));
      return 0;
    }
    auto pFolder = std::make_unique<MadeFolder>();
    if (const std::error_code error = pFolder->Make(part)) {
      pSelf->Fail(path, error);
      return 0;
    }
    if (pFolder->Made()) pSelf->m_createdFolders.push_back(std::move(pFolder));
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
  if (!LocalPathOf(pszName, path)) {
    error = MakeError(EngineError::kNetworkRefused);
  } else {
    pDocument->path = path;
    const Identity identity(path);
    if (*m_runFiles[1] == identity || *m_runFiles[2] == identity)
      error = MakeError(EngineError::kOverwritesRunFile);
    else if (*m_runFiles[0] == identity)
      // Whether it is the page or one too many shows when the run ends.
      pDocument->bPage = true;
    if (pDocument->bPage && m_base.empty()) error = MakeError(EngineError::kOverwritesRunFile);
    const Target target = ClassifyTarget(path.c_str());
    if (!error) error = target.error;
    if (!error) {
      switch (target.kind) {
        case TargetKind::kFolder:
          error = std::make_error_code(std::errc::is_a_directory);
          break;
        case TargetKind::kOther:
          error = MakeError(EngineError::kNotRegularFile);
          break;
        case TargetKind::kDanglingLink:
          error = std::make_error_code(std::errc::no_such_file_or_directory);
          break;
        case TargetKind::kRegular:
          // Through a symbolic link, the file it leads to is replaced.
          path = target.path;
          pDocument->nMode = target.status.st_mode & 07777;
          break;
        case TargetKind::kMissing:
          pDocument->nMode = m_nNewFileMode;
          if (!identity.bExists) m_newNames.insert(identity.NewName());
          break;
      }
    }
  }
  if (!error) {
    std::string folder, name;
    Split(path, folder, name);
    const std::shared_ptr<const StagingFolder> pFolder =
        name.empty() ? nullptr : FolderFor(folder, error);
    if (name.empty())
      error = std::make_error_code(std::errc::is_a_directory);
    else if (pFolder)
      error = pDocument->staged.Create(pFolder, name);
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
  if (WriteAll(document.staged.Fd(), pBuffer, nLength) < 0) {
    if (s_pActive) s_pActive->Fail(document.path, LastError());
    return -1;
  }
  document.nBytes += static_cast<std::uint64_t>(nLength);
  return nLength;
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
