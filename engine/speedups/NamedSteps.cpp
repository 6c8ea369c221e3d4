#include "engine/speedups/NamedSteps.h"

#include "engine/speedups/ExpressionText.h"
#include "engine/speedups/NodeSets.h"
#include "engine/speedups/SpeedUps.h"
#include "engine/LibraryMemory.h"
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

// --- The rewrite ------------------------------------------------------------

// What the scans below keep of the text before the current place: the last
// character outside blanks and literals, '\0' at the start, 'n' after a name
// (which may end in '-' or '.') and this one after an operator name (and,
// or, div, mod).
constexpr char kOperatorName = '&';

bool EndsOperand(char cLast) {
  return IsNameChar(cLast) || cLast == ')' || cLast == ']' || cLast == '\'' || cLast == '"' ||
         cLast == '*';
}

// A name is an operator only where an operand has just ended; elsewhere it
// names an element (XPath's own rule).
bool IsOperatorName(std::string_view word, char cLast) {
  return (word == "and" || word == "or" || word == "div" || word == "mod") && EndsOperand(cLast);
}

// Whether a location path may begin after cLast: at the start, after an
// opening bracket, a comma or an operator. '*' is left out, as it may be a
// name test.
bool StartsOperand(char cLast) {
  return cLast == '\0' || cLast == kOperatorName || std::strchr("([,|=<>+-", cLast) != nullptr;
}

std::string Trimmed(const std::string& s) {
  const size_t nFirst = SkipSpace(s, 0);
  size_t nEnd = s.size();
  while (nEnd > nFirst && IsSpace(s[nEnd - 1])) --nEnd;
  return s.substr(nFirst, nEnd - nFirst);
}

// Whether the whole text is one call of a function whose value is a boolean.
bool IsBooleanCall(const std::string& t) {
  static constexpr std::string_view kBooleanFunctions[] = {
      "not", "boolean", "true", "false", "contains", "starts-with", "lang"};
  const size_t nName = PastName(t, 0);
  const size_t nOpen = SkipSpace(t, nName);
  if (nName == 0 || nOpen >= t.size() || t[nOpen] != '(') return false;
  int nCommas = 0;
  if (MatchingBracket(t, nOpen, nCommas) != t.size() - 1) return false;
  const std::string_view name(t.data(), nName);
  return std::find(std::begin(kBooleanFunctions), std::end(kBooleanFunctions), name) !=
         std::end(kBooleanFunctions);
}

// Whether a predicate keeps the same nodes of a list in any order: it names
// neither position() nor last() (nor anything else so called), and its
// value is a boolean or a node-set whatever it evaluates to, never a
// number. That holds when a comparison, `and` or `or` stands at its top
// level (they bind loosest), when it is one call of a boolean function, and
// when it is a plain location path (names, @, /, :, *, ., | and
// predicates). Anything else, a variable too, may be a number.
bool IsOrderFreeTest(const std::string& predicate) {
  const std::string t = Trimmed(predicate);
  if (t.empty()) return false;
  int nDepth = 0;
  char cLast = '\0';
  bool bComparison = false;
  bool bPath = true;
  for (size_t i = 0; i < t.size();) {
    const char c = t[i];
    if (c == '\'' || c == '"') {
      i = PastLiteral(t, i);
      if (i == std::string::npos) return false;
      bPath = bPath && nDepth > 0;
      cLast = c;
      continue;
    }
    if (IsNameStart(c)) {
      const size_t j = PastName(t, i);
      const std::string_view word(t.data() + i, j - i);
      if (word == "position" || word == "last") return false;
      if (nDepth == 0 && IsOperatorName(word, cLast)) {
        if (word == "and" || word == "or") bComparison = true;
        bPath = false;
        cLast = kOperatorName;
      } else {
        cLast = 'n';
      }
      i = j;
      continue;
    }
    if (c == '(' || c == '[') {
      bPath = bPath && (c == '[' || nDepth > 0);
      ++nDepth;
    } else if (c == ')' || c == ']') {
      --nDepth;
    } else if (nDepth == 0) {
      if (c == '=' || c == '<' || c == '>') {
        bComparison = true;
      } else if (c == '*') {
        bPath = bPath && (cLast == '\0' || cLast == '/' || cLast == '@' || cLast == ':' ||
                          cLast == '|');
      } else if (c != '@' && c != '/' && c != ':' && c != '.' && c != '|') {
        bPath = false;  // a blank, a digit, $, an arithmetic operator, ...
      }
    }
    if (!IsSpace(c)) cLast = c;
    ++i;
  }
  if (bComparison) return true;
  const bool bStartsPath = IsNameStart(t[0]) || t[0] == '@' || t[0] == '/' || t[0] == '*' ||
                           (t[0] == '.' && (t.size() == 1 || !(t[1] >= '0' && t[1] <= '9')));
  return (bPath && bStartsPath) || IsBooleanCall(t);
}

// A step that the rewrite takes: its axis, its name and its predicates, and
// the index just past its last predicate (or its name). A `preceding::name`
// without predicates may carry a `//descendant[p]` step along.
struct NamedStep {
  bool bPreceding = false;
  std::string name;
  std::string descendant;
  std::vector<std::string> predicates;
  size_t nEnd = 0;
};

// Reads a name test at i (after blanks) into name, with nNameEnd just past
// it and nNext at the first character after it and its blanks; false when
// there is none, or a prefix, an axis or a node type test.
bool ReadNameTest(const std::string& s, size_t i, std::string& name, size_t& nNameEnd,
                  size_t& nNext) {
  const size_t nName = SkipSpace(s, i);
  nNameEnd = PastName(s, nName);
  if (nNameEnd == nName) return false;
  nNext = SkipSpace(s, nNameEnd);
  if (nNext < s.size() && (s[nNext] == ':' || s[nNext] == '(')) return false;
  name = s.substr(nName, nNameEnd - nName);
  return true;
}

// Reads the order-free predicates from nNext on; nEnd goes past the last.
bool ReadPredicates(const std::string& s, size_t nNext, std::vector<std::string>& predicates,
                    size_t& nEnd) {
  while (nNext < s.size() && s[nNext] == '[') {
    int nCommas = 0;
    const size_t nClose = MatchingBracket(s, nNext, nCommas);
    if (nClose == std::string::npos) return false;
    predicates.push_back(s.substr(nNext + 1, nClose - nNext - 1));
    if (!IsOrderFreeTest(predicates.back())) return false;
    nEnd = nClose + 1;
    nNext = SkipSpace(s, nEnd);
  }
  return true;
}

// Reads `preceding::name[p]...`, `preceding::name//descendant[p]...` or
// `//name[p]...` at i into step; false when the text there is no such step
// with order-free predicates.
bool ReadNamedStep(const std::string& s, size_t i, NamedStep& step) {
  size_t nName = 0;
  if (s[i] == '/') {
    if (i + 1 >= s.size() || s[i + 1] != '/') return false;
    nName = i + 2;
    step.bPreceding = false;
  } else {
    const size_t nAxisEnd = PastName(s, i);
    if (s.compare(i, nAxisEnd - i, "preceding") != 0) return false;
    const size_t nColons = SkipSpace(s, nAxisEnd);
    if (s.compare(nColons, 2, "::") != 0) return false;
    nName = nColons + 2;
    step.bPreceding = true;
  }
  size_t nNext = 0;
  if (!ReadNameTest(s, nName, step.name, step.nEnd, nNext)) return false;
  if (step.bPreceding && s.compare(nNext, 2, "//") == 0) {
    NamedStep inner;
    size_t nInnerNext = 0;
    if (ReadNameTest(s, nNext + 2, inner.name, inner.nEnd, nInnerNext)) {
      if (ReadPredicates(s, nInnerNext, inner.predicates, inner.nEnd)) {
        step.descendant = inner.name;
        step.predicates = std::move(inner.predicates);
        step.nEnd = inner.nEnd;
        return true;
      }
    }
  }
  return ReadPredicates(s, nNext, step.predicates, step.nEnd);
}

// --- The answers -------------------------------------------------------------

struct Active {
  xsltTransformContext* pContext = nullptr;
  DocumentIndex* pDocuments = nullptr;
};
Active g_active;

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
bool FindPrecedingStart(xmlNode* pNode, const std::string& name, PrecedingStart& start) {
  start.pFrom = pNode->type == XML_ATTRIBUTE_NODE ? pNode->parent : pNode;
  if (start.pFrom == nullptr || start.pFrom->type != XML_ELEMENT_NODE) return false;
  start.pTable = g_active.pDocuments->Find(start.pFrom->doc);
  uint32_t nFrom = 0;
  if (start.pTable == nullptr || !DocumentIndex::PlaceOf(*start.pTable, start.pFrom, nFrom))
    return false;
  start.pNamed = &g_active.pDocuments->Named(*start.pTable, start.pFrom->doc, name);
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
bool PrecedingFromIndex(xmlNode* pNode, const std::string& name, xmlNodeSet*& pSet) {
  PrecedingStart start;
  if (!FindPrecedingStart(pNode, name, start)) return false;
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
bool PrecedingDescendantsFromIndex(xmlNode* pNode, const std::string& ancestorName,
                                   const std::string& name, xmlNodeSet*& pSet) {
  PrecedingStart start;
  if (!FindPrecedingStart(pNode, name, start)) return false;
  const std::vector<xmlNode*>& nearest = g_active.pDocuments->NearestAncestors(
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
bool DescendantsFromIndex(xmlNode* pRoot, const std::string& name, const NamedElements*& pNamed) {
  if (pRoot->type != XML_DOCUMENT_NODE) return false;
  xmlDoc* pDoc = reinterpret_cast<xmlDoc*>(pRoot);
  DocumentIndex::Table* pTable = g_active.pDocuments->Find(pDoc);
  if (pTable == nullptr) return false;
  pNamed = &g_active.pDocuments->Named(*pTable, pDoc, name);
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
  const bool bIndexed = g_active.pContext != nullptr &&
                        g_active.pContext == xsltXPathGetTransformContext(pParser);
  if (bIndexed && marker == 'd') {
    const NamedElements* pNamed = nullptr;
    if (DescendantsFromIndex(pNode, name, pNamed)) {
      CountSpeedUp(SpeedUp::kNamedSteps);
      return NewNodeSet(pNamed->nodes.data(), static_cast<int>(pNamed->nodes.size()));
    }
  } else if (bIndexed) {
    xmlNodeSet* pSet = nullptr;
    const size_t nSlashes = name.find("//");
    const bool bFound =
        marker == 'p' ? PrecedingFromIndex(pNode, name, pSet)
        : nSlashes != std::string::npos &&
            PrecedingDescendantsFromIndex(pNode, name.substr(0, nSlashes),
                                          name.substr(nSlashes + 2), pSet);
    if (bFound) {
      CountSpeedUp(SpeedUp::kNamedSteps);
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

// Splits an expression at the unions of its top level; false when a
// literal or a bracket is not closed (never in a group's balanced text).
bool SplitUnion(const std::string& s, std::vector<std::string>& branches) {
  size_t nStart = 0;
  for (size_t i = 0; i < s.size();) {
    const char c = s[i];
    if (c == '\'' || c == '"') {
      i = PastLiteral(s, i);
      if (i == std::string::npos) return false;
      continue;
    }
    if (c == '(' || c == '[') {
      int nCommas = 0;
      i = MatchingBracket(s, i, nCommas);
      if (i == std::string::npos) return false;
    } else if (c == '|') {
      branches.push_back(Trimmed(s.substr(nStart, i - nStart)));
      nStart = i + 1;
    }
    ++i;
  }
  branches.push_back(Trimmed(s.substr(nStart)));
  return true;
}

// Whether the group `(inner)` followed by the predicates `[first]...` may be
// rewritten inside. libxml2 answers `(A | B)[1]` and `(A | B)[last()]` by
// evaluating the branches one after the other, the later ones only as far as
// the nodes found so far leave open, and swaps the branches for the next
// time by how many nodes each visited. A step made a call visits none and is
// never cut short, so the other branches would be evaluated in another order
// and cut otherwise, and libxml2's cut does not always keep its answer. It
// does keep it for [1] on steps along document order: each branch keeps
// every node before the first that the others found. So such a group is
// rewritten only under [1] and when every branch is a single //name step;
// under any other predicate that may count positions it is left as written.
bool MayRewriteGroup(const std::string& inner, const std::vector<std::string>& predicates) {
  bool bLimited = false;
  for (const std::string& predicate : predicates)
    bLimited = bLimited || !IsOrderFreeTest(predicate);
  if (!bLimited) return true;
  if (predicates.size() != 1 || Trimmed(predicates.front()) != "1") return false;
  std::vector<std::string> branches;
  if (!SplitUnion(inner, branches)) return false;
  for (const std::string& branch : branches) {
    NamedStep step;
    if (branch.empty() || !ReadNamedStep(branch, 0, step) || step.nEnd != branch.size() ||
        step.bPreceding)
      return false;
  }
  return true;
}

// The predicates that follow s's group closing at nClose.
std::vector<std::string> PredicatesAfter(const std::string& s, size_t nClose) {
  std::vector<std::string> predicates;
  size_t nNext = SkipSpace(s, nClose + 1);
  while (nNext < s.size() && s[nNext] == '[') {
    int nCommas = 0;
    const size_t nEnd = MatchingBracket(s, nNext, nCommas);
    if (nEnd == std::string::npos) break;
    predicates.push_back(s.substr(nNext + 1, nEnd - nNext - 1));
    nNext = SkipSpace(s, nEnd + 1);
  }
  return predicates;
}

}  // namespace

std::string RewriteNamedSteps(const std::string& s, bool bPattern) {
  std::string out;
  out.reserve(s.size());
  char cLast = '\0';
  int nBrackets = 0;
  size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    NamedStep step;
    if ((c == '/' || IsNameStart(c)) && StartsOperand(cLast) && (!bPattern || nBrackets > 0) &&
        ReadNamedStep(s, i, step)) {
      out += "key('";
      out += step.name;
      if (!step.descendant.empty()) out += "//" + step.descendant;
      out += step.bPreceding ? "', ., '" : "', /, '";
      out += !step.bPreceding             ? kDescendantMarker
             : step.descendant.empty() ? kPrecedingMarker
                                       : kPrecedingDescendantMarker;
      out += "')";
      for (const std::string& predicate : step.predicates)
        out += '[' + RewriteNamedSteps(predicate, false) + ']';
      cLast = ']';
      i = step.nEnd;
      continue;
    }
    if (c == '(' && StartsOperand(cLast)) {  // a group, not a call
      int nCommas = 0;
      const size_t nClose = MatchingBracket(s, i, nCommas);
      if (nClose == std::string::npos) return s;
      const std::string inner = s.substr(i + 1, nClose - i - 1);
      if (!MayRewriteGroup(inner, PredicatesAfter(s, nClose))) {
        out.append(s, i, nClose + 1 - i);
        cLast = ')';
        i = nClose + 1;
        continue;
      }
    }
    if (IsNameStart(c)) {
      const size_t j = PastName(s, i);
      const bool bOperator = IsOperatorName(std::string_view(s.data() + i, j - i), cLast);
      out.append(s, i, j - i);
      cLast = bOperator ? kOperatorName : 'n';
      i = j;
      continue;
    }
    i = CopyToken(s, i, out, cLast, nBrackets);
    if (i == std::string::npos) return s;
  }
  return out;
}

NamedSteps::NamedSteps(xsltTransformContext* pContext, DocumentIndex& documents) {
  if (pContext == nullptr || g_active.pContext != nullptr) return;
  g_active = {pContext, &documents};
  m_bActive = true;
}

NamedSteps::~NamedSteps() {
  if (m_bActive) g_active = Active();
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
  try {
    xmlNodeSet* pSet = StepNodes(pParser, marker, reinterpret_cast<const char*>(name->stringval),
                                 from->nodesetval->nodeTab[0]);
    xmlXPathObject* pResult = pSet != nullptr ? xmlXPathWrapNodeSet(pSet) : nullptr;
    if (pResult == nullptr) {
      xmlXPathFreeNodeSet(pSet);
      xmlXPathErr(pParser, XPATH_MEMORY_ERROR);
      return true;
    }
    valuePush(pParser, pResult);
  } catch (const std::bad_alloc&) {
    NoteFailedAllocation();
    xmlXPathErr(pParser, XPATH_MEMORY_ERROR);
  }
  return true;
}

}  // namespace quillon
