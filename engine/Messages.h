// Where quillon corrects what the libraries tell the user: a hint that names
// an option quillon does not have, and a refused network load that would
// otherwise be reported without the file and line that asked for it.
#ifndef QUILLON_ENGINE_MESSAGES_H
#define QUILLON_ENGINE_MESSAGES_H

#include <libxml/parser.h>
#include <libxslt/xsltInternals.h>

#include <string>

namespace quillon {

// Sends the transformation's reports through a filter that replaces the
// hint about raising the recursion limits (an xsltproc option) with the
// limit itself; everything else, the file and line included, passes as it
// is to libxslt's error function.
void FilterTransformMessages(xsltTransformContext* pContext);

// The text a report becomes after that filter.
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

 private:
  static void Count(void* pCounter, const char* pszFormat, ...);

  xmlGenericErrorFunc m_pfnPrevious;
  void* m_pPreviousContext;
  int m_nReports = 0;
};

// An external entity loader that refuses http:// and ftp:// as libxml2's
// no-network loader does, but reports the refusal as a warning at the place
// in the document that made the reference. Other resources go to libxml2's
// no-network loader.
xmlParserInputPtr LoadLocalOnly(const char* pszUrl, const char* pszId, xmlParserCtxtPtr pContext);

}  // namespace quillon

#endif  // QUILLON_ENGINE_MESSAGES_H
