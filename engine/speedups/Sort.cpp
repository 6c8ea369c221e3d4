#include "engine/speedups/Sort.h"

#include "engine/RunState.h"
#include "engine/speedups/SpeedUps.h"
#include "engine/speedups/XPathFunctions.h"
#include "engine/speedups/XPathTree.h"
#include "engine/CBoundary.h"
#include "engine/LibraryMemory.h"

#include <libxml/xpathInternals.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <numeric>
#include <string_view>
#include <utility>
#include <vector>

namespace quillon {

namespace {

// Whether a secondary key may be computed by our sort. libxslt computes a
// secondary key only when two nodes tie on the keys before it, for the
// whole list in the order its sort has left it so far; ours computes it at
// the same moment, in the list's first order. So a secondary key must give
// every node the same value, and leave the same traces, whichever nodes were
// evaluated before it: it may read the tree and current(), and call nothing
// that sees the order, numbers nodes, loads documents, builds tables,
// reports names that may differ from node to node or may do anything
// (XPathFunctions.h).
bool IsOrderFreeKey(const xmlChar* pszSelect) {
  const XPathTree tree(reinterpret_cast<const char*>(pszSelect));
  return tree.Ok() && (EffectsWithin(tree, tree.Root()) & ~unsigned{kCurrentNode}) == 0;
}

// One xsl:sort's compiled form, or null.
xsltStylePreComp* SortComp(xmlNode* pSort) {
  return pSort ? static_cast<xsltStylePreComp*>(pSort->psvi) : nullptr;
}

// Whether our sort gives libxslt's result for these xsl:sort elements.
bool CanSort(xmlNode** ppSorts, int nSorts) {
  if (nSorts <= 0 || nSorts >= XSLT_MAX_SORT) return false;
  for (int i = 0; i < nSorts; ++i) {
    const xsltStylePreComp* pComp = SortComp(ppSorts[i]);
    if (pComp == nullptr || pComp->select == nullptr || pComp->comp == nullptr) return false;
    // Attribute value templates are evaluated anew at every sort.
    if ((pComp->stype == nullptr && pComp->has_stype) ||
        (pComp->order == nullptr && pComp->has_order))
      return false;
    if (pComp->has_lang || pComp->locale != nullptr) return false;
    if (i > 0 && !IsOrderFreeKey(pComp->select)) return false;
  }
  return true;
}

// libxslt's order of two numbers: NaN below every number, NaNs equal.
int CompareNumbers(double dA, double dB) {
  const bool bNanA = dA != dA, bNanB = dB != dB;
  if (bNanA || bNanB) return bNanA == bNanB ? 0 : (bNanA ? -1 : 1);
  return dA == dB ? 0 : (dA > dB ? 1 : -1);
}

// The values of one key for every node of the list, in the list's order,
// as libxslt computes them (xsltComputeSortResult, or null); released with
// the object.
class SortKeys {
 public:
  SortKeys(xmlXPathObject** ppValues, xmlNode* pSort, int nCount)
      : m_ppValues(ppValues), m_nCount(nCount) {
    const xsltStylePreComp* pComp = SortComp(pSort);
    m_bNumber = pComp->number != 0;
    m_bDescending = pComp->descending != 0;
    if (!m_ppValues) return;
    // The values side by side, so that comparing two is a load each.
    m_values.resize(nCount);
    for (int i = 0; i < nCount; ++i) {
      const xmlXPathObject* pValue = m_ppValues[i];
      Value& value = m_values[i];
      value.bPresent = pValue != nullptr;
      if (!pValue) continue;
      if (m_bNumber)
        value.dNumber = pValue->floatval;
      else
        value.pszText = pValue->stringval ? reinterpret_cast<const char*>(pValue->stringval) : "";
    }
  }
  ~SortKeys() {
    if (!m_ppValues) return;
    for (int i = 0; i < m_nCount; ++i)
      if (m_ppValues[i]) xmlXPathFreeObject(m_ppValues[i]);
    xmlFree(m_ppValues);
  }
  SortKeys(const SortKeys&) = delete;
  SortKeys& operator=(const SortKeys&) = delete;

  bool Computed() const { return m_ppValues != nullptr; }

  // libxslt's comparison of the nodes at list positions a and b: numbers
  // with NaN below every number, text by bytes (xmlStrcmp's order), the
  // direction applied; a node without a value after one with a value, in
  // either direction.
  int Compare(int a, int b) const {
    const Value& valueA = m_values[a];
    const Value& valueB = m_values[b];
    if (!valueA.bPresent || !valueB.bPresent)
      return valueA.bPresent == valueB.bPresent ? 0 : (valueA.bPresent ? -1 : 1);
    int nOrder;
    if (m_bNumber) {
      nOrder = CompareNumbers(valueA.dNumber, valueB.dNumber);
    } else {
      nOrder = std::strcmp(valueA.pszText, valueB.pszText);
      nOrder = nOrder == 0 ? 0 : (nOrder > 0 ? 1 : -1);
    }
    return m_bDescending ? -nOrder : nOrder;
  }

 private:
  struct Value {
    double dNumber = 0;
    const char* pszText = nullptr;
    bool bPresent = false;
  };
  xmlXPathObject** m_ppValues;
  std::vector<Value> m_values;
  int m_nCount;
  bool m_bNumber = false;
  bool m_bDescending = false;
};

// libxslt's comparison of two values of one key (neither null, no
// language), the direction applied.
int CompareValues(const xmlXPathObject* pA, const xmlXPathObject* pB, const xsltStylePreComp* pComp) {
  int nOrder;
  if (pComp->number) {
    nOrder = CompareNumbers(pA->floatval, pB->floatval);
  } else {
    nOrder = xmlStrcmp(pA->stringval, pB->stringval);
  }
  return pComp->descending ? -nOrder : nOrder;
}

// libxslt's own sort (xsltDefaultSortFunction, less languages and
// attribute value templates, which CanSort leaves to it) from the point
// where it has computed the first key, ppFirst, whose array it takes: its
// Shell sort step by step, with each further key computed for the whole
// list, in the order of the list at that moment, when two nodes first tie
// on every key before it. For a first key that could not be computed for
// every node (the transformation has stopped): the evaluations that libxslt
// still makes then report, and in its order.
void LibxsltSort(xsltTransformContext* pContext, xmlNode** ppSorts, int nSorts,
                 xmlXPathObject** ppFirst) {
  xmlNodeSet* pList = pContext->nodeList;
  const int nLen = pList->nodeNr;
  std::vector<xmlXPathObject**> tabs(nSorts, nullptr);
  tabs[0] = ppFirst;
  xmlXPathObject** ppResults = ppFirst;
  const xsltStylePreComp* pFirstComp = SortComp(ppSorts[0]);
  for (int nIncr = nLen / 2; nIncr > 0; nIncr /= 2) {
    for (int i = nIncr; i < nLen; ++i) {
      if (ppResults[i] == nullptr) continue;
      for (int j = i - nIncr; j >= 0; j -= nIncr) {
        int nTest = ppResults[j] == nullptr
                        ? 1
                        : CompareValues(ppResults[j], ppResults[j + nIncr], pFirstComp);
        for (int nDepth = 1; nTest == 0 && nDepth < nSorts; ++nDepth) {
          const xsltStylePreComp* pComp = SortComp(ppSorts[nDepth]);
          if (pComp == nullptr) break;
          if (tabs[nDepth] == nullptr)
            tabs[nDepth] = xsltComputeSortResult(pContext, ppSorts[nDepth]);
          xmlXPathObject** ppRes = tabs[nDepth];
          if (ppRes == nullptr) break;
          if (ppRes[j] == nullptr) {
            if (ppRes[j + nIncr] != nullptr) nTest = 1;
          } else if (ppRes[j + nIncr] == nullptr) {
            nTest = -1;
          } else {
            nTest = CompareValues(ppRes[j], ppRes[j + nIncr], pComp);
          }
        }
        if (nTest == 0) nTest = ppResults[j]->index > ppResults[j + nIncr]->index;
        if (nTest <= 0) break;
        std::swap(ppResults[j], ppResults[j + nIncr]);
        std::swap(pList->nodeTab[j], pList->nodeTab[j + nIncr]);
        for (int nDepth = 1; nDepth < nSorts && tabs[nDepth] != nullptr; ++nDepth)
          std::swap(tabs[nDepth][j], tabs[nDepth][j + nIncr]);
      }
    }
  }
  for (xmlXPathObject** ppTab : tabs) {
    if (ppTab == nullptr) continue;
    for (int i = 0; i < nLen; ++i) xmlXPathFreeObject(ppTab[i]);
    xmlFree(ppTab);
  }
}

// Sorts the context's node list as libxslt does: by each key in turn, ties
// in the list's order. A further key is computed, for the whole list, only
// when two nodes tie on every key before it, which is also exactly when
// libxslt computes it.
void SortNodeList(xsltTransformContext* pContext, xmlNode** ppSorts, int nSorts) {
  xmlNodeSet* pList = pContext->nodeList;
  if (pList == nullptr || pList->nodeNr <= 1 || ppSorts == nullptr || SortComp(ppSorts[0]) == nullptr)
    return;
  if (!CanSort(ppSorts, nSorts)) {
    xsltDefaultSortFunction(pContext, ppSorts, nSorts);
    return;
  }
  const int nCount = pList->nodeNr;
  xmlXPathObject** ppFirst = xsltComputeSortResult(pContext, ppSorts[0]);
  // Without the array libxslt's sort stops too.
  if (ppFirst == nullptr) return;
  if (std::find(ppFirst, ppFirst + nCount, nullptr) != ppFirst + nCount) {
    LibxsltSort(pContext, ppSorts, nSorts, ppFirst);
    return;
  }
  if (RunState* pRun = RunState::Of(pContext)) pRun->Count(SpeedUp::kSort);
  std::vector<std::unique_ptr<SortKeys>> keys;
  keys.push_back(std::make_unique<SortKeys>(ppFirst, ppSorts[0], nCount));

  std::vector<int> order(nCount);
  std::iota(order.begin(), order.end(), 0);
  // Ranges of order[] whose nodes tie on every key so far.
  std::vector<std::pair<int, int>> ties{{0, nCount}};
  for (int nLevel = 0;; ++nLevel) {
    const SortKeys& key = *keys[nLevel];
    std::vector<std::pair<int, int>> nextTies;
    for (const auto& [nBegin, nEnd] : ties) {
      std::stable_sort(order.begin() + nBegin, order.begin() + nEnd,
                       [&](int a, int b) { return key.Compare(a, b) < 0; });
      for (int i = nBegin; i < nEnd;) {
        int j = i + 1;
        while (j < nEnd && key.Compare(order[i], order[j]) == 0) ++j;
        if (j - i > 1) nextTies.emplace_back(i, j);
        i = j;
      }
    }
    if (nextTies.empty() || nLevel + 1 >= nSorts) break;
    keys.push_back(std::make_unique<SortKeys>(
        xsltComputeSortResult(pContext, ppSorts[nLevel + 1]), ppSorts[nLevel + 1], nCount));
    if (!keys.back()->Computed()) break;
    ties.swap(nextTies);
  }

  std::vector<xmlNode*> sorted(nCount);
  for (int i = 0; i < nCount; ++i) sorted[i] = pList->nodeTab[order[i]];
  std::copy(sorted.begin(), sorted.end(), pList->nodeTab);
}

// Called from libxslt's C code, which no exception may cross.
void FastSort(xsltTransformContext* pContext, xmlNode** ppSorts, int nSorts) {
  if (!NoThrowAtCBoundary([&] {
    SortNodeList(pContext, ppSorts, nSorts);
  })) {
    NoteFailedAllocation();
    pContext->state = XSLT_STATE_STOPPED;
  }
}

}  // namespace

void UseFastSort(xsltTransformContext* pContext) {
  const RunState* pRun = RunState::Of(pContext);
  if (pRun != nullptr && pRun->Enabled(SpeedUp::kSort)) xsltSetCtxtSortFunc(pContext, FastSort);
}

}  // namespace quillon
