// Template rules looked for among the current mode's alone. libxslt files
// the patterns that name no element (node(), *, text(), @*, /, key()) of
// every mode together, in one list per kind of node and stylesheet module,
// and tests them one by one for every node until one of the node's mode
// matches; a compiled Schematron schema, with its own wildcard rules in the
// mode of each of its hundreds of patterns, thus tested every mode's rules
// for every node of every pattern's pass over the document.
#ifndef QUILLON_ENGINE_SPEEDUPS_MODETEMPLATES_H
#define QUILLON_ENGINE_SPEEDUPS_MODETEMPLATES_H

#include <libxslt/transform.h>

#include <memory>

namespace quillon {

struct RunState;

// While it lives, every xsl:apply-templates of the context's stylesheet
// (its imports and included files too) gives libxslt, for as long as it
// runs, lists that hold its mode's patterns alone, in the order of libxslt's
// own lists, so that libxslt's lookup, walking them as it walks its own,
// tests the same patterns in the same order and picks the same rule (import
// precedence, priority, the last of equals), but skips the other modes'.
// Unless the run (the RunState that the context's _private points to)
// switches mode-templates off, and only for stylesheets with patterns in more than one
// mode. The context must outlive it; its lists and instructions are
// libxslt's own again when it ends.
class ModeTemplates {
 public:
  explicit ModeTemplates(xsltTransformContext* pContext);
  ~ModeTemplates();
  ModeTemplates(const ModeTemplates&) = delete;
  ModeTemplates& operator=(const ModeTemplates&) = delete;

  // The lists of every mode (ModeTemplates.cpp); public only so that the
  // instruction's function there can reach them.
  struct Tables;

 private:
  RunState* m_pRun;
  std::unique_ptr<Tables> m_pTables;
};

}  // namespace quillon

#endif  // QUILLON_ENGINE_SPEEDUPS_MODETEMPLATES_H
