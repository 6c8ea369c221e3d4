// translate() for one transformation: libxslt's result, with a table built
// once per call instead of a search of the second argument per character.
#ifndef QUILLON_ENGINE_SPEEDUPS_TRANSLATE_H
#define QUILLON_ENGINE_SPEEDUPS_TRANSLATE_H

#include <libxslt/transform.h>

namespace quillon {

// Puts our translate() in place of libxml2's in the context's XPath function
// table, unless the run (the RunState that the context's _private points to)
// switches translate off. Only calls whose second and third arguments are ASCII and
// whose first is well-formed UTF-8 take the table; every other call (another
// number of arguments, other characters, a malformed string) goes to
// libxml2's own function with the arguments it would have seen.
//
// Bound: per call, time linear in the three strings, a table of 128 entries.
void UseFastTranslate(xsltTransformContext* pContext);

}  // namespace quillon

#endif  // QUILLON_ENGINE_SPEEDUPS_TRANSLATE_H
