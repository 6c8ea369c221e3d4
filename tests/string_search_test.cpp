// COrvString cutting (Left, Right, Mid) and searching.
#include "OrvString.h"
#include "string_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// --- cutting -----------------------------------------------------------------

TEST(StringCut, LeftAndRight) {
  const struct { int nCount; const char* pszLeft; const char* pszRight; } kCases[] = {
      {-1, "", ""}, {0, "", ""}, {2, "ab", "cd"}, {4, "abcd", "abcd"}, {9, "abcd", "abcd"},
  };
  COrvString s("abcd");
  for (const auto& c : kCases) {
    EXPECT_STREQ(s.Left(c.nCount), c.pszLeft) << c.nCount;
    EXPECT_STREQ(s.Right(c.nCount), c.pszRight) << c.nCount;
  }
  EXPECT_STREQ(s, "abcd");
}

TEST(StringCut, Mid) {
  const struct { int nStart; int nCount; const char* pszPiece; } kCases[] = {
      // nCount -2 stands for the form without a count
      {-1, -2, ""}, {0, -2, "abcd"}, {2, -2, "cd"}, {4, -2, ""}, {5, -2, ""},
      {1, 2, "bc"}, {1, 10, "bcd"}, {1, 0, ""}, {5, 1, ""}, {4, 1, ""}, {-1, 2, ""},
      // a negative count is refused
      {1, -1, ""},
  };
  COrvString s("abcd");
  for (const auto& c : kCases) {
    const COrvString piece = c.nCount == -2 ? s.Mid(c.nStart) : s.Mid(c.nStart, c.nCount);
    EXPECT_STREQ(piece, c.pszPiece) << c.nStart << "," << c.nCount;
    EXPECT_EQ(piece.GetLength(), static_cast<int>(std::string(c.pszPiece).size()));
  }
}

// A piece keeps the capacity of a full copy of its source; a refused argument
// gives a default string.
TEST(StringCut, PieceCapacityIsThatOfAFullCopy) {
  const std::string text = Repeat(300) + "xyz";  // a full copy has capacity 512
  COrvString s(8192L);
  s = text.c_str();
  const struct { const char* pszWhat; COrvString piece; const char* pszText; int nCapacity; } kCases[] = {
      {"Left(2)", s.Left(2), "aa", 512},
      {"Left(0)", s.Left(0), "", 512},
      {"Left(-1)", s.Left(-1), "", 256},
      {"Right(3)", s.Right(3), "xyz", 512},
      {"Right(-1)", s.Right(-1), "", 256},
      {"Mid(303)", s.Mid(303), "", 512},
      {"Mid(304)", s.Mid(304), "", 256},
      {"Mid(300, 2)", s.Mid(300, 2), "xy", 512},
      {"Mid(0, -1)", s.Mid(0, -1), "", 256},
  };
  for (const auto& c : kCases) {
    EXPECT_STREQ(c.piece, c.pszText) << c.pszWhat;
    EXPECT_EQ(c.piece.GetCapacity(), c.nCapacity) << c.pszWhat;
  }
  EXPECT_EQ(text, s.GetConstBuffer());
}

// --- searching ---------------------------------------------------------------

TEST(StringFind, Text) {
  const struct { const char* pszText; const char* pszWhat; int nStart; int nExpected; } kCases[] = {
      // nStart -2 stands for the form without a start
      {"abcdcd", "cd", -2, 2},
      // found after the start, counted from the beginning
      {"abcdcd", "cd", 3, 4},
      {"abcdcd", "cd", 6, -1},
      {"abcdcd", "", -2, 0},
      {"abcdcd", "", 2, 2},
      {"abcdcd", "x", -2, -1},
      {"abcdcd", "cdcdx", -2, -1},
      // a start at the length finds nothing, not even the empty text
      {"", "", -2, 0},
      {"", "", 0, -1},
      {"abc", "c", -1, -1},
  };
  for (const auto& c : kCases) {
    COrvString s(c.pszText);
    const int nFound = c.nStart == -2 ? s.Find(c.pszWhat) : s.Find(c.pszWhat, c.nStart);
    EXPECT_EQ(nFound, c.nExpected) << c.pszText << " / " << c.pszWhat << " from " << c.nStart;
  }
}

TEST(StringFind, Character) {
  const struct { const char* pszText; char ch; int nStart; int nExpected; } kCases[] = {
      {"abcdcd", 'c', -2, 2},
      {"abcdcd", 'c', 3, 4},
      {"abcdcd", 'c', 5, -1},
      {"abcdcd", 'x', -2, -1},
      // the NUL byte is the terminator, at the length
      {"abcdcd", '\0', -2, 6},
      {"abcdcd", '\0', 2, 6},
      {"abcdcd", '\0', 6, -1},
      {"", '\0', -2, 0},
      {"", 'a', 0, -1},
      {"", '\0', 0, -1},
      {"abc", 'a', -1, -1},
      // bytes above 127 are ordinary characters
      {"a\xe9z", '\xe9', -2, 1},
  };
  for (const auto& c : kCases) {
    COrvString s(c.pszText);
    const int nFound = c.nStart == -2 ? s.Find(c.ch) : s.Find(c.ch, c.nStart);
    EXPECT_EQ(nFound, c.nExpected) << c.pszText << " / " << int(c.ch) << " from " << c.nStart;
  }
}

TEST(StringFind, ReverseFind) {
  const struct { const char* pszText; char ch; int nExpected; } kCases[] = {
      {"abcdcd", 'c', 4}, {"abcdcd", 'a', 0}, {"abcdcd", 'x', -1}, {"abcdcd", '\0', 6}, {"", 'a', -1},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(COrvString(c.pszText).ReverseFind(c.ch), c.nExpected) << c.pszText << " / " << c.ch;
  }
}

TEST(StringFind, FindOneOfCountsTheLeadingBytesOutsideTheSet) {
  const struct { const char* pszSet; int nExpected; } kCases[] = {
      {"cb", 1},
      // no byte of the set: the length, not -1
      {"xyz", 3},
      {"", 3},
      {nullptr, -1},
  };
  COrvString s("abc");
  for (const auto& c : kCases) {
    EXPECT_EQ(s.FindOneOf(c.pszSet), c.nExpected) << (c.pszSet ? c.pszSet : "(null)");
  }
}

TEST(StringFind, ArgumentsMayLieInTheOwnText) {
  COrvString s("xxabcab");
  EXPECT_EQ(s.Find(s.GetConstBuffer() + 5), 2);
  EXPECT_EQ(s.Find(s.GetConstBuffer() + 5, 3), 5);
  EXPECT_EQ(s.FindOneOf(s.GetConstBuffer() + 6), 3);
}

}  // namespace
