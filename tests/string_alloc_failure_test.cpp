// COrvList::addtail and COrvString::Split when memory runs out. This program
// replaces the global operator new, so that a test can make every
// allocation fail from a chosen one on.
#include "OrvString.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {

// How many more allocations succeed; below 0 the hook is off.
long g_nAllocationsLeft = -1;

// Makes the nSucceeding allocations after it succeed and every later one
// fail, until it goes.
class FailAllocationsAfter {
 public:
  explicit FailAllocationsAfter(long nSucceeding) { g_nAllocationsLeft = nSucceeding; }
  ~FailAllocationsAfter() { g_nAllocationsLeft = -1; }
  FailAllocationsAfter(const FailAllocationsAfter&) = delete;
  FailAllocationsAfter& operator=(const FailAllocationsAfter&) = delete;
};

}  // namespace

// None of the three inlined: the compiler would then see memory from
// malloc go to operator delete, or from a new-expression go to free, and
// warn (at -O3).
[[gnu::noinline]] void* operator new(std::size_t nSize) {
  if (g_nAllocationsLeft == 0) throw std::bad_alloc();
  if (g_nAllocationsLeft > 0) --g_nAllocationsLeft;
  if (void* p = std::malloc(nSize ? nSize : 1)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

const char* TextOf(const std::string& text) { return text.c_str(); }
const char* TextOf(const COrvString& text) { return text.GetConstBuffer(); }

template <class T>
std::vector<std::string> Elements(const COrvList<T>& list) {
  std::vector<std::string> elements;
  for (const COrvList<T>* pNode = list.m_pNext; pNode; pNode = pNode->m_pNext)
    elements.emplace_back(TextOf(pNode->m_data));
  return elements;
}

using Pieces = std::vector<std::string>;

// Both of addtail's allocations, the node's and the element copy's (a long
// std::string's copy allocates), fail the same way: null, and the list as it
// was. The node's once gave null and the copy's threw.
TEST(StringAllocationFailure, AddtailGivesNullAndKeepsTheList) {
  const std::string longText(100, 'x');
  COrvList<std::string> list;
  list.addtail("first");
  for (long nSucceeding : {0L, 1L}) {
    {
      FailAllocationsAfter failing(nSucceeding);
      EXPECT_EQ(list.addtail(longText), nullptr) << nSucceeding;
    }
    EXPECT_EQ(Elements(list), (Pieces{"first"})) << nSucceeding;
  }
  list.addtail(longText);
  EXPECT_EQ(Elements(list), (Pieces{"first", longText}));
}

// A Split that runs out of memory at any of its node allocations throws
// bad_alloc and leaves the list holding what it held before: once it went on
// without the piece it could not store.
TEST(StringAllocationFailure, SplitThrowsAndKeepsTheList) {
  const COrvString text("a,b,,c");
  const Pieces kPieces = {"a", "b", "", "c"};
  for (long nSucceeding = 0;; ++nSucceeding) {
    COrvList<COrvString> list;
    list.addtail(COrvString("old"));
    bool bThrew = false;
    try {
      FailAllocationsAfter failing(nSucceeding);
      text.Split(',', list);
    } catch (const std::bad_alloc&) {
      bThrew = true;
    }
    if (!bThrew) {
      EXPECT_EQ(Elements(list), kPieces);
      EXPECT_EQ(nSucceeding, static_cast<long>(kPieces.size())) << "one node per piece";
      break;
    }
    EXPECT_EQ(Elements(list), (Pieces{"old"})) << "failing after " << nSucceeding;
    ASSERT_LT(nSucceeding, 100);
  }
  EXPECT_STREQ(text, "a,b,,c");
}

// The string split may be an element of the target list; a failure leaves
// it there, whole.
TEST(StringAllocationFailure, SplitOfAnElementKeepsIt) {
  COrvList<COrvString> list;
  COrvString* pText = list.addtail(COrvString("a|b|c"));
  {
    FailAllocationsAfter failing(1);
    EXPECT_THROW(pText->Split("|", list), std::bad_alloc);
  }
  EXPECT_EQ(Elements(list), (Pieces{"a|b|c"}));
  pText->Split("|", list);
  EXPECT_EQ(Elements(list), (Pieces{"a", "b", "c"}));
}

}  // namespace
