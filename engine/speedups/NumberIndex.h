// xsl:number level="any" for one transformation: libxslt's answer, counted
// from an index built once per document and count/from patterns (shared by
// the instructions that have the same) instead of a walk back over every
// preceding node of the document for every number.
#ifndef QUILLON_ENGINE_SPEEDUPS_NUMBERINDEX_H
#define QUILLON_ENGINE_SPEEDUPS_NUMBERINDEX_H

#include "engine/speedups/DocumentIndex.h"

#include <libxslt/transform.h>

#include <memory>

namespace quillon {

struct RunState;

// While it lives, every xsl:number level="any" of the context's stylesheet
// (its imports and included files too) without a value attribute, whose
// count and from patterns cannot depend on anything but the node they test,
// is answered from the index, unless the run (the RunState that the context's
// _private points to) switches number-index off. The index covers the nodes of the
// input document and of the documents that document() loaded, which do not
// change while the transformation runs; any other node, or a pattern whose
// test reported anything while the index was built, goes to libxslt's own
// xsl:number. The number itself is always formatted by libxslt.
// The context and the documents' index must outlive it; it gives the instructions back to libxslt
// when it ends.
class NumberIndex {
 public:
  NumberIndex(xsltTransformContext* pContext, DocumentIndex& documents);
  ~NumberIndex();
  NumberIndex(const NumberIndex&) = delete;
  NumberIndex& operator=(const NumberIndex&) = delete;

  // The index and the instructions it answers (NumberIndex.cpp); public
  // only so that the instructions' function there can reach it.
  struct Tables;

 private:
  RunState* m_pRun;
  std::unique_ptr<Tables> m_pTables;
};

}  // namespace quillon

#endif  // QUILLON_ENGINE_SPEEDUPS_NUMBERINDEX_H
