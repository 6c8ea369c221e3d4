// COrvString editing in place: trimming, Reverse, Replace, Remove, Insert.
#include "OrvString.h"
#include "string_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// --- trimming and reversal ---------------------------------------------------

TEST(StringTrim, EachEndAlone) {
  const struct { const char* pszText; const char* pszLeft; const char* pszRight; } kCases[] = {
      {"\t\r\n abc ", "abc ", "\t\r\n abc"},
      {"   ", "", ""},
      {"", "", ""},
      {" a ", "a ", " a"},
      {"abc \r\n", "abc \r\n", "abc"},
      // vertical tab and form feed are not white space
      {"\v\fx\v", "\v\fx\v", "\v\fx\v"},
  };
  for (const auto& c : kCases) {
    COrvString left(c.pszText);
    COrvString right(c.pszText);
    left.LeftTrim();
    right.RightTrim();
    EXPECT_STREQ(left, c.pszLeft) << '"' << c.pszText << '"';
    EXPECT_STREQ(right, c.pszRight) << '"' << c.pszText << '"';
    ExpectValid(left);
    ExpectValid(right);
  }
}

TEST(StringTrim, WhiteSpaceIsExactlyFourBytes) {
  for (int ch = 0; ch < 256; ++ch) {
    const bool bWhite = ch == 9 || ch == 10 || ch == 13 || ch == 32;
    EXPECT_EQ(COrvString::IsWhiteSpace(static_cast<char>(ch)), bWhite) << ch;
  }
}

TEST(StringTrim, KeepsTheBuffer) {
  COrvString s(("  " + Repeat(600) + "  ").c_str());
  s.LeftTrim();
  s.RightTrim();
  EXPECT_EQ(Repeat(600), s.GetConstBuffer());
  EXPECT_EQ(s.GetCapacity(), 1024);
}

// Found by the string fuzz target: LeftTrim is an assignment of the
// remainder, so a string whose length Insert brought up to its capacity
// grows by the doubling rule even when there is nothing to trim.
TEST(StringTrim, LeftTrimOfAFullStringGrowsItAsAnAssignment) {
  const struct { std::string text; std::string trimmed; int nCapacity; } kCases[] = {
      // 256 characters in capacity 256, nothing to trim: assigned, so 512
      {Repeat(256), Repeat(256), 512},
      // one space goes: 255 characters fit capacity 256
      {" " + Repeat(255), Repeat(255), 256},
  };
  for (const auto& c : kCases) {
    COrvString s(c.text.substr(1).c_str());
    ASSERT_EQ(s.Insert(0, c.text[0]), 256);
    ASSERT_EQ(s.GetCapacity(), 256);
    s.LeftTrim();
    EXPECT_EQ(c.trimmed, s.GetConstBuffer());
    EXPECT_EQ(s.GetCapacity(), c.nCapacity) << c.text.size();
    ExpectValid(s);
  }
}

TEST(StringReverse, ReversesInPlace) {
  const struct { const char* pszText; const char* pszReversed; } kCases[] = {
      {"abc", "cba"}, {"", ""}, {"a", "a"}, {"ab\xe9", "\xe9" "ba"},
  };
  for (const auto& c : kCases) {
    COrvString s(c.pszText);
    s.Reverse();
    EXPECT_STREQ(s, c.pszReversed);
    EXPECT_EQ(s.GetCapacity(), 256);
  }
}

// --- Replace -----------------------------------------------------------------

TEST(StringReplace, ReplacesLeftToRightWithoutOverlap) {
  const struct {
    const char* pszText; const char* pszPattern; const char* pszReplacement;
    const char* pszResult; int nCount;
  } kCases[] = {
      {"aaa", "aa", "X", "Xa", 1},
      // replacement text is not searched again
      {"aba", "a", "aa", "aabaa", 2},
      {"abc", "x", "y", "abc", 0},
      {"a-b-c", "-", "", "abc", 2},
      {"abab", "abab", "", "", 1},
      {"", "a", "b", "", 0},
      // an empty pattern replaces nothing
      {"abc", "", "x", "abc", 0},
  };
  for (const auto& c : kCases) {
    COrvString s(c.pszText);
    EXPECT_EQ(s.Replace(c.pszPattern, c.pszReplacement), c.nCount) << c.pszText << " " << c.pszPattern;
    EXPECT_STREQ(s, c.pszResult) << c.pszText << " " << c.pszPattern;
    ExpectValid(s);
  }
}

// The capacity stays while the new length is below it, else becomes the
// smallest power of two not below the new length, which may equal it.
TEST(StringReplace, CapacityRule) {
  const struct {
    int nLength; long nCapacity; const char* pszReplacement; int nNewLength; int nNewCapacity;
  } kCases[] = {
      {200, 256, "aa", 400, 512},
      // the doubling rule would give 2048
      {256, 512, "aaaa", 1024, 1024},
      {50, 100, "aa", 100, 128},
      {128, 256, "aa", 256, 256},
      {100, 256, "", 0, 256},
  };
  for (const auto& c : kCases) {
    COrvString s(c.nCapacity);
    s = Repeat(c.nLength).c_str();
    EXPECT_EQ(s.Replace("a", c.pszReplacement), c.nLength);
    EXPECT_EQ(s.GetLength(), c.nNewLength) << c.nLength << " in " << c.nCapacity;
    EXPECT_EQ(s.GetCapacity(), c.nNewCapacity) << c.nLength << " in " << c.nCapacity;
    EXPECT_EQ(Repeat(c.nNewLength), s.GetConstBuffer());
  }
}

TEST(StringReplace, PatternAndReplacementMayLieInTheOwnText) {
  COrvString s("ab");
  EXPECT_EQ(s.Replace(s.GetConstBuffer() + 1, s.GetConstBuffer()), 1);
  EXPECT_STREQ(s, "aab");

  // Growing past the capacity while reading from the old text.
  const std::string text = Repeat(200, 'x') + "y";
  s = text.c_str();
  EXPECT_EQ(s.Replace(s.GetConstBuffer() + 199, s.GetConstBuffer()), 1);
  EXPECT_EQ(Repeat(199, 'x') + text, s.GetConstBuffer());
}

// --- Remove ------------------------------------------------------------------

TEST(StringRemove, SetAndCharacter) {
  const struct { const char* pszText; const char* pszSet; const char* pszResult; int nRemoved; } kCases[] = {
      {"abcabc", "ab", "cc", 4},
      {"abcabc", "", "abcabc", 0},
      {"abcabc", "xyz", "abcabc", 0},
      {"aaa", "a", "", 3},
      {"a\xe9" "b\xe9", "\xe9", "ab", 2},
  };
  for (const auto& c : kCases) {
    COrvString s(c.pszText);
    EXPECT_EQ(s.Remove(c.pszSet), c.nRemoved) << c.pszText << " - " << c.pszSet;
    EXPECT_STREQ(s, c.pszResult) << c.pszText << " - " << c.pszSet;
    ExpectValid(s);

    // A one-byte set and the character agree.
    if (std::strlen(c.pszSet) == 1) {
      COrvString t(c.pszText);
      EXPECT_EQ(t.Remove(c.pszSet[0]), c.nRemoved);
      EXPECT_STREQ(t, c.pszResult);
    }
  }
  COrvString s("abc");
  EXPECT_EQ(s.Remove('x'), 0);
  EXPECT_EQ(s.Remove('\0'), 0);
  EXPECT_STREQ(s, "abc");
}

TEST(StringRemove, SetMayLieInTheOwnText) {
  COrvString s("abcab");
  EXPECT_EQ(s.Remove(s.GetConstBuffer() + 3), 4);
  EXPECT_STREQ(s, "c");
}

// --- Insert ------------------------------------------------------------------

TEST(StringInsert, ActsOnlyWithinTheText) {
  const struct { const char* pszText; int nPos; const char* pszWhat; const char* pszResult; } kCases[] = {
      {"abc", 0, "x", "xabc"},
      {"abc", 2, "x", "abxc"},
      // at or past the length, or before the start, it is refused
      {"abc", 3, "x", "abc"},
      {"abc", 4, "x", "abc"},
      {"abc", -1, "x", "abc"},
      {"", 0, "x", ""},
      {"abc", 1, "XY", "aXYbc"},
      {"abc", 1, "", "abc"},
  };
  for (const auto& c : kCases) {
    const int nExpected = static_cast<int>(std::strlen(c.pszResult));
    COrvString text(c.pszText);
    EXPECT_EQ(text.Insert(c.nPos, c.pszWhat), nExpected) << c.pszText << " @" << c.nPos;
    EXPECT_STREQ(text, c.pszResult) << c.pszText << " @" << c.nPos;
    if (std::strlen(c.pszWhat) == 1) {
      COrvString character(c.pszText);
      EXPECT_EQ(character.Insert(c.nPos, c.pszWhat[0]), nExpected) << c.pszText << " @" << c.nPos;
      EXPECT_STREQ(character, c.pszResult);
    }
  }
}

TEST(StringInsert, NulCutsTheTextAtThePosition) {
  COrvString s("abc");
  EXPECT_EQ(s.Insert(1, '\0'), 1);
  EXPECT_STREQ(s, "a");
  ExpectValid(s);
}

TEST(StringInsert, CapacityRule) {
  const struct { int nLength; long nCapacity; int nInserted; int nNewCapacity; } kCases[] = {
      // the length may now equal the capacity
      {255, 256, 1, 256},
      {256, 512, 300, 1024},
      {99, 100, 1, 128},
      {10, 256, 1, 256},
  };
  for (const auto& c : kCases) {
    COrvString s(c.nCapacity);
    s = Repeat(c.nLength).c_str();
    const int nNewLength = c.nLength + c.nInserted;
    EXPECT_EQ(s.Insert(1, Repeat(c.nInserted, 'b').c_str()), nNewLength);
    EXPECT_EQ(s.GetCapacity(), c.nNewCapacity) << c.nLength << " + " << c.nInserted;
    EXPECT_EQ("a" + Repeat(c.nInserted, 'b') + Repeat(c.nLength - 1), s.GetConstBuffer());
  }
}

TEST(StringInsert, TextMayLieInTheOwnText) {
  COrvString s("abc");
  EXPECT_EQ(s.Insert(1, s.GetConstBuffer()), 6);
  EXPECT_STREQ(s, "aabcbc");
}

// After an edit leaves the length equal to the capacity, the next append
// grows by doubling.
TEST(StringInsert, FullStringGrowsAtTheNextAppend) {
  COrvString s(Repeat(255).c_str());
  s.Insert(0, 'b');
  ASSERT_EQ(s.GetLength(), s.GetCapacity());
  s += 'c';
  EXPECT_EQ(s.GetCapacity(), 512);
  EXPECT_EQ("b" + Repeat(255) + "c", s.GetConstBuffer());
}

}  // namespace
