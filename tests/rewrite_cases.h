// The tables of cases of the stylesheet's rewrites (first_key_test,
// named_steps_test): a text, whether it is a pattern, and what it becomes,
// with placeholders for the markers, which are not printable.
#ifndef QUILLON_TESTS_REWRITE_CASES_H
#define QUILLON_TESTS_REWRITE_CASES_H

#include <string>

struct RewriteCase {
  const char* pszIn;
  bool bPattern;
  const char* pszOut;  // null: unchanged
};

// text with every placeholder replaced by the marker.
inline std::string WithMarker(std::string text, const std::string& placeholder,
                              const std::string& marker) {
  for (size_t i = 0; (i = text.find(placeholder, i)) != std::string::npos; i += marker.size())
    text.replace(i, placeholder.size(), marker);
  return text;
}

#endif  // QUILLON_TESTS_REWRITE_CASES_H
