// Reading XPath text as the rewrites of StylesheetRewrite.h need it: names,
// blanks, literals and brackets, no more. A rewrite that meets anything else
// leaves the text as written.
#ifndef QUILLON_ENGINE_SPEEDUPS_EXPRESSIONTEXT_H
#define QUILLON_ENGINE_SPEEDUPS_EXPRESSIONTEXT_H

#include <cstddef>
#include <string>

namespace quillon {

inline bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Every byte of a multi-byte UTF-8 character counts as a name character, as
// all of them that XPath's names allow are letters there.
inline bool IsNameStart(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u >= 0x80;
}
inline bool IsNameChar(char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

inline std::size_t SkipSpace(const std::string& s, std::size_t i) {
  while (i < s.size() && IsSpace(s[i])) ++i;
  return i;
}

// Index just past the name that starts at i (i itself when none does).
inline std::size_t PastName(const std::string& s, std::size_t i) {
  if (i >= s.size() || !IsNameStart(s[i])) return i;
  while (i < s.size() && IsNameChar(s[i])) ++i;
  return i;
}

// Index just past the digits and dots of the number that starts at i.
inline std::size_t PastNumber(const std::string& s, std::size_t i) {
  while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == '.')) ++i;
  return i;
}

// Index just past the literal that opens at i; npos when it is not closed.
inline std::size_t PastLiteral(const std::string& s, std::size_t i) {
  const std::size_t nEnd = s.find(s[i], i + 1);
  return nEnd == std::string::npos ? nEnd : nEnd + 1;
}

// Copies the token at i that the rewrites pass on as it is, a literal, a
// number or one other character, to out and returns the index past it; npos
// for a literal left open. cLast becomes the token's last character (a
// literal's quote) unless it is a blank, and nBrackets counts the square
// brackets open.
std::size_t CopyToken(const std::string& s, std::size_t i, std::string& out, char& cLast,
                      int& nBrackets);

// For the '(' or '[' at i: the index of the bracket that closes it, the two
// kinds nested in each other, and how many commas stand at its own level;
// npos when unbalanced.
std::size_t MatchingBracket(const std::string& s, std::size_t i, int& nCommas);

}  // namespace quillon

#endif  // QUILLON_ENGINE_SPEEDUPS_EXPRESSIONTEXT_H
