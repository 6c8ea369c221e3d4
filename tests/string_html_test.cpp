// COrvString::MakeProperHtml under both settings of its flag.
#include "OrvString.h"
#include "string_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs one escape on a fresh COrvString and returns the result as a std::string, so the tables
// below can compare it with a literal by content. With bKeepAmpAndQuote false, ampersands outside
// a listed reference and all double quotes are replaced; with true, only the angle brackets are.
std::string Escaped(const char* pszText, bool bKeepAmpAndQuote) {
  COrvString s(pszText);
  s.MakeProperHtml(bKeepAmpAndQuote);
  return s.GetConstBuffer();
}

struct HtmlCase {
  const char* pszText;
  const char* pszEscaped;
};

TEST(StringHtml, MarkupCharactersAreReplaced) {
  const HtmlCase kCases[] = {
      {"", ""},
      {"<", "&lt;"},
      {">", "&gt;"},
      {"&", "&amp;"},
      {"\"", "&quot;"},
      {"'", "'"},
      {"plain text \xe9\xff", "plain text \xe9\xff"},
      {"a<b>c \"d\" & e", "a&lt;b&gt;c &quot;d&quot; &amp; e"},
      {"a&", "a&amp;"},
  };
  for (const auto& c : kCases) EXPECT_EQ(Escaped(c.pszText, false), c.pszEscaped) << c.pszText;
}

TEST(StringHtml, EachListedReferenceStays) {
  for (const char* pszName : {"lt", "gt", "amp", "quot", "nbsp", "reg", "copy", "ensp", "emsp"}) {
    const std::string text = std::string("x &") + pszName + "; y";
    EXPECT_EQ(Escaped(text.c_str(), false), text) << pszName;
  }
}

// Only one of the listed names, exactly, between the ampersand and the first
// semicolon keeps the ampersand.
TEST(StringHtml, NearMissesAreEscaped) {
  const HtmlCase kCases[] = {
      {"&lt", "&amp;lt"},
      {"&;", "&amp;;"},
      {"&a;", "&amp;a;"},
      {"&abcde;", "&amp;abcde;"},
      {"&nbspx;", "&amp;nbspx;"},
      {"&lt ;", "&amp;lt ;"},
      {"&#169;", "&amp;#169;"},
      {"&#x3C;", "&amp;#x3C;"},
      {"&LT;", "&amp;LT;"},
      {"&Amp;", "&amp;Amp;"},
      // pieces of the name list that are no listed name
      {"&mp;", "&amp;mp;"},
      {"&t,g;", "&amp;t,g;"},
      {"&ms;", "&amp;ms;"},
      {"&o;", "&amp;o;"},
      // the first semicolon decides, however far a later one lies
      {"&ab;lt;", "&amp;ab;lt;"},
      {"&a long way;", "&amp;a long way;"},
  };
  for (const auto& c : kCases) EXPECT_EQ(Escaped(c.pszText, false), c.pszEscaped) << c.pszText;
}

TEST(StringHtml, EachAmpersandIsJudgedByItsOwnName) {
  // The name runs from an ampersand to the next semicolon, even across another ampersand. In
  // "&&lt;" the first one has the name "&lt", which is not listed, so it is escaped, while the
  // second has "lt" and stays.
  const HtmlCase kCases[] = {
      {"&copy; then &lt;", "&copy; then &lt;"},
      {"&&lt;", "&amp;&lt;"},
      {"&lt;&", "&lt;&amp;"},
      {"&x&amp;", "&amp;x&amp;"},
  };
  for (const auto& c : kCases) EXPECT_EQ(Escaped(c.pszText, false), c.pszEscaped) << c.pszText;
}

TEST(StringHtml, KeepingAmpersandsAndQuotesStillReplacesBrackets) {
  // With the flag set, names are not checked: "&#169;" and "&mp;" pass unchanged here, though both
  // are escaped when it is false.
  const HtmlCase kCases[] = {
      {"a&b \"c\" <d>", "a&b \"c\" &lt;d&gt;"},
      {"&#169; &mp;", "&#169; &mp;"},
  };
  for (const auto& c : kCases) EXPECT_EQ(Escaped(c.pszText, true), c.pszEscaped) << c.pszText;
}

TEST(StringHtml, SecondApplicationChangesNothing) {
  // The replacements are themselves listed references, so a second pass finds nothing to do. "&amp
  // &#1;" has no semicolon right after "amp", so its first ampersand is escaped too, giving
  // "&amp;amp &amp;#1;".
  const char* const kTexts[] = {
      "a<b>c \"d\" & e", "&lt; &amp &#1; &mp; &copy;", "&&&", "AT&T; R&D", "<<\"&\">>",
  };
  for (bool bKeep : {false, true}) {
    for (const char* pszText : kTexts) {
      const std::string once = Escaped(pszText, bKeep);
      EXPECT_EQ(Escaped(once.c_str(), bKeep), once) << pszText << " keep=" << bKeep;
    }
  }
}

// The escaped text is built from this string's capacity by doubling, as an
// assignment of it would leave it.
TEST(StringHtml, CapacityGrowsFromTheStringsOwn) {
  // Each bracket grows to the four bytes of "&lt;", and the terminator needs one more. 63 brackets
  // give 252 bytes and fit in 256; 64 give exactly 256, leave no room for the terminator and
  // double the capacity to 512.
  const struct { long nCapacity; int nBrackets; int nNewCapacity; } kCases[] = {
      {256, 63, 256}, {256, 64, 512}, {100, 24, 100}, {100, 25, 200}, {4096, 10, 4096},
  };
  for (const auto& c : kCases) {
    COrvString s(c.nCapacity);
    s = Repeat(c.nBrackets, '<').c_str();
    s.MakeProperHtml(false);
    EXPECT_EQ(s.GetLength(), 4 * c.nBrackets);
    EXPECT_EQ(s.GetCapacity(), c.nNewCapacity) << c.nBrackets << " in " << c.nCapacity;
  }
}

TEST(StringHtml, LongTextOfAmpersands) {
  const std::string text = Repeat(100000, '&');
  COrvString s(text.c_str());
  s.MakeProperHtml(false);
  // Every ampersand becomes the five bytes of "&amp;", so 100,000 of them give 500,000.
  EXPECT_EQ(s.GetLength(), 500000);
  EXPECT_EQ(std::string(s.GetConstBuffer(), 10), "&amp;&amp;");
}

}  // namespace
