#include "Messages.h"

#include <libxml/xmlIO.h>
#include <libxslt/transform.h>
#include <libxslt/xsltutils.h>

#include <strings.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

namespace quillon {

namespace {

// libxslt reports a runaway recursion as "A potential infinite template
// recursion was detected.\nYou can adjust xsltMaxDepth (--maxdepth) in order
// to raise the maximum number of nested template calls and variables/params
// (currently set to 3000).\n", and likewise for maxTemplateVars (--maxvars).
// Neither the variable nor the option exists for a quillon user.
constexpr char kHint[] = "You can adjust ";
constexpr char kWhat[] = "the maximum number of ";
constexpr char kLimit[] = " (currently set to ";

// The text of a printf-style report. These run inside the libraries' C
// code, where no exception may pass: a long text goes on the heap, and when
// even that fails the report is cut short rather than lost.
class ReportText {
 public:
  ReportText(const char* pszFormat, va_list args) {
    va_list copy;
    va_copy(copy, args);
    const int nLength = std::vsnprintf(m_szFixed, sizeof m_szFixed, pszFormat, copy);
    va_end(copy);
    if (nLength < 0 || static_cast<size_t>(nLength) < sizeof m_szFixed) return;
    m_pszHeap = static_cast<char*>(std::malloc(static_cast<size_t>(nLength) + 1));
    if (m_pszHeap) std::vsnprintf(m_pszHeap, static_cast<size_t>(nLength) + 1, pszFormat, args);
  }
  ~ReportText() { std::free(m_pszHeap); }
  ReportText(const ReportText&) = delete;
  ReportText& operator=(const ReportText&) = delete;

  const char* Get() const { return m_pszHeap ? m_pszHeap : m_szFixed; }

 private:
  char m_szFixed[1024];
  char* m_pszHeap = nullptr;
};

void Forward(void*, const char* pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  const ReportText text(pszFormat, args);
  va_end(args);
  try {
    xsltGenericError(xsltGenericErrorContext, "%s", FilteredTransformMessage(text.Get()).c_str());
  } catch (const std::bad_alloc&) {
    xsltGenericError(xsltGenericErrorContext, "%s", text.Get());
  }
}

bool IsNetwork(const char* pszUrl) {
  return pszUrl && (strncasecmp(pszUrl, "http://", 7) == 0 || strncasecmp(pszUrl, "ftp://", 6) == 0);
}

}  // namespace

std::string FilteredTransformMessage(const std::string& message) {
  const std::string::size_type nHint = message.find(kHint);
  if (nHint == std::string::npos) return message;
  const std::string::size_type nWhat = message.find(kWhat, nHint);
  const std::string::size_type nLimit = message.find(kLimit, nHint);
  const std::string::size_type nEnd = message.find(')', nLimit);
  if (nWhat == std::string::npos || nLimit == std::string::npos || nEnd == std::string::npos ||
      nWhat > nLimit)
    return message;
  const std::string::size_type nWhatStart = nWhat + sizeof kWhat - 1;
  const std::string::size_type nLimitStart = nLimit + sizeof kLimit - 1;
  std::string::size_type nLineEnd = message.find('\n', nEnd);
  nLineEnd = nLineEnd == std::string::npos ? message.size() : nLineEnd + 1;
  return message.substr(0, nHint) + "The limit is " +
         message.substr(nLimitStart, nEnd - nLimitStart) + " " +
         message.substr(nWhatStart, nLimit - nWhatStart) + ".\n" + message.substr(nLineEnd);
}

void FilterTransformMessages(xsltTransformContext* pContext) {
  xsltSetTransformErrorFunc(pContext, nullptr, Forward);
}

LibxsltReportCounter::LibxsltReportCounter()
    : m_pfnPrevious(xsltGenericError), m_pPreviousContext(xsltGenericErrorContext) {
  xsltSetGenericErrorFunc(this, &LibxsltReportCounter::Count);
}

LibxsltReportCounter::~LibxsltReportCounter() {
  xsltSetGenericErrorFunc(m_pPreviousContext, m_pfnPrevious);
}

void LibxsltReportCounter::Count(void* pCounter, const char* pszFormat, ...) {
  LibxsltReportCounter* pThis = static_cast<LibxsltReportCounter*>(pCounter);
  ++pThis->m_nReports;
  va_list args;
  va_start(args, pszFormat);
  const ReportText text(pszFormat, args);
  va_end(args);
  // libxslt's default function prints to the context that is current when
  // it runs, so the previous one is put back while it does.
  xsltSetGenericErrorFunc(pThis->m_pPreviousContext, pThis->m_pfnPrevious);
  xsltGenericError(xsltGenericErrorContext, "%s", text.Get());
  xsltSetGenericErrorFunc(pThis, &LibxsltReportCounter::Count);
}

xmlParserInputPtr LoadLocalOnly(const char* pszUrl, const char* pszId, xmlParserCtxtPtr pContext) {
  // With no document being read there is no place to name; libxml2's own
  // report says all there is to say.
  if (!IsNetwork(pszUrl) || !pContext || !pContext->input || !pContext->input->filename)
    return xmlNoNetExternalEntityLoader(pszUrl, pszId, pContext);
  xmlParserWarning(pContext, "network access refused: %s\n", pszUrl);
  return nullptr;
}

}  // namespace quillon
