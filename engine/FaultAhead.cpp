#include "engine/FaultAhead.h"

#include <sys/mman.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>

#ifdef QUILLON_LIBRARY_MIMALLOC
#include <mimalloc.h>
#endif

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14's value; older kernels refuse it with EINVAL
#endif

namespace quillon {

namespace fault_ahead {
std::uintptr_t g_nStart = 0;
std::uintptr_t g_nEnd = 0;
std::atomic<std::uintptr_t> g_nFrontier{0};
}  // namespace fault_ahead

namespace {

using fault_ahead::g_nEnd;
using fault_ahead::g_nFrontier;
using fault_ahead::g_nStart;

std::atomic<bool> s_bStop{false};
std::atomic<std::uint64_t> s_nPages{0};

#ifdef QUILLON_LIBRARY_MIMALLOC
constexpr std::size_t kPage = 4096;
// One request to the kernel: large enough that the calls cost nothing
// beside the pages, small enough that the thread looks at the libraries'
// progress often.
constexpr std::size_t kStep = std::size_t{1} << 20;
std::size_t s_nLead = 0;

// Asks for the arena's pages from its start up to the lead, and waits for
// the libraries to move the frontier on. A range the allocator has given
// back to the system in the meantime (without access) is refused and left.
void FaultAhead() {
  std::uintptr_t nDone = g_nStart;
  // A transformation may take seconds without a new block; the thread then
  // looks less often, every 10 ms at the most (every 1.6 ms, its waking took
  // 4% of a core on the 6 MB DocBook manual), and catches up within a step
  // or two when the libraries take new memory again.
  std::chrono::microseconds idle(100);
  while (!s_bStop.load(std::memory_order_relaxed) && nDone < g_nEnd) {
    std::uintptr_t nWanted = g_nFrontier.load(std::memory_order_relaxed) + s_nLead;
    if (nWanted > g_nEnd) nWanted = g_nEnd;
    if (nDone >= nWanted) {
      std::this_thread::sleep_for(idle);
      idle = std::min(idle * 2, std::chrono::microseconds(10000));
      continue;
    }
    const std::size_t nLength = std::min<std::size_t>(kStep, nWanted - nDone);
    const std::size_t nWhole = (nLength + kPage - 1) / kPage * kPage;
    idle = std::chrono::microseconds(100);
    if (::madvise(reinterpret_cast<void*>(nDone), nWhole, MADV_POPULATE_WRITE) == 0)
      s_nPages.fetch_add(nWhole / kPage, std::memory_order_relaxed);
    else if (errno == EINVAL)
      return;
    nDone += nWhole;
  }
}
#endif

class Faulter {
 public:
  // A thread still joinable at exit would end the program in std::terminate.
  ~Faulter() { Stop(); }

  bool Start(std::size_t nBytes, std::size_t nLead);

  void Stop() {
    s_bStop.store(true, std::memory_order_relaxed);
    if (m_thread.joinable()) m_thread.join();
  }

 private:
  bool m_bTried = false;
  std::thread m_thread;
};

bool Faulter::Start(std::size_t nBytes, std::size_t nLead) {
#ifdef QUILLON_LIBRARY_MIMALLOC
  if (m_bTried) return false;
  m_bTried = true;
  // Under a limit on the address space the arena's reserve could take what
  // the rest of the run needs.
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur != RLIM_INFINITY) return false;
  // Ask once whether the kernel knows the request, on a page of our own.
  void* pProbe = ::mmap(nullptr, kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pProbe == MAP_FAILED) return false;
  const bool bKnown = ::madvise(pProbe, kPage, MADV_POPULATE_WRITE) == 0;
  ::munmap(pProbe, kPage);
  if (!bKnown) return false;
  // Address space only, readable and writable (the allocator then never
  // changes its protection); the system gives it pages as they are touched.
  mi_arena_id_t arena{};
  if (mi_reserve_os_memory_ex(nBytes, true, false, false, &arena) != 0) return false;
  std::size_t nArena = 0;
  void* pArena = mi_arena_area(arena, &nArena);
  if (!pArena) return false;
  g_nStart = reinterpret_cast<std::uintptr_t>(pArena);
  g_nEnd = g_nStart + nArena;
  g_nFrontier.store(g_nStart, std::memory_order_relaxed);
  s_nLead = nLead;
  try {
    m_thread = std::thread(FaultAhead);
  } catch (const std::system_error&) {
    g_nStart = g_nEnd = 0;
    return false;
  }
  return true;
#else
  (void)nBytes;
  (void)nLead;
  return false;
#endif
}

Faulter s_faulter;

}  // namespace

bool StartFaultingAhead(std::size_t nBytes, std::size_t nLead) {
  return s_faulter.Start(nBytes, nLead);
}

std::uint64_t PagesFaultedAhead() { return s_nPages.load(std::memory_order_relaxed); }

}  // namespace quillon
