// A faster key() for one transformation: the same results, errors and
// document handling as libxslt's own, without its per-value copies.
#ifndef QUILLON_ENGINE_SPEEDUPS_KEYINDEX_H
#define QUILLON_ENGINE_SPEEDUPS_KEYINDEX_H

#include <libxslt/transform.h>

#include <memory>

namespace quillon {

class GroupPicks;
struct RunState;

// For the life of one transformation, whose context's _private is its run's
// RunState: our key() in place of libxslt's in the context's XPath function
// table, when the run leaves key-index on. Calls that the fast path does not
// cover (a number or a result tree fragment as the value, an unbound prefix,
// a context node in a result tree fragment, any error) go to libxslt's own
// function unchanged.
//
// With bMarkedCalls (the stylesheet's rewrites made some, see
// StylesheetRewrite.h) our key() is put in place in any case, so that those
// calls are answered. A first-key call (FirstKey.h) gets a node-set holding
// only the first node of what key() returns, in the order it returns them,
// the set the predicate [1] leaves on a function's result; the rest of the
// group is never copied. A named step's call (NamedSteps.h) gets the step's
// nodes. Every other call is answered as before, by our lookup when the key
// index is on and by libxslt's key() otherwise.
//
// Bound: the key tables are libxslt's own, built once per document and key;
// a call costs its lookup and the copy of the nodes it returns. A first-key
// call costs one lookup and one node; a named step's is NamedSteps.h's.
class KeyCalls {
 public:
  KeyCalls(xsltTransformContext* pContext, bool bMarkedCalls);
  ~KeyCalls();
  KeyCalls(const KeyCalls&) = delete;
  KeyCalls& operator=(const KeyCalls&) = delete;

 private:
  RunState* m_pRun;
  std::unique_ptr<GroupPicks> m_pPicks;  // generate-id()'s pick of each key group asked
};

}  // namespace quillon

#endif  // QUILLON_ENGINE_SPEEDUPS_KEYINDEX_H
