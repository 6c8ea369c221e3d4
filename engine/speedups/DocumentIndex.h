// The documents of one transformation in document order, for the speed-ups
// that count or list elements without walking the tree: the place of every
// element and the elements of each expanded-name, made on first need.
//
// Only the input document and the documents that document() loaded are
// indexed: they do not change while the transformation runs and live as
// long as it. A result tree fragment is freed while it runs and its address
// used again, so it is never indexed, nor is a document that the walk below
// cannot follow as libxml2's axes do.
#ifndef QUILLON_ENGINE_SPEEDUPS_DOCUMENTINDEX_H
#define QUILLON_ENGINE_SPEEDUPS_DOCUMENTINDEX_H

#include <libxml/tree.h>
#include <libxslt/transform.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quillon {

using Positions = std::vector<uint32_t>;  // ascending places in document order

// Calls pfnVisit(node, place) for the document node and then every node in
// document order that libxml2's and libxslt's walks pass: it skips DTD nodes
// and does not visit attributes. Returns false, having stopped, at a node
// that those walks would treat otherwise (entity references and XInclude
// markers, whose children they would enter, or anything else with children
// but an element).
template <typename Visit>
bool WalkDocument(xmlDoc* pDoc, Visit&& pfnVisit) {
  uint32_t nPlace = 0;
  pfnVisit(reinterpret_cast<xmlNode*>(pDoc), nPlace++);
  xmlNode* pNode = pDoc->children;
  while (pNode != nullptr) {
    switch (pNode->type) {
      case XML_ELEMENT_NODE:
      case XML_TEXT_NODE:
      case XML_CDATA_SECTION_NODE:
      case XML_PI_NODE:
      case XML_COMMENT_NODE:
        pfnVisit(pNode, nPlace++);
        break;
      case XML_DTD_NODE:
        break;
      default:
        return false;
    }
    if (pNode->type == XML_ELEMENT_NODE && pNode->children != nullptr) {
      pNode = pNode->children;
      continue;
    }
    if (pNode->type != XML_DTD_NODE && pNode->children != nullptr) return false;
    while (pNode != nullptr && pNode->next == nullptr) {
      pNode = pNode->parent;
      if (pNode == reinterpret_cast<xmlNode*>(pDoc)) pNode = nullptr;
    }
    if (pNode != nullptr) pNode = pNode->next;
  }
  return true;
}

// The elements of one expanded-name in document order, with their places.
struct NamedElements {
  std::vector<xmlNode*> nodes;
  Positions places;
};

class DocumentIndex {
 public:
  // The context must outlive the index.
  explicit DocumentIndex(xsltTransformContext* pContext) : m_pContext(pContext) {}
  DocumentIndex(const DocumentIndex&) = delete;
  DocumentIndex& operator=(const DocumentIndex&) = delete;

  struct Table {
    bool bAsked = false;  // once, and left to the library
    bool bBuilt = false;
    bool bUsable = false;
    // Every element with its place, sorted by address: a third of a hash
    // table's memory, which a large manual notices in its peak.
    std::vector<std::pair<const xmlNode*, uint32_t>> elementPlaces;
    std::unordered_map<std::string, NamedElements> byName;  // by ExpandedName
    // "a//b" -> for each element b, its nearest ancestor a, or null
    std::unordered_map<std::string, std::vector<xmlNode*>> nearestAncestors;
  };

  xsltTransformContext* Context() const { return m_pContext; }

  // The table of pDoc, made on first need for the input and on the second
  // for another document, or nullptr (before that, and when it cannot be
  // indexed: a result tree fragment, a document that holds a DTD).
  //
  // Bound: O(document) memory per document indexed, once per transformation;
  // each name's list O(its elements), made once.
  Table* Find(xmlDoc* pDoc);

  // The element's place in the table's document; false when it is none of
  // its elements.
  static bool PlaceOf(const Table& table, const xmlNode* pElement, uint32_t& nPlace);

  // The elements of the table's document with pElement's expanded-name
  // (namespaces compared by URI), and with no namespace and the local name
  // name.
  const NamedElements& Named(Table& table, xmlDoc* pDoc, const xmlNode* pElement);
  const NamedElements& Named(Table& table, xmlDoc* pDoc, const std::string& name);

  // For each element of Named(table, pDoc, name), in that order, its
  // nearest ancestor element with no namespace and the local name
  // ancestorName, or null.
  const std::vector<xmlNode*>& NearestAncestors(Table& table, xmlDoc* pDoc,
                                                const std::string& ancestorName,
                                                const std::string& name);

 private:
  xsltTransformContext* m_pContext;
  std::unordered_map<const xmlDoc*, Table> m_documents;
};

}  // namespace quillon

#endif  // QUILLON_ENGINE_SPEEDUPS_DOCUMENTINDEX_H
