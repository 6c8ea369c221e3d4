// Location paths that begin with `preceding::name` or `//name`, answered
// from the documents' lists of elements by name (DocumentIndex.h) instead of
// a walk over the tree for every context node: DocBook numbers each footnote
// by counting the footnotes before it, and looks for the book's index from
// every index entry.
//
// The stylesheet's text is rewritten before libxslt compiles it (see
// StylesheetRewrite.h), the step becoming a call of key() with a marker as
// its third argument (see kFirstKeyMarker in FirstKey.h for why no
// stylesheet can write or find such a call):
//   preceding::name[p]   ->  key('name', ., '<preceding marker>')[p]
//   preceding::a//b[p]   ->  key('a//b', ., '<preceding-descendant marker>')[p]
//   //name[p]            ->  key('name', /, '<descendant marker>')[p]
// A step's predicates count positions along its axis, a filter's in document
// order, so only predicates that cannot be a number and call nothing that
// sees the order or leaves a trace (XPathFunctions.h) go along; a step with
// any other predicate, a prefix or a node test that is not a name stays as
// written. The call returns the step's nodes in document order: the set the
// location path would give, so it is taken only where its nodes cannot meet
// nodes of another document in a union, and not where libxml2 would stop at
// the first node (a boolean context).
//
// Bound: the rewrite is linear in the text; the answers' lists are the
// DocumentIndex's, O(document) once per document and name.
#ifndef QUILLON_ENGINE_SPEEDUPS_NAMEDSTEPS_H
#define QUILLON_ENGINE_SPEEDUPS_NAMEDSTEPS_H

#include "engine/speedups/DocumentIndex.h"

#include <libxml/xpath.h>
#include <libxslt/transform.h>

#include <string>

namespace quillon {

inline constexpr char kPrecedingMarker[] = "\xFF" "quillon-preceding";
inline constexpr char kDescendantMarker[] = "\xFF" "quillon-descendant";
inline constexpr char kPrecedingDescendantMarker[] = "\xFF" "quillon-preceding-descendant";

// Rewrites the steps described above at the start of every location path of
// an XPath expression (in a pattern, only inside its predicates); bBoolean
// says that the whole is taken as a boolean (xsl:if's test). A text that
// XPathTree cannot read is returned as it is. Whether libxslt accepts the
// text is checked by the caller.
std::string RewriteNamedSteps(const std::string& expression, bool bPattern,
                              bool bBoolean = false);

struct RunState;

// For the life of one transformation, whose context's _private is its run's
// RunState, the marked calls of its context are answered from the documents'
// index where it covers the context node's document (see DocumentIndex.h),
// counted as the named-steps speed-up. Any other call, such as one from a
// node of a result tree fragment, gets the library's own evaluation of the
// step. One per transformation; the context and the index must outlive it.
class NamedSteps {
 public:
  NamedSteps(xsltTransformContext* pContext, DocumentIndex& documents);
  ~NamedSteps();
  NamedSteps(const NamedSteps&) = delete;
  NamedSteps& operator=(const NamedSteps&) = delete;

 private:
  RunState* m_pRun;  // null when it answers nothing
};

// True, having answered it, when the key() call on pParser's stack is one
// that RewriteNamedSteps made.
bool AnswerNamedStep(xmlXPathParserContext* pParser, int nArgs);

}  // namespace quillon

#endif  // QUILLON_ENGINE_SPEEDUPS_NAMEDSTEPS_H
