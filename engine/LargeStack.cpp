#include "LargeStack.h"

#include <pthread.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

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

void RunJob(Job* pJob) {
  try {
    (*pJob->pWork)();
  } catch (...) {
    pJob->exception = std::current_exception();
  }
}

#ifdef QUILLON_STACK_ON_THREAD

void* RunJobOnThread(void* pArgument) {
  RunJob(static_cast<Job*>(pArgument));
  return nullptr;
}

bool RunOnNewStack(Job& job, std::size_t nStackBytes) {
  pthread_attr_t attributes;
  bool bStarted = false;
  pthread_t thread;
  if (pthread_attr_init(&attributes) != 0) return false;
  bStarted = pthread_attr_setstacksize(&attributes, nStackBytes) == 0 &&
             pthread_create(&thread, &attributes, RunJobOnThread, &job) == 0;
  pthread_attr_destroy(&attributes);
  if (bStarted) pthread_join(thread, nullptr);
  return bStarted;
}

#else

// The job that the context below starts with; makecontext passes only ints.
thread_local Job* t_pJob = nullptr;

void RunCurrentJob() { RunJob(t_pJob); }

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
    t_pJob = &job;
    ::swapcontext(&caller, &callee);
    t_pJob = pOuter;
  }
  ::munmap(pMapped, nGuard + nStackBytes);
  return bStarted;
}

#endif

}  // namespace

void RunOnLargeStack(const std::function<void()>& work, std::size_t nStackBytes) {
  Job job{&work, nullptr};
  if (!RunOnNewStack(job, nStackBytes)) RunJob(&job);
  if (job.exception) std::rethrow_exception(job.exception);
}

}  // namespace quillon
