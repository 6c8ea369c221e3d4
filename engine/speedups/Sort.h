// xsl:sort for one transformation: libxslt's order, computed with fewer
// comparisons.
#ifndef QUILLON_ENGINE_SPEEDUPS_SORT_H
#define QUILLON_ENGINE_SPEEDUPS_SORT_H

#include <libxslt/transform.h>

namespace quillon {

// Makes the context sort with our function unless the run (the RunState that
// the context's _private points to) switches sort off. It gives the order that
// libxslt's own sort gives and evaluates the keys at the same moments; sorts
// it cannot reproduce exactly (a language, a data type or order given as an
// attribute value template, a secondary key whose values or reports could
// depend on the order in which nodes are visited, such as one that calls
// key(), which may build a key table) go to libxslt's function, and a list
// whose first key failed for some node is sorted as libxslt's function
// would go on from there.
//
// Bound: per sort, each key computed once per node, O(n log n) comparisons
// and O(n) memory per key, for a list of n nodes.
void UseFastSort(xsltTransformContext* pContext);

}  // namespace quillon

#endif  // QUILLON_ENGINE_SPEEDUPS_SORT_H
