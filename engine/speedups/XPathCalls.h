// Which functions an XPath expression or pattern calls, read from its text
// before or without compiling it: a speed-up that may stand in for libxslt
// only while an expression calls nothing with effects or order of its own
// asks here.
#ifndef QUILLON_ENGINE_SPEEDUPS_XPATHCALLS_H
#define QUILLON_ENGINE_SPEEDUPS_XPATHCALLS_H

#include <cstddef>
#include <string_view>

namespace quillon {

enum class Variables { kAllowed, kRefused };

// True when every function that pszExpression calls is named in allowed
// (nAllowed names) and, with Variables::kRefused, it names no variable.
// String literals are skipped whole, and one left open is refused; a call
// is a name followed by "(", its prefix included ("exsl:node-set", which no
// list of core functions holds), an axis ("preceding::") not part of it. An
// operator name before a parenthesis ("and (") counts as a call, so a list
// that does not name the operators refuses such text: a refusal only leaves
// the work to libxslt.
bool CallsOnly(std::string_view expression, const std::string_view* pAllowed, std::size_t nAllowed,
               Variables variables);

template <std::size_t N>
bool CallsOnly(std::string_view expression, const std::string_view (&allowed)[N],
               Variables variables) {
  return CallsOnly(expression, allowed, N, variables);
}

}  // namespace quillon

#endif  // QUILLON_ENGINE_SPEEDUPS_XPATHCALLS_H
