#include "engine/speedups/FirstKey.h"

#include "engine/speedups/XPathTree.h"

namespace quillon {

namespace {

using Kind = XPathTree::Kind;

// Bound: one reading of the text and one copy of it, each call taken
// growing by the marker's length.
struct Rewriter {
  const XPathTree& tree;
  bool bPattern;

  // A call of key() (no prefix) with two arguments and the predicate [1]
  // right after, outside a pattern's own steps.
  bool operator()(int n, std::string& out) const {
    const XPathTree::Node& filter = tree.At(n);
    if (filter.kind != Kind::kFilter || filter.children.size() < 2) return false;
    const int nCall = filter.children[0];
    const XPathTree::Node& call = tree.At(nCall);
    if (call.kind != Kind::kCall || call.text != "key" || call.children.size() != 2) return false;
    const int nFirst = filter.children[1];
    const XPathTree::Node& first = tree.At(tree.At(nFirst).children.front());
    if (first.kind != Kind::kNumber || first.text != "1") return false;
    if (bPattern && !tree.InPredicate(n)) return false;
    // the arguments as written, between the parentheses
    const std::size_t nOpen = tree.Text().find('(', call.nBegin);
    out += "key(";
    tree.EmitFrom(nCall, nOpen + 1, 0, out, *this);
    out.resize(out.size() - 1);  // its ")"
    out += ", '";
    out += kFirstKeyMarker;
    out += "')";
    tree.EmitFrom(n, tree.At(nFirst).nEnd, 2, out, *this);
    return true;
  }
};

}  // namespace

std::string RewriteFirstKeys(const std::string& s, bool bPattern) {
  // Most of a stylesheet's texts call no key(): they are not read into a
  // tree at all (reading every one was a fifth of DocBook's start-up).
  if (s.find("key") == std::string::npos) return s;
  const XPathTree tree(s);
  if (!tree.Ok()) return s;
  std::string out;
  out.reserve(s.size());
  tree.Emit(tree.Root(), out, Rewriter{tree, bPattern});
  return out;
}

}  // namespace quillon
