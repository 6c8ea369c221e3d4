// Where the libraries' C code calls ours (an error function, a loader, an
// XPath function, a precompiled instruction, a sort function, a hash-table
// hook): no exception may go back through it, since libxml2 and libxslt
// would be left in the middle of changing their own structures. Running out
// of memory is the one failure that our code there reports by throwing.
#ifndef QUILLON_ENGINE_CBOUNDARY_H
#define QUILLON_ENGINE_CBOUNDARY_H

#include <new>
#include <type_traits>

namespace quillon {

// Runs fn. True when it ran to its end and, when it answers a bool,
// answered true; false when it answered false or memory ran out
// (std::bad_alloc) on the way, whatever it had done by then staying done.
// The caller then does what the library expects of a failure: record it,
// return null or -1, or hand the work to the library's own code. Any other
// exception ends the program here rather than unwinding through C.
template <typename Fn>
bool NoThrowAtCBoundary(Fn&& fn) noexcept {
  try {
    if constexpr (std::is_void_v<decltype(fn())>) {
      fn();
      return true;
    } else {
      return fn();
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace quillon

#endif  // QUILLON_ENGINE_CBOUNDARY_H
