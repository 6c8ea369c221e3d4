#include "Processor.h"

#include "IdTables.h"
#include "KeyIndex.h"
#include "OutputFile.h"
#include "Sort.h"
#include "XmlPtr.h"

#include <libxml/parser.h>
#include <libxslt/transform.h>
#include <libxslt/xsltutils.h>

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

}  // namespace

// The one place where what the libraries report becomes a status.
RunStatus Processor::Run(const char* pszStylesheet, const char* pszInput, const char* pszOutput) {
  const PlainIdTables idTables;
  XmlPtr<xsltStylesheet> pStyle;
  {
    XmlPtr<xmlDoc> pStyleDoc(xmlReadFile(pszStylesheet, nullptr, kParseOptions));
    if (!pStyleDoc) return RunStatus::kStylesheetNotRead;
    pStyle.reset(xsltParseStylesheetDoc(pStyleDoc.get()));
    if (!pStyle) return RunStatus::kStylesheetNotCompiled;
    // The stylesheet owns its document from now on.
    pStyleDoc.release();
  }
  // Some compile errors still yield a stylesheet; it must not run.
  if (pStyle->errors != 0) return RunStatus::kStylesheetNotCompiled;

  XmlPtr<xmlDoc> pInput(ReadInto(pStyle->dict, pszInput));
  if (!pInput) return RunStatus::kInputNotRead;

  XmlPtr<xmlDoc> pResult;
  {
    XmlPtr<xsltTransformContext> pContext(xsltNewTransformContext(pStyle.get(), pInput.get()));
    if (!pContext) return RunStatus::kTransformFailed;
    xsltSetCtxtParseOptions(pContext.get(), kParseOptions);
    UseFastKeyFunction(pContext.get());
    UseFastSort(pContext.get());
    pResult.reset(xsltApplyStylesheetUser(pStyle.get(), pInput.get(), nullptr, nullptr, nullptr,
                                          pContext.get()));
    // An error or a stop (xsl:message with terminate="yes", recursion past
    // the depth limit) shows for certain only in the context's state; some
    // library versions still return a result tree after one.
    if (!pResult || pContext->state == XSLT_STATE_ERROR || pContext->state == XSLT_STATE_STOPPED)
      return RunStatus::kTransformFailed;
  }

  // The serialiser streams the tree straight to the file, so the output
  // never exists twice in memory.
  const bool bWritten = WriteAllOrNothing(pszOutput, [&](int nFd) {
    return xsltSaveResultToFd(nFd, pResult.get(), pStyle.get()) >= 0;
  });
  return bWritten ? RunStatus::kWritten : RunStatus::kOutputNotWritten;
}

}  // namespace quillon
