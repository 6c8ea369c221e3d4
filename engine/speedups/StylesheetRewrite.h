// Expressions that a speed-up answers better, rewritten in the stylesheet's
// text before libxslt compiles them: each rewrite turns a text into a call
// of key() with a third argument that no stylesheet can write (FirstKey.h,
// NamedSteps.h), which our key() answers.
#ifndef QUILLON_ENGINE_SPEEDUPS_STYLESHEETREWRITE_H
#define QUILLON_ENGINE_SPEEDUPS_STYLESHEETREWRITE_H

#include <libxml/tree.h>
#include <libxslt/documents.h>
#include <libxslt/transform.h>

#include <string>
#include <unordered_map>
#include <utility>

namespace quillon {

// While it lives, the stylesheet documents given to Rewrite() and every
// module that xsl:import and xsl:include load have their expressions
// rewritten by the rewrites whose switches are off (QUILLON_NO_FIRST_KEY,
// QUILLON_NO_NAMED_STEPS, read for each transformation): only texts that libxslt
// compiles both as they are written and as rewritten (an expression by the
// XPath compiler, a pattern by libxslt's pattern compiler), so that a text
// it rejects is reported in its own words. Only one may live at a time.
class StylesheetRewrite {
 public:
  StylesheetRewrite();
  ~StylesheetRewrite();
  StylesheetRewrite(const StylesheetRewrite&) = delete;
  StylesheetRewrite& operator=(const StylesheetRewrite&) = delete;

  void Rewrite(xmlDoc* pStylesheet);
  // Puts the original texts back into pStylesheet once it is compiled, so
  // that document('') reads the stylesheet as written. Only the main
  // document needs it: document() loads the other modules afresh.
  void Restore(xmlDoc* pStylesheet);

 private:
  bool m_bInstalled = false;
  xsltDocLoaderFunc m_pfnPrevious = nullptr;
  // rewritten attribute -> (new text, original text)
  std::unordered_map<const xmlAttr*, std::pair<std::string, std::string>> m_changed;
};

// Makes the context's key() answer the marked calls, when the last
// stylesheet compiled under a StylesheetRewrite had any text rewritten.
void UseRewrittenCalls(xsltTransformContext* pContext);

}  // namespace quillon

#endif  // QUILLON_ENGINE_SPEEDUPS_STYLESHEETREWRITE_H
