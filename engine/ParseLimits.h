// The XML parser's limits as quillon sets them. libxml2 guards against
// hostile documents with limits that its XML_PARSE_HUGE option lifts all
// at once, the checks on entity expansion (billion laughs, quadratic
// blow-up) among them. quillon lifts only the two that well-formed
// documents meet in practice, the depth of nesting and the size of a text
// node, and keeps the rest.
#ifndef QUILLON_ENGINE_PARSELIMITS_H
#define QUILLON_ENGINE_PARSELIMITS_H

#include <libxml/parser.h>

#include <string>

namespace quillon {

// How deep elements may nest in any document that libxml2 parses, the
// ones document() loads and XInclude includes too (libxml2's own limit is
// 256). Deeper than this, the transformation's own limit on nested
// templates would stop most stylesheets long before.
constexpr unsigned kMaxElementDepth = 10000;

// Sets the depth for every parser from now on; RestoreParseLimits puts
// back the library's.
void RaiseParseLimits();
void RestoreParseLimits();

// Lets the parser build text nodes of any size (libxml2 stops at 10 MB),
// and nothing else of what XML_PARSE_HUGE would allow. Call before the
// parse, on a context whose text callbacks are libxml2's own.
void LiftTextNodeLimit(xmlParserCtxt* pParser);

// When libxml2's error (its code and its first line) is one of its limits
// rather than a fault of the document, what the limit is, in words for the
// user; empty otherwise.
std::string LimitReached(int nDomain, int nCode, const std::string& message);

}  // namespace quillon

#endif  // QUILLON_ENGINE_PARSELIMITS_H
