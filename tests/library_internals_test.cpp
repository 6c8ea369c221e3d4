// What quillon relies on in libxml2 and libxslt beyond their documented
// interfaces, each with the check that fails when an update of the
// libraries changes it. The list, with who relies on it and where it is
// checked:
//
// 1. Debian's libxslt from 1.1.35-1+deb12u4 on keeps generate-id()'s
//    numbers in tables of the transformation context (the `generatedIds`
//    field, a table per document keyed by its address as "%p", holding the
//    nodes' numbers by the same key), and numbers nodes "id1", "id2", ... in
//    the order it meets them. engine/speedups/GeneratedIds.cpp keeps those
//    tables short; it probes the running library for them once per process.
//    Checked: GeneratedIdTablesInTheInstalledLibrary below (the probe must
//    find them); tests/previous_libraries_test.sh runs the program on
//    deb12u3, which has none.
// 2. libxslt puts the place of a report before it, in one of the forms of
//    xsltPrintErrorContext, in a call of its own to the transformation's
//    error function; the report of a runaway recursion says so in a text
//    that names libxslt's variable and xsltproc's option.
//    engine/Messages.cpp (TransformWatch, kPlaceFormats, kRecursion and
//    FilteredTransformMessage) reads both. Checked:
//    ReportsArePrecededByTheirPlace and RecursionIsReportedInLibxsltsWords.
// 3. libxslt keeps an instruction's precompiled data in its node's psvi:
//    xsl:sort's (engine/speedups/Sort.cpp) and xsl:number's
//    (engine/speedups/NumberIndex.cpp), and leaves xsl:message without,
//    which engine/Messages.cpp fills with its own. Checked:
//    InstructionsCarryTheirPrecompiledData.
// 4. libxml2 2.9's hash tables stop growing at 16384 buckets (xmlHashGrow)
//    and its dictionaries likewise, so that a table of hundreds of
//    thousands of entries walks long chains; IdTables, GeneratedIds and
//    HashTables (engine/speedups/) and patches/libxslt-key-table-add.patch
//    exist for that. libxml2 2.12 rewrote both to grow as they fill.
//    Checked: HashTablesAreThoseOfLibxml2Before212 (then those four may go).
// 5. The patches in patches/ are made against the Debian sources that
//    scripts/build-static-deps.sh builds; one that does not apply stops
//    that script at its step.
// 6. libxml2 2.12 and later hand a structured error function a const error:
//    engine/StructuredError.h types ours by the version being built on.
//    Checked: the static_assert below, when this file is compiled.
#include "engine/StructuredError.h"
#include "engine/XmlPtr.h"
#include "engine/speedups/GeneratedIds.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xmlversion.h>
#include <libxslt/transform.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using quillon::XmlPtr;

std::string Xsl(const std::string& body) {
  return "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\n" +
         body + "</xsl:stylesheet>";
}

XmlPtr<xsltStylesheet> Compile(const std::string& xsl) {
  xmlDoc* pDoc = xmlReadMemory(xsl.data(), static_cast<int>(xsl.size()), "internals.xsl",
                               nullptr, 0);
  if (pDoc == nullptr) return nullptr;
  xsltStylesheet* pStyle = xsltParseStylesheetDoc(pDoc);
  if (pStyle == nullptr) xmlFreeDoc(pDoc);
  return XmlPtr<xsltStylesheet>(pStyle);
}

// The calls of a transformation's error function: each format, and its
// text once formatted.
struct Calls {
  std::vector<std::string> formats, texts;

  static void Receive(void* pCalls, const char* pszFormat, ...) {
    auto* pThis = static_cast<Calls*>(pCalls);
    char szText[2048];
    va_list args;
    va_start(args, pszFormat);
    std::vsnprintf(szText, sizeof szText, pszFormat, args);
    va_end(args);
    pThis->formats.push_back(pszFormat);
    pThis->texts.push_back(szText);
  }
};

// The calls that the error function gets while xsl runs on <a/>.
Calls Transform(const std::string& xsl) {
  Calls calls;
  XmlPtr<xsltStylesheet> style = Compile(xsl);
  EXPECT_TRUE(style);
  XmlPtr<xmlDoc> doc(xmlReadMemory("<a/>", 4, "a.xml", nullptr, 0));
  if (!style || !doc) return calls;
  XmlPtr<xsltTransformContext> context(xsltNewTransformContext(style.get(), doc.get()));
  if (!context) return calls;
  xsltSetTransformErrorFunc(context.get(), &calls, &Calls::Receive);
  XmlPtr<xmlDoc> result(
      xsltApplyStylesheetUser(style.get(), doc.get(), nullptr, nullptr, nullptr, context.get()));
  return calls;
}

TEST(LibraryInternals, GeneratedIdTablesInTheInstalledLibrary) {
  EXPECT_TRUE(quillon::LibraryKeepsGeneratedIdTables())
      << "the installed libxslt keeps no tables of generate-id()'s numbers where "
         "engine/speedups/GeneratedIds.cpp looks for them (or its header has none): "
         "that speed-up does nothing";
}

TEST(LibraryInternals, ReportsArePrecededByTheirPlace) {
  const Calls calls = Transform(Xsl("<xsl:template match=\"/\">\n"
                                    "<xsl:value-of select=\"$undeclared\"/>\n"
                                    "</xsl:template>\n"));
  ASSERT_GE(calls.formats.size(), 2u);
  EXPECT_EQ(calls.formats[0], "%s: file %s line %d element %s\n");
  EXPECT_EQ(calls.texts[0], "runtime error: file internals.xsl line 3 element value-of\n");
  EXPECT_EQ(calls.texts[1], "Variable 'undeclared' has not been declared.\n");
}

TEST(LibraryInternals, RecursionIsReportedInLibxsltsWords) {
  const Calls calls = Transform(Xsl("<xsl:template match=\"/\" name=\"again\">"
                                    "<xsl:call-template name=\"again\"/></xsl:template>\n"));
  ASSERT_GE(calls.texts.size(), 2u);
  EXPECT_EQ(calls.formats[0], "%s: file %s line %d element %s\n");
  EXPECT_EQ(calls.texts[1],
            "xsltApplySequenceConstructor: A potential infinite template recursion was "
            "detected.\nYou can adjust xsltMaxDepth (--maxdepth) in order to raise the maximum "
            "number of nested template calls and variables/params (currently set to 3000).\n");
}

// The first element of that name at or below pNode.
const xmlNode* Find(const xmlNode* pNode, const char* pszName) {
  for (; pNode != nullptr; pNode = pNode->next) {
    if (pNode->type != XML_ELEMENT_NODE) continue;
    if (xmlStrEqual(pNode->name, BAD_CAST pszName)) return pNode;
    if (const xmlNode* pFound = Find(pNode->children, pszName)) return pFound;
  }
  return nullptr;
}

TEST(LibraryInternals, InstructionsCarryTheirPrecompiledData) {
  XmlPtr<xsltStylesheet> style =
      Compile(Xsl("<xsl:template match=\"/\"><xsl:for-each select=\"*\">"
                  "<xsl:sort select=\".\"/><xsl:number/><xsl:message>m</xsl:message>"
                  "</xsl:for-each></xsl:template>\n"));
  ASSERT_TRUE(style);
  const xmlNode* pSort = Find(xmlDocGetRootElement(style->doc), "sort");
  const xmlNode* pNumber = Find(xmlDocGetRootElement(style->doc), "number");
  const xmlNode* pMessage = Find(xmlDocGetRootElement(style->doc), "message");
  ASSERT_TRUE(pSort && pNumber && pMessage);
  ASSERT_TRUE(pSort->psvi && pNumber->psvi);
  EXPECT_EQ(static_cast<const xsltStylePreComp*>(pSort->psvi)->type, XSLT_FUNC_SORT);
  EXPECT_EQ(static_cast<const xsltStylePreComp*>(pNumber->psvi)->type, XSLT_FUNC_NUMBER);
  EXPECT_EQ(pMessage->psvi, nullptr);
}

// 6.: a function that takes a StructuredError* is one that libxml2 takes.
void IgnoreStructured(void*, quillon::StructuredError*) {}
static_assert(std::is_same_v<decltype(&IgnoreStructured), xmlStructuredErrorFunc>,
              "engine/StructuredError.h does not type the error as this libxml2 does");

TEST(LibraryInternals, HashTablesAreThoseOfLibxml2Before212) {
  EXPECT_LT(std::atoi(xmlParserVersion), 21200)
      << "libxml2 " << xmlParserVersion << " grows its hash tables and dictionaries as they fill: "
         "IdTables, GeneratedIds, HashTables and patches/libxslt-key-table-add.patch may go";
}

}  // namespace
