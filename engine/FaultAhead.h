// A big run's memory faulted in ahead of it, on another core. On this kind
// of machine a page that the process touches for the first time costs the
// kernel (and a virtual machine's host) far more than the libraries' work on
// it: the 10^6-row table spent 1.3 s of its 3 s in the kernel, filling its
// 2.4 GB of trees. The static program reserves an arena of address space
// for the libraries' allocator and a thread asks the kernel for its pages
// (madvise's MADV_POPULATE_WRITE, which fills a missing page with zeros and
// leaves a present one as it is) a short way ahead of the highest block that
// the libraries have been given, so the parser and the transformation find
// their pages there. The pages are the ones the allocator would have had
// from the kernel anyway, the same zeros, so nothing a run computes can
// change; the lead, a few megabytes, is all it adds to the peak.
#ifndef QUILLON_ENGINE_FAULTAHEAD_H
#define QUILLON_ENGINE_FAULTAHEAD_H

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace quillon {

namespace fault_ahead {
// The arena's bounds, set once before the thread starts (both 0 until then,
// which no block end exceeds), and the highest block end seen in it.
extern std::uintptr_t g_nStart;
extern std::uintptr_t g_nEnd;
extern std::atomic<std::uintptr_t> g_nFrontier;
}  // namespace fault_ahead

// Reserves an arena of nBytes of address space with the libraries' allocator
// and starts the thread that faults it in, nLead bytes ahead of their use;
// once per process. Returns false, and leaves the allocator as it was, where the
// system gives no arena (a limit on the address space), no thread or no
// MADV_POPULATE_WRITE (kernels before 5.14), or QUILLON_FAULT_ON_TOUCH is
// set.
bool StartFaultingAhead(std::size_t nBytes, std::size_t nLead);

// The allocator's hooks tell where each block they hand out ends. Called on
// every allocation, so it is two comparisons and, rarely, a store. One
// thread allocates for the libraries; a store lost to another would only
// make the lead a block shorter.
inline void NoteBlockEnd(const void* p, std::size_t nSize) {
  const std::uintptr_t nEnd = reinterpret_cast<std::uintptr_t>(p) + nSize;
  if (nEnd > fault_ahead::g_nStart && nEnd <= fault_ahead::g_nEnd &&
      nEnd > fault_ahead::g_nFrontier.load(std::memory_order_relaxed))
    fault_ahead::g_nFrontier.store(nEnd, std::memory_order_relaxed);
}

// Pages (4 KB) of the arena that the thread has asked the kernel for.
std::uint64_t PagesFaultedAhead();

}  // namespace quillon

#endif  // QUILLON_ENGINE_FAULTAHEAD_H
