/*
 * Answers from lists built once per document where an element stands in document order, which
 * elements bear a name and which ancestor is nearest. Find comes first: it decides whether a
 * document may be indexed and hands out its table, which the other methods take together with that
 * same document. Find fills in the places, while name and ancestor lists join the table on demand.
 * What is handed out stays valid as long as the index, since an unordered_map does not move its
 * elements when it grows.
 */
#include "engine/speedups/DocumentIndex.h"

#include <libxslt/xsltInternals.h>

#include <algorithm>
#include <functional>
#include <utility>

namespace quillon {

namespace {

bool InDocumentList(const xsltTransformContext* pContext, const xmlDoc* pDoc) {
  for (const xsltDocument* pKnown = pContext->docList; pKnown != nullptr; pKnown = pKnown->next)
    if (pKnown->doc == pDoc) return true;
  return false;
}

// The key of byName: {uri}name, or the name alone without a namespace.
std::string ExpandedName(const xmlNs* pNs, const xmlChar* pszName) {
  std::string name;
  if (pNs != nullptr) {
    name += '{';
    if (pNs->href != nullptr) name += reinterpret_cast<const char*>(pNs->href);
    name += '}';
  }
  name += reinterpret_cast<const char*>(pszName);
  return name;
}

// The key alone decides whether a list is reused, so pfnMatch must accept exactly the elements
// that the key stands for. An empty list is stored too, which spares another walk for a name that
// does not occur.
template <typename Match>
const NamedElements& Collect(DocumentIndex::Table& table, xmlDoc* pDoc, std::string key,
                             Match&& pfnMatch) {
  auto found = table.byName.find(key);
  if (found != table.byName.end()) return found->second;
  NamedElements named;
  // The result can be ignored because Find hands out a table only after this same walk has run to
  // its end. Places count more than elements: when the root a holds a text and then an element b,
  // the document is 0, a is 1, the text 2 and b 3.
  WalkDocument(pDoc, [&](xmlNode* pNode, uint32_t nPlace) {
    if (pNode->type != XML_ELEMENT_NODE || !pfnMatch(pNode)) return;
    named.nodes.push_back(pNode);
    named.places.push_back(nPlace);
  });
  return table.byName.emplace(std::move(key), std::move(named)).first->second;
}

}  // namespace

// libxslt unlinks the internal DTD of the input only; in another document
// libxml2's preceding and ancestor walks climb into the DTD and the nodes of
// its entities, which the lists leave out.
bool HoldsDtd(const xmlDoc* pDoc) {
  for (const xmlNode* pNode = pDoc->children; pNode != nullptr; pNode = pNode->next)
    if (pNode->type == XML_DTD_NODE) return true;
  return false;
}

DocumentIndex::Table* DocumentIndex::Find(xmlDoc* pDoc) {
  auto found = m_documents.find(pDoc);
  if (found != m_documents.end() && found->second.bBuilt)
    return found->second.bUsable ? &found->second : nullptr;
  // Refused before an entry is made, so that nothing is remembered under an address that may later
  // belong to another document.
  if (pDoc == nullptr || XSLT_IS_RES_TREE_FRAG(pDoc) || !InDocumentList(m_pContext, pDoc))
    return nullptr;
  // The first question about another document than the input is left to
  // the library: a document asked once (one of many that document() loads)
  // costs no lists.
  Table& table = m_documents[pDoc];
  if (!table.bAsked && pDoc != m_pContext->initialContextDoc) {
    table.bAsked = true;
    return nullptr;
  }
  table.bBuilt = true;
  // WalkDocument passes over DTD nodes without failing, so HoldsDtd has to refuse them, and it
  // goes first to spare the walk.
  table.bUsable = !HoldsDtd(pDoc) && WalkDocument(pDoc, [&](const xmlNode* pNode, uint32_t nPlace) {
    if (pNode->type == XML_ELEMENT_NODE) table.elementPlaces.emplace_back(pNode, nPlace);
  });
  if (!table.bUsable) {
    table.elementPlaces = {};
    return nullptr;
  }
  // The walk appends in document order, but the binary search in PlaceOf needs the entries ordered
  // by address.
  std::sort(table.elementPlaces.begin(), table.elementPlaces.end());
  table.elementPlaces.shrink_to_fit();
  return &table;
}

bool DocumentIndex::PlaceOf(const Table& table, const xmlNode* pElement, uint32_t& nPlace) {
  const auto& places = table.elementPlaces;
  const auto found = std::lower_bound(
      places.begin(), places.end(), pElement,
      [](const std::pair<const xmlNode*, uint32_t>& entry, const xmlNode* pNode) {
        return std::less<const xmlNode*>()(entry.first, pNode);
      });
  if (found == places.end() || found->first != pElement) return false;
  nPlace = found->second;
  return true;
}

const NamedElements& DocumentIndex::Named(Table& table, xmlDoc* pDoc, const xmlNode* pElement) {
  const std::string key = ExpandedName(pElement->ns, pElement->name);
  return Collect(table, pDoc, key, [&](const xmlNode* pNode) {
    if (!xmlStrEqual(pNode->name, pElement->name)) return false;
    // The same xmlNs needs no string comparison; two declarations of one URI are different
    // objects, so there the href decides.
    if (pNode->ns == pElement->ns) return true;
    if (pNode->ns == nullptr || pElement->ns == nullptr) return false;
    return xmlStrEqual(pNode->ns->href, pElement->ns->href) != 0;
  });
}

const NamedElements& DocumentIndex::Named(Table& table, xmlDoc* pDoc, const std::string& name) {
  const auto* pszName = reinterpret_cast<const xmlChar*>(name.c_str());
  return Collect(table, pDoc, ExpandedName(nullptr, pszName), [&](const xmlNode* pNode) {
    return pNode->ns == nullptr && xmlStrEqual(pNode->name, pszName);
  });
}

const std::vector<xmlNode*>& DocumentIndex::NearestAncestors(Table& table, xmlDoc* pDoc,
                                                             const std::string& ancestorName,
                                                             const std::string& name) {
  std::string key = ancestorName + "//" + name;
  auto found = table.nearestAncestors.find(key);
  if (found != table.nearestAncestors.end()) return found->second;
  const auto* pszAncestor = reinterpret_cast<const xmlChar*>(ancestorName.c_str());
  std::vector<xmlNode*> nearest;
  // Each element adds one entry, null included, so that an index means the same element here and
  // in Named's list. The climb ends at the document node, which is no element; for a b inside two
  // nested a elements the inner a is taken.
  for (const xmlNode* pNode : Named(table, pDoc, name).nodes) {
    xmlNode* pUp = pNode->parent;
    while (pUp != nullptr && pUp->type == XML_ELEMENT_NODE &&
           (pUp->ns != nullptr || !xmlStrEqual(pUp->name, pszAncestor)))
      pUp = pUp->parent;
    nearest.push_back(pUp != nullptr && pUp->type == XML_ELEMENT_NODE ? pUp : nullptr);
  }
  return table.nearestAncestors.emplace(std::move(key), std::move(nearest)).first->second;
}

}  // namespace quillon
