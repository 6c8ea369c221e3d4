// Storage rules of COrvString: capacities, assignment, Assign, access, Empty.
#include "OrvString.h"
#include "string_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Pins down when a COrvString allocates, keeps or grows its buffer, and what text it then holds.
// Each test builds its own strings, so none depends on another having run. The table-driven ones
// stream a row's input into the failure message, which identifies the failing row. Where reuse
// matters, the buffer address is compared as well, since an equal capacity alone would not rule
// out a reallocation.
TEST(StringStorage, DefaultIsEmptyWithCapacity256) {
  COrvString s;
  EXPECT_STREQ(s, "");
  EXPECT_EQ(s.GetLength(), 0);
  EXPECT_EQ(s.GetCapacity(), 256);
  EXPECT_EQ(s.GetAt(0), '\0');
}

TEST(StringStorage, CapacityConstructorKeepsTheRequestExceptBelowOne) {
  const struct { long nAsked; int nCapacity; } kCases[] = {
      {2048, 2048}, {100, 100}, {1, 1},
      // below 1 would break the doubling rule
      {0, 1}, {-5, 1},
  };
  for (const auto& c : kCases) {
    // Zero doubled stays zero, so growth from a capacity of 0 would never end; hence the minimum
    // of 1.
    COrvString s(c.nAsked);
    EXPECT_EQ(s.GetCapacity(), c.nCapacity) << c.nAsked;
    EXPECT_EQ(s.GetLength(), 0);
  }
}

// The capacity must exceed the length, not just equal it: 255 bytes stay at 256, while 256 bytes
// double it to 512.
TEST(StringStorage, ConstructionCapacityIsSmallestDoublingAboveLength) {
  const struct { int nLength; int nCapacity; } kCases[] = {
      {0, 256}, {255, 256}, {256, 512}, {257, 512}, {511, 512}, {512, 1024}, {1024, 2048},
  };
  for (const auto& c : kCases) {
    const std::string text = Repeat(c.nLength);
    COrvString fromC(text.c_str());
    // The copy is sized from the source's length, not from its capacity.
    COrvString copy(fromC);
    EXPECT_EQ(fromC.GetCapacity(), c.nCapacity) << c.nLength;
    EXPECT_EQ(copy.GetCapacity(), c.nCapacity) << c.nLength;
    EXPECT_EQ(copy.GetLength(), c.nLength);
    EXPECT_EQ(text, copy.GetConstBuffer());
  }
}

TEST(StringStorage, AssignmentGrowsOnlyWhenTheLengthReachesTheCapacity) {
  const struct { int nLength; int nCapacity; } kCases[] = {
      {255, 256}, {256, 512}, {600, 1024}, {1024, 2048},
  };
  for (const auto& c : kCases) {
    COrvString s;
    const std::string text = Repeat(c.nLength);
    // Growth starts from the current 256, so 600 bytes go through 512 to 1024.
    s = text.c_str();
    EXPECT_EQ(s.GetCapacity(), c.nCapacity) << c.nLength;
    EXPECT_EQ(text, s.GetConstBuffer());
  }
}

TEST(StringStorage, ShortAssignmentKeepsABufferThatSuffices) {
  COrvString s(Repeat(1000).c_str());
  const char* pBefore = s.GetConstBuffer();
  s = "short";
  EXPECT_EQ(s.GetCapacity(), 1024);
  EXPECT_EQ(s.GetConstBuffer(), pBefore);
  EXPECT_STREQ(s, "short");
}

TEST(StringStorage, SelfAndOwnSuffixAssignment) {
  COrvString s("hello world");
  const COrvString& self = s;
  s = self;
  EXPECT_STREQ(s, "hello world");
  EXPECT_EQ(s.GetLength(), 11);

  // The source lies in the destination's own buffer. Its length, 5, is measured before anything is
  // written, and 5 is below 256, so the buffer stays while the bytes move to its front.
  s = s.GetConstBuffer() + 6;
  EXPECT_STREQ(s, "world");
  EXPECT_EQ(s.GetLength(), 5);
}

TEST(StringStorage, NullSourceGivesEmptyText) {
  COrvString s(static_cast<const char*>(nullptr));
  EXPECT_STREQ(s, "");
  s = "x";
  s = static_cast<const char*>(nullptr);
  EXPECT_STREQ(s, "");
  ExpectValid(s);
}

TEST(StringStorage, AssignTakesAtMostCountBytes) {
  const struct { const char* pszSource; int nCount; const char* pszText; int nCapacity; } kCases[] = {
      {"abc", 2, "ab", 256},
      // sized for the count although the source is shorter
      {"abc", 300, "abc", 512},
      {"abc", 0, "", 256},
      // a NUL among the first count bytes ends the text
      {"ab\0cd", 5, "ab", 256},
      // a negative count is refused as empty
      {"abc", -1, "", 256},
  };
  for (const auto& c : kCases) {
    COrvString s;
    s.Assign(c.pszSource, c.nCount);
    EXPECT_STREQ(s, c.pszText) << c.nCount;
    EXPECT_EQ(s.GetCapacity(), c.nCapacity) << c.nCount;
    ExpectValid(s);
  }
}

TEST(StringStorage, AssignReadsAnUnterminatedPieceOfAnotherText) {
  const char kText[] = {'a', 'b', 'c', 'd'};  // no terminator
  COrvString s;
  // The scan for a NUL stops after 2 bytes; an unbounded strlen would run past the array.
  s.Assign(kText + 1, 2);
  EXPECT_STREQ(s, "bc");
}

TEST(StringStorage, EmptyKeepsTheCapacity) {
  COrvString s(Repeat(600).c_str());
  s.Empty();
  EXPECT_EQ(s.GetLength(), 0);
  EXPECT_EQ(s.GetCapacity(), 1024);
  const char* pBefore = s.GetConstBuffer();
  // 1023 is the longest text that fits without growth; 1024 bytes would double the capacity to
  // 2048.
  s = Repeat(1023).c_str();
  EXPECT_EQ(s.GetConstBuffer(), pBefore);
}

TEST(StringStorage, GetAtAndIndexYieldNulOutsideTheText) {
  COrvString s("abc");
  // The bound is the length, not the capacity: 3 is the terminator's index, 4 lies in the unused
  // part of the buffer and 1000 beyond the allocation.
  for (int n : {-1, 3, 4, 1000}) {
    EXPECT_EQ(s.GetAt(n), '\0') << n;
    EXPECT_EQ(s[n], '\0') << n;
  }
  EXPECT_EQ(s.GetAt(0), 'a');
  EXPECT_EQ(s[2], 'c');
}

}  // namespace
