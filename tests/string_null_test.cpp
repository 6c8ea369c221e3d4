// A null C string passed to COrvString as text is the empty text, for every
// member that takes one.
#include "OrvString.h"
#include "string_test_support.h"

#include <gtest/gtest.h>

namespace {

int Sign(int n) { return (n > 0) - (n < 0); }

using Text = const char*;

struct NullCase {
  const char* pszMember;
  const char* pszStart;  // the text of the string the member is called on
  // Calls the member with p as its text argument; gives its result, or 0.
  int (*call)(COrvString& s, Text p);
  const char* pszText;  // the string's text afterwards
  int nResult;
};

int SplitCount(COrvString& s, Text p) {
  COrvList<COrvString> list;
  s.Split(p, list);
  int nPieces = 0;
  for (const COrvList<COrvString>* pNode = list.m_pNext; pNode; pNode = pNode->m_pNext) ++nPieces;
  s = list.m_pNext->m_data;
  return nPieces;
}

// clang-format off
const NullCase kNullIsEmpty[] = {
    // null was already the empty text for these
    {"COrvString(const char*)", "abc", [](COrvString& s, Text p) { s = COrvString(p); return 0; }, "", 0},
    {"operator=(const char*)", "abc", [](COrvString& s, Text p) { s = p; return 0; }, "", 0},
    {"Assign", "abc", [](COrvString& s, Text p) { s.Assign(p, 3); return 0; }, "", 0},
    {"VFormat", "abc", [](COrvString& s, Text p) { FormatVia(s, p); return 0; }, "", 0},
    {"Split(separator)", "a,b", SplitCount, "a,b", 1},
    // these crashed on null
    {"operator+=(const char*)", "abc", [](COrvString& s, Text p) { s += p; return 0; }, "abc", 0},
    {"operator+(const char*)", "abc", [](COrvString& s, Text p) { s = s + p; return 0; }, "abc", 0},
    {"operator==(string, text)", "", [](COrvString& s, Text p) { return s == p; }, "", 1},
    {"operator==(text, string)", "", [](COrvString& s, Text p) { return p == s; }, "", 1},
    {"operator!=(string, text)", "abc", [](COrvString& s, Text p) { return s != p; }, "abc", 1},
    {"operator!=(text, string)", "", [](COrvString& s, Text p) { return p != s; }, "", 0},
    {"Compare", "abc", [](COrvString& s, Text p) { return Sign(s.Compare(p)); }, "abc", 1},
    {"CompareNoCase", "", [](COrvString& s, Text p) { return s.CompareNoCase(p); }, "", 0},
    {"Find(text)", "abc", [](COrvString& s, Text p) { return s.Find(p); }, "abc", 0},
    {"Find(text, start)", "abc", [](COrvString& s, Text p) { return s.Find(p, 2); }, "abc", 2},
    {"Replace(pattern)", "abc", [](COrvString& s, Text p) { return s.Replace(p, "x"); }, "abc", 0},
    {"Replace(replacement)", "abcb", [](COrvString& s, Text p) { return s.Replace("b", p); }, "ac", 2},
    {"Remove(set)", "abc", [](COrvString& s, Text p) { return s.Remove(p); }, "abc", 0},
    {"Insert(position, text)", "abc", [](COrvString& s, Text p) { return s.Insert(1, p); }, "abc", 3},
};
// clang-format on

TEST(StringNull, NullTextIsTheEmptyText) {
  for (const auto& c : kNullIsEmpty) {
    COrvString fromNull(c.pszStart);
    COrvString fromEmpty(c.pszStart);
    EXPECT_EQ(c.call(fromNull, nullptr), c.nResult) << c.pszMember;
    EXPECT_STREQ(fromNull, c.pszText) << c.pszMember;
    ExpectValid(fromNull);
    EXPECT_EQ(c.call(fromEmpty, ""), c.nResult) << c.pszMember << " with \"\"";
    EXPECT_STREQ(fromEmpty, c.pszText) << c.pszMember << " with \"\"";
    EXPECT_EQ(fromNull.GetCapacity(), fromEmpty.GetCapacity()) << c.pszMember;
  }
}

// The one text argument where null is not the empty text, and the file
// names, for which there is no empty text to stand for.
TEST(StringNull, NoSetAndNoFileName) {
  COrvString s("abc");
  EXPECT_EQ(s.FindOneOf(nullptr), -1) << "no set given";
  EXPECT_EQ(s.FindOneOf(""), 3) << "the empty set: no character is in it";
  EXPECT_FALSE(s.LoadFromFile(nullptr));
  EXPECT_FALSE(s.SaveToFile(nullptr));
  EXPECT_STREQ(s, "abc");
}

}  // namespace
