#include "LibraryMemory.h"

#include <libxml/xmlmemory.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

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

void* WatchedMalloc(size_t nSize) { return Noted(std::malloc(nSize)); }

// A failed growth keeps the old block, which the library then frees.
void* WatchedRealloc(void* p, size_t nSize) { return Noted(std::realloc(p, nSize)); }

char* WatchedStrdup(const char* psz) { return static_cast<char*>(Noted(::strdup(psz))); }

}  // namespace

void WatchLibraryMemory() {
  if (s_bWatching) return;
  xmlMemGet(&s_previous.pfnFree, &s_previous.pfnMalloc, &s_previous.pfnRealloc,
            &s_previous.pfnStrdup);
  // The blocks are plain malloc blocks, so whatever was allocated before or
  // after the switch is freed by the same free().
  if (xmlMemSetup(std::free, WatchedMalloc, WatchedRealloc, WatchedStrdup) == 0) s_bWatching = true;
}

void UnwatchLibraryMemory() {
  if (!s_bWatching) return;
  xmlMemSetup(s_previous.pfnFree, s_previous.pfnMalloc, s_previous.pfnRealloc,
              s_previous.pfnStrdup);
  s_bWatching = false;
}

unsigned long FailedLibraryAllocations() { return s_nFailed.load(std::memory_order_relaxed); }

}  // namespace quillon
