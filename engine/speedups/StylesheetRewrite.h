// Expressions that a speed-up answers better, rewritten in the stylesheet's
// text before libxslt compiles them: each rewrite turns a text into a call
// of key() with a third argument that no stylesheet can write (FirstKey.h,
// NamedSteps.h), which our key() answers.
#ifndef QUILLON_ENGINE_SPEEDUPS_STYLESHEETREWRITE_H
#define QUILLON_ENGINE_SPEEDUPS_STYLESHEETREWRITE_H

#include "engine/speedups/SpeedUpTable.h"

#include <libxml/tree.h>
#include <libxslt/documents.h>
#include <libxslt/transform.h>

#include <string>
#include <unordered_map>
#include <utility>

namespace quillon {

// While it lives, the stylesheet documents given to Rewrite() and every
// module that xsl:import and xsl:include load have their expressions
// rewritten by the rewrites that the switches leave on (first-key,
// named-steps, group-ids): only texts that libxslt
// compiles both as they are written and as rewritten (an expression by the
// XPath compiler, a pattern by libxslt's pattern compiler), so that a text
// it rejects is reported in its own words. Only one may live at a time.
class StylesheetRewrite {
 public:
  explicit StylesheetRewrite(const SpeedUpSwitches& switches);
  ~StylesheetRewrite();
  StylesheetRewrite(const StylesheetRewrite&) = delete;
  StylesheetRewrite& operator=(const StylesheetRewrite&) = delete;

  void Rewrite(xmlDoc* pStylesheet);
  // Puts the original texts back into pStylesheet once it is compiled, so
  // that document('') reads the stylesheet as written. Only the main
  // document needs it: document() loads the other modules afresh.
  void Restore(xmlDoc* pStylesheet);

  // Whether the stylesheet or one of its modules had a text rewritten: its
  // transformation's key() must then answer the marked calls.
  bool Rewritten() const { return m_bRewritten; }

  struct Switches {
    bool bFirstKey = false;
    bool bNamedSteps = false;
    bool bGroupIds = false;
  };

 private:
  static xmlDoc* Load(const xmlChar* pszUri, xmlDict* pDict, int nOptions, void* pContext,
                      xsltLoadType type);

  const Switches m_switches;
  bool m_bRewritten = false;
  bool m_bInstalled = false;
  xsltDocLoaderFunc m_pfnPrevious = nullptr;
  // rewritten attribute -> (new text, original text)
  std::unordered_map<const xmlAttr*, std::pair<std::string, std::string>> m_changed;
};

}  // namespace quillon

#endif  // QUILLON_ENGINE_SPEEDUPS_STYLESHEETREWRITE_H
