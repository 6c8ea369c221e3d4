// key(name, value)[1] without copying the whole group: the stylesheet's
// expressions are rewritten before libxslt compiles them (see
// StylesheetRewrite.h), so that such a call goes to a function that looks up
// only the first node.
#ifndef QUILLON_ENGINE_SPEEDUPS_FIRSTKEY_H
#define QUILLON_ENGINE_SPEEDUPS_FIRSTKEY_H

#include <string>

namespace quillon {

// `key(A, B)[1]` becomes `key(A, B, '<marker>')`, a call with a third
// argument that no stylesheet can write or compute: the marker holds a byte
// that is never part of UTF-8 text (0xFF), and every string that XPath
// builds from documents and literals is UTF-8. Our key() answers such a call
// with the first node alone; any other call with three arguments goes to
// libxslt's key() and fails there as it would without the rewrite. So no
// new function name exists for a stylesheet to call or to find with
// function-available().
inline constexpr char kFirstKeyMarker[] = "\xFF" "quillon-first";

// `generate-id(key(A, B))` becomes `generate-id(key(A, B, '<marker>'))`, under
// the same rules: our key() answers it with the one node of the group that
// generate-id() would pick, the first in document order as libxml2's
// comparison finds it, found once per group and kept, where generate-id()
// compares every node of the group at every call (a Muenchian grouping over
// attributes, which carry no order index, compared the whole group for each
// node it tested).
inline constexpr char kGroupIdMarker[] = "\xFF" "quillon-group-id";

// Rewrites every `key(A, B)[1]` (with bFirst) and every
// `generate-id(key(A, B))` (with bGroupIds) in an XPath expression (in a
// pattern, only inside its predicates) into the marked calls above. String
// literals are copied as they are; anything that does not read plainly as
// such a call is left alone. Whether libxslt accepts the text is checked by
// the caller.
std::string RewriteFirstKeys(const std::string& expression, bool bPattern, bool bFirst = true,
                             bool bGroupIds = false);

}  // namespace quillon

#endif  // QUILLON_ENGINE_SPEEDUPS_FIRSTKEY_H
