#include "engine/LibraryMemory.h"

#include "engine/FaultAhead.h"

#include <libxml/xmlmemory.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#ifdef QUILLON_LIBRARY_MIMALLOC
#include <mimalloc.h>
#endif

namespace quillon {

namespace {

std::atomic<unsigned long> s_nFailed{0};

struct Allocator {
  xmlFreeFunc pfnFree = nullptr;
  xmlMallocFunc pfnMalloc = nullptr;
  xmlReallocFunc pfnRealloc = nullptr;
  xmlStrdupFunc pfnStrdup = nullptr;
};
Allocator s_previous;
bool s_bWatching = false;

void* Noted(void* p) {
  if (!p) s_nFailed.fetch_add(1, std::memory_order_relaxed);
  return p;
}

// The allocator that the watching wraps: the C library's.
Allocator s_plain{std::free, std::malloc, std::realloc, ::strdup};

#ifdef QUILLON_LIBRARY_MIMALLOC
// The static program's libraries allocate from mimalloc, and only they do:
// the C library's start-up and C++'s operator new keep malloc, so that the
// program starts in a small address space and a failed new throws.
// mimalloc takes address space in blocks of 32 MB; where not even the first
// fits (ulimit -v), the libraries keep malloc too. Chosen once, before the
// libraries' first allocation: each free must reach the allocator that
// made the block.
void ChooseMimalloc() {
  static bool s_bChosen = false;
  if (s_bChosen) return;
  s_bChosen = true;
  void* pProbe = mi_malloc(1);
  if (!pProbe) return;
  mi_free(pProbe);
  s_plain = Allocator{mi_free, mi_malloc, mi_realloc, mi_strdup};
}
#endif

void* WatchedMalloc(size_t nSize) {
  void* p = Noted(s_plain.pfnMalloc(nSize));
  NoteBlockEnd(p, nSize);
  return p;
}

// A failed growth keeps the old block, which the library then frees.
void* WatchedRealloc(void* p, size_t nSize) {
  void* pGrown = Noted(s_plain.pfnRealloc(p, nSize));
  NoteBlockEnd(pGrown, nSize);
  return pGrown;
}

char* WatchedStrdup(const char* psz) { return static_cast<char*>(Noted(s_plain.pfnStrdup(psz))); }

}  // namespace

void WatchLibraryMemory() {
  if (s_bWatching) return;
  xmlMemGet(&s_previous.pfnFree, &s_previous.pfnMalloc, &s_previous.pfnRealloc,
            &s_previous.pfnStrdup);
#ifdef QUILLON_LIBRARY_MIMALLOC
  // The libraries have allocated nothing before; mi_free knows only
  // mimalloc's blocks, so they keep the chosen allocator after unwatching.
  ChooseMimalloc();
  s_previous = s_plain;
#else
  // The blocks are plain malloc blocks, so whatever was allocated before or
  // after the switch is freed by the same free().
#endif
  if (xmlMemSetup(s_plain.pfnFree, WatchedMalloc, WatchedRealloc, WatchedStrdup) == 0)
    s_bWatching = true;
}

void UnwatchLibraryMemory() {
  if (!s_bWatching) return;
  xmlMemSetup(s_previous.pfnFree, s_previous.pfnMalloc, s_previous.pfnRealloc,
              s_previous.pfnStrdup);
  s_bWatching = false;
}

void PrepareForDocument(unsigned long long nBytes, bool bFaultAhead) {
#ifdef QUILLON_LIBRARY_MIMALLOC
  // From this size on a run's trees take a hundred megabytes or more, whose
  // fresh pages cost more than the parse; below it the thread would fault in
  // little but its lead. (2 MB pages, which the kernel gives transparently,
  // were slower still here: on the 10^6-row table the kernel took 4 to 6 s
  // instead of 1.3 s.)
  constexpr unsigned long long kLargeDocumentBytes = 4ull << 20;
  // The input's tree and the result's take some twenty times its text; the
  // arena is only address space, and what a run needs beyond it comes from
  // the system as before.
  constexpr unsigned long long kArenaPerByte = 48;
  constexpr unsigned long long kArenaMost = 1ull << 40;
  if (nBytes < kLargeDocumentBytes || !bFaultAhead || s_plain.pfnMalloc != mi_malloc) return;
  const unsigned long long nArena = nBytes < kArenaMost / kArenaPerByte ? nBytes * kArenaPerByte : kArenaMost;
  // The parser takes a few megabytes in a millisecond, which the thread
  // must stay ahead of; whatever of the lead the run never reaches is memory
  // it did not need, so a smaller document gets a shorter one.
  constexpr unsigned long long kLeadLeast = 1ull << 20, kLeadMost = 8ull << 20;
  const unsigned long long nLead = std::min(std::max(nBytes / 8, kLeadLeast), kLeadMost);
  StartFaultingAhead(static_cast<std::size_t>(nArena), static_cast<std::size_t>(nLead));
#else
  (void)nBytes;
  (void)bFaultAhead;
#endif
}

void ReportLibraryMemory(std::FILE* pStream) {
  const std::uint64_t nPages = PagesFaultedAhead();
  if (nPages == 0) return;
  std::fprintf(pStream, "quillon: pages faulted ahead: %llu (%llu MB)\n",
               static_cast<unsigned long long>(nPages), static_cast<unsigned long long>(nPages >> 8));
  std::fflush(pStream);
}

unsigned long FailedLibraryAllocations() { return s_nFailed.load(std::memory_order_relaxed); }

void NoteFailedAllocation() { s_nFailed.fetch_add(1, std::memory_order_relaxed); }

}  // namespace quillon
