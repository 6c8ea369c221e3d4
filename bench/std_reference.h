// The plain std::string forms of the string library's operations, which the
// benchmarks measure against and check results with.
#ifndef QUILLON_BENCH_STD_REFERENCE_H
#define QUILLON_BENCH_STD_REFERENCE_H

#include <cstdio>
#include <string>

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

}  // namespace bench

#endif  // QUILLON_BENCH_STD_REFERENCE_H
