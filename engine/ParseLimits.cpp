#include "engine/ParseLimits.h"

#include <libxml/SAX2.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <cstring>

namespace quillon {

namespace {

unsigned s_nPreviousDepth = 0;
bool s_bRaised = false;

// libxml2 checks the size of a text node inside its own text callback, and
// only there reads XML_PARSE_HUGE for it; the option is on for the length
// of that call alone, so every other check (entity expansion among them)
// still sees it off.
void CharactersOfAnySize(void* pContext, const xmlChar* pText, int nLength) {
  xmlParserCtxt* pParser = static_cast<xmlParserCtxt*>(pContext);
  const int nOptions = pParser->options;
  pParser->options |= XML_PARSE_HUGE;
  xmlSAX2Characters(pContext, pText, nLength);
  pParser->options = nOptions;
}

// libxml2's reports of a limit reached: the code, and the start of the
// first line, which is the library's own text (no part of the document
// comes before the words compared).
struct KnownLimit {
  int nCode;
  const char* pszStart;  // null: any text of that code
  const char* pszLimit;  // null: the depth, which is ours
};
const KnownLimit kKnownLimits[] = {
    {XML_ERR_INTERNAL_ERROR, "Excessive depth in document", nullptr},
    {XML_ERR_ENTITY_LOOP, nullptr,
     "entity references that expand to far more text than they take (libxml2's guard against "
     "billion-laughs and quadratic blow-up documents), or that refer to themselves"},
    {XML_ERR_ATTRIBUTE_NOT_FINISHED, "AttValue length too long",
     "an attribute value of more than 10,000,000 bytes (libxml2's limit)"},
    {XML_ERR_NO_MEMORY, "xmlSAX2Characters: huge text node",
     "a text node of more than 10,000,000 bytes (libxml2's limit in documents that document() "
     "loads or XInclude includes)"},
    {XML_ERR_INTERNAL_ERROR, "Huge input lookup",
     "a single piece of markup of more than 10,000,000 bytes (libxml2's limit)"},
    {XML_ERR_CDATA_NOT_FINISHED, "CData section too big",
     "a CDATA section of more than 10,000,000 bytes (libxml2's limit)"},
    {XML_ERR_COMMENT_NOT_FINISHED, "Comment too big",
     "a comment of more than 10,000,000 bytes (libxml2's limit)"},
    {XML_ERR_NAME_REQUIRED, "Name too long", "a name of more than 50,000 bytes (libxml2's limit)"},
};

}  // namespace

void RaiseParseLimits() {
  if (s_bRaised) return;
  s_nPreviousDepth = xmlParserMaxDepth;
  xmlParserMaxDepth = kMaxElementDepth;
  s_bRaised = true;
}

void RestoreParseLimits() {
  if (!s_bRaised) return;
  xmlParserMaxDepth = s_nPreviousDepth;
  s_bRaised = false;
}

void LiftTextNodeLimit(xmlParserCtxt* pParser) {
  if (!pParser || !pParser->sax) return;
  if (pParser->sax->characters == xmlSAX2Characters)
    pParser->sax->characters = CharactersOfAnySize;
  // Whitespace between elements is a text node like any other.
  if (pParser->sax->ignorableWhitespace == xmlSAX2Characters)
    pParser->sax->ignorableWhitespace = CharactersOfAnySize;
}

std::string LimitReached(int nDomain, int nCode, const std::string& message) {
  if (nDomain != XML_FROM_PARSER) return std::string();
  for (const KnownLimit& limit : kKnownLimits) {
    if (limit.nCode != nCode) continue;
    if (limit.pszStart && message.compare(0, std::strlen(limit.pszStart), limit.pszStart) != 0)
      continue;
    if (!limit.pszLimit)
      return "elements nested more than " + std::to_string(xmlParserMaxDepth) +
             " deep (quillon's limit on nesting)";
    return limit.pszLimit;
  }
  return std::string();
}

}  // namespace quillon
