#include "engine/speedups/NamedSteps.h"

#include "engine/speedups/NodeSets.h"
#include "engine/speedups/XPathFunctions.h"
#include "engine/speedups/XPathTree.h"
#include "engine/CBoundary.h"
#include "engine/LibraryMemory.h"
#include "engine/RunState.h"
#include "engine/XmlPtr.h"

#include <libxml/xpathInternals.h>
#include <libxslt/extensions.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

namespace quillon {

namespace {

// --- The answers -------------------------------------------------------------

// Where a preceding step from pNode starts in the lists: the element it
// counts back from (an attribute's preceding nodes are its element's), its
// document's table, and how many elements of the name lie before it.
struct PrecedingStart {
  xmlNode* pFrom = nullptr;
  DocumentIndex::Table* pTable = nullptr;
  const NamedElements* pNamed = nullptr;
  size_t nBefore = 0;
};

// False when the index does not cover pNode.
bool FindPrecedingStart(DocumentIndex& documents, xmlNode* pNode, const std::string& name,
                        PrecedingStart& start) {
  start.pFrom = pNode->type == XML_ATTRIBUTE_NODE ? pNode->parent : pNode;
  if (start.pFrom == nullptr || start.pFrom->type != XML_ELEMENT_NODE) return false;
  start.pTable = documents.Find(start.pFrom->doc);
  uint32_t nFrom = 0;
  if (start.pTable == nullptr || !DocumentIndex::PlaceOf(*start.pTable, start.pFrom, nFrom))
    return false;
  start.pNamed = &documents.Named(*start.pTable, start.pFrom->doc, name);
  const Positions& places = start.pNamed->places;
  start.nBefore = std::lower_bound(places.begin(), places.end(), nFrom) - places.begin();
  return true;
}

// The element's ancestors with no namespace and the local name name, the
// nearest first.
std::vector<xmlNode*> NamesakeAncestors(const xmlNode* pElement, const std::string& name) {
  std::vector<xmlNode*> ancestors;
  const auto* pszName = reinterpret_cast<const xmlChar*>(name.c_str());
  for (xmlNode* pUp = pElement->parent; pUp != nullptr && pUp->type == XML_ELEMENT_NODE;
       pUp = pUp->parent)
    if (pUp->ns == nullptr && xmlStrEqual(pUp->name, pszName)) ancestors.push_back(pUp);
  return ancestors;
}

// The step's elements before pNode in document order, left out its
// ancestors, in pSet (null when out of memory); false when the index does
// not cover pNode.
bool PrecedingFromIndex(DocumentIndex& documents, xmlNode* pNode, const std::string& name,
                        xmlNodeSet*& pSet) {
  PrecedingStart start;
  if (!FindPrecedingStart(documents, pNode, name, start)) return false;
  const NamedElements& named = *start.pNamed;
  const size_t nBefore = start.nBefore;
  // The ancestors of the name come before the node, so they are in the
  // list's first nBefore; from the nearest up, each one further forward.
  std::vector<size_t> ancestors;
  for (const xmlNode* pUp : NamesakeAncestors(start.pFrom, name)) {
    uint32_t nUp = 0;
    if (!DocumentIndex::PlaceOf(*start.pTable, pUp, nUp)) return false;
    ancestors.push_back(std::lower_bound(named.places.begin(), named.places.end(), nUp) -
                        named.places.begin());
  }
  pSet = NewNodeSetWithRoom(static_cast<int>(nBefore - ancestors.size()));
  if (pSet == nullptr) return true;
  size_t nCopied = 0;
  for (auto skipped = ancestors.rbegin(); skipped != ancestors.rend(); ++skipped) {
    AppendNodes(pSet, named.nodes.data() + nCopied, static_cast<int>(*skipped - nCopied));
    nCopied = *skipped + 1;
  }
  AppendNodes(pSet, named.nodes.data() + nCopied, static_cast<int>(nBefore - nCopied));
  return true;
}

// The step's elements b before pNode that lie within an element a: a
// descendant of an element before pNode that is not its ancestor. An
// element b before pNode lies in one exactly when its nearest ancestor a
// does not hold pNode (the ones further up hold that one); the ancestors b
// of pNode are left out so too. In pSet (null when out of memory); false
// when the index does not cover pNode.
bool PrecedingDescendantsFromIndex(DocumentIndex& documents, xmlNode* pNode,
                                   const std::string& ancestorName, const std::string& name,
                                   xmlNodeSet*& pSet) {
  PrecedingStart start;
  if (!FindPrecedingStart(documents, pNode, name, start)) return false;
  const std::vector<xmlNode*>& nearest = documents.NearestAncestors(
      *start.pTable, start.pFrom->doc, ancestorName, name);
  const std::vector<xmlNode*> holding = NamesakeAncestors(start.pFrom, ancestorName);
  pSet = NewNodeSetWithRoom(static_cast<int>(start.nBefore));
  if (pSet == nullptr) return true;
  for (size_t i = 0; i < start.nBefore; ++i)
    if (nearest[i] != nullptr &&
        std::find(holding.begin(), holding.end(), nearest[i]) == holding.end())
      pSet->nodeTab[pSet->nodeNr++] = start.pNamed->nodes[i];
  return true;
}

// The elements of the name in the document whose node pRoot is; false when
// the index does not cover it.
bool DescendantsFromIndex(DocumentIndex& documents, xmlNode* pRoot, const std::string& name,
                          const NamedElements*& pNamed) {
  if (pRoot->type != XML_DOCUMENT_NODE) return false;
  xmlDoc* pDoc = reinterpret_cast<xmlDoc*>(pRoot);
  DocumentIndex::Table* pTable = documents.Find(pDoc);
  if (pTable == nullptr) return false;
  pNamed = &documents.Named(*pTable, pDoc, name);
  return true;
}

// The library's own evaluation of the step from pNode (name is "a//b" for
// the marker 'b'); null when it failed.
xmlNodeSet* EvaluateStep(xmlXPathContext* pXPath, char marker, const std::string& name,
                         xmlNode* pNode) {
  const std::string step = (marker == 'd' ? "descendant::" : "preceding::") + name;
  xmlNode* const pOldNode = pXPath->node;
  const int nOldSize = pXPath->contextSize;
  const int nOldPosition = pXPath->proximityPosition;
  pXPath->node = pNode;
  const auto* pszStep = reinterpret_cast<const xmlChar*>(step.c_str());
  XmlPtr<xmlXPathObject> result(xmlXPathEval(pszStep, pXPath));
  pXPath->node = pOldNode;
  pXPath->contextSize = nOldSize;
  pXPath->proximityPosition = nOldPosition;
  if (!result || result->type != XPATH_NODESET) return nullptr;
  xmlNodeSet* pSet = result->nodesetval;
  result->nodesetval = nullptr;
  return pSet != nullptr ? pSet : xmlXPathNodeSetCreate(nullptr);
}

xmlNodeSet* StepNodes(xmlXPathParserContext* pParser, char marker, const std::string& name,
                      xmlNode* pNode) {
  RunState* pRun = RunState::Of(pParser);
  DocumentIndex* pDocuments = pRun != nullptr ? pRun->pStepDocuments : nullptr;
  const bool bIndexed = pDocuments != nullptr;
  if (bIndexed && marker == 'd') {
    const NamedElements* pNamed = nullptr;
    if (DescendantsFromIndex(*pDocuments, pNode, name, pNamed)) {
      pRun->Count(SpeedUp::kNamedSteps);
      return NewNodeSet(pNamed->nodes.data(), static_cast<int>(pNamed->nodes.size()));
    }
  } else if (bIndexed) {
    xmlNodeSet* pSet = nullptr;
    const size_t nSlashes = name.find("//");
    const bool bFound =
        marker == 'p' ? PrecedingFromIndex(*pDocuments, pNode, name, pSet)
        : nSlashes != std::string::npos &&
            PrecedingDescendantsFromIndex(*pDocuments, pNode, name.substr(0, nSlashes),
                                          name.substr(nSlashes + 2), pSet);
    if (bFound) {
      pRun->Count(SpeedUp::kNamedSteps);
      return pSet;
    }
  }
  return EvaluateStep(pParser->context, marker, name, pNode);
}

// Which marker the call on the stack carries: 'p', 'b' (preceding, then
// descendants), 'd', or 0 for none.
char MarkerOf(const xmlXPathParserContext* pParser, int nArgs) {
  const xmlXPathObject* pTop = pParser->value;
  if (nArgs != 3 || pParser->valueNr < 3 || pTop == nullptr || pTop->type != XPATH_STRING ||
      pTop->stringval == nullptr)
    return 0;
  if (xmlStrEqual(pTop->stringval, reinterpret_cast<const xmlChar*>(kPrecedingMarker))) return 'p';
  if (xmlStrEqual(pTop->stringval, reinterpret_cast<const xmlChar*>(kDescendantMarker))) return 'd';
  if (xmlStrEqual(pTop->stringval, reinterpret_cast<const xmlChar*>(kPrecedingDescendantMarker)))
    return 'b';
  return 0;
}


// --- The rewrite ------------------------------------------------------------
//
// Bound: one reading of the text (XPathTree.h) and one copy of it; each step
// taken grows by the constant length of its call.

using Kind = XPathTree::Kind;

// Whether a predicate keeps the same nodes of a list whatever the order and
// the place its nodes are tested in: its value is a boolean or a node-set,
// never a number (which counts positions), and it calls nothing that sees the
// order, numbers nodes, loads documents, builds tables, reports or may do
// anything else (XPathFunctions.h).
bool IsOrderFree(const XPathTree& tree, int nPredicate) {
  const int nExpr = tree.At(nPredicate).children.front();
  const ValueType type = TypeOf(tree, nExpr);
  if (type != ValueType::kBoolean && type != ValueType::kNodeSet) return false;
  return (EffectsWithin(tree, nExpr) & ~unsigned{kCurrentNode}) == 0;
}

bool AllOrderFree(const XPathTree& tree, int nStep) {
  for (int nPredicate : tree.At(nStep).children)
    if (!IsOrderFree(tree, nPredicate)) return false;
  return true;
}

// `//name[p]...` as a path's first step: a plain name on the implicit child
// axis.
bool IsDescendantStep(const XPathTree& tree, const XPathTree::Node& path) {
  if (!path.bAbsolute || path.children.empty()) return false;
  const XPathTree::Node& step = tree.At(path.children.front());
  return step.bAfterDoubleSlash && step.text == "child" && !step.bAxisWritten && step.bPlainName;
}

bool IsPrecedingStep(const XPathTree::Node& step) {
  return step.text == "preceding" && step.bPlainName;
}

// Whether a union's nodes all come from the context node's document: each
// branch is a location path (no variable, call or group before it) and
// none of them reaches namespace nodes. libxml2 cannot order nodes of two
// documents, or namespace nodes among others, and its sort then keeps
// what the branches handed over in their own order, which a step made a call
// does not keep.
bool IsUnionOfOneDocument(const XPathTree& tree, int nUnion) {
  for (int nBranch : tree.At(nUnion).children) {
    const XPathTree::Node& branch = tree.At(nBranch);
    if (branch.kind != Kind::kPath || branch.bHead) return false;
    for (int nStep : branch.children)
      if (tree.At(nStep).text == "namespace") return false;
  }
  return true;
}

// Whether a group `(A | B ...)[...]` may hold a taken step. libxml2 answers
// `(A | B)[1]` and `(A | B)[last()]` by evaluating the branches one after
// the other, the later ones only as far as the nodes found so far leave
// open, and swaps the branches for the next time by how many nodes each
// visited. A step made a call visits none and is never cut short, so the
// other branches would be evaluated in another order and cut otherwise, and
// libxml2's cut does not always keep its answer. It does keep it for [1] on
// steps along document order: each branch keeps every node before the first
// that the others found. So such a group is taken only under [1] and when
// every branch is a single //name step; under any other predicate that may
// count positions it is left as written. (The call costs the length of the
// name's list where libxml2's cut stops at the first node; DocBook asks so
// for the book's index from every index entry, where the list is short.)
bool MayHoldTakenStep(const XPathTree& tree, int nGroup, int nFilter) {
  const XPathTree::Node& filter = tree.At(nFilter);
  bool bLimited = false;
  for (std::size_t i = 1; i < filter.children.size(); ++i)
    bLimited = bLimited || !IsOrderFree(tree, filter.children[i]);
  if (!bLimited) return true;
  if (filter.children.size() != 2) return false;
  const XPathTree::Node& first = tree.At(tree.At(filter.children[1]).children.front());
  if (first.kind != Kind::kNumber || first.text != "1") return false;
  const int nInner = tree.At(nGroup).children.front();
  std::vector<int> branches{nInner};
  if (tree.At(nInner).kind == Kind::kUnion) branches = tree.At(nInner).children;
  for (int nBranch : branches) {
    const XPathTree::Node& branch = tree.At(nBranch);
    if (branch.kind != Kind::kPath || branch.children.size() != 1 ||
        !IsDescendantStep(tree, branch))
      return false;
  }
  return true;
}

// Whether the nodes of the path at nPath, made a call, reach only places
// where the library's answer does not depend on the order it handed them
// over in, nor on its stopping at the first node: followed up the tree to
// where they are counted, compared, turned into a string or a number, made
// the context of further steps, or returned from the whole expression (which
// libxml2 sorts, in one document, into document order). A boolean context
// (a predicate, and, or, boolean(), not(), bBoolean for the whole) stops at
// the first node in libxml2, so a step there is left to it; so is one whose
// nodes reach an extension function or a union that may hold nodes of
// another document.
bool MayHandOver(const XPathTree& tree, int nPath, bool bBoolean) {
  int n = nPath;
  for (int nUp = tree.At(n).nParent;; n = nUp, nUp = tree.At(n).nParent) {
    if (nUp < 0) return !bBoolean;
    const XPathTree::Node& up = tree.At(nUp);
    switch (up.kind) {
      case Kind::kUnion:
        if (!IsUnionOfOneDocument(tree, nUp)) return false;
        break;
      case Kind::kGroup:
        break;
      case Kind::kFilter:
        if (up.children.front() != n) return false;  // a predicate
        if (tree.At(n).kind == Kind::kGroup && !MayHoldTakenStep(tree, n, nUp)) return false;
        break;
      case Kind::kPath:
        return true;  // the head: its nodes become contexts
      case Kind::kPredicate:
        return false;
      case Kind::kBinary:
        return up.text != "and" && up.text != "or";
      case Kind::kNegate:
        return true;
      case Kind::kCall:
        return up.text != "boolean" && up.text != "not" &&
               LookUpFunction(up.text).effects != kEverything;
      default:
        return false;
    }
  }
}

struct Rewriter {
  const XPathTree& tree;
  bool bPattern;
  bool bBoolean;

  // Writes the call that stands for the path at n, when it is a taken one.
  bool operator()(int n, std::string& out) const {
    const XPathTree::Node& path = tree.At(n);
    if (path.kind != Kind::kPath || path.bHead || path.children.empty()) return false;
    if (bPattern && !tree.InPredicate(n)) return false;
    const int nFirst = path.children.front();
    const XPathTree::Node& first = tree.At(nFirst);
    std::size_t nTaken = 0;  // steps the call stands for
    const char* pszMarker = nullptr;
    std::string name = first.test;
    if (IsDescendantStep(tree, path)) {
      if (!AllOrderFree(tree, nFirst)) return false;
      nTaken = 1;
      pszMarker = kDescendantMarker;
    } else if (!path.bAbsolute && IsPrecedingStep(first)) {
      const int nSecond = path.children.size() > 1 ? path.children[1] : -1;
      if (first.children.empty() && nSecond >= 0 && tree.At(nSecond).bAfterDoubleSlash &&
          tree.At(nSecond).text == "child" && !tree.At(nSecond).bAxisWritten &&
          tree.At(nSecond).bPlainName &&
          AllOrderFree(tree, nSecond)) {
        nTaken = 2;
        pszMarker = kPrecedingDescendantMarker;
        name += "//" + tree.At(nSecond).test;
      } else if (AllOrderFree(tree, nFirst)) {
        nTaken = 1;
        pszMarker = kPrecedingMarker;
      } else {
        return false;
      }
    } else {
      return false;
    }
    // The steps after the call see their context nodes in document order,
    // libxml2's in the order of its walk: their predicates may only read.
    for (std::size_t i = nTaken; i < path.children.size(); ++i)
      if ((EffectsWithin(tree, path.children[i]) & kTraces) != 0) return false;
    if (!MayHandOver(tree, n, bBoolean)) return false;
    const int nLast = path.children[nTaken - 1];
    out += "key('";
    out += name;
    out += pszMarker == kDescendantMarker ? "', /, '" : "', ., '";
    out += pszMarker;
    out += "')";
    for (int nPredicate : tree.At(nLast).children) tree.Emit(nPredicate, out, *this);
    tree.EmitFrom(n, tree.At(nLast).nEnd, nTaken, out, *this);
    return true;
  }
};

}  // namespace

std::string RewriteNamedSteps(const std::string& s, bool bPattern, bool bBoolean) {
  // A text with neither a preceding axis nor "//" has no step to take, and
  // most have neither: they are not read into a tree.
  if (s.find("preceding") == std::string::npos && s.find("//") == std::string::npos) return s;
  const XPathTree tree(s);
  if (!tree.Ok()) return s;
  std::string out;
  out.reserve(s.size());
  tree.Emit(tree.Root(), out, Rewriter{tree, bPattern, bBoolean});
  return out;
}

NamedSteps::NamedSteps(xsltTransformContext* pContext, DocumentIndex& documents)
    : m_pRun(RunState::Of(pContext)) {
  if (m_pRun == nullptr || m_pRun->pStepDocuments != nullptr) {
    m_pRun = nullptr;
    return;
  }
  m_pRun->pStepDocuments = &documents;
}

NamedSteps::~NamedSteps() {
  if (m_pRun != nullptr) m_pRun->pStepDocuments = nullptr;
}

bool AnswerNamedStep(xmlXPathParserContext* pParser, int nArgs) {
  const char marker = MarkerOf(pParser, nArgs);
  if (marker == 0) return false;
  XmlPtr<xmlXPathObject> markerArg(valuePop(pParser));
  XmlPtr<xmlXPathObject> from(valuePop(pParser));
  XmlPtr<xmlXPathObject> name(valuePop(pParser));
  // The rewrite passes a name literal and `.` or `/`: one node.
  if (!from || from->type != XPATH_NODESET || from->nodesetval == nullptr ||
      from->nodesetval->nodeNr != 1 || !name || name->type != XPATH_STRING ||
      name->stringval == nullptr) {
    xmlXPathErr(pParser, XPATH_INVALID_TYPE);
    return true;
  }
  if (!NoThrowAtCBoundary([&] {
    xmlNodeSet* pSet = StepNodes(pParser, marker, reinterpret_cast<const char*>(name->stringval),
                                 from->nodesetval->nodeTab[0]);
    xmlXPathObject* pResult = pSet != nullptr ? xmlXPathWrapNodeSet(pSet) : nullptr;
    if (pResult == nullptr) {
      xmlXPathFreeNodeSet(pSet);
      xmlXPathErr(pParser, XPATH_MEMORY_ERROR);
      return;
    }
    valuePush(pParser, pResult);
  })) {
    NoteFailedAllocation();
    xmlXPathErr(pParser, XPATH_MEMORY_ERROR);
  }
  return true;
}

}  // namespace quillon
