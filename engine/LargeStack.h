// Running work on a thread with a large stack. libxslt and libxml2 recurse
// once per level of a tree in several places (copying a result tree
// fragment, for one), and their own limits on depth allow trees far deeper
// than the usual 8 MB main stack can walk.
#ifndef QUILLON_ENGINE_LARGESTACK_H
#define QUILLON_ENGINE_LARGESTACK_H

#include <cstddef>
#include <functional>

namespace quillon {

// Reserved, not used: only the pages a deep recursion touches take memory.
constexpr std::size_t kLargeStackBytes = std::size_t{1} << 30;

// Runs work on a stack of nStackBytes, on the calling thread (on a new
// thread in builds with AddressSanitizer), and returns when it is done; an
// exception that work throws is thrown again here. When no such stack can be
// had (address space too small), work runs on the usual stack instead.
void RunOnLargeStack(const std::function<void()>& work, std::size_t nStackBytes = kLargeStackBytes);

}  // namespace quillon

#endif  // QUILLON_ENGINE_LARGESTACK_H
