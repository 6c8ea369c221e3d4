#include "engine/speedups/NumberIndex.h"

#include "engine/CBoundary.h"
#include "engine/StructuredError.h"
#include "engine/StylesheetElements.h"
#include "engine/speedups/DocumentIndex.h"
#include "engine/RunState.h"
#include "engine/speedups/SpeedUps.h"
#include "engine/speedups/XPathFunctions.h"
#include "engine/speedups/XPathTree.h"

#include <libxml/xmlerror.h>
#include <libxml/xpathInternals.h>
#include <libxslt/pattern.h>
#include <libxslt/xsltInternals.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillon {

namespace {

// --- Which instructions the index may answer -------------------------------

// True when the pattern (absent: nullptr) refers to no variable and calls
// nothing but what depends on the node tested and its document alone
// (XPathFunctions.h): position() and last() count the node's siblings there,
// whatever the order the index tests the nodes in. generate-id() would
// number them in that order, current() is the instruction's node, key(),
// document() and extension functions have effects of their own. Text that is not a valid pattern only fails to be pure, it never
// compiles that far.
bool IsPurePattern(const xmlChar* pszPattern) {
  if (pszPattern == nullptr) return true;
  const XPathTree tree(reinterpret_cast<const char*>(pszPattern));
  return tree.Ok() && (EffectsWithin(tree, tree.Root(), true) & ~unsigned{kPositionSize}) == 0;
}

bool IsXsltElement(const xmlNode* pNode, const char* pszName) {
  return pNode->type == XML_ELEMENT_NODE && pNode->ns != nullptr &&
         xmlStrEqual(pNode->ns->href, XSLT_NAMESPACE) &&
         xmlStrEqual(pNode->name, reinterpret_cast<const xmlChar*>(pszName));
}

bool IsIndexable(const xsltStylePreComp* pComp) {
  const xsltNumberData& data = pComp->numdata;
  return pComp->type == XSLT_FUNC_NUMBER && pComp->func == xsltNumber && data.value == nullptr &&
         xmlStrEqual(data.level, reinterpret_cast<const xmlChar*>("any")) &&
         IsPurePattern(data.count) && IsPurePattern(data.from);
}

// --- Pattern tests that report nothing --------------------------------------

// While it lives, the reports of the transformation and of its XPath
// context are counted instead of shown: a test of the index's walk may
// reach nodes that libxslt's walk would not, and only libxslt's own walk may
// then say anything. Afterwards the context's state and the XPath context's
// last error are as they were if anything was reported.
class QuietTests {
 public:
  explicit QuietTests(xsltTransformContext* pContext)
      : m_pContext(pContext),
        m_pXPath(pContext->xpathCtxt),
        m_pfnError(pContext->error),
        m_pErrorContext(pContext->errctx),
        m_pfnXPathError(m_pXPath->error),
        m_pXPathUserData(m_pXPath->userData),
        m_state(pContext->state) {
    std::memset(&m_lastError, 0, sizeof m_lastError);
    xmlCopyError(&m_pXPath->lastError, &m_lastError);
    pContext->error = &QuietTests::Count;
    pContext->errctx = this;
    m_pXPath->error = &QuietTests::CountStructured;
    m_pXPath->userData = this;
  }

  ~QuietTests() {
    m_pContext->error = m_pfnError;
    m_pContext->errctx = m_pErrorContext;
    m_pXPath->error = m_pfnXPathError;
    m_pXPath->userData = m_pXPathUserData;
    if (!Quiet()) {
      m_pContext->state = m_state;
      xmlResetError(&m_pXPath->lastError);
      xmlCopyError(&m_lastError, &m_pXPath->lastError);
    }
    xmlResetError(&m_lastError);
  }

  QuietTests(const QuietTests&) = delete;
  QuietTests& operator=(const QuietTests&) = delete;

  // True while nothing was reported and the state did not change.
  bool Quiet() const { return m_nReports == 0 && m_pContext->state == m_state; }

 private:
  static void Count(void* pQuiet, const char*, ...) { ++static_cast<QuietTests*>(pQuiet)->m_nReports; }
  static void CountStructured(void* pQuiet, StructuredError*) {
    ++static_cast<QuietTests*>(pQuiet)->m_nReports;
  }

  xsltTransformContext* m_pContext;
  xmlXPathContext* m_pXPath;
  xmlGenericErrorFunc m_pfnError;
  void* m_pErrorContext;
  xmlStructuredErrorFunc m_pfnXPathError;
  void* m_pXPathUserData;
  xsltTransformState m_state;
  xmlError m_lastError;
  int m_nReports = 0;
};

// --- The tables -------------------------------------------------------------

struct InstructionTable {
  bool bAsked = false;  // once, and left to libxslt
  bool bUsable = false;
  Positions counted;  // with a count pattern only
  Positions fromPlaces;
};

bool HasPredicate(const xsltStylePreComp* pComp) {
  const auto* pszCount = reinterpret_cast<const char*>(pComp->numdata.count);
  const auto* pszFrom = reinterpret_cast<const char*>(pComp->numdata.from);
  return (pszCount != nullptr && std::strchr(pszCount, '[') != nullptr) ||
         (pszFrom != nullptr && std::strchr(pszFrom, '[') != nullptr);
}

void FormatCount(xsltTransformContext* pContext, xmlNode* pNode, xmlNode* pInstruction,
                 xsltStylePreComp* pComp, const std::string& count) {
  // What xsltNumber does around its call, with the count given as a value:
  // libxslt turns number(<count>) into the same double that its own count
  // would have been, and formats both alike.
  pComp->numdata.doc = pInstruction->doc;
  pComp->numdata.node = pInstruction;
  xsltNumberData data = pComp->numdata;
  data.value = reinterpret_cast<const xmlChar*>(count.c_str());
  xmlXPathContext* pXPath = pContext->xpathCtxt;
  xmlNs** ppOldNamespaces = pXPath->namespaces;
  const int nOldNamespaces = pXPath->nsNr;
  pXPath->namespaces = pComp->nsList;
  pXPath->nsNr = pComp->nsNr;
  xsltNumberFormat(pContext, &data, pNode);
  pXPath->nsNr = nOldNamespaces;
  pXPath->namespaces = ppOldNamespaces;
}

void AnyLevelNumber(xsltTransformContext* pContext, xmlNode* pNode, xmlNode* pInstruction,
                    xsltElemPreComp* pComp);

}  // namespace

struct NumberIndex::Tables {
  xsltTransformContext* pContext = nullptr;
  std::vector<xsltStylePreComp*> taken;  // instructions whose function is ours
  DocumentIndex* pDocuments = nullptr;
  // by the patterns' text and namespaces (TableKey) and the document: the
  // instructions that number alike share their table
  std::map<std::pair<std::string, const xmlDoc*>, InstructionTable> instructions;
  std::map<const xmlDoc*, int> tablesPerDocument;

  void TakeAll(xsltStylesheet* pStyle);
  InstructionTable* Instruction(xsltStylePreComp* pComp, xmlDoc* pDoc);
  bool Count(xmlNode* pNode, xsltStylePreComp* pComp, uint32_t& nCount);
};

namespace {

// libxslt's count, from the tables when they can answer for the node.
void AnyLevelNumber(xsltTransformContext* pContext, xmlNode* pNode, xmlNode* pInstruction,
                    xsltElemPreComp* pElemComp) {
  auto* pComp = reinterpret_cast<xsltStylePreComp*>(pElemComp);
  RunState* pRun = RunState::Of(pContext);
  NumberIndex::Tables* pTables = pRun != nullptr ? pRun->pNumbers : nullptr;
  if (pTables == nullptr || pTables->pContext != pContext || pNode == nullptr ||
      pInstruction == nullptr || pComp == nullptr)
    return xsltNumber(pContext, pNode, pInstruction, pElemComp);
  std::string count;
  if (!NoThrowAtCBoundary([&] {
    uint32_t nCount = 0;
    if (!pTables->Count(pNode, pComp, nCount))
      return false;
    count = std::to_string(nCount);
    return true;
  })) {
    return xsltNumber(pContext, pNode, pInstruction, pElemComp);
  }
  FormatCount(pContext, pNode, pInstruction, pComp, count);
  pRun->Count(SpeedUp::kNumberIndex);
}

}  // namespace

void NumberIndex::Tables::TakeAll(xsltStylesheet* pStyle) {
  ForEachStylesheetElement(pStyle, [this](xsltStylesheet*, xmlNode* pNode) {
    if (!IsXsltElement(pNode, "number") || pNode->psvi == nullptr) return true;
    // libxslt runs an XSLT element through the function of its precomputed
    // data.
    auto* pComp = static_cast<xsltStylePreComp*>(pNode->psvi);
    if (IsIndexable(pComp)) {
      taken.push_back(pComp);
      pComp->func = &AnyLevelNumber;
    }
    return true;
  });
}

// What makes two instructions number alike: their count and from patterns
// as written, with the namespaces their prefixes are read with.
std::string TableKey(const xsltStylePreComp* pComp) {
  std::string key;
  for (const xmlChar* psz : {pComp->numdata.count, pComp->numdata.from}) {
    key += psz != nullptr ? reinterpret_cast<const char*>(psz) : "";
    key += '\0';
  }
  for (int i = 0; i < pComp->nsNr; ++i) {
    const xmlNs* pNs = pComp->nsList[i];
    key += pNs->prefix != nullptr ? reinterpret_cast<const char*>(pNs->prefix) : "";
    key += '=';
    key += pNs->href != nullptr ? reinterpret_cast<const char*>(pNs->href) : "";
    key += '\0';
  }
  return key;
}

// How many tables of patterns one document may have: past that, the
// instructions with other patterns are left to libxslt, so the index's
// memory stays a constant times the document's.
constexpr int kMaxTablesPerDocument = 16;

// The places where the instruction's count and from patterns match in the
// document, or nullptr when testing them reported anything. Made when the
// same patterns are asked in the same document a second time: a number asked
// once costs libxslt's walk back, not a walk over the whole document.
//
// Bound: O(document) time and memory per table, at most
// kMaxTablesPerDocument tables per document, each made once.
InstructionTable* NumberIndex::Tables::Instruction(xsltStylePreComp* pComp, xmlDoc* pDoc) {
  auto key = std::make_pair(TableKey(pComp), static_cast<const xmlDoc*>(pDoc));
  auto found = instructions.find(key);
  if (found != instructions.end() && found->second.bUsable) return &found->second;
  if (found == instructions.end()) {
    instructions[std::move(key)].bAsked = true;
    return nullptr;
  }
  InstructionTable& table = found->second;
  if (!table.bAsked) return nullptr;  // tried and refused
  table.bAsked = false;
  xsltCompMatch* pCount = pComp->numdata.countPat;
  xsltCompMatch* pFrom = pComp->numdata.fromPat;
  if (pCount == nullptr && pFrom == nullptr) {
    table.bUsable = true;
    return &table;
  }
  int& nTables = tablesPerDocument[pDoc];
  if (nTables >= kMaxTablesPerDocument) return nullptr;
  ++nTables;
  bool bQuiet = false;
  {
    const QuietTests quiet(pContext);
    WalkDocument(pDoc, [&](xmlNode* pNode, uint32_t nPlace) {
      if (!quiet.Quiet()) return;
      // libxslt takes any answer but 0 as a match, its -1 for a failed test too
      if (pCount != nullptr && xsltTestCompMatchList(pContext, pNode, pCount) != 0)
        table.counted.push_back(nPlace);
      if (pFrom != nullptr && xsltTestCompMatchList(pContext, pNode, pFrom) != 0)
        table.fromPlaces.push_back(nPlace);
    });
    // as libxslt does after each number: the patterns' cached lists of
    // siblings are not kept
    if (pCount != nullptr) xsltCompMatchClearCache(pContext, pCount);
    if (pFrom != nullptr) xsltCompMatchClearCache(pContext, pFrom);
    bQuiet = quiet.Quiet();
  }
  if (!bQuiet) {
    table.counted = Positions();
    table.fromPlaces = Positions();
    return nullptr;
  }
  table.bUsable = true;
  return &table;
}

// libxslt walks back from the node over every node before it in document
// order, counting those that match the count pattern, and stops after the
// first that matches the from pattern: the matches between the last from
// match at or before the node and the node, both included.
bool NumberIndex::Tables::Count(xmlNode* pNode, xsltStylePreComp* pComp, uint32_t& nCount) {
  if (pNode->type != XML_ELEMENT_NODE || pNode->doc == nullptr) return false;
  xmlDoc* pDoc = pNode->doc;
  // A predicate's absolute paths, and some of its axes at the top of the
  // tree, start from the XPath context's document, not the node's: the
  // table holds for the node's own only.
  if (HasPredicate(pComp) && pContext->xpathCtxt->doc != pDoc) return false;
  DocumentIndex::Table* pTable = pDocuments->Find(pDoc);
  if (pTable == nullptr) return false;
  uint32_t nPlace = 0;
  if (!DocumentIndex::PlaceOf(*pTable, pNode, nPlace)) return false;
  InstructionTable* pInstruction = Instruction(pComp, pDoc);
  if (pInstruction == nullptr) return false;
  const Positions& counted = pComp->numdata.countPat != nullptr
                                 ? pInstruction->counted
                                 : pDocuments->Named(*pTable, pDoc, pNode).places;
  const Positions& froms = pInstruction->fromPlaces;
  uint32_t nFirst = 0;
  const auto afterFrom = std::upper_bound(froms.begin(), froms.end(), nPlace);
  if (afterFrom != froms.begin()) nFirst = *(afterFrom - 1);
  nCount = static_cast<uint32_t>(std::upper_bound(counted.begin(), counted.end(), nPlace) -
                                 std::lower_bound(counted.begin(), counted.end(), nFirst));
  return true;
}

NumberIndex::NumberIndex(xsltTransformContext* pContext, DocumentIndex& documents)
    : m_pRun(RunState::Of(pContext)) {
  if (m_pRun == nullptr || !m_pRun->Enabled(SpeedUp::kNumberIndex) ||
      pContext->style == nullptr || pContext->xpathCtxt == nullptr || m_pRun->pNumbers != nullptr)
    return;
  try {
    m_pTables = std::make_unique<Tables>();
    m_pTables->pContext = pContext;
    m_pTables->pDocuments = &documents;
    m_pTables->TakeAll(pContext->style);
  } catch (const std::bad_alloc&) {
    // what was taken is given back below; libxslt numbers them all
    if (m_pTables)
      for (xsltStylePreComp* pComp : m_pTables->taken) pComp->func = xsltNumber;
    m_pTables.reset();
    return;
  }
  m_pRun->pNumbers = m_pTables.get();
}

NumberIndex::~NumberIndex() {
  if (!m_pTables) return;
  for (xsltStylePreComp* pComp : m_pTables->taken) pComp->func = xsltNumber;
  m_pRun->pNumbers = nullptr;
}

}  // namespace quillon
