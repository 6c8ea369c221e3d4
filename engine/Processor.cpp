#include "engine/Processor.h"

#include "engine/DepthLimits.h"
#include "engine/DocumentFile.h"
#include "engine/EngineError.h"
#include "engine/LaterVersions.h"
#include "engine/LibraryMemory.h"
#include "engine/Messages.h"
#include "engine/ParseLimits.h"
#include "engine/ReportStream.h"
#include "engine/RunState.h"
#include "engine/XIncludes.h"
#include "engine/output/OutputFile.h"
#include "engine/output/SideDocuments.h"
#include "engine/output/TargetFile.h"
#include "engine/speedups/SpeedUps.h"

#include <sys/stat.h>
#include <unistd.h>

#include <libxml/parser.h>
#include <libxml/xmlIO.h>
#include <libxslt/imports.h>
#include <libxslt/transform.h>
#include <libxslt/xsltutils.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace quillon {

namespace {

// Both documents are read as an XSLT 1.0 processor reads them: entities
// substituted, the DTD loaded for its default attributes, CDATA sections
// merged into text; and never over the network. Documents that document()
// loads get the same options. Short texts are kept inside their nodes
// (XML_PARSE_COMPACT): one allocation less per text node, the same tree.
constexpr int kParseOptions = XML_PARSE_NOENT | XML_PARSE_DTDLOAD | XML_PARSE_DTDATTR |
                              XML_PARSE_NOCDATA | XML_PARSE_NONET | XML_PARSE_COMPACT;

// Does nothing; spares every call site a test for a missing observer.
class QuietObserver : public RunObserver {
 public:
  void OnPhase(RunPhase) override {}
  void OnInputSize(std::uint64_t) override {}
  void OnInputRead(std::uint64_t) override {}
  void OnOutputWritten(std::uint64_t) override {}
};

// Reads the input into the stylesheet's dictionary, as libxslt reads the
// documents that document() loads: a name the two share is stored once, and
// the XPath name tests compare it by pointer. The observer hears how far the
// parser has got. On failure, error holds the system's reason when the
// system gave one, and bWellFormed whether the parser found the text
// well-formed as far as it read.
XmlPtr<xmlDoc> ReadInto(xmlDict* pDict, const char* pszPath, RunObserver& observer,
                        RunState& run, std::error_code& error, bool& bWellFormed) {
  XmlPtr<xmlParserCtxt> pParser(xmlNewParserCtxt());
  if (!pParser) return nullptr;
  if (pDict) {
    xmlDictFree(pParser->dict);
    pParser->dict = pDict;
    xmlDictReference(pDict);
  }
  PrepareInputParser(pParser.get(), run);
  LiftTextNodeLimit(pParser.get());
  XmlPtr<xmlDoc> pDoc = ReadDocumentFile(pParser.get(), pszPath, kParseOptions, &observer,
                                         run.configuration.bFaultAhead, error);
  bWellFormed = pParser->wellFormed != 0;
  return pDoc;
}

// A document that the parser refused: stopped at one of its limits, or not
// well-formed, with the first error either way.
RunStatus RefusalOf(FirstLibxmlError& first, RunStatus notWellFormed, RunStatus atLimit,
                    std::string& limit) {
  limit = LimitReached(first.Domain(), first.Code(), first.Report().message);
  return limit.empty() ? notWellFormed : atLimit;
}

// Problems that libxslt recovered from, in the stylesheet and in every
// stylesheet it imports (each keeps its own count; includes count in the
// stylesheet that includes them).
int WarningsOf(const xsltStylesheet* pStyle) {
  int nWarnings = 0;
  for (; pStyle; pStyle = pStyle->next) nWarnings += pStyle->warnings + WarningsOf(pStyle->imports);
  return nWarnings;
}

// The output bytes on their way to the descriptor, counted for the
// observer; the system's reason for a failed write is kept for the caller.
struct CountedOutput {
  int nFd = -1;
  std::uint64_t nWritten = 0;
  int nErrno = 0;
  RunObserver* pObserver = nullptr;
};

int WriteCounted(void* pContext, const char* pBuffer, int nLength) {
  CountedOutput* pOutput = static_cast<CountedOutput*>(pContext);
  if (WriteAll(pOutput->nFd, pBuffer, nLength) < 0) {
    pOutput->nErrno = errno;
    return -1;
  }
  pOutput->nWritten += static_cast<std::uint64_t>(nLength);
  pOutput->pObserver->OnOutputWritten(pOutput->nWritten);
  return nLength;
}

// As xsltSaveResultToFd, with the bytes counted: the stylesheet's encoding,
// UTF-8 left unconverted.
bool SaveResult(int nFd, xmlDoc* pResult, xsltStylesheet* pStyle, RunObserver& observer) {
  const xmlChar* pszEncoding = nullptr;
  XSLT_GET_IMPORT_PTR(pszEncoding, pStyle, encoding)
  xmlCharEncodingHandler* pEncoder = nullptr;
  if (pszEncoding) {
    pEncoder = xmlFindCharEncodingHandler(reinterpret_cast<const char*>(pszEncoding));
    if (pEncoder && xmlStrEqual(reinterpret_cast<const xmlChar*>(pEncoder->name),
                                reinterpret_cast<const xmlChar*>("UTF-8")))
      pEncoder = nullptr;
  }
  CountedOutput output;
  output.nFd = nFd;
  output.pObserver = &observer;
  xmlOutputBuffer* pBuffer = xmlOutputBufferCreateIO(WriteCounted, nullptr, &output, pEncoder);
  if (!pBuffer) {
    errno = ENOMEM;
    return false;
  }
  const bool bSaved = xsltSaveResultTo(pBuffer, pResult, pStyle) >= 0;
  const bool bClosed = xmlOutputBufferClose(pBuffer) >= 0;
  if (bSaved && bClosed) return true;
  // The serialiser's own failure (an encoding error) has no errno.
  errno = output.nErrno;
  return false;
}

}  // namespace

void Processor::Release() {
  ForgetDocument(m_pResult.get());
  ForgetDocument(m_pInput.get());
  m_pResult.reset();
  m_pInput.reset();
  m_pStyle.reset();
}

// The one place where what the libraries report becomes a status.
RunResult Processor::Run(const char* pszStylesheet, const char* pszInput, const char* pszOutput,
                         RunObserver* pObserver) {
  Release();
  // What the libraries' calls into quillon reach during the run.
  RunState run(m_configuration);
  QuietObserver quiet;
  RunObserver& observer = pObserver ? *pObserver : quiet;
  // Any allocation that failed in the libraries may have cost the result a
  // node or a text without an error being reported, so it fails the run.
  const unsigned long nFailedBefore = FailedLibraryAllocations();
  int nCompileReports = 0;
  std::string limit;
  std::string laterVersion;
  const auto OutOfMemory = [nFailedBefore] { return FailedLibraryAllocations() != nFailedBefore; };
  const auto Ended = [&](RunStatus status, const char* pszPath = "", std::error_code error = {},
                         LibraryReport report = {}) {
    observer.OnPhase(RunPhase::kDone);
    RunResult result;
    result.speedUpCounts = run.counts;
    if (status != RunStatus::kWritten && OutOfMemory()) {
      result.status = RunStatus::kOutOfMemory;
      result.error = std::make_error_code(std::errc::not_enough_memory);
      return result;
    }
    // A report that libxslt did not count is at least one problem.
    const int nCounted = m_pStyle ? WarningsOf(m_pStyle.get()) : 0;
    result.status = status;
    result.path = pszPath;
    result.error = error;
    result.report = std::move(report);
    result.nStylesheetWarnings = nCounted == 0 && nCompileReports > 0 ? 1 : nCounted;
    result.limit = limit;
    // Forwards-compatible processing shows as recovered problems or as a
    // failed call; either way the user should hear why.
    if (!laterVersion.empty() && m_pStyle) {
      result.laterVersion = laterVersion;
      if (status == RunStatus::kWritten && result.nStylesheetWarnings > 0)
        result.versionNote = IgnoredElementsNote(m_pStyle.get());
      else if (status == RunStatus::kTransformFailed)
        result.versionNote = LaterFunctionNote(m_pStyle.get(), result.report);
    }
    return result;
  };

  // Held from here to the end, so that a side document or the output is
  // compared with these very files (TargetFile.h).
  const HeldFile stylesheetFile(pszStylesheet);
  const HeldFile inputFile(pszInput);
  const auto NotWritten = [&](RunStatus status, const char* pszPath, std::error_code error,
                              TargetKind kind) {
    RunResult result = Ended(status, pszPath, error);
    result.targetKind = kind;
    return result;
  };
  // A run that cannot write its output fails before any work.
  PreparedOutput output;
  if (const std::error_code error = OpenOutput(pszOutput, output))
    return NotWritten(RunStatus::kOutputNotWritten, pszOutput, error, output.GetTarget().kind);
  if (output.GetTarget().kind == TargetKind::kRegular) {
    const struct stat& page = output.GetTarget().status;
    if (stylesheetFile.Is(page) || inputFile.Is(page))
      return NotWritten(RunStatus::kOutputNotWritten, pszOutput,
                        MakeError(stylesheetFile.Is(page) ? EngineError::kIsRunStylesheet
                                                          : EngineError::kIsRunInput),
                        TargetKind::kRegular);
  }

  observer.OnPhase(RunPhase::kParseStylesheet);
  bool bRewritten = false;
  {
    std::error_code readError;
    XmlPtr<xmlParserCtxt> pParser(xmlNewParserCtxt());
    LiftTextNodeLimit(pParser.get());
    FirstLibxmlError first;
    XmlPtr<xmlDoc> pStyleDoc(
        ReadDocumentFile(pParser.get(), pszStylesheet, kParseOptions, nullptr,
                         m_configuration.bFaultAhead, readError));
    if (!pStyleDoc) {
      if (readError || !pParser || pParser->wellFormed)
        return Ended(RunStatus::kStylesheetNotRead, pszStylesheet, readError);
      return Ended(RefusalOf(first, RunStatus::kStylesheetNotWellFormed,
                             RunStatus::kStylesheetAtLimit, limit),
                   pszStylesheet, {}, first.Report());
    }
    const LibxsltReportCounter reports;
    StylesheetSpeedUps speedUps(pStyleDoc.get(), m_configuration.speedUps);
    m_pStyle.reset(xsltParseStylesheetDoc(pStyleDoc.get()));
    nCompileReports = reports.Count();
    if (!m_pStyle)
      return Ended(RunStatus::kStylesheetNotCompiled, pszStylesheet, {}, reports.FirstError());
    speedUps.Compiled(pStyleDoc.get());
    bRewritten = speedUps.Rewritten();
    // The stylesheet owns its document from now on.
    pStyleDoc.release();
    laterVersion = LaterVersionOf(m_pStyle.get());
    // Some compile errors still yield a stylesheet; it must not run.
    if (m_pStyle->errors != 0)
      return Ended(RunStatus::kStylesheetNotCompiled, pszStylesheet, {}, reports.FirstError());
  }
  if (!WatchTerminatingMessages(m_pStyle.get())) return Ended(RunStatus::kOutOfMemory);

  observer.OnPhase(RunPhase::kParseInput);
  std::error_code readError;
  bool bWellFormed = true;
  {
    FirstLibxmlError first;
    m_pInput = ReadInto(m_pStyle->dict, pszInput, observer, run, readError, bWellFormed);
    if (!m_pInput && (readError || bWellFormed))
      return Ended(RunStatus::kInputNotRead, pszInput, readError);
    if (!m_pInput)
      return Ended(
          RefusalOf(first, RunStatus::kInputNotWellFormed, RunStatus::kInputAtLimit, limit),
          pszInput, {}, first.Report());
  }
  // As xsltproc --xinclude does, before the transformation sees the tree.
  const bool bXInclude = m_configuration.bXInclude;
  LibraryReport includeReport;
  if (bXInclude && !ProcessXIncludes(m_pInput.get(), kParseOptions, includeReport))
    return Ended(RunStatus::kIncludeFailed, pszInput, {}, std::move(includeReport));

  // Staged from here until the output is in place; dropped, with the
  // folders made for them, on every other way out.
  SideDocuments sideDocuments(pszOutput, output, inputFile, stylesheetFile);
  run.pSideDocuments = &sideDocuments;
  observer.OnPhase(RunPhase::kTransform);
  {
    XmlPtr<xsltTransformContext> pContext(xsltNewTransformContext(m_pStyle.get(), m_pInput.get()));
    if (!pContext) return Ended(RunStatus::kTransformFailed);
    xsltSetCtxtParseOptions(pContext.get(), kParseOptions);
    FitDepthLimitsToStack(pContext.get(), m_nStackBytes ? m_nStackBytes : UsualStackBytes());
    pContext->_private = &run;
    const TransformSpeedUps speedUps(pContext.get(), bRewritten);
    const TransformWatch watch(pContext.get());
    std::optional<DocumentIncludes> includes;
    if (bXInclude) includes.emplace(pContext.get());
    m_pResult.reset(xsltApplyStylesheetUser(m_pStyle.get(), m_pInput.get(), nullptr,
                                            sideDocuments.Base(), nullptr, pContext.get()));
    // The include that stopped the run came first, whatever followed.
    if (includes && includes->Failed())
      return Ended(RunStatus::kIncludeFailed, includes->Path().c_str(), {}, includes->Report());
    // A side document that failed is named with its reason; the library
    // does not always count it as an error.
    if (const std::error_code sideError = sideDocuments.Error())
      return NotWritten(RunStatus::kSideDocumentNotWritten, sideDocuments.FailedPath().c_str(),
                        sideError, sideDocuments.FailedKind());
    // An error or a stop shows for certain only in the context's state,
    // which the watch reads; some library versions still return a result
    // tree after one. What ended the run is what happened first.
    switch (watch.End()) {
      case TransformEnd::kTerminated:
        return Ended(RunStatus::kTransformTerminated, "", {}, watch.Report());
      case TransformEnd::kRecursionLimit:
        return Ended(RunStatus::kRecursionLimit, "", {}, watch.Report());
      case TransformEnd::kError:
        return Ended(RunStatus::kTransformFailed, "", {}, watch.Report());
      case TransformEnd::kNormal:
        break;
    }
    if (!m_pResult) return Ended(RunStatus::kTransformFailed);
  }
  if (OutOfMemory()) return Ended(RunStatus::kOutOfMemory);

  // The serialiser streams the tree straight to the file, so the output
  // never exists twice in memory. A failed allocation while it does is
  // checked before the file is put in place. The side documents go into
  // place with it, the last steps that can fail.
  observer.OnPhase(RunPhase::kWrite);
  std::error_code error = output.Write([&](int nFd) {
    if (!SaveResult(nFd, m_pResult.get(), m_pStyle.get(), observer)) return false;
    if (!OutOfMemory()) return true;
    errno = ENOMEM;
    return false;
  });
  if (error) return Ended(RunStatus::kOutputNotWritten, pszOutput, error);
  std::string failedSide;
  error = sideDocuments.Commit(output, failedSide);
  if (error && failedSide.empty()) return Ended(RunStatus::kOutputNotWritten, pszOutput, error);
  if (error) return Ended(RunStatus::kSideDocumentNotWritten, failedSide.c_str(), error);
  return Ended(RunStatus::kWritten);
}

}  // namespace quillon
