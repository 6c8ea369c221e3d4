#include "engine/LibraryMemory.h"

#include <libxml/xmlmemory.h>

#include <atomic>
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

void* WatchedMalloc(size_t nSize) { return Noted(s_plain.pfnMalloc(nSize)); }

// A failed growth keeps the old block, which the library then frees.
void* WatchedRealloc(void* p, size_t nSize) { return Noted(s_plain.pfnRealloc(p, nSize)); }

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

void PrepareForDocument(unsigned long long nBytes, bool bLargePages) {
#ifdef QUILLON_LIBRARY_MIMALLOC
  // A tree takes some twenty times its text; from this size on, its memory
  // is a hundred megabytes or more, and 4 KB pages cost the kernel's faults
  // and the processor's page-table walks (on a 100 MB input, half of the
  // kernel's time went away with 2 MB pages; the 6 MB DocBook manual ran 6%
  // faster), for a few megabytes of peak memory at most.
  constexpr unsigned long long kLargeDocumentBytes = 4ull << 20;
  if (nBytes < kLargeDocumentBytes || !bLargePages) return;
  // mimalloc asks for the option at every allocation from the system.
  mi_option_set(mi_option_large_os_pages, 1);
#else
  (void)nBytes;
  (void)bLargePages;
#endif
}

unsigned long FailedLibraryAllocations() { return s_nFailed.load(std::memory_order_relaxed); }

void NoteFailedAllocation() { s_nFailed.fetch_add(1, std::memory_order_relaxed); }

}  // namespace quillon
