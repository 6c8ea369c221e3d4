#include "LargeStack.h"

#include <pthread.h>

#include <exception>

namespace quillon {

namespace {

struct Job {
  const std::function<void()>* pWork;
  std::exception_ptr exception;
};

void* RunJob(void* pArgument) {
  Job* pJob = static_cast<Job*>(pArgument);
  try {
    (*pJob->pWork)();
  } catch (...) {
    pJob->exception = std::current_exception();
  }
  return nullptr;
}

}  // namespace

void RunOnLargeStack(const std::function<void()>& work, std::size_t nStackBytes) {
  Job job{&work, nullptr};
  pthread_attr_t attributes;
  bool bStarted = false;
  pthread_t thread;
  if (pthread_attr_init(&attributes) == 0) {
    bStarted = pthread_attr_setstacksize(&attributes, nStackBytes) == 0 &&
               pthread_create(&thread, &attributes, RunJob, &job) == 0;
    pthread_attr_destroy(&attributes);
  }
  if (bStarted)
    pthread_join(thread, nullptr);
  else
    RunJob(&job);
  if (job.exception) std::rethrow_exception(job.exception);
}

}  // namespace quillon
