#include "engine/DocumentKind.h"

#include "engine/XmlPtr.h"

#include <libxml/xmlreader.h>
#include <libxslt/xsltutils.h>

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>

namespace quillon {

namespace {

struct ReaderFree {
  void operator()(xmlTextReader* p) const { xmlFreeTextReader(p); }
};

// An HTML page seldom gets as far as its first element in an XML parser
// (an unclosed <meta> or a bare & stops it), so its start is read as text:
// spaces, a byte order mark and comments skipped.
bool BeginsLikeHtml(const char* pszPath) {
  std::FILE* pFile = std::fopen(pszPath, "rb");
  if (!pFile) return false;
  char szStart[512] = {};
  const size_t nRead = std::fread(szStart, 1, sizeof szStart - 1, pFile);
  std::fclose(pFile);
  const char* p = szStart;
  const char* pEnd = szStart + nRead;
  if (nRead >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0) p += 3;
  for (;;) {
    while (p < pEnd && std::isspace(static_cast<unsigned char>(*p))) ++p;
    if (pEnd - p >= 4 && std::memcmp(p, "<!--", 4) == 0) {
      const char* pClose = static_cast<const char*>(memmem(p, pEnd - p, "-->", 3));
      if (!pClose) return false;
      p = pClose + 3;
      continue;
    }
    break;
  }
  const size_t nLeft = static_cast<size_t>(pEnd - p);
  return (nLeft >= 14 && strncasecmp(p, "<!doctype html", 14) == 0) ||
         (nLeft >= 6 && strncasecmp(p, "<html", 5) == 0 &&
          (std::isspace(static_cast<unsigned char>(p[5])) || p[5] == '>'));
}

}  // namespace

DocumentKind KindOf(const char* pszPath) {
  if (BeginsLikeHtml(pszPath)) return DocumentKind::kHtmlPage;
  // The reader opens the file through the same local-only handlers as
  // every other read, and reports nothing of what it finds wrong.
  constexpr int kQuiet = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  std::unique_ptr<xmlTextReader, ReaderFree> pReader(xmlReaderForFile(pszPath, nullptr, kQuiet));
  if (!pReader) return DocumentKind::kUnknown;
  while (xmlTextReaderRead(pReader.get()) == 1) {
    if (xmlTextReaderNodeType(pReader.get()) != XML_READER_TYPE_ELEMENT) continue;
    const xmlChar* pszNamespace = xmlTextReaderConstNamespaceUri(pReader.get());
    if (pszNamespace && xmlStrEqual(pszNamespace, XSLT_NAMESPACE)) return DocumentKind::kStylesheet;
    const XmlPtr<xmlChar> pVersion(
        xmlTextReaderGetAttributeNs(pReader.get(), BAD_CAST "version", XSLT_NAMESPACE));
    return pVersion ? DocumentKind::kStylesheet : DocumentKind::kOther;
  }
  return DocumentKind::kUnknown;
}

}  // namespace quillon
