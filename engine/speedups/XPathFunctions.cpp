#include "engine/speedups/XPathFunctions.h"

#include <algorithm>
#include <iterator>

namespace quillon {

namespace {

struct Entry {
  std::string_view name;
  FunctionInfo info;
};

constexpr ValueType B = ValueType::kBoolean, N = ValueType::kNumber, S = ValueType::kString,
                    NS = ValueType::kNodeSet, A = ValueType::kAny;

// XPath 1.0's and XSLT 1.0's functions; libxml2's and libxslt's versions of
// them report only XPath's own errors, in words that do not name the node.
constexpr Entry kFunctions[] = {
    // XPath 1.0
    {"last", {N, kPositionSize}},
    {"position", {N, kPositionSize}},
    {"count", {N, kReadsTree}},
    {"id", {NS, kReadsTree}},
    {"local-name", {S, kReadsTree}},
    {"namespace-uri", {S, kReadsTree}},
    {"name", {S, kReadsTree}},
    {"string", {S, kReadsTree}},
    {"concat", {S, kReadsTree}},
    {"starts-with", {B, kReadsTree}},
    {"contains", {B, kReadsTree}},
    {"substring-before", {S, kReadsTree}},
    {"substring-after", {S, kReadsTree}},
    {"substring", {S, kReadsTree}},
    {"string-length", {N, kReadsTree}},
    {"normalize-space", {S, kReadsTree}},
    {"translate", {S, kReadsTree}},
    {"boolean", {B, kReadsTree}},
    {"not", {B, kReadsTree}},
    {"true", {B, kReadsTree}},
    {"false", {B, kReadsTree}},
    {"lang", {B, kReadsTree}},
    {"number", {N, kReadsTree}},
    {"sum", {N, kReadsTree}},
    {"floor", {N, kReadsTree}},
    {"ceiling", {N, kReadsTree}},
    {"round", {N, kReadsTree}},
    // XSLT 1.0
    {"current", {NS, kCurrentNode}},
    {"unparsed-entity-uri", {S, kReadsTree}},
    {"generate-id", {S, kNumbersNodes}},
    {"document", {NS, kLoadsDocuments | kReports}},
    {"key", {NS, kBuildsTables | kReports}},
    // their reports name a format, a property or a name that may differ
    // from node to node
    {"format-number", {S, kReports}},
    {"system-property", {A, kReports}},
    {"element-available", {B, kReports}},
    {"function-available", {B, kReports}},
};

}  // namespace

FunctionInfo LookUpFunction(std::string_view name) {
  // EXSLT's functions, libxslt's own and a stylesheet's func:function all
  // have a prefix; any of them may print or have effects.
  const auto found = std::find_if(std::begin(kFunctions), std::end(kFunctions),
                                  [&](const Entry& e) { return e.name == name; });
  if (found == std::end(kFunctions)) return {ValueType::kAny, kEverything};
  return found->info;
}

unsigned EffectsWithin(const XPathTree& tree, int n, bool bVariables) {
  unsigned effects = 0;
  std::vector<int> pending{n};
  while (!pending.empty()) {
    const XPathTree::Node& node = tree.At(pending.back());
    pending.pop_back();
    if (node.kind == XPathTree::Kind::kCall) effects |= LookUpFunction(node.text).effects;
    if (node.kind == XPathTree::Kind::kVariable && bVariables) effects |= kAnything;
    pending.insert(pending.end(), node.children.begin(), node.children.end());
  }
  return effects;
}

ValueType TypeOf(const XPathTree& tree, int n) {
  using Kind = XPathTree::Kind;
  const XPathTree::Node& node = tree.At(n);
  switch (node.kind) {
    case Kind::kBinary: {
      const std::string& op = node.text;
      if (op == "or" || op == "and" || op == "=" || op == "!=" || op == "<" || op == "<=" ||
          op == ">" || op == ">=")
        return ValueType::kBoolean;
      return ValueType::kNumber;
    }
    case Kind::kNegate:
    case Kind::kNumber:
      return ValueType::kNumber;
    case Kind::kUnion:
    case Kind::kPath:
    case Kind::kStep:
      return ValueType::kNodeSet;
    case Kind::kFilter: {
      // predicates keep a node-set one; any other value takes none
      const ValueType primary = TypeOf(tree, node.children.front());
      return node.children.size() > 1 && primary != ValueType::kNodeSet ? ValueType::kAny
                                                                         : primary;
    }
    case Kind::kPredicate:
    case Kind::kGroup:
      return TypeOf(tree, node.children.front());
    case Kind::kCall:
      return LookUpFunction(node.text).result;
    case Kind::kLiteral:
      return ValueType::kString;
    case Kind::kVariable:
      return ValueType::kAny;
  }
  return ValueType::kAny;
}

}  // namespace quillon
