// IDs of a document with more of them than libxml2's own table growth
// serves, with the tables taken over and rebuilt along the way.
#include "engine/speedups/IdTables.h"

#include "engine/RunState.h"

#include <libxml/HTMLtree.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/valid.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct DocFree {
  void operator()(xmlDoc* pDoc) const { xmlFreeDoc(pDoc); }
};

std::string IdOf(int i) { return "row-" + std::to_string(i); }
const xmlChar* Text(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }

TEST(IdTablesTest, EveryIdIsFoundAfterTheTableIsRebuilt) {
  quillon::RunState run{quillon::Configuration{}};
  const quillon::TransformIdTables guard(nullptr, &run);
  // An HTML document, like a result with method="html": every `id`
  // attribute is an ID. Enough of them for two rebuilds.
  std::unique_ptr<xmlDoc, DocFree> pDoc(htmlNewDocNoDtD(nullptr, nullptr));
  ASSERT_NE(pDoc, nullptr);
  xmlNode* pRoot = xmlNewDocNode(pDoc.get(), nullptr, BAD_CAST "table", nullptr);
  xmlDocSetRootElement(pDoc.get(), pRoot);
  constexpr int kRows = 300000;
  std::vector<xmlAttr*> attrs;
  for (int i = 0; i < kRows; ++i) {
    xmlNode* pRow = xmlNewChild(pRoot, nullptr, BAD_CAST "tr", nullptr);
    attrs.push_back(xmlNewProp(pRow, BAD_CAST "id", Text(IdOf(i))));
  }
  // A second attribute with a value already taken is no ID of its own.
  xmlNode* pLate = xmlNewChild(pRoot, nullptr, BAD_CAST "tr", nullptr);
  xmlNewProp(pLate, BAD_CAST "id", Text(IdOf(7)));

  for (int i = 0; i < kRows; ++i) ASSERT_EQ(xmlGetID(pDoc.get(), Text(IdOf(i))), attrs[i]) << i;
  EXPECT_EQ(xmlGetID(pDoc.get(), BAD_CAST "row-absent"), nullptr);

  // Removal finds the record in whichever table holds it now.
  EXPECT_EQ(xmlRemoveID(pDoc.get(), attrs[12345]), 0);
  EXPECT_EQ(xmlGetID(pDoc.get(), Text(IdOf(12345))), nullptr);
  EXPECT_EQ(xmlGetID(pDoc.get(), Text(IdOf(12346))), attrs[12346]);
  // The table given at the start and each rebuild count in the guard's run.
  EXPECT_GE(run.counts[quillon::SpeedUp::kPlainIds], 3u);
}

// The input is read with no guard alive: its table comes from the parser.
TEST(IdTablesTest, EveryIdOfAParsedDocumentIsFoundAfterTheTableIsRebuilt) {
  constexpr int kRows = 150000;
  std::string xml = "<table>";
  for (int i = 0; i < kRows; ++i) xml += "<tr xml:id=\"" + IdOf(i) + "\"/>";
  xml += "</table>";
  std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> pParser(xmlNewParserCtxt(),
                                                                         &xmlFreeParserCtxt);
  ASSERT_NE(pParser, nullptr);
  quillon::RunState run{quillon::Configuration{}};
  quillon::UsePlainIdTable(pParser.get(), run);
  std::unique_ptr<xmlDoc, DocFree> pDoc(xmlCtxtReadMemory(
      pParser.get(), xml.data(), static_cast<int>(xml.size()), "ids.xml", nullptr, 0));
  ASSERT_NE(pDoc, nullptr);
  xmlNode* pRow = xmlDocGetRootElement(pDoc.get())->children;
  for (int i = 0; i < kRows; ++i, pRow = pRow->next) {
    ASSERT_NE(pRow, nullptr);
    ASSERT_EQ(xmlGetID(pDoc.get(), Text(IdOf(i))), pRow->properties) << i;
  }
  EXPECT_EQ(xmlGetID(pDoc.get(), BAD_CAST "row-absent"), nullptr);
  EXPECT_GE(run.counts[quillon::SpeedUp::kPlainIds], 2u);
  quillon::ForgetIdTable(pDoc.get());
}

}  // namespace
