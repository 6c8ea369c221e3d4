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

// Runs work on a new thread whose stack holds nStackBytes and waits for it;
// an exception that work throws is thrown again here. When no such thread
// can be made (address space too small, too many threads), work runs on the
// calling thread instead.
void RunOnLargeStack(const std::function<void()>& work, std::size_t nStackBytes = kLargeStackBytes);

}  // namespace quillon

#endif  // QUILLON_ENGINE_LARGESTACK_H
