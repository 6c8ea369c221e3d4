// key(name, value)[1] without copying the whole group: the stylesheet's
// expressions are rewritten before libxslt compiles them, so that such a
// call goes to a function that looks up only the first node.
#ifndef QUILLON_ENGINE_SPEEDUPS_FIRSTKEY_H
#define QUILLON_ENGINE_SPEEDUPS_FIRSTKEY_H

#include <libxml/tree.h>
#include <libxslt/documents.h>
#include <libxslt/transform.h>

#include <string>
#include <unordered_map>
#include <utility>

namespace quillon {

// `key(A, B)[1]` becomes `key(A, B, '<marker>')`, a call with a third
// argument that no stylesheet can write or compute: the marker holds a byte
// that is never part of UTF-8 text (0xFF), and every string that XPath
// builds from documents and literals is UTF-8. Our key() answers such a call
// with the first node alone; any other call with three arguments goes to
// libxslt's key() and fails there as it would without the rewrite. So no
// new function name exists for a stylesheet to call or to find with
// function-available().
inline constexpr char kFirstKeyMarker[] = "\xFF" "quillon-first";

// Rewrites every `key(A, B)[1]` in an XPath expression (in a pattern, only
// inside its predicates) into the marked call above. String literals are
// copied as they are; anything that does not read plainly as such a call is
// left alone. Whether libxslt accepts the text is checked by the caller.
std::string RewriteFirstKeys(const std::string& expression, bool bPattern);

// While it lives, the stylesheet documents given to Rewrite() and every
// module that xsl:import and xsl:include load have their expressions
// rewritten: only texts that libxslt compiles as they are written (an
// expression by the XPath compiler, a pattern by libxslt's pattern
// compiler), so that a text it rejects is reported in its own words. Off
// with QUILLON_NO_FIRST_KEY=1 (read once per process). Only one may live at
// a time.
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

// Makes the context's key() answer the marked calls, when the last
// stylesheet compiled under a FirstKeyRewrite had any call rewritten.
void UseFirstKeyFunction(xsltTransformContext* pContext);

}  // namespace quillon

#endif  // QUILLON_ENGINE_SPEEDUPS_FIRSTKEY_H
