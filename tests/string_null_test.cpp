// A null C string passed to COrvString as text is the empty text, for every
// member that takes one.
#include "OrvString.h"
#include "string_test_support.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <functional>

namespace {

// Reaches VFormat, so that a format held in a variable draws no warning.
void FormatVia(COrvString& s, const char* pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  s.VFormat(pszFormat, args);
  va_end(args);
}

int Sign(int n) { return (n > 0) - (n < 0); }

struct NullCase {
  const char* pszMember;
  const char* pszStart;  // the text of the string the member is called on
  // Calls the member with psz as its text argument; gives its result, or 0.
  std::function<int(COrvString& s, const char* psz)> call;
  const char* pszText;  // the string's text afterwards
  int nResult;
};

// Members that once crashed on a null pointer are marked.
const NullCase kNullIsEmpty[] = {
    {"COrvString(const char*)", "abc", [](COrvString& s, const char* psz) { s = COrvString(psz); return 0; }, "", 0},
    {"operator=(const char*)", "abc", [](COrvString& s, const char* psz) { s = psz; return 0; }, "", 0},
    {"Assign", "abc", [](COrvString& s, const char* psz) { s.Assign(psz, 3); return 0; }, "", 0},
    {"VFormat", "abc", [](COrvString& s, const char* psz) { FormatVia(s, psz); return 0; }, "", 0},
    // crashed
    {"operator+=(const char*)", "abc", [](COrvString& s, const char* psz) { s += psz; return 0; }, "abc", 0},
    {"operator+(const char*)", "abc", [](COrvString& s, const char* psz) { s = s + psz; return 0; }, "abc", 0},
    {"operator==(string, text)", "", [](COrvString& s, const char* psz) { return s == psz; }, "", 1},
    {"operator==(text, string)", "", [](COrvString& s, const char* psz) { return psz == s; }, "", 1},
    {"operator!=(string, text)", "abc", [](COrvString& s, const char* psz) { return s != psz; }, "abc", 1},
    {"operator!=(text, string)", "", [](COrvString& s, const char* psz) { return psz != s; }, "", 0},
    {"Compare", "abc", [](COrvString& s, const char* psz) { return Sign(s.Compare(psz)); }, "abc", 1},
    {"CompareNoCase", "", [](COrvString& s, const char* psz) { return s.CompareNoCase(psz); }, "", 0},
    {"Find(text)", "abc", [](COrvString& s, const char* psz) { return s.Find(psz); }, "abc", 0},
    {"Find(text, start)", "abc", [](COrvString& s, const char* psz) { return s.Find(psz, 2); }, "abc", 2},
    {"Replace(pattern)", "abc", [](COrvString& s, const char* psz) { return s.Replace(psz, "x"); }, "abc", 0},
    {"Replace(replacement)", "abcb", [](COrvString& s, const char* psz) { return s.Replace("b", psz); }, "ac", 2},
    {"Remove(set)", "abc", [](COrvString& s, const char* psz) { return s.Remove(psz); }, "abc", 0},
    {"Insert(position, text)", "abc", [](COrvString& s, const char* psz) { return s.Insert(1, psz); }, "abc", 3},
    // not a crash: the separator went through a string built from it
    {"Split(separator)", "a,b",
     [](COrvString& s, const char* psz) {
       COrvList<COrvString> list;
       s.Split(psz, list);
       s = list.m_pNext->m_data;
       return list.m_pNext->m_pNext == nullptr ? 1 : 2;
     },
     "a,b", 1},
};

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
