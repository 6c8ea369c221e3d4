#include "engine/speedups/FirstKey.h"

#include "engine/speedups/ExpressionText.h"

namespace quillon {

namespace {

// Index just past `[1]` (blanks allowed inside) at i; npos when not there.
size_t PastFirstPredicate(const std::string& s, size_t i) {
  i = SkipSpace(s, i);
  if (i >= s.size() || s[i] != '[') return std::string::npos;
  i = SkipSpace(s, i + 1);
  if (i >= s.size() || s[i] != '1') return std::string::npos;
  i = SkipSpace(s, i + 1);
  if (i >= s.size() || s[i] != ']') return std::string::npos;
  return i + 1;
}

}  // namespace

std::string RewriteFirstKeys(const std::string& s, bool bPattern) {
  std::string out;
  out.reserve(s.size());
  char cLast = '\0';  // the last character outside blanks and literals
  int nBrackets = 0;
  size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (IsNameStart(c)) {
      size_t j = i;
      while (j < s.size() && IsNameChar(s[j])) ++j;
      // A call of key(), not a prefixed name, a variable, an attribute or a
      // step, with two arguments and the predicate [1] right after.
      if (j - i == 3 && s.compare(i, 3, "key") == 0 && (!bPattern || nBrackets > 0) &&
          cLast != ':' && cLast != '$' && cLast != '@' && cLast != '/') {
        const size_t nOpen = SkipSpace(s, j);
        int nCommas = 0;
        const size_t nClose = nOpen < s.size() && s[nOpen] == '('
                                  ? MatchingBracket(s, nOpen, nCommas)
                                  : std::string::npos;
        const size_t nPast =
            nClose != std::string::npos && nCommas == 1 ? PastFirstPredicate(s, nClose + 1)
                                                        : std::string::npos;
        if (nPast != std::string::npos) {
          out += "key(";
          out += RewriteFirstKeys(s.substr(nOpen + 1, nClose - nOpen - 1), false);
          out += ", '";
          out += kFirstKeyMarker;
          out += "')";
          cLast = ']';
          i = nPast;
          continue;
        }
      }
      out.append(s, i, j - i);
      cLast = s[j - 1];
      i = j;
      continue;
    }
    i = CopyToken(s, i, out, cLast, nBrackets);
    if (i == std::string::npos) return s;
  }
  return out;
}

}  // namespace quillon
