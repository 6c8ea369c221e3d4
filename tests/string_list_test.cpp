// COrvList and COrvString::Split.
#include "OrvString.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

namespace {

using PieceList = COrvList<COrvString>;

// Copies the texts into a vector, in list order, for comparison as a whole. The walk starts at
// m_pNext because the list object is itself a node whose own m_data holds no element; an empty
// list gives an empty vector.
std::vector<std::string> Elements(const PieceList& list) {
  std::vector<std::string> elements;
  for (const PieceList* pNode = list.m_pNext; pNode; pNode = pNode->m_pNext)
    elements.emplace_back(pNode->m_data.GetConstBuffer());
  return elements;
}

using Pieces = std::vector<std::string>;

// --- the list ----------------------------------------------------------------

static_assert(!std::is_copy_constructible_v<PieceList>, "a list is never copied by accident");
// A memberwise copy would leave two lists holding the same chain of nodes, and both would delete
// it.
static_assert(!std::is_copy_assignable_v<PieceList>, "a list is never assigned by accident");

TEST(StringList, AppendsInOrderAndStoresCopies) {
  PieceList list;
  EXPECT_EQ(list.m_pNext, nullptr);

  COrvString value("first");
  COrvString* pStored = list.addtail(value);
  ASSERT_NE(pStored, nullptr);
  // addtail returns the address of the element inside the new node, not of its argument, so the
  // caller can go on to use the stored copy.
  EXPECT_EQ(pStored, &list.m_pNext->m_data);
  value = "changed";
  EXPECT_STREQ(*pStored, "first");

  list.addtail(COrvString("second"));
  list.addtail(COrvString("third"));
  EXPECT_EQ(Elements(list), (Pieces{"first", "second", "third"}));
  EXPECT_STREQ(list.m_data, "") << "the head's own element is never used";
}

TEST(StringList, EmptyingAndRefilling) {
  PieceList list;
  // Emptying a list that holds nothing is allowed.
  list.removeall();
  EXPECT_EQ(list.m_pNext, nullptr);

  list.addtail(COrvString("a"));
  list.addtail(COrvString("b"));
  list.removeall();
  EXPECT_EQ(list.m_pNext, nullptr);

  // The append after emptying has to link to the head again, since the nodes that used to be at
  // the end are gone.
  list.addtail(COrvString("c"));
  EXPECT_EQ(Elements(list), (Pieces{"c"}));
}

// Emptying and destroying unlink each node before deleting it, so a long
// chain needs no deep nesting of calls.
TEST(StringList, LongListsEmptyAndDestroyInALoop) {
  // 300,000 commas split into 300,000 empty pieces.
  COrvString text(std::string(300000, ',').c_str());
  {
    PieceList list;
    text.Split(',', list);
    ASSERT_NE(list.m_pNext, nullptr);
    list.removeall();
    EXPECT_EQ(list.m_pNext, nullptr);
    // Refills the list through the string overload, so that the destructor also meets a long chain
    // and not the one removeall has already cleared.
    text.Split(",", list);
  }  // destroyed with 300,000 nodes
  SUCCEED();
}

// --- Split -------------------------------------------------------------------

TEST(StringSplit, PiecesBetweenSeparators) {
  // In "a--b----c--" the two adjacent separators enclose an empty piece, and the one at the end
  // adds nothing. In "aaa" the match at 0 uses up two characters, so the search goes on at 2 and
  // leaves "a".
  const struct { const char* pszText; const char* pszSeparator; Pieces pieces; } kCases[] = {
      {"a,b,c", ",", {"a", "b", "c"}},
      // a separator at the end adds no empty piece; one at the start does
      {"a,b,c,", ",", {"a", "b", "c"}},
      {",a,b,c", ",", {"", "a", "b", "c"}},
      {"a,,b", ",", {"a", "", "b"}},
      {",", ",", {""}},
      {",,", ",", {"", ""}},
      {"", ",", {}},
      {"abc", "x", {"abc"}},
      {"abc", "abcd", {"abc"}},
      // occurrences never overlap
      {"aaa", "aa", {"", "a"}},
      {"a--b----c--", "--", {"a", "b", "", "c"}},
      // no piece can be cut at an empty separator
      {"abc", "", {"abc"}},
      {"", "", {}},
  };
  for (const auto& c : kCases) {
    COrvString s(c.pszText);
    PieceList list;
    s.Split(c.pszSeparator, list);
    EXPECT_EQ(Elements(list), c.pieces) << '"' << c.pszText << "\" at \"" << c.pszSeparator << '"';
    EXPECT_STREQ(s, c.pszText);

    // A separator of one character must give the same pieces through the char overload; empty and
    // longer ones have no such form.
    if (std::string(c.pszSeparator).size() == 1) {
      PieceList byChar;
      s.Split(c.pszSeparator[0], byChar);
      EXPECT_EQ(Elements(byChar), c.pieces) << '"' << c.pszText << "\" at '" << c.pszSeparator << '\'';
    }
  }
}

TEST(StringSplit, NulCharacterGivesTheWholeText) {
  COrvString s("a,b");
  PieceList list;
  // The NUL character behaves like the empty separator: it cuts nothing.
  s.Split('\0', list);
  EXPECT_EQ(Elements(list), (Pieces{"a,b"}));
}

TEST(StringSplit, ReplacesWhatTheListHeldAndLeavesTheStringAlone) {
  PieceList list;
  list.addtail(COrvString("old"));
  // A capacity well above the default would reveal a Split that replaced or shrank the source's
  // buffer.
  COrvString s(8192L);
  s = "x;y";
  s.Split(';', list);
  EXPECT_EQ(Elements(list), (Pieces{"x", "y"}));
  EXPECT_STREQ(s, "x;y");
  EXPECT_EQ(s.GetLength(), 3);
  EXPECT_EQ(s.GetCapacity(), 8192);
}

TEST(StringSplit, PiecesHaveTheCapacityOfACopy) {
  const std::string longPiece(300, 'q');
  COrvString s(("ab|" + longPiece).c_str());
  PieceList list;
  s.Split("|", list);
  // Stops the test on a mismatch, because the next lines follow two node pointers.
  ASSERT_EQ(Elements(list), (Pieces{"ab", longPiece}));
  // Pieces are sized by their own text, not by the source: "ab" fits in 256, while 300 characters
  // and a terminator need 512.
  EXPECT_EQ(list.m_pNext->m_data.GetCapacity(), 256);
  EXPECT_EQ(list.m_pNext->m_pNext->m_data.GetCapacity(), 512);
}

// The string split and the separator may be elements of the target list.
TEST(StringSplit, StringAndSeparatorMayLieInTheTargetList) {
  PieceList list;
  COrvString* pText = list.addtail(COrvString("a|b|c"));
  COrvString* pSeparator = list.addtail(COrvString("|"));
  // Split discards the list's old nodes, which here hold both its text and its separator, so it
  // must be done with them before they go. Neither pointer may be used after this call.
  pText->Split(pSeparator->GetConstBuffer(), list);
  EXPECT_EQ(Elements(list), (Pieces{"a", "b", "c"}));
}

}  // namespace
