#include "engine/Messages.h"

#include "engine/CBoundary.h"
#include "engine/ReportText.h"
#include "engine/StylesheetElements.h"
#include "engine/XmlPtr.h"

#include <libxml/xmlerror.h>
#include <libxslt/extensions.h>
#include <libxslt/transform.h>
#include <libxslt/xsltutils.h>

#include <cstdarg>
#include <cstring>
#include <string>
#include <utility>

namespace quillon {

namespace {

// libxslt reports a runaway recursion as "A potential infinite template
// recursion was detected.\nYou can adjust xsltMaxDepth (--maxdepth) in order
// to raise the maximum number of nested template calls and variables/params
// (currently set to 3000).\n", and likewise for maxTemplateVars (--maxvars).
// Neither the variable nor the option exists for a quillon user. (This and
// the forms below are checked in tests/library_internals_test.cpp.)
constexpr char kHint[] = "You can adjust ";
constexpr char kWhat[] = "the maximum number of ";
constexpr char kLimit[] = " (currently set to ";

// libxslt puts the place of a report before its text, in one of these
// forms after the kind of report (xsltPrintErrorContext); the file and the
// line are taken from the arguments, not read back from the text.
struct PlaceFormat {
  const char* pszFormat;
  bool bFile;
  bool bLine;
};
constexpr PlaceFormat kPlaceFormats[] = {
    {"%s: file %s line %d element %s\n", true, true},
    {"%s: file %s element %s\n", true, false},
    {"%s: file %s line %d\n", true, true},
    {"%s: file %s\n", true, false},
    {"%s: element %s\n", false, false},
    {"%s\n", false, false},
};

// How libxslt's reports of either recursion limit begin: the function that
// met the limit, then the words. Only the start of a report is libxslt's
// own for certain; further on it may quote what a stylesheet wrote.
constexpr const char* kRecursionReports[] = {
    "xsltApplyXSLTTemplate: A potential infinite template recursion was detected.\n",
    "xsltApplySequenceConstructor: A potential infinite template recursion was detected.\n",
};

bool IsRecursionReport(const char* pszText) {
  for (const char* pszStart : kRecursionReports)
    if (std::strncmp(pszText, pszStart, std::strlen(pszStart)) == 0) return true;
  return false;
}

std::string FirstLine(const char* pszText) {
  if (!pszText) return std::string();
  return std::string(pszText, std::strcspn(pszText, "\n"));
}

// libxml2's last error, when it is one and not a warning, and when asked
// for, only an XPath error. An XPath error names the expression when it has
// its text, which is all there is to go by when no place is known.
bool TakeLibxmlError(LibraryReport& report, bool bXPathOnly) {
  const xmlError* pError = xmlGetLastError();
  if (!pError || pError->code == XML_ERR_OK || pError->level < XML_ERR_ERROR ||
      (bXPathOnly && pError->domain != XML_FROM_XPATH))
    return false;
  report.message = FirstLine(pError->message);
  if (pError->domain == XML_FROM_XPATH && pError->str1 && *pError->str1)
    report.message += std::string(" in '") + pError->str1 + "'";
  if (pError->file) report.file = pError->file;
  report.nLine = pError->line;
  return true;
}

// When the format is one of libxslt's forms of a place, the file and line
// it names go to place (its message left empty).
bool ReadPlace(const char* pszFormat, va_list args, LibraryReport& place) {
  for (const PlaceFormat& form : kPlaceFormats) {
    if (std::strcmp(pszFormat, form.pszFormat) != 0) continue;
    place = LibraryReport();
    va_list copy;
    va_copy(copy, args);
    (void)va_arg(copy, const char*);  // the kind of report
    const char* pszFile = form.bFile ? va_arg(copy, const char*) : nullptr;
    if (form.bLine) place.nLine = va_arg(copy, int);
    va_end(copy);
    if (pszFile) place.file = pszFile;
    return true;
  }
  return false;
}

// libxslt's warning about a stylesheet whose version is above 1.0.
constexpr char kLaterVersion[] = "xsl:version: only 1.1 features are supported\n";

bool IsTerminatingMessage(const xmlNode* pNode) {
  if (!IS_XSLT_ELEM(pNode) || !IS_XSLT_NAME(pNode, "message") || pNode->psvi) return false;
  const XmlPtr<xmlChar> pszTerminate(xmlGetNsProp(pNode, BAD_CAST "terminate", nullptr));
  return pszTerminate && xmlStrEqual(pszTerminate.get(), BAD_CAST "yes");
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

TransformWatch::TransformWatch(xsltTransformContext* pContext) : m_pContext(pContext) {
  // Only what libxml2 reports during this run may explain it.
  xmlResetLastError();
  xsltSetTransformErrorFunc(pContext, this, &TransformWatch::Receive);
}

// Whatever the context reports after the run goes to libxslt's own
// function again.
TransformWatch::~TransformWatch() { xsltSetTransformErrorFunc(m_pContext, nullptr, nullptr); }

TransformEnd TransformWatch::End() const {
  // libxslt stops the run right after its report of the limit.
  if (m_end == TransformEnd::kRecursionLimit && m_pContext->state != XSLT_STATE_STOPPED)
    return TransformEnd::kError;
  if (m_end != TransformEnd::kNormal) return m_end;
  // Stopped or failed without a report of libxslt's: after an XPath
  // evaluation that failed, in most places.
  return m_pContext->state == XSLT_STATE_OK ? TransformEnd::kNormal : TransformEnd::kError;
}

LibraryReport TransformWatch::Report() const {
  if (m_end != TransformEnd::kNormal) return m_first;
  LibraryReport report;
  TakeLibxmlError(report, false);
  return report;
}

void TransformWatch::Record(TransformEnd end, LibraryReport report) {
  if (m_end != TransformEnd::kNormal) return;
  m_end = end;
  m_first = std::move(report);
}

void TransformWatch::Observe(const char* pszFormat, va_list args, const char* pszText) {
  if (ReadPlace(pszFormat, args, m_place)) {
    // An XPath error that libxml2 reported just before is the reason for
    // the failed evaluation that libxslt reports here.
    LibraryReport xpath;
    if (TakeLibxmlError(xpath, true)) m_place.message = xpath.message;
    m_bPlaceGiven = true;
    return;
  }
  // Text without a place before it is an xsl:message's.
  if (!m_bPlaceGiven) return;
  m_bPlaceGiven = false;
  xmlResetLastError();
  LibraryReport report = std::move(m_place);
  if (report.message.empty()) report.message = FirstLine(pszText);
  // Words alone could come from a stylesheet (an error that quotes a
  // name it made); libxslt's report starts with them, at a limit.
  const bool bAtLimit = m_pContext->depth >= m_pContext->maxTemplateDepth ||
                        m_pContext->varsNr >= m_pContext->maxTemplateVars;
  Record(bAtLimit && IsRecursionReport(pszText) ? TransformEnd::kRecursionLimit
                                                : TransformEnd::kError,
         std::move(report));
}

void TransformWatch::Receive(void* pWatch, const char* pszFormat, ...) {
  TransformWatch* pThis = static_cast<TransformWatch*>(pWatch);
  va_list args;
  va_start(args, pszFormat);
  va_list observed;
  va_copy(observed, args);
  const ReportText text(pszFormat, args);
  va_end(args);
  // Without memory the report still goes out; only the closing line knows
  // less.
  NoThrowAtCBoundary([&] { pThis->Observe(pszFormat, observed, text.Get()); });
  va_end(observed);
  if (!NoThrowAtCBoundary([&] {
        xsltGenericError(xsltGenericErrorContext, "%s",
                         FilteredTransformMessage(text.Get()).c_str());
      }))
    xsltGenericError(xsltGenericErrorContext, "%s", text.Get());
}

void TransformWatch::RunTerminatingMessage(xsltTransformContext* pContext, xmlNode* pNode,
                                           xmlNode* pInstruction, xsltElemPreComp*) {
  const bool bStoppedBefore = pContext->state == XSLT_STATE_STOPPED;
  xsltMessage(pContext, pNode, pInstruction);
  if (bStoppedBefore || pContext->state != XSLT_STATE_STOPPED ||
      pContext->error != &TransformWatch::Receive || !pContext->errctx)
    return;
  // Without memory the stop stands; only the closing line knows less.
  NoThrowAtCBoundary([&] {
    LibraryReport report;
    if (pInstruction->doc && pInstruction->doc->URL)
      report.file = reinterpret_cast<const char*>(pInstruction->doc->URL);
    report.nLine = static_cast<int>(xmlGetLineNo(pInstruction));
    TransformWatch* pWatch = static_cast<TransformWatch*>(pContext->errctx);
    pWatch->Record(TransformEnd::kTerminated, std::move(report));
  });
}

bool WatchTerminatingMessages(xsltStylesheet* pStyle) {
  return ForEachStylesheetElement(pStyle, [](xsltStylesheet* pOwner, xmlNode* pNode) {
    if (!IsTerminatingMessage(pNode)) return true;
    xsltElemPreComp* pComp =
        xsltNewElemPreComp(pOwner, pNode, &TransformWatch::RunTerminatingMessage);
    if (!pComp) return false;
    // libxslt runs an XSLT element through the function of its precomputed
    // data when it has one; it leaves xsl:message without.
    pNode->psvi = pComp;
    return true;
  });
}

LibxsltReportCounter::LibxsltReportCounter()
    : m_pfnPrevious(xsltGenericError), m_pPreviousContext(xsltGenericErrorContext) {
  xsltSetGenericErrorFunc(this, &LibxsltReportCounter::Count);
}

LibxsltReportCounter::~LibxsltReportCounter() {
  xsltSetGenericErrorFunc(m_pPreviousContext, m_pfnPrevious);
}

// Where libxslt's report of a compilation problem points, and what it says:
// the same two calls as at run time.
// Some reports name no place (a pattern's first complaint) and are followed
// by one about the same error that does; the first that names a file wins.
void LibxsltReportCounter::Observe(const char* pszFormat, va_list args, const char* pszText) {
  if (m_bFirstTaken) return;
  if (ReadPlace(pszFormat, args, m_place)) {
    m_bPlaceGiven = true;
    return;
  }
  if (!m_bPlaceGiven) return;
  m_bPlaceGiven = false;
  // Said of a stylesheet with a later version, and recovered from.
  if (std::strcmp(pszText, kLaterVersion) == 0) return;
  const bool bPlaced = !m_place.file.empty();
  if (!bPlaced && !m_first.message.empty()) return;
  m_first = std::move(m_place);
  m_first.message = FirstLine(pszText);
  m_bFirstTaken = bPlaced;
}

void LibxsltReportCounter::Count(void* pCounter, const char* pszFormat, ...) {
  LibxsltReportCounter* pThis = static_cast<LibxsltReportCounter*>(pCounter);
  ++pThis->m_nReports;
  va_list args;
  va_start(args, pszFormat);
  va_list observed;
  va_copy(observed, args);
  const ReportText text(pszFormat, args);
  va_end(args);
  // Without memory the report still goes out; only the closing line knows
  // less.
  NoThrowAtCBoundary([&] { pThis->Observe(pszFormat, observed, text.Get()); });
  va_end(observed);
  // libxslt's default function prints to the context that is current when
  // it runs, so the previous one is put back while it does.
  xsltSetGenericErrorFunc(pThis->m_pPreviousContext, pThis->m_pfnPrevious);
  xsltGenericError(xsltGenericErrorContext, "%s", text.Get());
  xsltSetGenericErrorFunc(pThis, &LibxsltReportCounter::Count);
}

void WarnRefusedRead(xmlParserCtxtPtr pContext, const char* pszUrl) {
  xmlParserWarning(pContext, "network access refused: %s\n", pszUrl);
}

}  // namespace quillon
