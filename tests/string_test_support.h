// Helpers shared by the string library's tests.
#ifndef QUILLON_TESTS_STRING_TEST_SUPPORT_H
#define QUILLON_TESTS_STRING_TEST_SUPPORT_H

#include "OrvString.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <string>

inline std::string Repeat(int n, char ch = 'a') { return std::string(static_cast<size_t>(n), ch); }

// The invariants every member must restore.
inline void ExpectValid(const COrvString& s) {
  ASSERT_NE(s.GetConstBuffer(), nullptr);
  EXPECT_GE(s.GetCapacity(), 1);
  EXPECT_LE(s.GetLength(), s.GetCapacity());
  EXPECT_EQ(std::strlen(s.GetConstBuffer()), static_cast<size_t>(s.GetLength()));
}

// Reaches VFormat, so that a format held in a variable, or the empty one,
// draws no warning from the compiler's format check.
inline void FormatVia(COrvString& s, const char* pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  s.VFormat(pszFormat, args);
  va_end(args);
}

#endif  // QUILLON_TESTS_STRING_TEST_SUPPORT_H
