#include "StagedFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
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

namespace {

std::atomic<StagedFile::Slot*> s_pSlots{nullptr};

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ, SIGPIPE};

}  // namespace

// Removes every temporary file still staged, then lets the signal do what it
// would have done: the action was reset to the default on entry.
extern "C" void QuillonRemoveStagedFiles(int nSignal) {
  const int nSavedErrno = errno;
  for (StagedFile::Slot* p = s_pSlots.load(std::memory_order_acquire); p; p = p->pNext)
    if (p->nState.load(std::memory_order_acquire) == StagedFile::Slot::kArmed)
      ::unlinkat(p->nDirFd, p->szName, 0);
  errno = nSavedErrno;
  ::raise(nSignal);
}

namespace {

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
      struct sigaction action {};
      action.sa_handler = QuillonRemoveStagedFiles;
      sigfillset(&action.sa_mask);
      // Reset on entry and not blocked, so that the handler's own raise()
      // ends the process with the same signal.
      action.sa_flags = SA_RESETHAND | SA_NODEFER;
      sigdelset(&action.sa_mask, nSignal);
      ::sigaction(nSignal, &action, nullptr);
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

std::error_code LastError() { return std::error_code(errno, std::generic_category()); }

}  // namespace

StagedFile::~StagedFile() { Discard(); }

std::error_code StagedFile::Create(int nDirFd, const std::string& name) {
  Discard();
  InstallHandlersOnce();
  m_nDirFd = ::fcntl(nDirFd, F_DUPFD_CLOEXEC, 0);
  if (m_nDirFd < 0) return LastError();
  m_pSlot = ClaimSlot();
  m_pSlot->nDirFd = m_nDirFd;

  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device random;
  std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof kLetters) - 2);
  for (int nTry = 0; nTry < 100; ++nTry) {
    char szTemporary[sizeof m_pSlot->szName];
    std::memcpy(szTemporary, ".quillon-", 9);
    for (int i = 0; i < 8; ++i) szTemporary[9 + i] = kLetters[pick(random)];
    std::memcpy(szTemporary + 17, ".tmp", 5);
    m_nFd = ::openat(m_nDirFd, szTemporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY,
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
  if (!m_pSlot) return std::make_error_code(std::errc::bad_file_descriptor);
  std::error_code error;
  if (m_nFd >= 0 ? ::fchmod(m_nFd, nMode) != 0
                 : ::fchmodat(m_nDirFd, m_temporary.c_str(), nMode, 0) != 0)
    error = LastError();
  const std::error_code closeError = Close();
  if (!error) error = closeError;
  if (!error && ::renameat(m_nDirFd, m_temporary.c_str(), m_nDirFd, m_name.c_str()) != 0)
    error = LastError();
  if (!error) m_temporary.clear();  // in place: nothing left to remove
  Discard();
  return error;
}

void StagedFile::Discard() {
  if (m_nFd >= 0) ::close(m_nFd);
  m_nFd = -1;
  if (!m_temporary.empty()) ::unlinkat(m_nDirFd, m_temporary.c_str(), 0);
  m_temporary.clear();
  // Disarmed only once the file is gone or renamed, so a signal in between
  // still finds it.
  if (m_pSlot) m_pSlot->nState.store(Slot::kFree, std::memory_order_release);
  m_pSlot = nullptr;
  if (m_nDirFd >= 0) ::close(m_nDirFd);
  m_nDirFd = -1;
}

mode_t NewFileMode() {
  // /proc tells the umask without changing it; umask(2) alone would have
  // to set it for a moment, and another thread could create a file then.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.compare(0, 6, "Umask:") == 0) {
      const mode_t nMask = static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
      return 0666 & ~nMask;
    }
  const mode_t nMask = ::umask(022);
  ::umask(nMask);
  return 0666 & ~nMask;
}

}  // namespace quillon
