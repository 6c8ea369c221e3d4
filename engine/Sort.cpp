#include "Sort.h"

#include "FirstKey.h"
#include "Levers.h"
#include "LibraryMemory.h"

#include <libxml/xpathInternals.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <numeric>
#include <vector>

namespace quillon {

namespace {

// Functions whose value for a node does not depend on which nodes were
// evaluated before it or at which position. libxslt computes a secondary
// key only when two nodes tie on the keys before it, over the list as its
// sort has left it so far: position() and last() then see that order,
// generate-id() numbers nodes as it meets them, document() loads in that
// order, and an extension function may do anything.
constexpr const char* kOrderFreeFunctions[] = {
    // node tests
    "node", "text", "comment", "processing-instruction",
    // XPath 1.0, less position() and last()
    "count", "id", "local-name", "namespace-uri", "name", "string", "concat", "starts-with",
    "contains", "substring-before", "substring-after", "substring", "string-length",
    "normalize-space", "translate", "boolean", "not", "true", "false", "lang", "number", "sum",
    "floor", "ceiling", "round",
    // XSLT 1.0, less generate-id() and document()
    "current", "key", "format-number", "system-property", "element-available",
    "function-available", "unparsed-entity-uri",
    // key(A, B)[1] as the stylesheet's rewrite leaves it
    kFirstKeyFunction};

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == '.' || c == ':' || static_cast<unsigned char>(c) >= 0x80;
}

// True when every name called in the expression is one of the functions
// above. Literals are skipped; an operator name before a parenthesis
// ("and (") counts as a call, which only sends the sort to libxslt.
bool CallsOnlyOrderFreeFunctions(const char* pszExpr) {
  const char* p = pszExpr;
  while (*p) {
    if (*p == '"' || *p == '\'') {
      const char* pEnd = std::strchr(p + 1, *p);
      if (!pEnd) return false;
      p = pEnd + 1;
    } else if (*p == '$') {
      for (++p; IsNameChar(*p); ++p) {
      }
    } else if (IsNameChar(*p) && !(*p >= '0' && *p <= '9') && *p != '.' && *p != '-') {
      const char* pStart = p;
      while (IsNameChar(*p)) ++p;
      // "axis::" is no call; the name ends before it
      const char* pNameEnd = p;
      const char* pAxis = std::strstr(pStart, "::");
      if (pAxis && pAxis < pNameEnd) {
        p = pAxis + 2;
        continue;
      }
      const char* q = p;
      while (*q == ' ' || *q == '\t' || *q == '\r' || *q == '\n') ++q;
      if (*q != '(') continue;
      const std::size_t nLen = static_cast<std::size_t>(pNameEnd - pStart);
      const bool bKnown = std::any_of(std::begin(kOrderFreeFunctions),
                                      std::end(kOrderFreeFunctions), [&](const char* pszName) {
                                        return std::strlen(pszName) == nLen &&
                                               std::strncmp(pszName, pStart, nLen) == 0;
                                      });
      if (!bKnown) return false;
    } else {
      ++p;
    }
  }
  return true;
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
    if (i > 0 && !CallsOnlyOrderFreeFunctions(reinterpret_cast<const char*>(pComp->select)))
      return false;
  }
  return true;
}

// The values of one key for every node of the list, in the list's order,
// as libxslt computes them; released with the object.
class SortKeys {
 public:
  SortKeys(xsltTransformContext* pContext, xmlNode* pSort, int nCount)
      : m_ppValues(xsltComputeSortResult(pContext, pSort)), m_nCount(nCount) {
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
  bool Complete() const {
    return m_ppValues && std::all_of(m_values.begin(), m_values.end(),
                                     [](const Value& v) { return v.bPresent; });
  }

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
      const double dA = valueA.dNumber, dB = valueB.dNumber;
      const bool bNanA = dA != dA, bNanB = dB != dB;
      if (bNanA || bNanB)
        nOrder = bNanA == bNanB ? 0 : (bNanA ? -1 : 1);
      else
        nOrder = dA == dB ? 0 : (dA > dB ? 1 : -1);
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
  std::vector<std::unique_ptr<SortKeys>> keys;
  keys.push_back(std::make_unique<SortKeys>(pContext, ppSorts[0], nCount));
  // A key that could not be evaluated has stopped the transformation.
  if (!keys[0]->Complete()) return;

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
    keys.push_back(std::make_unique<SortKeys>(pContext, ppSorts[nLevel + 1], nCount));
    if (!keys.back()->Computed()) break;
    ties.swap(nextTies);
  }

  std::vector<xmlNode*> sorted(nCount);
  for (int i = 0; i < nCount; ++i) sorted[i] = pList->nodeTab[order[i]];
  std::copy(sorted.begin(), sorted.end(), pList->nodeTab);
}

// Called from libxslt's C code, which no exception may cross.
void FastSort(xsltTransformContext* pContext, xmlNode** ppSorts, int nSorts) {
  try {
    SortNodeList(pContext, ppSorts, nSorts);
  } catch (const std::bad_alloc&) {
    NoteFailedAllocation();
    pContext->state = XSLT_STATE_STOPPED;
  }
}

}  // namespace

void UseFastSort(xsltTransformContext* pContext) {
  static const bool bEnabled = LeverEnabled("QUILLON_NO_SORT");
  if (bEnabled && pContext != nullptr) xsltSetCtxtSortFunc(pContext, FastSort);
}

}  // namespace quillon
