// key(name, value)[1] without copying the whole group: the stylesheet's
// expressions are rewritten before libxslt compiles them, so that such a
// call goes to a function that looks up only the first node.
#ifndef QUILLON_ENGINE_FIRSTKEY_H
#define QUILLON_ENGINE_FIRSTKEY_H

#include <libxml/tree.h>
#include <libxslt/documents.h>
#include <libxslt/transform.h>

#include <string>
#include <unordered_map>
#include <utility>

namespace quillon {

// The first-only function that `key(A, B)[1]` becomes. Unprefixed, so no
// namespace declaration is needed where it is used, and not a function of
// XPath or XSLT, so a working stylesheet never calls it; function-available()
// answers for it as if it were not there.
inline constexpr char kFirstKeyFunction[] = "quillon-key-first";

// Rewrites every `key(A, B)[1]` in an XPath expression (in a pattern, only
// inside its predicates) into a call of the first-only function. String
// literals are copied as they are; anything that does not read plainly as
// such a call is left alone.
std::string RewriteFirstKeys(const std::string& expression, bool bPattern);

// While it lives, the stylesheet documents given to Rewrite() and every
// module that xsl:import and xsl:include load have their expressions
// rewritten. Off with QUILLON_NO_FIRST_KEY=1 (read once per process).
// Only one may live at a time.
class FirstKeyRewrite {
 public:
  FirstKeyRewrite();
  ~FirstKeyRewrite();
  FirstKeyRewrite(const FirstKeyRewrite&) = delete;
  FirstKeyRewrite& operator=(const FirstKeyRewrite&) = delete;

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

// Registers the first-only function in the context (and keeps it out of
// function-available()'s answers) when the rewrite is on.
void UseFirstKeyFunction(xsltTransformContext* pContext);

}  // namespace quillon

#endif  // QUILLON_ENGINE_FIRSTKEY_H
