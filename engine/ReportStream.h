// The stream that the libraries' reports go to: standard error, through a
// stream of ours that knows how the last report ended and what libxml2
// reported first while someone asks.
#ifndef QUILLON_ENGINE_REPORTSTREAM_H
#define QUILLON_ENGINE_REPORTSTREAM_H

#include "engine/Messages.h"

#include <libxml/xmlerror.h>

#include <cstdio>

namespace quillon {

// Sends libxml2's and libxslt's reports to standard error through the
// stream, their own default functions still formatting them (a function of
// ours in their place would change how libxml2 lays out a report). Undone by
// UnrouteLibraryReports; when the stream cannot be made, the reports go to
// standard error as before and every report is taken to end its line.
void RouteLibraryReports();
void UnrouteLibraryReports();

// False only when the libraries' last report left its line unfinished, so
// that a line written after it would be glued to it.
bool LibraryReportsEndLine();

// The stream itself, for a report function of another's that stands in for
// the libraries' own for a while; null when it could not be made.
std::FILE* LibraryReportStream();

// libxml2's first error (not a warning) from the construction on: parser
// errors, XInclude's and XPath's. libxml2 records an error before it
// prints it, so the first print that finds a new error names it; one that
// was recorded but never printed is taken at the end.
class FirstLibxmlError {
 public:
  // With nDomain, only errors from that part of libxml2 (an xmlErrorDomain)
  // count.
  explicit FirstLibxmlError(int nDomain = -1);
  ~FirstLibxmlError();
  FirstLibxmlError(const FirstLibxmlError&) = delete;
  FirstLibxmlError& operator=(const FirstLibxmlError&) = delete;

  // Whether an error was reported, and which; each looks at libxml2's last
  // error first, for one that was not printed.
  bool Seen();
  const LibraryReport& Report();
  int Code();
  int Domain();

 private:
  friend void NoteLibxmlError();
  void Take(const xmlError& error);

  FirstLibxmlError* m_pOuter;
  int m_nOnlyDomain;
  bool m_bSeen = false;
  LibraryReport m_report;
  int m_nCode = 0;
  int m_nDomain = 0;
};

}  // namespace quillon

#endif  // QUILLON_ENGINE_REPORTSTREAM_H
