// The speed-ups: code of quillon's that stands in for parts of libxslt and
// libxml2 and gives the same answers faster. Each one has a switch, an
// environment variable that gives the library's own code back, so a run can
// always be repeated without it and the two outputs compared; and each counts
// how often it did its work, so that a run can show that it ran
// (QUILLON_TIMING) and a test can require it.
//
// The table below is the one list of them. docs/speed-ups.md's list of switches and
// the differential tests are checked against it (speed_up_table_test), so a
// speed-up cannot come without its switch and its test.
//
// The processor reaches them only through the calls at the end of this
// header, one for each point of a run where a speed-up steps in.
#ifndef QUILLON_ENGINE_SPEEDUPS_SPEEDUPS_H
#define QUILLON_ENGINE_SPEEDUPS_SPEEDUPS_H

#include "engine/speedups/DocumentIndex.h"
#include "engine/speedups/IdTables.h"
#include "engine/speedups/ModeTemplates.h"
#include "engine/speedups/NamedSteps.h"
#include "engine/speedups/NumberIndex.h"
#include "engine/speedups/StylesheetRewrite.h"

#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxslt/transform.h>

#include <cstddef>
#include <cstdio>
#include <string>

namespace quillon {

enum class SpeedUp {
  // quillon's own code, in both builds.
  kKeyIndex,   // key() calls answered from the key tables without copies
  kFirstKey,   // key(A, B)[1] calls answered by the first-only path
  kPlainIds,   // ID tables made without the dictionary, or grown by us
  kResultIds,  // HTML results built without filing their ids
  kSort,       // xsl:sort lists sorted by our function
  kTranslate,  // translate() calls answered through the table
  kNumberIndex,  // xsl:number level="any" counts answered from the index
  kGeneratedIds, // generate-id() calls whose tables are kept short
  kNamedSteps,   // preceding::name and //name steps answered from lists by name
  kModeTemplates,  // xsl:apply-templates whose lookups saw their mode's rules alone
  kGroupIds,       // generate-id(key(...)) calls answered by the group's kept first node
  // Patches to the static program's libraries (patches/), which count in
  // the libraries; a program on other libraries does not have them.
  kFilterPosition,  // a literal position predicate stops the filter early
  kKeyTableAdd,     // key tables filled without a quadratic merge
  kUnionHash,       // node-set unions merged through a hash of the nodes
  kAvtCache,        // attribute value templates compiled once
  kPlainNodesets,   // node sets freed and copied without reading their nodes
  kCount
};

struct SpeedUpRow {
  SpeedUp speedUp;
  // The variable that switches it off. The speed-up's name in reports and
  // tests is derived from it (see SpeedUpName).
  const char* pszSwitch;
  bool bPatched;  // lives in the static program's patched libraries
};

// Every speed-up, in the order in which reports list them.
extern const SpeedUpRow kSpeedUps[static_cast<std::size_t>(SpeedUp::kCount)];

// The switch's name without QUILLON_NO_, in lower case with hyphens:
// QUILLON_NO_KEY_INDEX is key-index.
std::string SpeedUpName(const SpeedUpRow& row);

// False when the speed-up's switch is on (see SwitchedOn), or ours are
// switched off for the run. Callers read it for each transformation (or
// each stylesheet they rewrite).
bool SpeedUpEnabled(SpeedUp speedUp);

// For the transformations that start after it, every speed-up of ours
// switched off (true) or left to its variable (false): one process can then
// compare a run with them against one without (fuzz/speedups_fuzzer.cpp).
// The patched libraries' own speed-ups are read by them, once per process.
void SwitchOffOurSpeedUps(bool bOff);

// How often one of quillon's own speed-ups did its work in this process.
// Only the transformation's thread counts.
void CountSpeedUp(SpeedUp speedUp);

// Writes one line per speed-up that this program has, in the table's order:
//   quillon: speed-up <name>: <count>
// with " (switched off)" after the count when its switch is on.
void ReportSpeedUps(std::FILE* pStream);

// Puts pfnFunction in place of the built-in XPath function pszName (no
// namespace) in the transformation's function table.
void ReplaceXPathFunction(xsltTransformContext* pContext, const char* pszName,
                          xmlXPathFunction pfnFunction);

// The points of a run where speed-ups step in.

// While the stylesheet document is compiled: expressions that a speed-up
// answers better are rewritten before libxslt compiles them, and put back
// once it has (Compiled), so that document('') reads the stylesheet as
// written.
class StylesheetSpeedUps {
 public:
  explicit StylesheetSpeedUps(xmlDoc* pStylesheet) { m_rewrite.Rewrite(pStylesheet); }
  void Compiled(xmlDoc* pStylesheet) { m_rewrite.Restore(pStylesheet); }

 private:
  StylesheetRewrite m_rewrite;
};

// On the parser that reads the input.
inline void PrepareInputParser(xmlParserCtxt* pParser) { UsePlainIdTable(pParser); }

// For the life of one transformation, on its context.
class TransformSpeedUps {
 public:
  explicit TransformSpeedUps(xsltTransformContext* pContext);

 private:
  TransformIdTables m_idTables;
  DocumentIndex m_documents;  // before the two that use it
  NumberIndex m_numbers;
  NamedSteps m_namedSteps;
  ModeTemplates m_modeTemplates;
};

// Before a document of a run is freed.
inline void ForgetDocument(const xmlDoc* pDoc) { ForgetIdTable(pDoc); }

}  // namespace quillon

#endif  // QUILLON_ENGINE_SPEEDUPS_SPEEDUPS_H
