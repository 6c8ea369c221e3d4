/*
 * Scans XPath text for a closing bracket or copies it token by token, taking each literal whole so
 * that brackets and commas inside it do not count.
 */
#include "engine/speedups/ExpressionText.h"

namespace quillon {

// For concat(a,f(b,c),'x,y') with i at 6 this returns 21 and sets nCommas to 2: the comma inside f
// stands at depth 2, and the one in the literal is skipped.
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

std::size_t CopyToken(const std::string& s, std::size_t i, std::string& out, char& cLast,
                      int& nBrackets) {
  const char c = s[i];
  std::size_t nPast = i + 1;
  if (c == '\'' || c == '"') {
    nPast = PastLiteral(s, i);
    // Nothing has been appended yet, so out and cLast keep their values.
    if (nPast == std::string::npos) return nPast;
  } else if (c >= '0' && c <= '9') {  // a number's digits and dot, not a name
    nPast = PastNumber(s, i);
  } else if (c == '[') {
    ++nBrackets;
  } else if (c == ']') {
    --nBrackets;
  }
  out.append(s, i, nPast - i);
  const char cTokenLast = c == '\'' || c == '"' ? c : s[nPast - 1];
  if (!IsSpace(cTokenLast)) cLast = cTokenLast;
  return nPast;
}

}  // namespace quillon
