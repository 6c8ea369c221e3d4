#include "LibraryMemory.h"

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

#ifdef QUILLON_LIBRARY_MIMALLOC
// The static program's libraries allocate from mimalloc, and only they do:
// the C library's start-up and C++'s operator new keep malloc, so that the
// program starts in a small address space and a failed new throws. A block
// the libraries got is always freed by mi_free, also after unwatching.
void* PlainMalloc(size_t nSize) { return mi_malloc(nSize); }
void* PlainRealloc(void* p, size_t nSize) { return mi_realloc(p, nSize); }
char* PlainStrdup(const char* psz) { return mi_strdup(psz); }
void PlainFree(void* p) { mi_free(p); }
#else
void* PlainMalloc(size_t nSize) { return std::malloc(nSize); }
void* PlainRealloc(void* p, size_t nSize) { return std::realloc(p, nSize); }
char* PlainStrdup(const char* psz) { return ::strdup(psz); }
void PlainFree(void* p) { std::free(p); }
#endif

void* WatchedMalloc(size_t nSize) { return Noted(PlainMalloc(nSize)); }

// A failed growth keeps the old block, which the library then frees.
void* WatchedRealloc(void* p, size_t nSize) { return Noted(PlainRealloc(p, nSize)); }

char* WatchedStrdup(const char* psz) { return static_cast<char*>(Noted(PlainStrdup(psz))); }

}  // namespace

void WatchLibraryMemory() {
  if (s_bWatching) return;
  xmlMemGet(&s_previous.pfnFree, &s_previous.pfnMalloc, &s_previous.pfnRealloc,
            &s_previous.pfnStrdup);
#ifdef QUILLON_LIBRARY_MIMALLOC
  // mi_free knows only mimalloc's blocks, so the libraries keep mimalloc
  // after unwatching too; they have allocated nothing before the switch.
  s_previous = Allocator{PlainFree, PlainMalloc, PlainRealloc, PlainStrdup};
#else
  // The blocks are plain malloc blocks, so whatever was allocated before or
  // after the switch is freed by the same free().
#endif
  if (xmlMemSetup(PlainFree, WatchedMalloc, WatchedRealloc, WatchedStrdup) == 0) s_bWatching = true;
}

void UnwatchLibraryMemory() {
  if (!s_bWatching) return;
  xmlMemSetup(s_previous.pfnFree, s_previous.pfnMalloc, s_previous.pfnRealloc,
              s_previous.pfnStrdup);
  s_bWatching = false;
}

unsigned long FailedLibraryAllocations() { return s_nFailed.load(std::memory_order_relaxed); }

void NoteFailedAllocation() { s_nFailed.fetch_add(1, std::memory_order_relaxed); }

}  // namespace quillon
