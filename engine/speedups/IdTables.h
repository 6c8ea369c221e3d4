// ID tables that keep their own strings instead of the dictionary's.
//
// libxml2 registers every `id` attribute of an HTML result (and every
// xml:id or DTD-declared ID) in its document's ID table, and by default that
// table interns each value in the document's dictionary. libxml2 2.9's
// dictionary stops adding buckets at 4608, so a page with a million ids
// turns every later name lookup of the run into a walk along a chain of
// hundreds of entries: the transformation grows with the square of the rows.
// A table without a dictionary hashes and copies its keys itself. libxml2
// also stops growing hash tables at 8192 buckets here, so past 65536 IDs we
// move a document's IDs into a table with a bucket per ID, again each time
// the count has grown fourfold. The documents and the output are the same.
//
// Bound: O(IDs) memory per document, each ID copied once more per fourfold
// growth (amortised O(1) per ID).
#ifndef QUILLON_ENGINE_SPEEDUPS_IDTABLES_H
#define QUILLON_ENGINE_SPEEDUPS_IDTABLES_H

#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxslt/transform.h>

namespace quillon {

struct RunState;

// Makes the document that parser (a new one, with libxml2's own SAX
// handlers) is about to read for the run get an ID table of its own, kept
// growing as the guard below keeps the others, unless the run switches
// plain-ids off. The parser's _private points to the run from then on.
void UsePlainIdTable(xmlParserCtxt* pParser, RunState& run);

// Forgets what was noted about the document's ID table, for a document that
// is freed while no guard lives.
void ForgetIdTable(const xmlDoc* pDoc);

// While a guard lives, every document that libxml2 or libxslt creates
// (documents from document(), the result, result tree fragments) gets an ID
// table of its own from the start, when plain tables are on. libxml2 then
// calls two more functions for every node it creates or frees, for the rest
// of the process, so the guard is meant for the transformation alone; the
// input comes through UsePlainIdTable. Guards must not overlap.
//
// The guard also keeps the transformation's HTML result out of ID tables,
// unless the run switches result-ids off: libxml2 files
// every `id` attribute of an HTML document in the document's ID table, and
// nothing can ask the result's (XSLT has no id() for it, and the serialiser
// reads the output method, not the table), so a page of a million rows
// filed a million IDs for nothing. The HTML document that libxslt makes
// before the context has an output, the result, is an XML document while
// the guard lives and HTML again when it ends, as libxslt itself builds the
// result of the default output method as XML and makes it HTML at the end.
// Only the ID filing depends on the difference while the tree is built.
// pRun is the transformation's run, whose switches say which of the two the
// guard does and which counts their work; null, it does nothing.
class TransformIdTables {
 public:
  TransformIdTables(xsltTransformContext* pContext, RunState* pRun);
  ~TransformIdTables();
  TransformIdTables(const TransformIdTables&) = delete;
  TransformIdTables& operator=(const TransformIdTables&) = delete;

 private:
  static void OnNodeCreated(xmlNode* pNode);
  static void OnNodeFreed(xmlNode* pNode);
  void BuildResultAsXml(xmlDoc* pDoc);

  RunState* m_pRun;
  bool m_bPlainIds = false;
  // The transformation whose HTML result is built as XML, when result-ids
  // is on, and that result while it lives.
  xsltTransformContext* m_pTransform = nullptr;
  xmlDoc* m_pHtmlResult = nullptr;
  xmlRegisterNodeFunc m_pfnPrevious = nullptr;
  xmlDeregisterNodeFunc m_pfnPreviousDeregister = nullptr;
};

}  // namespace quillon

#endif  // QUILLON_ENGINE_SPEEDUPS_IDTABLES_H
