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
  bool bFirst;
  bool bGroupIds;

  // A call of key() (no prefix) with two arguments.
  bool IsKeyCall(int n) const {
    const XPathTree::Node& call = tree.At(n);
    return call.kind == Kind::kCall && call.text == "key" && call.children.size() == 2;
  }

  // The call at nCall with the marker as a third argument.
  void EmitMarked(int nCall, const char* pszMarker, std::string& out) const {
    // the arguments as written, between the parentheses
    const std::size_t nOpen = tree.Text().find('(', tree.At(nCall).nBegin);
    out += "key(";
    tree.EmitFrom(nCall, nOpen + 1, 0, out, *this);
    out.resize(out.size() - 1);  // its ")"
    out += ", '";
    out += pszMarker;
    out += "')";
  }

  // generate-id() (no prefix) of nothing but such a call.
  bool GroupId(int n, std::string& out) const {
    const XPathTree::Node& call = tree.At(n);
    if (call.kind != Kind::kCall || call.text != "generate-id" || call.children.size() != 1 ||
        !IsKeyCall(call.children[0]))
      return false;
    if (bPattern && !tree.InPredicate(n)) return false;
    out += "generate-id(";
    EmitMarked(call.children[0], kGroupIdMarker, out);
    out += ')';
    return true;
  }

  // Such a call with the predicate [1] right after, outside a pattern's own
  // steps; or generate-id() of such a call.
  bool operator()(int n, std::string& out) const {
    if (bGroupIds && GroupId(n, out)) return true;
    if (!bFirst) return false;
    const XPathTree::Node& filter = tree.At(n);
    if (filter.kind != Kind::kFilter || filter.children.size() < 2) return false;
    const int nCall = filter.children[0];
    if (!IsKeyCall(nCall)) return false;
    const int nFirst = filter.children[1];
    const XPathTree::Node& first = tree.At(tree.At(nFirst).children.front());
    if (first.kind != Kind::kNumber || first.text != "1") return false;
    if (bPattern && !tree.InPredicate(n)) return false;
    EmitMarked(nCall, kFirstKeyMarker, out);
    tree.EmitFrom(n, tree.At(nFirst).nEnd, 2, out, *this);
    return true;
  }
};

}  // namespace

std::string RewriteFirstKeys(const std::string& s, bool bPattern, bool bFirst, bool bGroupIds) {
  // Most of a stylesheet's texts call no key(): they are not read into a
  // tree at all (reading every one was a fifth of DocBook's start-up).
  if (s.find("key") == std::string::npos) return s;
  const XPathTree tree(s);
  if (!tree.Ok()) return s;
  std::string out;
  out.reserve(s.size());
  tree.Emit(tree.Root(), out, Rewriter{tree, bPattern, bFirst, bGroupIds});
  return out;
}

}  // namespace quillon
