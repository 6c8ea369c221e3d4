/*
 * Scans the text once, left to right, without parsing it, and gives up at the first thing that
 * refuses it. Each pass of the loop moves past a literal, a variable, a name or axis, or one other
 * character, so the scan ends. Empty text calls nothing and passes.
 */
#include "engine/speedups/XPathCalls.h"

#include <algorithm>

namespace quillon {

namespace {

// Bytes from 0x80 up count, so a UTF-8 name stays whole without decoding.
bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == '.' || c == ':' || static_cast<unsigned char>(c) >= 0x80;
}

// In "5-last()" the digit and the minus are stepped over and "last" is looked up; "a-last()" is
// one name, "a-last".
bool IsNameStart(char c) { return IsNameChar(c) && !(c >= '0' && c <= '9') && c != '.' && c != '-'; }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

bool CallsOnly(std::string_view expression, const std::string_view* pAllowed, std::size_t nAllowed,
               Variables variables) {
  const std::string_view* const pAllowedEnd = pAllowed + nAllowed;
  std::size_t i = 0;
  const std::size_t nSize = expression.size();
  while (i < nSize) {
    const char c = expression[i];
    if (c == '"' || c == '\'') {
      const std::size_t nClose = expression.find(c, i + 1);
      if (nClose == std::string_view::npos) return false;
      i = nClose + 1;
    } else if (c == '$') {
      if (variables == Variables::kRefused) return false;
      for (++i; i < nSize && IsNameChar(expression[i]); ++i) {
      }
    } else if (IsNameStart(c)) {
      const std::size_t nStart = i;
      while (i < nSize && IsNameChar(expression[i])) ++i;
      std::string_view name = expression.substr(nStart, i - nStart);
      // "axis::" is no call; what follows it is read on its own
      const std::size_t nAxis = name.find("::");
      if (nAxis != std::string_view::npos) {
        // For "child::text()" at 0, nAxis is 5 and reading resumes at 7, so "text" itself must be
        // in the list.
        i = nStart + nAxis + 2;
        continue;
      }
      // XPath allows blanks before the parenthesis, so "last ()" is a call too.
      std::size_t nNext = i;
      while (nNext < nSize && IsBlank(expression[nNext])) ++nNext;
      if (nNext < nSize && expression[nNext] == '(' &&
          std::find(pAllowed, pAllowedEnd, name) == pAllowedEnd)
        return false;
    } else {
      ++i;
    }
  }
  return true;
}

}  // namespace quillon
