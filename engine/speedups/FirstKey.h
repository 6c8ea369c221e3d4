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

// Rewrites every `key(A, B)[1]` in an XPath expression (in a pattern, only
// inside its predicates) into the marked call above. String literals are
// copied as they are; anything that does not read plainly as such a call is
// left alone. Whether libxslt accepts the text is checked by the caller.
std::string RewriteFirstKeys(const std::string& expression, bool bPattern);

}  // namespace quillon

#endif  // QUILLON_ENGINE_SPEEDUPS_FIRSTKEY_H
