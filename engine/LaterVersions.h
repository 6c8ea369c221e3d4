// What quillon can say about a stylesheet written for a later XSLT version:
// it runs under XSLT 1.0's forwards-compatible rules, which ignore the
// elements that 1.0 does not have and fail a call of a function that 1.0
// does not have when it is evaluated. The notes say which.
#ifndef QUILLON_ENGINE_LATERVERSIONS_H
#define QUILLON_ENGINE_LATERVERSIONS_H

#include "engine/Messages.h"

#include <libxslt/xsltInternals.h>

#include <string>

namespace quillon {

// The version that the main stylesheet module declares, as written, when it
// is 2.0 or later; empty otherwise.
std::string LaterVersionOf(const xsltStylesheet* pStyle);

// "xsl:for-each-group at line 5 was ignored", for the first XSLT element
// of any module that XSLT 1.0 does not define (with how many more there
// are); empty when there is none.
std::string IgnoredElementsNote(xsltStylesheet* pStyle);

// "upper-case() is XSLT 2.0", for the first function of XPath 2.0 named in
// the attributes of the element that the report points to; empty when the
// report points nowhere or the element names none.
std::string LaterFunctionNote(xsltStylesheet* pStyle, const LibraryReport& report);

}  // namespace quillon

#endif  // QUILLON_ENGINE_LATERVERSIONS_H
