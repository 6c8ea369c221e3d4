// The plain std::string forms of the string library's operations, which the
// benchmarks measure against and check results with; the HTML escaper is
// also the reference of fuzz/html_escape_fuzzer.cpp.
#ifndef QUILLON_BENCH_STD_REFERENCE_H
#define QUILLON_BENCH_STD_REFERENCE_H

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

// Every occurrence, left to right, into a new string; returns the count.
inline int StdReplaceAll(std::string& text, const std::string& pattern, const std::string& replacement) {
  std::string out;
  out.reserve(text.size());
  int nCount = 0;
  size_t nFrom = 0;
  for (size_t nAt; (nAt = text.find(pattern, nFrom)) != std::string::npos; nFrom = nAt + pattern.size()) {
    out.append(text, nFrom, nAt - nFrom);
    out += replacement;
    ++nCount;
  }
  out.append(text, nFrom, std::string::npos);
  text.swap(out);
  return nCount;
}

// Formatting into a std::string: measure, size, print.
template <class... Args>
std::string StdFormat(const char* pszFormat, Args... args) {
  const int nLength = std::snprintf(nullptr, 0, pszFormat, args...);
  std::string out(static_cast<size_t>(nLength), '\0');
  std::snprintf(out.data(), out.size() + 1, pszFormat, args...);
  return out;
}

// HTML escaping by the string library's rules, one character at a time: an
// ampersand stays only when the characters up to the first semicolon after it
// are exactly one of the listed names. No listed name is longer than four
// characters, so looking five ahead decides it, and a text of ampersands
// without semicolons costs linear time. The HTML fuzz target checks the
// library against this function too: keep it a plain statement of the rules,
// written apart from the library's code.
inline std::string StdEscapeHtml(const std::string& text, bool bKeepAmpAndQuote) {
  static constexpr std::string_view kNames[] = {"lt", "gt", "amp", "quot", "nbsp",
                                                "reg", "copy", "ensp", "emsp"};
  const std::string_view view(text);
  auto startsReference = [&](size_t nAfter) {
    const std::string_view ahead = view.substr(nAfter, 5);
    const size_t nSemicolon = ahead.find(';');
    return nSemicolon != std::string_view::npos &&
           std::find(std::begin(kNames), std::end(kNames), ahead.substr(0, nSemicolon)) != std::end(kNames);
  };
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    switch (ch) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += bKeepAmpAndQuote ? "\"" : "&quot;"; break;
      case '&': out += bKeepAmpAndQuote || startsReference(i + 1) ? "&" : "&amp;"; break;
      default: out += ch;
    }
  }
  return out;
}

// The pieces between separators; a separator at the end adds no empty piece.
inline void StdSplit(const std::string& text, char chSeparator, std::vector<std::string>& pieces) {
  pieces.clear();
  size_t nStart = 0;
  for (size_t nAt; (nAt = text.find(chSeparator, nStart)) != std::string::npos; nStart = nAt + 1)
    pieces.emplace_back(text, nStart, nAt - nStart);
  if (nStart < text.size()) pieces.emplace_back(text, nStart, std::string::npos);
}

}  // namespace bench

#endif  // QUILLON_BENCH_STD_REFERENCE_H
