// Where quillon corrects what the libraries tell the user (a hint that names
// an option quillon does not have, a refused network load that would
// otherwise be reported without the file and line that asked for it) and
// listens to what they report, to say in one line what ended a run.
#ifndef QUILLON_ENGINE_MESSAGES_H
#define QUILLON_ENGINE_MESSAGES_H

#include <libxml/parser.h>
#include <libxslt/xsltInternals.h>

#include <cstdarg>
#include <string>

namespace quillon {

// What one report of the libraries said, and where it points when they
// named a place: the file (as the library names it) and the line.
struct LibraryReport {
  std::string file;     // empty: no file was named
  int nLine = 0;        // 0: no line was named
  std::string message;  // the report's first line, without its line break
};

// How a transformation came to an end that was not its normal one.
enum class TransformEnd {
  kNormal,          // nothing was reported that ends a run
  kError,           // the library reported an error, or stopped on one
  kTerminated,      // an xsl:message with terminate="yes" stopped it
  kRecursionLimit,  // libxslt's limit on nested templates or variables stopped it
};

// Watches one transformation's reports on their way to standard error, to
// tell afterwards what ended it: the first error, stop or limit reached
// counts, since what follows may be only its consequence. The reports
// themselves pass as they are to libxslt's error function, except that
// the hint about raising the recursion limits (an xsltproc option) is
// replaced with the limit itself.
class TransformWatch {
 public:
  // Takes over the context's error function for as long as it lives; the
  // context must outlive it.
  explicit TransformWatch(xsltTransformContext* pContext);
  ~TransformWatch();
  TransformWatch(const TransformWatch&) = delete;
  TransformWatch& operator=(const TransformWatch&) = delete;

  // What ended the run, from what was reported and the context's state
  // once the run has returned.
  TransformEnd End() const;
  // Where and why, for every end but kNormal. For kError without any report
  // of libxslt's, libxml2's last error, which may name no place, or an empty
  // message when there was none at all.
  LibraryReport Report() const;

 private:
  friend bool WatchTerminatingMessages(xsltStylesheet* pStyle);
  static void Receive(void* pWatch, const char* pszFormat, ...);
  static void RunTerminatingMessage(xsltTransformContext* pContext, xmlNode* pNode,
                                    xmlNode* pInstruction, xsltElemPreComp* pComp);
  void Observe(const char* pszFormat, va_list args, const char* pszText);
  void Record(TransformEnd end, LibraryReport report);

  xsltTransformContext* m_pContext;
  TransformEnd m_end = TransformEnd::kNormal;
  LibraryReport m_first;
  // libxslt reports an error as two calls: the place, then the text.
  bool m_bPlaceGiven = false;
  LibraryReport m_place;
};

// Lets every xsl:message terminate="yes" of the stylesheet, of the
// stylesheets it imports and of the files it includes tell the
// TransformWatch of the run that it is the one that stopped it: libxslt
// stops quietly and says nothing more than for some failed evaluations.
// The message itself is still made by libxslt. Returns false when memory
// ran out on the way; the messages marked so far work.
[[nodiscard]] bool WatchTerminatingMessages(xsltStylesheet* pStyle);

// The text a report becomes after the filter of TransformWatch.
std::string FilteredTransformMessage(const std::string& message);

// Counts the reports that libxslt makes through its error function while it
// lives, passing each on unchanged. libxslt keeps count of some stylesheet
// problems it recovers from (xsltStylesheet::warnings) but reports others,
// such as an xsl:number lang it does not implement, without counting them;
// every such report goes through that function.
class LibxsltReportCounter {
 public:
  LibxsltReportCounter();
  ~LibxsltReportCounter();
  LibxsltReportCounter(const LibxsltReportCounter&) = delete;
  LibxsltReportCounter& operator=(const LibxsltReportCounter&) = delete;

  int Count() const { return m_nReports; }
  // The first report that names a file (or else the first report) that is
  // not the warning libxslt gives for a stylesheet of a later XSLT version:
  // the place, and the first line of its text. Empty when there was none.
  const LibraryReport& FirstError() const { return m_first; }

 private:
  static void Count(void* pCounter, const char* pszFormat, ...);
  void Observe(const char* pszFormat, va_list args, const char* pszText);

  xmlGenericErrorFunc m_pfnPrevious;
  void* m_pPreviousContext;
  int m_nReports = 0;
  bool m_bPlaceGiven = false;
  bool m_bFirstTaken = false;
  LibraryReport m_place;
  LibraryReport m_first;
};

// Warns, at the place in the document being read, that its reference to
// pszUrl was refused because the name is not a local file (LocalPathOf).
void WarnRefusedRead(xmlParserCtxtPtr pContext, const char* pszUrl);

}  // namespace quillon

#endif  // QUILLON_ENGINE_MESSAGES_H
