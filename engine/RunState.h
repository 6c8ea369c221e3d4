// What one run keeps where the libraries' calls into quillon find it: the
// configuration it was given, the counts of the speed-ups' work, and the
// tables of the parts that keep some for the transformation. While the run
// transforms, its transformation context points here through _private,
// which libxslt and libexslt leave to the application; so does the parser of
// its input, through its own _private (which libxml2 hands on to the parsers
// of the input's entities).
#ifndef QUILLON_ENGINE_RUNSTATE_H
#define QUILLON_ENGINE_RUNSTATE_H

#include "engine/Configuration.h"
#include "engine/speedups/ModeTemplates.h"
#include "engine/speedups/NumberIndex.h"

#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxslt/extensions.h>
#include <libxslt/transform.h>

namespace quillon {

class DocumentIndex;
class GroupPicks;
class SideDocuments;

struct RunState {
  explicit RunState(const Configuration& given) : configuration(given) {}
  RunState(const RunState&) = delete;
  RunState& operator=(const RunState&) = delete;

  bool Enabled(SpeedUp speedUp) const { return configuration.speedUps.Enabled(speedUp); }
  void Count(SpeedUp speedUp) { counts.Count(speedUp); }

  // The run of a transformation, or of the transformation that evaluates
  // an expression; null for one that is not a run's.
  static RunState* Of(const xsltTransformContext* pContext) {
    return pContext != nullptr ? static_cast<RunState*>(pContext->_private) : nullptr;
  }
  static RunState* Of(xmlXPathParserContext* pParser) {
    return Of(xsltXPathGetTransformContext(pParser));
  }
  static RunState* Of(const xmlParserCtxt* pParser) {
    return pParser != nullptr ? static_cast<RunState*>(pParser->_private) : nullptr;
  }

  const Configuration configuration;
  SpeedUpCounts counts;
  // Each set by its owner for the life of the transformation.
  SideDocuments* pSideDocuments = nullptr;
  DocumentIndex* pStepDocuments = nullptr;  // the named steps' index
  NumberIndex::Tables* pNumbers = nullptr;
  ModeTemplates::Tables* pModes = nullptr;
  GroupPicks* pGroupPicks = nullptr;
};

}  // namespace quillon

#endif  // QUILLON_ENGINE_RUNSTATE_H
