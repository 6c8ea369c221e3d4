#include "engine/speedups/KeyIndex.h"

#include "engine/speedups/FirstKey.h"
#include "engine/speedups/NamedSteps.h"
#include "engine/speedups/NodeSets.h"
#include "engine/speedups/SpeedUps.h"
#include "engine/CBoundary.h"
#include "engine/LibraryMemory.h"
#include "engine/RunState.h"
#include "engine/XmlPtr.h"

#include <libxml/xpathInternals.h>
#include <libxslt/documents.h>
#include <libxslt/extensions.h>
#include <libxslt/functions.h>
#include <libxslt/keys.h>

#include <algorithm>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quillon {

namespace {

using XmlChars = XmlPtr<xmlChar>;

// What a call returns of key()'s result: all of it, its first node, or the
// node that generate-id() would pick from it.
enum class KeyPart { kAll, kFirst, kGroupId };

// A key name resolved as libxslt resolves it: a QName's prefix through the
// expression's namespaces, anything else taken whole with no namespace.
struct KeyName {
  XmlChars pszLocal;
  const xmlChar* pszUri = nullptr;
};

// False when the prefix is unbound; libxslt's own function reports that.
bool ResolveKeyName(xmlXPathContext* pXPath, const xmlChar* pszName, KeyName& name) {
  xmlChar* pszPrefix = nullptr;
  name.pszLocal.reset(xmlSplitQName2(pszName, &pszPrefix));
  XmlChars prefix(pszPrefix);
  if (!name.pszLocal) {
    name.pszLocal.reset(xmlStrdup(pszName));
    return name.pszLocal != nullptr;
  }
  if (prefix) name.pszUri = xmlXPathNsLookup(pXPath, prefix.get());
  return !prefix || name.pszUri != nullptr;
}

// The key tables of the document that holds the context node (the input or
// a document from document()); null for a node of a result tree fragment or
// anything libxslt would report as an internal error.
xsltDocument* ContextDocument(xsltTransformContext* pTransform, xmlXPathContext* pXPath) {
  xmlNode* pNode = pXPath->node;
  if (pNode == nullptr) return nullptr;
  if (pNode->type == XML_NAMESPACE_DECL) {
    // libxml2 keeps a namespace node's element in its next field.
    xmlNs* pNs = reinterpret_cast<xmlNs*>(pNode);
    if (pNs->next == nullptr || pNs->next->type != XML_ELEMENT_NODE) return nullptr;
    pNode = reinterpret_cast<xmlNode*>(pNs->next);
  }
  xmlDoc* pDoc = pNode->doc;
  if (pDoc == nullptr) return nullptr;
  if (pTransform->document != nullptr && pTransform->document->doc == pDoc)
    return pTransform->document;
  if (pDoc->name != nullptr && pDoc->name[0] == ' ') return nullptr;
  return xsltFindDocument(pTransform, pDoc);
}

// Looks value up in the named key of pDocument. The set stays the key
// table's: it is only read, before the next lookup.
const xmlNodeSet* Lookup(xsltTransformContext* pTransform, xsltDocument* pDocument,
                         const KeyName& name, const xmlChar* pszValue) {
  xsltDocument* pPrevious = pTransform->document;
  pTransform->document = pDocument;
  const xmlNodeSet* pFound = xsltGetKey(pTransform, name.pszLocal.get(), name.pszUri, pszValue);
  pTransform->document = pPrevious;
  return pFound;
}

// Keeps only the first node of the node-set on top of the stack, as the
// predicate [1] does on a function's result (no sorting: the set's own
// order). Key results hold no namespace nodes, so nothing else needs freeing.
void KeepFirstNode(xmlXPathParserContext* pParser) {
  xmlXPathObject* pTop = pParser->value;
  if (pParser->error == XPATH_EXPRESSION_OK && pTop != nullptr && pTop->type == XPATH_NODESET &&
      pTop->nodesetval != nullptr && pTop->nodesetval->nodeNr > 1)
    pTop->nodesetval->nodeNr = 1;
}

// The node of set that generate-id() gives the id of: libxslt's function
// takes the first node and replaces it by each later one that libxml2's
// comparison puts before it; the same comparisons in the same order find
// the same node.
xmlNode* GenerateIdPick(const xmlNodeSet* pSet) {
  xmlNode* pPick = pSet->nodeTab[0];
  for (int i = 1; i < pSet->nodeNr; ++i)
    if (xmlXPathCmpNodes(pPick, pSet->nodeTab[i]) == -1) pPick = pSet->nodeTab[i];
  return pPick;
}

// Each key group's pick, found once: a group is a set of libxslt's key
// tables, which stay as they are for the transformation once built; its
// size and block are kept too, so that a set that changed is never taken
// for the one seen.
//
}  // namespace

// Bound: one entry per group asked, at most the key tables' size. Made for
// each transformation: the tables of another may reuse the addresses.
class GroupPicks {
 public:
  xmlNode* PickOf(const xmlNodeSet* pGroup) {
    Pick& pick = m_picks[pGroup];
    if (pick.pNode == nullptr || pick.nNodes != pGroup->nodeNr || pick.pBlock != pGroup->nodeTab)
      pick = Pick{GenerateIdPick(pGroup), pGroup->nodeNr, pGroup->nodeTab};
    return pick.pNode;
  }

 private:
  struct Pick {
    xmlNode* pNode = nullptr;
    int nNodes = 0;
    const xmlNode* const* pBlock = nullptr;
  };
  std::unordered_map<const xmlNodeSet*, Pick> m_picks;
};

namespace {

// The pick of a group of the run's key tables.
xmlNode* PickOf(RunState* pRun, const xmlNodeSet* pGroup) {
  return pRun != nullptr && pRun->pGroupPicks != nullptr ? pRun->pGroupPicks->PickOf(pGroup)
                                                         : GenerateIdPick(pGroup);
}

// Leaves in pSet only generate-id()'s pick of it. Key results hold no
// namespace nodes, so nothing else needs freeing.
void KeepOnlyPick(xmlNodeSet* pSet) {
  if (pSet == nullptr || pSet->nodeNr <= 1) return;
  pSet->nodeTab[0] = GenerateIdPick(pSet);
  pSet->nodeNr = 1;
}

// Keeps only generate-id()'s pick of the node-set on top of the stack.
void KeepGenerateIdPick(xmlXPathParserContext* pParser) {
  xmlXPathObject* pTop = pParser->value;
  if (pParser->error == XPATH_EXPRESSION_OK && pTop != nullptr && pTop->type == XPATH_NODESET)
    KeepOnlyPick(pTop->nodesetval);
}

// The one reading of the switch, shared by key() and the first-only calls.
bool KeyIndexEnabled(const RunState* pRun) {
  return pRun != nullptr && pRun->Enabled(SpeedUp::kKeyIndex);
}

// key(name, value) with libxslt's results: for a string, the key table's
// nodes in the table's order; for a node-set, the sets of each node's string
// value one after the other, a node that is already there left out. The key
// tables hold no namespace nodes, so their node pointers are copied as they
// are, in one block. With kFirst, only the first node of that result is
// returned, without copying the rest; with kGroupId, only the node that
// generate-id() would pick from it.
void LookUpKey(xmlXPathParserContext* pParser, int nArgs, KeyPart part) {
  const bool bFirstOnly = part == KeyPart::kFirst;
  xsltTransformContext* pTransform = xsltXPathGetTransformContext(pParser);
  RunState* pRun = RunState::Of(pTransform);
  const bool bIndexEnabled = KeyIndexEnabled(pRun);
  xmlXPathObject* pValue = nArgs == 2 && pParser->valueNr >= 2 ? pParser->value : nullptr;
  xmlXPathObject* pName = pValue ? pParser->valueTab[pParser->valueNr - 2] : nullptr;
  KeyName name;
  xsltDocument* pDocument = nullptr;
  const bool bOurs = bIndexEnabled && pTransform != nullptr && pName != nullptr &&
                     pName->type == XPATH_STRING && pName->stringval != nullptr &&
                     (pValue->type == XPATH_STRING || pValue->type == XPATH_NODESET) &&
                     ResolveKeyName(pParser->context, pName->stringval, name) &&
                     (pDocument = ContextDocument(pTransform, pParser->context)) != nullptr;
  if (!bOurs) {
    xsltKeyFunction(pParser, nArgs);
    if (bFirstOnly) KeepFirstNode(pParser);
    if (part == KeyPart::kGroupId) KeepGenerateIdPick(pParser);
    return;
  }
  pRun->Count(SpeedUp::kKeyIndex);
  valuePop(pParser);
  valuePop(pParser);
  XmlPtr<xmlXPathObject> value(pValue);
  XmlPtr<xmlXPathObject> keyName(pName);

  xmlNodeSet* pResult = nullptr;
  if (pValue->type == XPATH_STRING) {
    const xmlNodeSet* pFound = Lookup(pTransform, pDocument, name, pValue->stringval);
    const int nFound = pFound ? pFound->nodeNr : 0;
    if (part == KeyPart::kGroupId && nFound > 0) {
      xmlNode* pPick = PickOf(pRun, pFound);
      pResult = NewNodeSet(&pPick, 1);
    } else {
      pResult =
          NewNodeSet(nFound ? pFound->nodeTab : nullptr, bFirstOnly ? std::min(nFound, 1) : nFound);
    }
  } else {
    const xmlNodeSet* pValues = pValue->nodesetval;
    const int nValues = pValues ? pValues->nodeNr : 0;
    std::vector<xmlNode*> nodes;
    std::unordered_set<const xmlNode*> seen;
    for (int i = 0; i < nValues; ++i) {
      XmlChars pszValue(xmlXPathCastNodeToString(pValues->nodeTab[i]));
      const xmlNodeSet* pFound =
          pszValue ? Lookup(pTransform, pDocument, name, pszValue.get()) : nullptr;
      if (pFound == nullptr || pFound->nodeNr == 0) continue;
      // The first node of the first value that finds any is the result's
      // first node: nothing before it can be a duplicate.
      if (part == KeyPart::kGroupId && nValues == 1) {
        nodes.assign(1, PickOf(pRun, pFound));
        break;
      }
      if (nValues == 1 || bFirstOnly) {
        nodes.assign(pFound->nodeTab, pFound->nodeTab + (bFirstOnly ? 1 : pFound->nodeNr));
        break;
      }
      for (int j = 0; j < pFound->nodeNr; ++j)
        if (seen.insert(pFound->nodeTab[j]).second) nodes.push_back(pFound->nodeTab[j]);
    }
    pResult = NewNodeSet(nodes.data(), static_cast<int>(nodes.size()));
    // Several values: their groups one after the other, picked from whole.
    if (part == KeyPart::kGroupId) KeepOnlyPick(pResult);
  }
  if (pResult == nullptr) {
    pParser->error = XPATH_MEMORY_ERROR;
    return;
  }
  valuePush(pParser, xmlXPathWrapNodeSet(pResult));
}

// Called from libxml2's C code, which no exception may cross.
void KeyFunction(xmlXPathParserContext* pParser, int nArgs, KeyPart part) {
  if (!NoThrowAtCBoundary([&] {
    LookUpKey(pParser, nArgs, part);
  })) {
    NoteFailedAllocation();
    xmlXPathErr(pParser, XPATH_MEMORY_ERROR);
  }
}

// Whether the top of the stack is the marker pszMarker of a rewrite.
bool Marked(xmlXPathParserContext* pParser, int nArgs, const char* pszMarker) {
  const xmlXPathObject* pTop = pParser->value;
  return nArgs == 3 && pParser->valueNr >= 3 && pTop != nullptr && pTop->type == XPATH_STRING &&
         pTop->stringval != nullptr && xmlStrEqual(pTop->stringval, BAD_CAST pszMarker);
}

// key() in the context's function table: the named steps' calls from their
// lists, the first-key calls first-only, the others through the index when
// it is on, through libxslt's key() when not.
void KeyCall(xmlXPathParserContext* pParser, int nArgs) {
  if (AnswerNamedStep(pParser, nArgs)) return;
  RunState* pRun = RunState::Of(pParser);
  if (Marked(pParser, nArgs, kFirstKeyMarker)) {
    xmlXPathFreeObject(valuePop(pParser));
    if (pRun != nullptr) pRun->Count(SpeedUp::kFirstKey);
    KeyFunction(pParser, 2, KeyPart::kFirst);
  } else if (Marked(pParser, nArgs, kGroupIdMarker)) {
    xmlXPathFreeObject(valuePop(pParser));
    if (pRun != nullptr) pRun->Count(SpeedUp::kGroupIds);
    KeyFunction(pParser, 2, KeyPart::kGroupId);
  } else if (KeyIndexEnabled(pRun)) {
    KeyFunction(pParser, nArgs, KeyPart::kAll);
  } else {
    xsltKeyFunction(pParser, nArgs);
  }
}

}  // namespace

KeyCalls::KeyCalls(xsltTransformContext* pContext, bool bMarkedCalls)
    : m_pRun(RunState::Of(pContext)) {
  if (m_pRun == nullptr || (!bMarkedCalls && !KeyIndexEnabled(m_pRun))) return;
  if (bMarkedCalls) {
    m_pPicks = std::make_unique<GroupPicks>();
    m_pRun->pGroupPicks = m_pPicks.get();
  }
  ReplaceXPathFunction(pContext, "key", KeyCall);
}

KeyCalls::~KeyCalls() {
  if (m_pPicks) m_pRun->pGroupPicks = nullptr;
}

}  // namespace quillon
