#include "Processor.h"

#include "OutputFile.h"
#include "XmlPtr.h"

#include <fcntl.h>
#include <unistd.h>

#include <libxml/parser.h>
#include <libxslt/transform.h>
#include <libxslt/xsltutils.h>

#include <cerrno>

namespace quillon {

namespace {

// Both documents are read as an XSLT 1.0 processor reads them: entities
// substituted, the DTD loaded for its default attributes, CDATA sections
// merged into text; and never over the network. Documents that document()
// loads get the same options. Short texts are kept inside their nodes
// (XML_PARSE_COMPACT): one allocation less per text node, the same tree.
constexpr int kParseOptions = XML_PARSE_NOENT | XML_PARSE_DTDLOAD | XML_PARSE_DTDATTR |
                              XML_PARSE_NOCDATA | XML_PARSE_NONET | XML_PARSE_COMPACT;

// Reads the input into the stylesheet's dictionary, as libxslt reads the
// documents that document() loads: a name the two share is stored once, and
// the XPath name tests compare it by pointer.
XmlPtr<xmlDoc> ReadInto(xmlDict* pDict, const char* pszPath) {
  XmlPtr<xmlParserCtxt> pParser(xmlNewParserCtxt());
  if (!pParser) return nullptr;
  if (pDict) {
    xmlDictFree(pParser->dict);
    pParser->dict = pDict;
    xmlDictReference(pDict);
  }
  return XmlPtr<xmlDoc>(xmlCtxtReadFile(pParser.get(), pszPath, nullptr, kParseOptions));
}

// Why a file cannot be opened for reading, or nothing when it can: the
// parser reports a missing file only as a failed load.
std::error_code OpenError(const char* pszPath) {
  const int nFd = ::open(pszPath, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (nFd < 0) return std::error_code(errno, std::generic_category());
  ::close(nFd);
  return {};
}

RunResult Ended(RunStatus status, const char* pszPath = "", std::error_code error = {}) {
  return RunResult{status, pszPath, error};
}

}  // namespace

// The one place where what the libraries report becomes a status.
RunResult Processor::Run(const char* pszStylesheet, const char* pszInput, const char* pszOutput) {
  XmlPtr<xsltStylesheet> pStyle;
  {
    XmlPtr<xmlDoc> pStyleDoc(xmlReadFile(pszStylesheet, nullptr, kParseOptions));
    if (!pStyleDoc) return Ended(RunStatus::kStylesheetNotRead, pszStylesheet, OpenError(pszStylesheet));
    pStyle.reset(xsltParseStylesheetDoc(pStyleDoc.get()));
    if (!pStyle) return Ended(RunStatus::kStylesheetNotCompiled);
    // The stylesheet owns its document from now on.
    pStyleDoc.release();
  }
  // Some compile errors still yield a stylesheet; it must not run.
  if (pStyle->errors != 0) return Ended(RunStatus::kStylesheetNotCompiled);

  XmlPtr<xmlDoc> pInput(ReadInto(pStyle->dict, pszInput));
  if (!pInput) return Ended(RunStatus::kInputNotRead, pszInput, OpenError(pszInput));

  XmlPtr<xmlDoc> pResult;
  {
    XmlPtr<xsltTransformContext> pContext(xsltNewTransformContext(pStyle.get(), pInput.get()));
    if (!pContext) return Ended(RunStatus::kTransformFailed);
    xsltSetCtxtParseOptions(pContext.get(), kParseOptions);
    pResult.reset(xsltApplyStylesheetUser(pStyle.get(), pInput.get(), nullptr, nullptr, nullptr,
                                          pContext.get()));
    // An error or a stop (xsl:message with terminate="yes", recursion past
    // the depth limit) shows for certain only in the context's state; some
    // library versions still return a result tree after one.
    if (!pResult || pContext->state == XSLT_STATE_ERROR || pContext->state == XSLT_STATE_STOPPED)
      return Ended(RunStatus::kTransformFailed);
  }

  // The serialiser streams the tree straight to the file, so the output
  // never exists twice in memory.
  const std::error_code error = WriteAllOrNothing(pszOutput, [&](int nFd) {
    return xsltSaveResultToFd(nFd, pResult.get(), pStyle.get()) >= 0;
  });
  if (error) return Ended(RunStatus::kOutputNotWritten, pszOutput, error);
  return Ended(RunStatus::kWritten);
}

}  // namespace quillon
