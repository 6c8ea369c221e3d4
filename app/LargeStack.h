// Running work on a large stack. libxslt and libxml2 recurse
// once per level of a tree in several places (copying a result tree
// fragment, for one), and their own limits on depth allow trees far deeper
// than the usual 8 MB main stack can walk.
#ifndef QUILLON_APP_LARGESTACK_H
#define QUILLON_APP_LARGESTACK_H

#include <cstddef>
#include <functional>

namespace quillon {

// Reserved, not used: only the pages a deep recursion touches take memory.
constexpr std::size_t kLargeStackBytes = std::size_t{1} << 30;

// Runs work on a stack of up to nStackBytes, on the calling thread (on a new
// thread in builds with AddressSanitizer), and returns when it is done; an
// exception that work throws is thrown again here. The reservation counts
// against a limit on the address space (ulimit -v) as a whole, touched or
// not, so under one the stack takes at most a sixteenth of what is left; when
// even that cannot be mapped, the largest size that can be, halving down to
// 256 KB, below which work runs on the usual stack.
void RunOnLargeStack(const std::function<void()>& work, std::size_t nStackBytes = kLargeStackBytes);

// The bytes of stack that the calling code has: the stack that
// RunOnLargeStack gave the work it runs, or outside it the thread's usual
// stack (its soft RLIMIT_STACK, 8 MB when that is unlimited).
std::size_t StackBytes();

}  // namespace quillon

#endif  // QUILLON_APP_LARGESTACK_H
