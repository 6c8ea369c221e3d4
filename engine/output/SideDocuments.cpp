#include "engine/output/SideDocuments.h"

#include "engine/EngineError.h"
#include "engine/LocalFiles.h"
#include "engine/RunState.h"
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

// The run whose side documents are being staged. libxml2's output handlers
// are process-wide, and the one that opens gets the name alone, no data of
// ours, so this must stay a global (the security check and the writes reach
// their run through their context). Per thread: the thread that runs the
// transformation opens its documents.
thread_local SideDocuments* t_pOpening = nullptr;

int MatchAny(const char*) { return 1; }

}  // namespace

Place PlaceOf(const std::string& path) {
  Place place;
  std::string folder;
  SplitPath(path, folder, place.name);
  struct stat status;
  if (::stat(folder.c_str(), &status) != 0) return place;
  place.bKnown = true;
  place.nDevice = status.st_dev;
  place.nFolder = status.st_ino;
  return place;
}

struct SideDocuments::Document {
  SideDocuments* pOwner = nullptr;
  StagedFile staged;
  std::string path;  // as the library named it
  mode_t nMode = 0;
  std::uint64_t nBytes = 0;
  bool bPage = false;     // aimed at the output
  bool bDropped = false;  // an empty page that the main result wins over
  TargetKind kind = TargetKind::kMissing;  // what the name stood for
};

SideDocuments::SideDocuments(const char* pszOutput, const PreparedOutput& output,
                             const HeldFile& input, const HeldFile& stylesheet)
    : m_input(input), m_stylesheet(stylesheet), m_nNewFileMode(NewFileMode()) {
  // Through a link, the file it leads to is the page.
  const Target& target = output.GetTarget();
  if (target.kind == TargetKind::kMissing || target.kind == TargetKind::kRegular)
    m_page = PlaceOf(target.path);
  // libxslt resolves side documents against the name it is given as the
  // output, and checks at the end that it could write there; an output
  // that is written directly gets no name (/dev/stdout's folder is no place
  // for side documents). A staged output's folder exists: it was made when
  // the output was opened.
  if (output.IsStaged()) {
    // Every character but the slashes escaped, so that the URI names exactly
    // that file: a '%' or a ':' in the name stays what it is.
    xmlChar* pEscaped = xmlURIEscapeStr(reinterpret_cast<const xmlChar*>(pszOutput),
                                        reinterpret_cast<const xmlChar*>("/"));
    if (pEscaped) m_base = reinterpret_cast<const char*>(pEscaped);
    xmlFree(pEscaped);
    m_output = pszOutput;
  }
  t_pOpening = this;
}

SideDocuments::~SideDocuments() {
  if (t_pOpening == this) t_pOpening = nullptr;
  // The temporary files (or, after a commit, the files it replaced) first,
  // then the folders, deepest first; a kept folder is left alone.
  m_documents.clear();
  while (!m_createdFolders.empty()) m_createdFolders.pop_back();
}

void SideDocuments::Fail(const std::string& path, std::error_code error, TargetKind kind) {
  if (m_error) return;
  m_failedPath = path;
  m_failedKind = kind;
  m_error = error;
}

void SideDocuments::SettlePending() {
  if (m_pendingError) Fail(m_pendingPath, m_pendingError, m_pendingKind);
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
  const Place place = PlaceOf(path);
  return place == m_page || m_newNames.count(place) != 0;
}

std::error_code SideDocuments::MakeFoldersFor(const std::string& folder) {
  return MakeFolders(folder, m_createdFolders,
                     [this](const std::string& part) { return IsToBeAFile(part); });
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

int SideDocuments::CheckWrite(xsltSecurityPrefsPtr, xsltTransformContextPtr pContext,
                              const char* pszPath) {
  const RunState* pRun = RunState::Of(pContext);
  SideDocuments* pSelf = pRun != nullptr ? pRun->pSideDocuments : nullptr;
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
  SplitPath(path, folder, name);
  if (const std::error_code error = pSelf->MakeFoldersFor(folder)) {
    pSelf->Fail(path, error);
    return 0;
  }
  return 1;
}

void* SideDocuments::Open(const char* pszName) {
  SideDocuments* pSelf = t_pOpening;
  if (!pSelf) return nullptr;
  return pSelf->OpenDocument(pszName);
}

void* SideDocuments::OpenDocument(const char* pszName) {
  std::error_code error;
  std::string path;
  auto pDocument = std::make_unique<Document>();
  pDocument->pOwner = this;
  pDocument->path = pszName;
  if (!LocalPathOf(pszName, path)) {
    error = MakeError(EngineError::kNetworkRefused);
  } else {
    pDocument->path = path;
    const Target target = ClassifyTarget(path.c_str());
    pDocument->kind = target.kind;
    // The page by its place, the input and the stylesheet as the very files
    // this run holds: names that another run's renames gave new files are
    // no clash.
    const Place place = PlaceOf(target.path);
    if (place == m_page)
      // Whether it is the page or one too many shows when the run ends.
      pDocument->bPage = true;
    else if (target.kind == TargetKind::kRegular &&
             (m_input.Is(target.status) || m_stylesheet.Is(target.status)))
      error = MakeError(EngineError::kOverwritesRunFile);
    if (pDocument->bPage && m_base.empty()) error = MakeError(EngineError::kOverwritesRunFile);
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
          if (place.bKnown) m_newNames.insert(place);
          break;
      }
    }
  }
  if (!error) {
    std::string folder, name;
    SplitPath(path, folder, name);
    if (name.empty()) error = std::make_error_code(std::errc::is_a_directory);
    // A folder that another run removed, empty, between its making and this
    // file is made again.
    for (int nTry = 0; !name.empty() && nTry < kVanishedFolderTries; ++nTry) {
      error.clear();
      const std::shared_ptr<const StagingFolder> pFolder = FolderFor(folder, error);
      if (pFolder) {
        error = pDocument->staged.Create(pFolder, name);
        if (error && !HasVanished(pFolder->Fd())) break;
      }
      if (error != std::errc::no_such_file_or_directory) break;
      if (const std::error_code makeError = MakeFoldersFor(folder)) {
        error = makeError;
        break;
      }
    }
  }
  if (error) {
    if (!m_pendingError) {
      m_pendingPath = pDocument->path;
      m_pendingKind = pDocument->kind;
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
    document.pOwner->Fail(document.path, LastError());
    return -1;
  }
  document.nBytes += static_cast<std::uint64_t>(nLength);
  return nLength;
}

int SideDocuments::Close(void* pContext) {
  Document& document = *static_cast<Document*>(pContext);
  if (const std::error_code error = document.staged.Close()) {
    document.pOwner->Fail(document.path, error);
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
