// The speed-ups: code of quillon's that stands in for parts of libxslt and
// libxml2 and gives the same answers faster. Each one has a switch, an
// environment variable that gives the library's own code back (read by the
// program into the processor's configuration), so a run can always be
// repeated without it and the two outputs compared; and each counts in its
// run how often it did its work, so that a run can show that it ran
// (QUILLON_TIMING) and a test can require it.
//
// The table in SpeedUpTable.h is the one list of them. docs/speed-ups.md's list of switches and
// the differential tests are checked against it (speed_up_table_test), so a
// speed-up cannot come without its switch and its test.
//
// The processor reaches them only through the calls at the end of this
// header, one for each point of a run where a speed-up steps in. Each reaches
// its run's configuration and counts through the run's RunState.
#ifndef QUILLON_ENGINE_SPEEDUPS_SPEEDUPS_H
#define QUILLON_ENGINE_SPEEDUPS_SPEEDUPS_H

#include "engine/RunState.h"
#include "engine/speedups/DocumentIndex.h"
#include "engine/speedups/IdTables.h"
#include "engine/speedups/KeyIndex.h"
#include "engine/speedups/ModeTemplates.h"
#include "engine/speedups/NamedSteps.h"
#include "engine/speedups/NumberIndex.h"
#include "engine/speedups/SpeedUpTable.h"
#include "engine/speedups/StylesheetRewrite.h"

#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxslt/transform.h>

#include <cstddef>
#include <cstdio>
#include <string>

namespace quillon {

// Writes one line per speed-up that this program has, in the table's order:
//   quillon: speed-up <name>: <count>
// with " (switched off)" after the count when switches leave it out. The
// patched libraries count for the whole process, whatever counts says.
void ReportSpeedUps(std::FILE* pStream, const SpeedUpCounts& counts,
                    const SpeedUpSwitches& switches);

// Puts pfnFunction in place of the built-in XPath function pszName (no
// namespace) in the transformation's function table.
void ReplaceXPathFunction(xsltTransformContext* pContext, const char* pszName,
                          xmlXPathFunction pfnFunction);

// The points of a run where speed-ups step in.

// While the stylesheet document is compiled: expressions that a speed-up
// answers better are rewritten before libxslt compiles them, and put back
// once it has (Compiled), so that document('') reads the stylesheet as
// written.
// Rewritten() says whether the transformation must answer marked calls.
class StylesheetSpeedUps {
 public:
  StylesheetSpeedUps(xmlDoc* pStylesheet, const SpeedUpSwitches& switches) : m_rewrite(switches) {
    m_rewrite.Rewrite(pStylesheet);
  }
  void Compiled(xmlDoc* pStylesheet) { m_rewrite.Restore(pStylesheet); }
  bool Rewritten() const { return m_rewrite.Rewritten(); }

 private:
  StylesheetRewrite m_rewrite;
};

// On the parser that reads the input, for the run.
inline void PrepareInputParser(xmlParserCtxt* pParser, RunState& run) {
  UsePlainIdTable(pParser, run);
}

// For the life of one transformation, on its context, whose _private is its
// run's RunState; bRewritten from the StylesheetSpeedUps of its stylesheet.
class TransformSpeedUps {
 public:
  TransformSpeedUps(xsltTransformContext* pContext, bool bRewritten);

 private:
  TransformIdTables m_idTables;
  KeyCalls m_keyCalls;
  DocumentIndex m_documents;  // before the two that use it
  NumberIndex m_numbers;
  NamedSteps m_namedSteps;
  ModeTemplates m_modeTemplates;
};

// Before a document of a run is freed.
inline void ForgetDocument(const xmlDoc* pDoc) { ForgetIdTable(pDoc); }

}  // namespace quillon

#endif  // QUILLON_ENGINE_SPEEDUPS_SPEEDUPS_H
