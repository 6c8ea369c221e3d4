#include "LargeStack.h"

#include "engine/DepthLimits.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <exception>

// AddressSanitizer warns on every program that switches stacks by hand and
// has to clear the shadow of the whole new stack; its builds run the work on
// a thread instead.
#if defined(__SANITIZE_ADDRESS__)
#define QUILLON_STACK_ON_THREAD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILLON_STACK_ON_THREAD 1
#endif
#endif

namespace quillon {

namespace {

struct Job {
  const std::function<void()>* pWork;
  std::exception_ptr exception;
};

// The smallest stack worth switching to; below it the usual one serves.
constexpr std::size_t kSmallestStackBytes = std::size_t{256} << 10;

// The stack of the work that RunOnLargeStack runs now; 0 outside it.
thread_local std::size_t t_nStackBytes = 0;

// Bytes of address space still free under RLIMIT_AS, or 0 when it is not
// limited (or the process's size cannot be read).
std::size_t AddressSpaceLeft() {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
  // Read without an allocation, which may be what is short.
  char szStatm[64] = {};
  const int nFd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (nFd < 0) return 0;
  const ssize_t nRead = ::read(nFd, szStatm, sizeof szStatm - 1);
  ::close(nFd);
  if (nRead <= 0) return 0;
  const unsigned long nPages = std::strtoul(szStatm, nullptr, 10);
  const std::size_t nUsed = nPages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return limit.rlim_cur > nUsed ? limit.rlim_cur - nUsed : 1;
}

// The stack to ask for first. Under a limit on the address space, a
// reservation of the full size would leave the heap with less the higher
// the limit is raised past the size; a sixteenth of what is left keeps both
// growing with the limit and costs the heap little, while holding libxslt's
// 3000 nested templates from about 150 MB on and a copy a million levels
// deep from about 1.6 GB.
std::size_t FirstStackBytes(std::size_t nWanted) {
  const std::size_t nLeft = AddressSpaceLeft();
  const std::size_t nBytes = nLeft == 0 ? nWanted : std::min(nWanted, nLeft / 16);
  const std::size_t nPage = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return nBytes / nPage * nPage;
}

void RunJob(Job* pJob, std::size_t nStackBytes) {
  t_nStackBytes = nStackBytes;
  try {
    (*pJob->pWork)();
  } catch (...) {
    pJob->exception = std::current_exception();
  }
  t_nStackBytes = 0;
}

#ifdef QUILLON_STACK_ON_THREAD

struct ThreadJob {
  Job* pJob;
  std::size_t nStackBytes;
};

void* RunJobOnThread(void* pArgument) {
  const ThreadJob* pThreadJob = static_cast<const ThreadJob*>(pArgument);
  RunJob(pThreadJob->pJob, pThreadJob->nStackBytes);
  return nullptr;
}

bool RunOnNewStack(Job& job, std::size_t nStackBytes) {
  pthread_attr_t attributes;
  bool bStarted = false;
  pthread_t thread;
  ThreadJob threadJob{&job, nStackBytes};
  if (pthread_attr_init(&attributes) != 0) return false;
  bStarted = pthread_attr_setstacksize(&attributes, nStackBytes) == 0 &&
             pthread_create(&thread, &attributes, RunJobOnThread, &threadJob) == 0;
  pthread_attr_destroy(&attributes);
  if (bStarted) pthread_join(thread, nullptr);
  return bStarted;
}

#else

// The job that the context below starts with, and its stack; makecontext
// passes only ints.
thread_local Job* t_pJob = nullptr;
thread_local std::size_t t_nNewStackBytes = 0;

void RunCurrentJob() { RunJob(t_pJob, t_nNewStackBytes); }

// The stack is switched on the calling thread rather than given to a new
// thread: once a process has a second thread, glibc's allocator locks its
// arena on every call and the work gets a fresh arena that grows one
// mprotect(2) per page, which made small transformations a fifth slower
// than on the main thread. A guard page below the stack stops an overflow.
bool RunOnNewStack(Job& job, std::size_t nStackBytes) {
  const std::size_t nGuard = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  void* pMapped = ::mmap(nullptr, nGuard + nStackBytes, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
  if (pMapped == MAP_FAILED) return false;
  char* pBase = static_cast<char*>(pMapped);
  ucontext_t caller;
  ucontext_t callee;
  const bool bStarted = ::mprotect(pBase, nGuard, PROT_NONE) == 0 && ::getcontext(&callee) == 0;
  if (bStarted) {
    callee.uc_stack.ss_sp = pBase + nGuard;
    callee.uc_stack.ss_size = nStackBytes;
    callee.uc_link = &caller;
    ::makecontext(&callee, RunCurrentJob, 0);
    Job* const pOuter = t_pJob;
    const std::size_t nOuterBytes = t_nStackBytes;
    t_pJob = &job;
    t_nNewStackBytes = nStackBytes;
    ::swapcontext(&caller, &callee);
    t_pJob = pOuter;
    t_nStackBytes = nOuterBytes;
  }
  ::munmap(pMapped, nGuard + nStackBytes);
  return bStarted;
}

#endif

}  // namespace

void RunOnLargeStack(const std::function<void()>& work, std::size_t nStackBytes) {
  Job job{&work, nullptr};
  bool bRun = false;
  for (std::size_t nBytes = FirstStackBytes(nStackBytes); !bRun && nBytes >= kSmallestStackBytes;
       nBytes /= 2)
    bRun = RunOnNewStack(job, nBytes);
  if (!bRun) {
    const std::size_t nOuterBytes = t_nStackBytes;
    RunJob(&job, StackBytes());
    t_nStackBytes = nOuterBytes;
  }
  if (job.exception) std::rethrow_exception(job.exception);
}

std::size_t StackBytes() { return t_nStackBytes != 0 ? t_nStackBytes : UsualStackBytes(); }

}  // namespace quillon
