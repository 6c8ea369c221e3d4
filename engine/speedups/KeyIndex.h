// A faster key() for one transformation: the same results, errors and
// document handling as libxslt's own, without its per-value copies.
#ifndef QUILLON_ENGINE_SPEEDUPS_KEYINDEX_H
#define QUILLON_ENGINE_SPEEDUPS_KEYINDEX_H

#include <libxslt/transform.h>

namespace quillon {

// Puts our key() in place of libxslt's in the context's XPath function
// table, unless QUILLON_NO_KEY_INDEX=1 is set in the environment (read
// for each transformation). Calls that the fast path does not cover (a number or a
// result tree fragment as the value, an unbound prefix, a context node in a
// result tree fragment, any error) go to libxslt's own function unchanged.
//
// Bound: the key tables are libxslt's own, built once per document and key;
// a call costs its lookup and the copy of the nodes it returns.
void UseFastKeyFunction(xsltTransformContext* pContext);

// Puts our key() in place of libxslt's so that the calls that the
// stylesheet's rewrites made (see StylesheetRewrite.h) are answered. A
// first-key call (FirstKey.h) gets a node-set holding only the first node of
// what key() returns, in the order it returns them, the set the predicate [1]
// leaves on a function's result; the rest of the group is never copied. A
// named step's call (NamedSteps.h) gets the step's nodes. Every other call
// is answered as before, by our lookup when the key index is on and by
// libxslt's key() otherwise.
//
// Bound: a first-key call costs one lookup and one node; a named step's is
// NamedSteps.h's.
void UseMarkedKeyCalls(xsltTransformContext* pContext);

}  // namespace quillon

#endif  // QUILLON_ENGINE_SPEEDUPS_KEYINDEX_H
