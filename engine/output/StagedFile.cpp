#include "engine/output/StagedFile.h"

#include "engine/EngineError.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>

namespace quillon {

// The signal handler must find every temporary name without taking a lock
// or touching the heap, while other threads stage and commit files. Slots
// form a list that only grows at its head and is never freed; a slot is
// reused once released. A handler removes only the files of armed slots,
// and a slot is armed only after its name and directory are written.
struct StagedFile::Slot {
  enum : int { kFree, kClaimed, kArmed };
  std::atomic<int> nState{kClaimed};
  int nDirFd = -1;
  char szName[32] = {};
  Slot* pNext = nullptr;  // fixed once the slot is in the list
};

// A made folder's entry in the same way; the path is relative to the
// working directory and has room for nCapacity bytes, NUL included.
struct MadeFolder::Slot {
  std::atomic<int> nState{StagedFile::Slot::kClaimed};
  char* pszPath = nullptr;
  size_t nCapacity = 0;
  Slot* pNext = nullptr;
};

namespace {

std::atomic<StagedFile::Slot*> s_pSlots{nullptr};
std::atomic<MadeFolder::Slot*> s_pFolderSlots{nullptr};

// Set while a CleanupSignalsHeld lives; a signal that comes then is kept
// here for its end.
std::atomic<bool> s_bHeld{false};
std::atomic<int> s_nDeferredSignal{0};
std::atomic<void (*)()> s_pfnFirst{nullptr};

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ, SIGPIPE};

void InstallHandler(int nSignal);

// The staged files first, then the folders made for them: a folder goes
// only once it is empty, and the list is not in the order of depth, so the
// walk repeats while it still removes one.
void RemoveEverythingStaged() {
  for (StagedFile::Slot* p = s_pSlots.load(std::memory_order_acquire); p; p = p->pNext)
    if (p->nState.load(std::memory_order_acquire) == StagedFile::Slot::kArmed)
      ::unlinkat(p->nDirFd, p->szName, 0);
  bool bRemoved = true;
  while (bRemoved) {
    bRemoved = false;
    for (MadeFolder::Slot* p = s_pFolderSlots.load(std::memory_order_acquire); p; p = p->pNext) {
      int nArmed = StagedFile::Slot::kArmed;
      if (p->nState.load(std::memory_order_acquire) == nArmed && ::rmdir(p->pszPath) == 0) {
        p->nState.compare_exchange_strong(nArmed, StagedFile::Slot::kClaimed);
        bRemoved = true;
      }
    }
  }
}

}  // namespace

// Removes every temporary file still staged and every folder made for them,
// then lets the signal do what it would have done: the action was reset to
// the default on entry. While the files are being put in place the signal
// waits for the end of that instead.
extern "C" void QuillonRemoveStagedFiles(int nSignal) {
  const int nSavedErrno = errno;
  if (s_bHeld.load(std::memory_order_acquire)) {
    s_nDeferredSignal.store(nSignal, std::memory_order_release);
    InstallHandler(nSignal);  // for the next one, which the reset would let kill
    errno = nSavedErrno;
    return;
  }
  if (void (*pfnFirst)() = s_pfnFirst.load(std::memory_order_acquire)) pfnFirst();
  RemoveEverythingStaged();
  errno = nSavedErrno;
  ::raise(nSignal);
}

namespace {

void InstallHandler(int nSignal) {
  struct sigaction action {};
  action.sa_handler = QuillonRemoveStagedFiles;
  sigfillset(&action.sa_mask);
  // Reset on entry and not blocked, so that the handler's own raise()
  // ends the process with the same signal.
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  sigdelset(&action.sa_mask, nSignal);
  ::sigaction(nSignal, &action, nullptr);
}

// Only signals that would kill the process get the handler: an ignored
// SIGPIPE or SIGHUP (nohup) stays ignored, and a program's own handler
// stays in charge.
void InstallHandlersOnce() {
  static std::once_flag s_once;
  std::call_once(s_once, [] {
    for (const int nSignal : kCleanupSignals) {
      struct sigaction current {};
      if (::sigaction(nSignal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL ||
          (current.sa_flags & SA_SIGINFO))
        continue;
      InstallHandler(nSignal);
    }
  });
}

StagedFile::Slot* ClaimSlot() {
  for (StagedFile::Slot* p = s_pSlots.load(std::memory_order_acquire); p; p = p->pNext) {
    int nFree = StagedFile::Slot::kFree;
    if (p->nState.compare_exchange_strong(nFree, StagedFile::Slot::kClaimed)) return p;
  }
  auto* pSlot = new StagedFile::Slot;  // kept for reuse until the process ends
  pSlot->pNext = s_pSlots.load(std::memory_order_relaxed);
  while (!s_pSlots.compare_exchange_weak(pSlot->pNext, pSlot, std::memory_order_release)) {
  }
  return pSlot;
}

// A free folder slot with room for nLength bytes, or a new one.
MadeFolder::Slot* ClaimFolderSlot(size_t nLength) {
  for (MadeFolder::Slot* p = s_pFolderSlots.load(std::memory_order_acquire); p; p = p->pNext) {
    if (p->nCapacity < nLength) continue;
    int nFree = StagedFile::Slot::kFree;
    if (p->nState.compare_exchange_strong(nFree, StagedFile::Slot::kClaimed)) return p;
  }
  auto* pSlot = new MadeFolder::Slot;  // kept for reuse until the process ends
  pSlot->pszPath = new char[nLength];
  pSlot->nCapacity = nLength;
  pSlot->pNext = s_pFolderSlots.load(std::memory_order_relaxed);
  while (!s_pFolderSlots.compare_exchange_weak(pSlot->pNext, pSlot, std::memory_order_release)) {
  }
  return pSlot;
}

}  // namespace

StagingFolder::~StagingFolder() {
  if (m_nFd >= 0) ::close(m_nFd);
}

StagedFile::~StagedFile() { Discard(); }

std::error_code StagedFile::Create(int nDirFd, const std::string& name) {
  const int nOwnFd = ::fcntl(nDirFd, F_DUPFD_CLOEXEC, 0);
  if (nOwnFd < 0) {
    const std::error_code error = LastError();
    Discard();
    return error;
  }
  return Create(std::make_shared<const StagingFolder>(nOwnFd), name);
}

std::error_code StagedFile::Create(std::shared_ptr<const StagingFolder> pFolder,
                                   const std::string& name) {
  Discard();
  InstallHandlersOnce();
  m_pFolder = std::move(pFolder);
  m_pSlot = ClaimSlot();
  m_pSlot->nDirFd = DirFd();

  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device random;
  std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof kLetters) - 2);
  for (int nTry = 0; nTry < 100; ++nTry) {
    char szTemporary[sizeof m_pSlot->szName];
    std::memcpy(szTemporary, ".quillon-", 9);
    for (int i = 0; i < 8; ++i) szTemporary[9 + i] = kLetters[pick(random)];
    std::memcpy(szTemporary + 17, ".tmp", 5);
    m_nFd = ::openat(DirFd(), szTemporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY,
                     0600);
    if (m_nFd >= 0) {
      // Armed only once the file is ours: a name that failed with EEXIST
      // belongs to somebody else.
      std::memcpy(m_pSlot->szName, szTemporary, sizeof szTemporary);
      m_pSlot->nState.store(Slot::kArmed, std::memory_order_release);
      m_temporary = szTemporary;
      m_name = name;
      return {};
    }
    const std::error_code error = LastError();
    if (error != std::errc::file_exists) {
      Discard();
      return error;
    }
  }
  Discard();
  return std::make_error_code(std::errc::file_exists);
}

std::error_code StagedFile::Close() {
  if (m_nFd < 0) return {};
  const int nFd = m_nFd;
  m_nFd = -1;
  if (::close(nFd) != 0) return LastError();
  return {};
}

std::error_code StagedFile::Commit(mode_t nMode) {
  const std::error_code error = CommitUndoable(nMode);
  // Nothing to put back: the file that a swap kept goes with Discard, and a
  // new target left no temporary file.
  if (m_placed == Placed::kCreated) m_temporary.clear();
  m_placed = Placed::kNo;
  Discard();
  return error;
}

std::error_code StagedFile::CommitUndoable(mode_t nMode) {
  if (!m_pSlot || m_temporary.empty() || m_placed != Placed::kNo)
    return std::make_error_code(std::errc::bad_file_descriptor);
  std::error_code error;
  if (m_nFd >= 0 ? ::fchmod(m_nFd, nMode) != 0
                 : ::fchmodat(DirFd(), m_temporary.c_str(), nMode, 0) != 0)
    error = LastError();
  const std::error_code closeError = Close();
  if (!error) error = closeError;
  if (error) return error;
  const char* pszTemporary = m_temporary.c_str();
  const char* pszName = m_name.c_str();
  // Another process may create or remove the target between the two kinds
  // of rename; each try sees where it stands. A file system that cannot
  // swap (overlayfs may say EXDEV even within one folder) still gets a new
  // file undoably, and an existing one replaced for good.
  const auto CannotSwap = [](int nErrno) {
    return nErrno == EINVAL || nErrno == ENOSYS || nErrno == EXDEV;
  };
  for (int nTry = 0; nTry < 8; ++nTry) {
    if (::renameat2(DirFd(), pszTemporary, DirFd(), pszName, RENAME_EXCHANGE) == 0) {
      m_placed = Placed::kSwapped;
      return {};
    }
    const int nSwapErrno = errno;
    if (nSwapErrno != ENOENT && !CannotSwap(nSwapErrno)) return LastError();
    if (::renameat2(DirFd(), pszTemporary, DirFd(), pszName, RENAME_NOREPLACE) == 0) {
      m_placed = Placed::kCreated;
      // The temporary name is free now; Undo takes it back.
      m_pSlot->nState.store(Slot::kClaimed, std::memory_order_release);
      return {};
    }
    if (errno == EEXIST && nSwapErrno == ENOENT) continue;
    if (!CannotSwap(nSwapErrno) || !(errno == EEXIST || CannotSwap(errno))) return LastError();
    if (::renameat(DirFd(), pszTemporary, DirFd(), pszName) != 0) return LastError();
    m_temporary.clear();
    m_pSlot->nState.store(Slot::kClaimed, std::memory_order_release);
    return {};
  }
  return std::make_error_code(std::errc::file_exists);
}

void StagedFile::Undo() {
  if (m_placed == Placed::kSwapped) {
    ::renameat2(DirFd(), m_temporary.c_str(), DirFd(), m_name.c_str(), RENAME_EXCHANGE);
  } else if (m_placed == Placed::kCreated) {
    // Armed first, so that a signal that comes while it moves removes it.
    m_pSlot->nState.store(Slot::kArmed, std::memory_order_release);
    ::renameat(DirFd(), m_name.c_str(), DirFd(), m_temporary.c_str());
  }
  m_placed = Placed::kNo;
}

void StagedFile::Discard() {
  if (m_nFd >= 0) ::close(m_nFd);
  m_nFd = -1;
  if (!m_temporary.empty() && m_placed != Placed::kCreated)
    ::unlinkat(DirFd(), m_temporary.c_str(), 0);
  m_temporary.clear();
  m_placed = Placed::kNo;
  // Disarmed only once the file is gone or renamed, so a signal in between
  // still finds it.
  if (m_pSlot) m_pSlot->nState.store(Slot::kFree, std::memory_order_release);
  m_pSlot = nullptr;
  m_pFolder.reset();
}

std::error_code MadeFolder::Make(const std::string& path) {
  Remove();
  InstallHandlersOnce();
  Slot* pSlot = ClaimFolderSlot(path.size() + 1);
  if (::mkdir(path.c_str(), 0777) == 0) {
    std::memcpy(pSlot->pszPath, path.c_str(), path.size() + 1);
    pSlot->nState.store(StagedFile::Slot::kArmed, std::memory_order_release);
    m_pSlot = pSlot;
    return {};
  }
  std::error_code error = LastError();
  pSlot->nState.store(StagedFile::Slot::kFree, std::memory_order_release);
  struct stat status;
  if (error == std::errc::file_exists && ::stat(path.c_str(), &status) == 0)
    return S_ISDIR(status.st_mode) ? std::error_code()
                                   : std::make_error_code(std::errc::not_a_directory);
  return error;
}

void MadeFolder::Remove() {
  if (m_pSlot && m_pSlot->nState.load(std::memory_order_acquire) == StagedFile::Slot::kArmed)
    ::rmdir(m_pSlot->pszPath);
  Keep();
}

void MadeFolder::Keep() {
  if (m_pSlot) m_pSlot->nState.store(StagedFile::Slot::kFree, std::memory_order_release);
  m_pSlot = nullptr;
}

std::error_code MakeFolders(const std::string& folder,
                            std::vector<std::unique_ptr<MadeFolder>>& made,
                            const std::function<bool(const std::string&)>& bIsToBeAFile) {
  for (int nTry = 0; nTry < kVanishedFolderTries; ++nTry) {
    bool bVanished = false;
    std::string::size_type nEnd = 0;
    while (nEnd != std::string::npos && !bVanished) {
      nEnd = folder.find('/', nEnd + 1);
      const std::string part = folder.substr(0, nEnd);
      if (part.empty() || part.back() == '/') continue;
      struct stat status;
      if (::stat(part.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode)) continue;
        return std::make_error_code(std::errc::not_a_directory);
      }
      if (errno != ENOENT) return LastError();
      if (bIsToBeAFile && bIsToBeAFile(part))
        return std::make_error_code(std::errc::not_a_directory);
      auto pFolder = std::make_unique<MadeFolder>();
      const std::error_code error = pFolder->Make(part);
      // The folder above went (ENOENT), or this one came and went (EEXIST).
      if (error == std::errc::no_such_file_or_directory || error == std::errc::file_exists)
        bVanished = true;
      else if (error)
        return error;
      else if (pFolder->Made())
        made.push_back(std::move(pFolder));
    }
    if (!bVanished) return {};
  }
  return std::make_error_code(std::errc::no_such_file_or_directory);
}

bool HasVanished(int nDirFd) {
  struct stat status;
  return ::fstat(nDirFd, &status) == 0 && status.st_nlink == 0;
}

CleanupSignalsHeld::CleanupSignalsHeld() {
  sigset_t signals;
  sigemptyset(&signals);
  for (const int nSignal : kCleanupSignals) sigaddset(&signals, nSignal);
  s_bHeld.store(true, std::memory_order_release);
  ::pthread_sigmask(SIG_BLOCK, &signals, &m_saved);
}

CleanupSignalsHeld::~CleanupSignalsHeld() {
  s_bHeld.store(false, std::memory_order_release);
  // One that came meanwhile to this thread is handled here, at the unblocking.
  ::pthread_sigmask(SIG_SETMASK, &m_saved, nullptr);
  const int nSignal = s_nDeferredSignal.exchange(0, std::memory_order_acq_rel);
  if (nSignal != 0) QuillonRemoveStagedFiles(nSignal);
}

void RunOnFatalSignals(void (*pfnFirst)()) {
  s_pfnFirst.store(pfnFirst, std::memory_order_release);
  if (pfnFirst) InstallHandlersOnce();
}

mode_t NewFileMode() {
  // /proc tells the umask without changing it; umask(2) alone would have
  // to set it for a moment, and another thread could create a file then.
  // Read with read(2): a C++ stream would build the library's locale, half a
  // megabyte of its pages that no other part of a run touches.
  char szStatus[4096];
  size_t nHave = 0;
  const int nFd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (nFd >= 0) {
    while (nHave < sizeof szStatus - 1) {
      const ssize_t nRead = ::read(nFd, szStatus + nHave, sizeof szStatus - 1 - nHave);
      if (nRead < 0 && errno == EINTR) continue;
      if (nRead <= 0) break;
      nHave += static_cast<size_t>(nRead);
    }
    ::close(nFd);
  }
  szStatus[nHave] = '\0';
  for (const char* pszLine = szStatus; pszLine; pszLine = std::strchr(pszLine, '\n')) {
    if (*pszLine == '\n') ++pszLine;
    if (std::strncmp(pszLine, "Umask:", 6) == 0) {
      const mode_t nMask = static_cast<mode_t>(std::strtoul(pszLine + 6, nullptr, 8));
      return 0666 & ~nMask;
    }
  }
  const mode_t nMask = ::umask(022);
  ::umask(nMask);
  return 0666 & ~nMask;
}

}  // namespace quillon
