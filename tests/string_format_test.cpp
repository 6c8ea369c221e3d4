// COrvString formatting, appends, joins, comparison and case conversion.
#include "OrvString.h"
#include "string_test_support.h"

#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// --- Format ------------------------------------------------------------------

TEST(StringFormat, NullOrEmptyFormatEmptiesTheString) {
  COrvString fromNull(Repeat(600).c_str());
  COrvString fromEmpty(Repeat(600).c_str());
  fromNull.Format(nullptr);
  FormatVia(fromEmpty, "");
  for (const COrvString* p : {&fromNull, &fromEmpty}) {
    EXPECT_STREQ(*p, "");
    EXPECT_EQ(p->GetCapacity(), 1024) << "emptying keeps the buffer";
  }
}

TEST(StringFormat, OutputOfAnyLengthArrivesWholeWithTheAssignmentsCapacity) {
  const struct { int nLength; long nCapacityBefore; int nCapacity; } kCases[] = {
      {5, 256, 256},
      // the last length that fits the first formatting buffer, and the first
      // that does not
      {2047, 256, 2048},
      {2048, 256, 4096},
      {2048, 8192, 8192},
      {100000, 256, 131072},
      // the assignment rule starts from this string's own capacity
      {300, 100, 400},
  };
  for (const auto& c : kCases) {
    COrvString s(c.nCapacityBefore);
    const std::string text = Repeat(c.nLength - 2, 'x');
    s.Format("<%s>", text.c_str());
    EXPECT_EQ(s.GetLength(), c.nLength) << c.nLength;
    EXPECT_EQ(s.GetCapacity(), c.nCapacity) << c.nLength;
    EXPECT_EQ("<" + text + ">", s.GetConstBuffer());
  }
}

TEST(StringFormat, ANulInTheOutputEndsTheText) {
  COrvString s;
  s.Format("ab%cde", 0);
  EXPECT_STREQ(s, "ab");
  EXPECT_EQ(s.GetLength(), 2);

  // A long output cut short by a NUL is sized for the text that is kept.
  const std::string tail = Repeat(5000, 'b');
  s.Format("%s%c%s", Repeat(100).c_str(), 0, tail.c_str());
  EXPECT_EQ(s.GetLength(), 100);
  EXPECT_EQ(s.GetCapacity(), 256);
  ExpectValid(s);
}

TEST(StringFormat, OwnTextAsArgumentIsReadBeforeItChanges) {
  COrvString s("abc");
  s.Format("%s-%s", s.GetConstBuffer(), s.GetConstBuffer());
  EXPECT_STREQ(s, "abc-abc");

  // Long enough for the text to be formatted into a new buffer.
  const std::string text = Repeat(3000, 'q');
  s = text.c_str();
  s.Format("%s|%s", s.GetConstBuffer(), s.GetConstBuffer() + 2990);
  EXPECT_EQ(text + "|" + Repeat(10, 'q'), s.GetConstBuffer());
}

TEST(StringFormat, AConversionThatAlwaysFailsGivesAnEmptyString) {
  // A wide character that the default locale cannot encode.
  COrvString s("old text");
  s.Format("%lc", static_cast<wint_t>(0x100));
  EXPECT_STREQ(s, "");
  ExpectValid(s);
}

TEST(StringFormat, VFormatTakesAStartedList) {
  COrvString s;
  FormatVia(s, "%d %s %05.1f", -3, "x", 2.25);
  EXPECT_STREQ(s, "-3 x 002.2");
  // The same list is given whole to the second attempt.
  FormatVia(s, "%d:%s", 7, Repeat(3000).c_str());
  EXPECT_EQ("7:" + Repeat(3000), s.GetConstBuffer());
}

// --- appends -----------------------------------------------------------------

TEST(StringAppend, GrowsWhenTheNewLengthReachesTheCapacity) {
  const struct { int nLength; const char* pszAdded; int nCapacity; } kCases[] = {
      {254, "x", 256},
      {255, "x", 512},
      {200, "0123456789", 256},
      {250, "0123456789", 512},
      {0, "", 256},
  };
  for (const auto& c : kCases) {
    COrvString fromC(Repeat(c.nLength).c_str());
    COrvString fromString(Repeat(c.nLength).c_str());
    fromC += c.pszAdded;
    fromString += COrvString(c.pszAdded);
    const std::string expected = Repeat(c.nLength) + c.pszAdded;
    for (const COrvString* p : {&fromC, &fromString}) {
      EXPECT_EQ(expected, p->GetConstBuffer()) << c.nLength;
      EXPECT_EQ(p->GetCapacity(), c.nCapacity) << c.nLength << " + " << c.pszAdded;
      ExpectValid(*p);
    }
  }
}

TEST(StringAppend, CharacterFollowsTheSameGrowth) {
  const struct { int nLength; int nCapacity; } kCases[] = {{254, 256}, {255, 512}, {0, 256}};
  for (const auto& c : kCases) {
    COrvString s(Repeat(c.nLength).c_str());
    s += 'z';
    EXPECT_EQ(Repeat(c.nLength) + "z", s.GetConstBuffer());
    EXPECT_EQ(s.GetCapacity(), c.nCapacity) << c.nLength;
  }
}

TEST(StringAppend, NulCharacterChangesNothing) {
  COrvString s("ab");
  const char* pBefore = s.GetConstBuffer();
  s += '\0';
  EXPECT_STREQ(s, "ab");
  EXPECT_EQ(s.GetLength(), 2);
  EXPECT_EQ(s.GetConstBuffer(), pBefore);

  const COrvString joined = s + '\0';
  EXPECT_STREQ(joined, "ab");
  EXPECT_EQ(joined.GetCapacity(), 256);
}

TEST(StringAppend, RepeatedAppendsWriteAtTheEnd) {
  COrvString s;
  std::string expected;
  for (int i = 0; i < 3000; ++i) {
    const char ch = static_cast<char>('a' + i % 26);
    s += ch;
    s += "-";
    expected += ch;
    expected += '-';
  }
  EXPECT_EQ(expected, s.GetConstBuffer());
  EXPECT_EQ(s.GetLength(), 6000);
  EXPECT_EQ(s.GetCapacity(), 8192);
}

// Appending a string to itself, or a piece of its own buffer, in place and
// across a growth of the buffer.
TEST(StringAppend, OwnTextAppendsCorrectly) {
  for (int nLength : {3, 200}) {
    const std::string text = Repeat(nLength - 1) + "z";
    COrvString s(text.c_str());
    s += s;
    EXPECT_EQ(text + text, s.GetConstBuffer()) << nLength;

    COrvString t(text.c_str());
    t += t.GetConstBuffer() + 1;
    EXPECT_EQ(text + text.substr(1), t.GetConstBuffer()) << nLength;
    ExpectValid(t);
  }
}

TEST(StringAppend, NumbersAppendPlainDigits) {
  const struct { unsigned long nValue; const char* pszDigits; } kCases[] = {
      {0, "0"},
      {42, "42"},
      {ULONG_MAX, "18446744073709551615"},
  };
  for (const auto& c : kCases) {
    COrvString s("n=");
    COrvString& ref = (s += c.nValue);
    EXPECT_EQ(&ref, &s);
    EXPECT_EQ(std::string("n=") + c.pszDigits, s.GetConstBuffer());
  }
}

// --- joins -------------------------------------------------------------------

TEST(StringJoin, ReturnsTheTextFollowedByTheOperandAndLeavesThisAlone) {
  COrvString s("ab");
  COrvString other("cd");
  const struct { COrvString result; const char* pszExpected; } kCases[] = {
      {s + other, "abcd"},
      {s + "xyz", "abxyz"},
      {s + 'q', "abq"},
      // the number join once changed this string and returned the digits alone
      {s + 7UL, "ab7"},
      {s + s, "abab"},
  };
  for (const auto& c : kCases) {
    EXPECT_STREQ(c.result, c.pszExpected);
    EXPECT_EQ(c.result.GetCapacity(), 256) << c.pszExpected;
  }
  EXPECT_STREQ(s, "ab");
  EXPECT_EQ(s.GetLength(), 2);
}

TEST(StringJoin, ResultCapacityIsTheSmallestDoublingOf256AboveItsLength) {
  const struct { int nLeft; int nRight; int nCapacity; } kCases[] = {
      {100, 155, 256}, {100, 156, 512}, {600, 0, 1024}, {0, 1024, 2048},
  };
  for (const auto& c : kCases) {
    COrvString left(c.nLeft * 4L);  // a large own capacity plays no part
    left = Repeat(c.nLeft).c_str();
    const COrvString joined = left + Repeat(c.nRight, 'b').c_str();
    EXPECT_EQ(joined.GetLength(), c.nLeft + c.nRight);
    EXPECT_EQ(joined.GetCapacity(), c.nCapacity) << c.nLeft << "+" << c.nRight;
  }
}

// --- comparison and case -----------------------------------------------------

// Const strings are what a caller most often compares, and for them the
// comparison once fell back to the addresses that the conversion to
// const char* gives: two equal texts in separate buffers compared unequal.
TEST(StringCompare, EqualityIsByteForByteInEveryMix) {
  const struct { const char* pszLeft; const char* pszRight; int nEqual; } kCases[] = {
      {"", "", 1}, {"abc", "abc", 1}, {"abc", "ab", 0}, {"ab", "abc", 0}, {"abc", "ABC", 0},
  };
  for (const auto& c : kCases) {
    const COrvString left(c.pszLeft);
    const COrvString right(c.pszRight);
    // a C string in a buffer of its own, not the literal of the table
    const std::string rightText(c.pszRight);
    const char* const pszRight = rightText.c_str();
    ASSERT_NE(static_cast<const char*>(left), static_cast<const char*>(right));
    const int kResults[] = {left == right, left == pszRight, pszRight == left,
                            !(left != right), !(left != pszRight), !(pszRight != left)};
    for (int nResult : kResults)
      EXPECT_EQ(nResult, c.nEqual) << '"' << c.pszLeft << "\" vs \"" << c.pszRight << '"';
  }
}

// Every member that only reads the string is callable on a const one.
TEST(StringCompare, QueriesWorkOnConstStrings) {
  const COrvString s("abcabc");
  EXPECT_EQ(s.Find("ca"), 2);
  EXPECT_EQ(s.Find("ab", 1), 3);
  EXPECT_EQ(s.Find('c'), 2);
  EXPECT_EQ(s.Find('a', 1), 3);
  EXPECT_EQ(s.ReverseFind('b'), 4);
  EXPECT_EQ(s.FindOneOf("cx"), 2);
  EXPECT_STREQ(s.Left(2), "ab");
  EXPECT_STREQ(s.Right(2), "bc");
  EXPECT_STREQ(s.Mid(4), "bc");
  EXPECT_STREQ(s.Mid(1, 2), "bc");
  EXPECT_STREQ(s + "d", "abcabcd");
  EXPECT_STREQ(s + s, "abcabcabcabc");
  EXPECT_STREQ(s + 'd', "abcabcd");
  EXPECT_STREQ(s + 1UL, "abcabc1");
  EXPECT_EQ(s.GetAt(1), 'b');
  EXPECT_EQ(s[2], 'c');
  EXPECT_EQ(s.Compare("abcabc"), 0);
  EXPECT_EQ(s.CompareNoCase("ABCABC"), 0);
  COrvList<COrvString> pieces;
  s.Split('b', pieces);
  ASSERT_NE(pieces.m_pNext, nullptr);
  EXPECT_STREQ(pieces.m_pNext->m_data, "a");
}

int Sign(int n) { return (n > 0) - (n < 0); }

TEST(StringCompare, OrderAndCaseFreeOrder) {
  const struct { const char* pszLeft; const char* pszRight; int nCompare; int nNoCase; } kCases[] = {
      {"abc", "abc", 0, 0},
      {"ABC", "abc", -1, 0},
      {"abc", "abd", -1, -1},
      {"ab", "abc", -1, -1},
      // the six characters between Z and a sort before every letter when case
      // is ignored, since the letters are compared in lower case
      {"A", "_", -1, 1},
      {"[", "a", -1, -1},
      // bytes above 127 sort after all others
      {"\xe9", "z", 1, 1},
  };
  for (const auto& c : kCases) {
    COrvString s(c.pszLeft);
    EXPECT_EQ(Sign(s.Compare(c.pszRight)), c.nCompare) << c.pszLeft << " vs " << c.pszRight;
    EXPECT_EQ(Sign(s.CompareNoCase(c.pszRight)), c.nNoCase) << c.pszLeft << " vs " << c.pszRight;
    EXPECT_STREQ(s, c.pszLeft);
  }
}

std::string AsciiLowered(std::string text) {
  for (char& ch : text)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return text;
}

// Long texts are compared several bytes at a time: a difference, or a
// character at the edge of the capital letters, at every place in and
// around such a group must give what a comparison byte by byte gives.
TEST(StringCompare, CaseFreeOrderOfLongTexts) {
  const struct { const char* pszLeft; const char* pszRight; } kTails[] = {
      {"Q", "q"}, {"Z", "z"}, {"@", "`"}, {"[", "{"}, {"\xc1", "\xe1"}, {"\xe1", "a"},
      {"\xc1", "A"}, {"", "a"}, {"a", ""}, {"B", "a"},
  };
  for (int nPrefix : {0, 7, 8, 15, 16, 17, 23, 24, 31, 40}) {
    std::string prefix;
    for (int i = 0; i < nPrefix; ++i) prefix += "aBcDeFgHiJkLmNoPqRsTuVwXyZ"[i % 26];
    for (const auto& c : kTails) {
      const std::string left = prefix + c.pszLeft + "TaiL";
      const std::string right = AsciiLowered(prefix) + c.pszRight + "tAIl";
      const int nExpected = Sign(AsciiLowered(left).compare(AsciiLowered(right)));
      const COrvString s(left.c_str());
      EXPECT_EQ(Sign(s.CompareNoCase(right.c_str())), nExpected) << left << " vs " << right;
      EXPECT_EQ(COrvString::CompareFunc(s, COrvString(right.c_str())), nExpected == 0 ? 1 : 0)
          << left << " vs " << right;
    }
  }
}

TEST(StringCompare, CompareFuncTellsCaseFreeEquality) {
  const struct { const char* pszA; const char* pszB; int nEqual; } kCases[] = {
      {"Hello", "hELLO", 1}, {"Hello", "Help", 0}, {"", "", 1}, {"a", "ab", 0}, {"_", "\x7f", 0},
  };
  for (const auto& c : kCases) {
    const COrvString a(c.pszA);
    const COrvString b(c.pszB);
    EXPECT_EQ(COrvString::CompareFunc(a, b), c.nEqual) << c.pszA << " vs " << c.pszB;
    EXPECT_STREQ(a, c.pszA);
  }
}

// Restores the program's LC_CTYPE when it goes.
class CtypeLocaleGuard {
 public:
  CtypeLocaleGuard() : m_saved(std::setlocale(LC_CTYPE, nullptr)) {}
  ~CtypeLocaleGuard() { std::setlocale(LC_CTYPE, m_saved.c_str()); }

 private:
  std::string m_saved;
};

// Sets a single-byte locale in which the C library folds the Latin-1
// letters (\xc9 and \xe9 are E with an acute accent); false when none is
// installed.
bool SetLatin1Locale() {
  // tolower, not strcasecmp: the sanitizers replace strcasecmp by one of
  // their own, which folds ASCII only. Read through volatile, or the
  // compiler folds the call as in the C locale.
  volatile int nCapitalE = 0xc9;
  for (const char* pszName : {"en_US.ISO-8859-1", "en_US.iso88591", "de_DE.ISO-8859-1",
                              "fr_FR.ISO-8859-1", "en_GB.ISO-8859-1", "en_US", "de_DE"}) {
    if (std::setlocale(LC_CTYPE, pszName) && MB_CUR_MAX == 1 && std::tolower(nCapitalE) == 0xe9)
      return true;
  }
  return false;
}

// What a host program that sets its own locale sees must not change: once
// strcasecmp's, the results folded bytes above 127 under a Latin-1 locale.
TEST(StringCompare, CaseFoldingIgnoresTheLocale) {
  const struct { const char* pszLeft; const char* pszRight; } kCases[] = {
      {"\xc9T\xc9", "\xe9t\xe9"}, {"\xc9", "\xe9"}, {"\xe9", "\xc9"}, {"ABC", "abc"},
      {"_", "A"},       {"\xff", "\xdf"},    {"a\xc0", "A\xe0"},
  };
  struct Results {
    std::vector<int> noCase;
    std::vector<int> func;
    std::string upper;
    std::string lower;
  };
  auto results = [&] {
    Results r;
    for (const auto& c : kCases) {
      r.noCase.push_back(Sign(COrvString(c.pszLeft).CompareNoCase(c.pszRight)));
      r.func.push_back(COrvString::CompareFunc(COrvString(c.pszLeft), COrvString(c.pszRight)));
    }
    COrvString s("a\xe9Z\xc9");
    s.MakeUpper();
    r.upper = s.GetConstBuffer();
    s.MakeLower();
    r.lower = s.GetConstBuffer();
    return r;
  };
  const Results inC = results();
  EXPECT_EQ(inC.noCase, (std::vector<int>{-1, -1, 1, 0, -1, 1, -1}));
  EXPECT_EQ(inC.func, (std::vector<int>{0, 0, 0, 1, 0, 0, 0}));

  CtypeLocaleGuard guard;
  if (!SetLatin1Locale())
    GTEST_SKIP() << "no Latin-1 locale is installed (scripts/install-deps.sh generates one)";
  const Results inLatin1 = results();
  EXPECT_EQ(inLatin1.noCase, inC.noCase);
  EXPECT_EQ(inLatin1.func, inC.func);
  EXPECT_EQ(inLatin1.upper, inC.upper);
  EXPECT_EQ(inLatin1.lower, inC.lower);
}

TEST(StringCase, OnlyAsciiLettersChange) {
  COrvString s("aZ09 _@[`{\xe9\xff\x80");
  s.MakeUpper();
  EXPECT_STREQ(s, "AZ09 _@[`{\xe9\xff\x80");
  s.MakeLower();
  EXPECT_STREQ(s, "az09 _@[`{\xe9\xff\x80");
  EXPECT_EQ(s.GetLength(), 13);
}

}  // namespace
