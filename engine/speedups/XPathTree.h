// XPath 1.0 read into a tree, for every rewrite and index of the speed-ups
// that has to know what an expression or a pattern is (a pattern is read as
// the expression it is written as). One pass over the text, recursive
// descent over its tokens; an expression nested deeper than kMaxDepth is not
// read at all, and a speed-up that cannot read a text leaves it to the
// library, which then judges it as it would.
//
// Bound: time and memory linear in the text; the recursion is at most a
// constant number of frames per level of nesting, so at most kMaxDepth
// levels of it.
#ifndef QUILLON_ENGINE_SPEEDUPS_XPATHTREE_H
#define QUILLON_ENGINE_SPEEDUPS_XPATHTREE_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

class XPathTree {
 public:
  // Below libxml2's own limit (it refuses about 500 levels), so that a text
  // the library compiles is one this reads.
  static constexpr int kMaxDepth = 256;

  enum class Kind {
    kBinary,     // children: the operands of one level; text: its first operator
    kNegate,     // children: the operand (of one or more minus signs)
    kUnion,      // children: the branches
    kPath,       // children: the head (a primary or kFilter, when bHead), then the kSteps
    kStep,       // children: kPredicates; text: axis, test: the node test
    kFilter,     // children: the primary and then kPredicates (one at least)
    kPredicate,  // children: the expression; the span holds the brackets
    kGroup,      // children: the expression; the span holds the brackets
    kCall,       // children: the arguments; text: the name as written (prefix too)
    kVariable,   // text: the name
    kLiteral,    // text: the string, quotes left out
    kNumber,     // text: the number as written
  };

  struct Node {
    Kind kind;
    std::size_t nBegin = 0;  // the node's text is text()[nBegin, nEnd)
    std::size_t nEnd = 0;
    int nParent = -1;
    std::vector<int> children;
    std::string text;
    // kStep: the node test as written ("a", "p:a", "*", "node()", ...) and
    // whether it is a name without a prefix; whether "//" stands before it.
    std::string test;
    bool bPlainName = false;
    bool bAfterDoubleSlash = false;
    bool bAxisWritten = false;  // "child::a", not "a"
    // kPath: whether it starts at the root ("/", "//"), and has a head.
    bool bAbsolute = false;
    bool bHead = false;
  };

  // Reads the text; Ok() says whether it is XPath 1.0 within the depth limit.
  explicit XPathTree(std::string_view text);

  bool Ok() const { return m_bOk; }
  const std::string& Text() const { return m_text; }
  int Root() const { return m_nRoot; }
  const Node& At(int n) const { return m_nodes[static_cast<std::size_t>(n)]; }
  std::size_t Size() const { return m_nodes.size(); }
  std::string_view Span(int n) const {
    return std::string_view(m_text).substr(At(n).nBegin, At(n).nEnd - At(n).nBegin);
  }

  // Whether the subtree at n lies in a predicate.
  bool InPredicate(int n) const {
    for (int nUp = At(n).nParent; nUp >= 0; nUp = At(nUp).nParent)
      if (At(nUp).kind == Kind::kPredicate) return true;
    return false;
  }

  // Appends the text of the subtree at n to out, where replace(n, out) has
  // not written it itself: the text between the children as it is, the
  // children through Emit again. Linear in the text emitted.
  template <typename Replace>
  void Emit(int n, std::string& out, Replace&& replace) const {
    if (replace(n, out)) return;
    EmitFrom(n, At(n).nBegin, 0, out, replace);
  }

  // The text of n from nFrom on, with its children from the nChild'th on
  // emitted (the ones before it end before nFrom).
  template <typename Replace>
  void EmitFrom(int n, std::size_t nFrom, std::size_t nChild, std::string& out,
                Replace&& replace) const {
    const Node& node = At(n);
    for (; nChild < node.children.size(); ++nChild) {
      const Node& child = At(node.children[nChild]);
      out.append(m_text, nFrom, child.nBegin - nFrom);
      Emit(node.children[nChild], out, replace);
      nFrom = child.nEnd;
    }
    out.append(m_text, nFrom, node.nEnd - nFrom);
  }

  struct Token;  // of the text, read before the tree

 private:
  class Parser;

  std::string m_text;
  std::vector<Node> m_nodes;
  int m_nRoot = -1;
  bool m_bOk = false;
};

}  // namespace quillon

#endif  // QUILLON_ENGINE_SPEEDUPS_XPATHTREE_H
