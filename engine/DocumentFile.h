// Reading the stylesheet or the input from the file named on the command line.
#ifndef QUILLON_ENGINE_DOCUMENTFILE_H
#define QUILLON_ENGINE_DOCUMENTFILE_H

#include "engine/RunObserver.h"
#include "engine/XmlPtr.h"

#include <system_error>

namespace quillon {

// Parses the file named pszPath, used as typed: no URI unescaping, "-" is a
// file of that name, and a device or a pipe (/dev/stdin) is read like a
// file. The name, made a URI (see BaseUriOf), is the document's base, so
// relative references inside resolve from the file's folder. Null when the
// file cannot be opened or read (error then tells why) or is not
// well-formed (error empty: the parser has reported it). The observer, when
// given, hears the file's size and the bytes that the parser has taken.
// bFaultAhead is the run's choice for a large file's memory (see
// PrepareForDocument).
XmlPtr<xmlDoc> ReadDocumentFile(xmlParserCtxt* pParser, const char* pszPath, int nOptions,
                                RunObserver* pObserver, bool bFaultAhead, std::error_code& error);

}  // namespace quillon

#endif  // QUILLON_ENGINE_DOCUMENTFILE_H
