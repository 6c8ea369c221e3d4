/*
 * Finds signs that a stylesheet was written for a later XSLT than 1.0 and puts them into short
 * texts for a message. The declared version comes from the root element alone, while the two notes
 * walk the stylesheet's elements through ForEachStylesheetElement and look names up in the sorted
 * tables. The function note starts from an error the library has reported and searches just the
 * elements at that place. An empty string means there is nothing to tell, and the functions keep
 * no state between calls, so their order is free.
 */
#include "engine/LaterVersions.h"

#include "engine/StylesheetElements.h"
#include "engine/XmlPtr.h"

#include <libxslt/xsltutils.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace quillon {

namespace {

// XSLT 1.0's elements, and xsl:document, which libxslt also implements.
// Sorted, for the search.
constexpr const char* kKnownElements[] = {
    "apply-imports", "apply-templates", "attribute", "attribute-set", "call-template", "choose",
    "comment", "copy", "copy-of", "decimal-format", "document", "element", "fallback", "for-each",
    "if", "import", "include", "key", "message", "namespace-alias", "number", "otherwise",
    "output", "param", "preserve-space", "processing-instruction", "sort", "strip-space",
    "stylesheet", "template", "text", "transform", "value-of", "variable", "when", "with-param",
};

// XPath 2.0's functions that XPath 1.0 does not have, the ones stylesheets
// call most. Sorted, for the search.
constexpr const char* kLaterFunctions[] = {
    "abs", "adjust-date-to-timezone", "adjust-dateTime-to-timezone", "avg", "base-uri",
    "codepoints-to-string", "compare", "current-date", "current-dateTime", "current-group",
    "current-grouping-key", "current-time", "data", "day-from-date", "deep-equal",
    "default-collation", "distinct-values", "doc", "doc-available", "document-uri", "empty",
    "encode-for-uri", "ends-with", "error", "escape-html-uri", "exists", "format-date",
    "format-dateTime", "format-time", "hours-from-time", "implicit-timezone", "index-of",
    "insert-before", "iri-to-uri", "lower-case", "matches", "max", "min", "minutes-from-time",
    "month-from-date", "node-name", "normalize-unicode", "one-or-more", "regex-group", "remove",
    "replace", "resolve-uri", "reverse", "root", "seconds-from-time", "string-join",
    "string-to-codepoints", "subsequence", "tokenize", "trace", "unordered", "unparsed-text",
    "unparsed-text-available", "upper-case", "year-from-date", "zero-or-one",
};

template <size_t N>
bool IsIn(const char* const (&names)[N], const std::string& name) {
  // The order is by byte: '-' comes before capitals and capitals before small letters, so
  // "adjust-date-to-timezone" precedes "adjust-dateTime-to-timezone". A name added out of this
  // order can be missed, or hide others from the search.
  return std::binary_search(std::begin(names), std::end(names), name,
                            [](const std::string& a, const std::string& b) { return a < b; });
}

// Null becomes empty, so an absent attribute needs no check by the caller. The result is a copy
// and outlives the libxml2 string.
std::string Text(const xmlChar* psz) {
  return psz ? std::string(reinterpret_cast<const char*>(psz)) : std::string();
}

// The first name in an expression that is called as a function and is
// XPath 2.0's: a name, spaces, then "(" (a name in a string literal counts
// too, which only makes the note a guess where it already is one).
std::string LaterFunctionIn(const std::string& expression) {
  // In "count(item) + max (price)", count is followed by "(" but is not in the table, item is
  // followed by ")", and max reaches its "(" past the space, so "max" is returned.
  for (size_t i = 0; i < expression.size();) {
    const unsigned char c = static_cast<unsigned char>(expression[i]);
    if (!std::isalpha(c)) {
      ++i;
      continue;
    }
    const size_t nStart = i;
    // Hyphens and colons belong to the name, so "my-max(" and "fn:max(" are looked up whole and do
    // not match "max".
    while (i < expression.size() &&
           (std::isalnum(static_cast<unsigned char>(expression[i])) || expression[i] == '-' ||
            expression[i] == '_' || expression[i] == '.' || expression[i] == ':'))
      ++i;
    // A colon is left in front when the character before it could not start a name here, as in
    // "_:max(".
    const bool bPrefixed = nStart > 0 && expression[nStart - 1] == ':';
    std::string name = expression.substr(nStart, i - nStart);
    size_t j = i;
    while (j < expression.size() && std::isspace(static_cast<unsigned char>(expression[j]))) ++j;
    if (!bPrefixed && j < expression.size() && expression[j] == '(' && IsIn(kLaterFunctions, name))
      return name;
  }
  return std::string();
}

}  // namespace

std::string LaterVersionOf(const xsltStylesheet* pStyle) {
  xmlNode* pRoot = pStyle && pStyle->doc ? xmlDocGetRootElement(pStyle->doc) : nullptr;
  if (!pRoot) return std::string();
  // A literal result element as the stylesheet says it with xsl:version.
  XmlPtr<xmlChar> pVersion(IS_XSLT_ELEM(pRoot)
                               ? xmlGetNoNsProp(pRoot, BAD_CAST "version")
                               : xmlGetNsProp(pRoot, BAD_CAST "version", XSLT_NAMESPACE));
  const std::string version = Text(pVersion.get());
  // strtod gives 0 for text that is no number, so "abc" counts as no later version, just like
  // "1.1". "2.0" is returned as it was written.
  return !version.empty() && std::strtod(version.c_str(), nullptr) >= 2.0 ? version
                                                                          : std::string();
}

std::string IgnoredElementsNote(xsltStylesheet* pStyle) {
  std::string first;
  int nMore = 0;
  ForEachStylesheetElement(pStyle, [&](xsltStylesheet*, xmlNode* pNode) {
    // Literal result elements and extension elements are passed over too, since they are outside
    // the XSLT namespace.
    if (!IS_XSLT_ELEM(pNode) || IsIn(kKnownElements, Text(pNode->name))) return true;
    if (first.empty())
      first = "xsl:" + Text(pNode->name) + " at line " + std::to_string(xmlGetLineNo(pNode));
    else
      ++nMore;
    // The walk goes on after the first find because the rest are counted, as elements and not as
    // distinct names: three unknown ones give the first with its line "and 2 more XSLT elements".
    return true;
  });
  if (first.empty()) return first;
  if (nMore == 0) return first + " was ignored";
  return first + " and " + std::to_string(nMore) + " more XSLT element" + (nMore > 1 ? "s" : "") +
         " that XSLT 1.0 does not have were ignored";
}

std::string LaterFunctionNote(xsltStylesheet* pStyle, const LibraryReport& report) {
  if (report.file.empty() || report.nLine <= 0) return std::string();
  std::string found;
  ForEachStylesheetElement(pStyle, [&](xsltStylesheet*, xmlNode* pNode) {
    // The URL is compared as text, so another spelling of the same path does not match. Several
    // elements can share the line, and those without a hit let the search continue.
    if (!pNode->doc || !pNode->doc->URL || report.file != Text(pNode->doc->URL) ||
        xmlGetLineNo(pNode) != report.nLine)
      return true;
    for (xmlAttr* pAttribute = pNode->properties; pAttribute && found.empty();
         pAttribute = pAttribute->next) {
      // The content is an allocated copy, which XmlPtr frees on each pass. Every attribute is
      // searched, whether or not it holds an expression.
      XmlPtr<xmlChar> pValue(xmlNodeGetContent(reinterpret_cast<xmlNode*>(pAttribute)));
      found = LaterFunctionIn(Text(pValue.get()));
    }
    return found.empty();
  });
  return found.empty() ? found : found + "() is XSLT 2.0";
}

}  // namespace quillon
