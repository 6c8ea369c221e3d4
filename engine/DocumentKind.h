// A glance at a file named on the command line, for a hint after a failure:
// whether it is an XSLT stylesheet or an HTML page.
#ifndef QUILLON_ENGINE_DOCUMENTKIND_H
#define QUILLON_ENGINE_DOCUMENTKIND_H

namespace quillon {

enum class DocumentKind {
  kUnknown,     // unreadable, or not as far as the first element
  kStylesheet,  // its first element is an XSLT element, or has xsl:version
  kHtmlPage,    // it begins with an HTML document type or an html element
  kOther,       // some other XML
};

// Reads no further than the first element.
DocumentKind KindOf(const char* pszPath);

}  // namespace quillon

#endif  // QUILLON_ENGINE_DOCUMENTKIND_H
