#include "engine/speedups/ExpressionText.h"

namespace quillon {

std::size_t MatchingBracket(const std::string& s, std::size_t i, int& nCommas) {
  int nDepth = 0;
  nCommas = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '\'' || c == '"') {
      i = PastLiteral(s, i);
      if (i == std::string::npos) return i;
      continue;
    }
    if (c == '(' || c == '[') ++nDepth;
    if ((c == ')' || c == ']') && --nDepth == 0) return i;
    if (c == ',' && nDepth == 1) ++nCommas;
    ++i;
  }
  return std::string::npos;
}

}  // namespace quillon
