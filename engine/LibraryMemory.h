// The libraries' allocator, watched: libxml2 and libxslt recover from many
// failed allocations by dropping a node or a text and going on, which would
// turn memory exhaustion into a page with parts missing. Every allocation
// they make goes through libxml2's allocator hooks, so counting the failures
// there tells a run whether it may trust its result.
#ifndef QUILLON_ENGINE_LIBRARYMEMORY_H
#define QUILLON_ENGINE_LIBRARYMEMORY_H

#include <cstdio>

namespace quillon {

// Routes the libraries' allocations through counting wrappers of malloc,
// realloc and strdup. Must come before the libraries allocate anything that
// outlives the call; harmless to repeat.
void WatchLibraryMemory();

// Gives the libraries back the allocator they had before.
void UnwatchLibraryMemory();

// Allocations by the libraries that have failed since the process started.
unsigned long FailedLibraryAllocations();

// Tells the libraries' allocator that a document of nBytes is about to be
// read. In the static program, from a large one on, a thread faults the
// allocator's memory in ahead of the libraries' use (engine/FaultAhead.h).
// Elsewhere, and without bFaultAhead (Configuration.h), it does nothing.
void PrepareForDocument(unsigned long long nBytes, bool bFaultAhead);

// For QUILLON_TIMING's report: how many pages the thread faulted in, when
// it ran.
void ReportLibraryMemory(std::FILE* pStream);

// Counts among them one of quillon's own, in a hook that the libraries
// call: no exception may cross their C code, and the run must fail all the
// same.
void NoteFailedAllocation();

}  // namespace quillon

#endif  // QUILLON_ENGINE_LIBRARYMEMORY_H
