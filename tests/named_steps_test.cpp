// The rewrite of location paths that begin with preceding::name or //name:
// which texts become calls answered from the lists by name, and which stay
// exactly as written. That the results stay the same is checked by the
// speedup_named_steps tests and the fixtures on whole transformations.
#include "engine/speedups/NamedSteps.h"
#include "engine/speedups/XPathTree.h"

#include "rewrite_cases.h"

#include <gtest/gtest.h>
#include <libxml/xmlstring.h>

#include <string>

namespace {

// In the expected texts, P, B and D stand for the three markers.
constexpr RewriteCase kCases[] = {
    {"preceding::footnote", false, "key('footnote', ., 'P')"},
    {"count(preceding :: footnote[not(@label)])", false,
     "count(key('footnote', ., 'P')[not(@label)])"},
    {"preceding::table//footnote | preceding::informaltable//footnote", false,
     "key('table//footnote', ., 'B') | key('informaltable//footnote', ., 'B')"},
    {"preceding::a // b[@c]/d", false, "key('a//b', ., 'B')[@c]/d"},
    {"preceding::a[@x]//b", false, "key('a', ., 'P')[@x]//b"},
    {"preceding::a//b[1]", false, "key('a', ., 'P')//b[1]"},
    {"preceding::a//p:b", false, "key('a', ., 'P')//p:b"},
    {"(//index[@role = $r and @type] | //setindex[count(a|$s) = count(a)])[1]", false,
     "(key('index', /, 'D')[@role = $r and @type] | key('setindex', /, 'D')[count(a|$s) = count(a)])[1]"},
    {"// x [@a] [b/c[1]]/y", false, "key('x', /, 'D')[@a][b/c[1]]/y"},
    {"x[count(preceding::y[. = 'a']) = 1]", true, "x[count(key('y', ., 'P')[. = 'a']) = 1]"},
    // libxml2 stops at the first node where a boolean is asked: a step
    // there is left to it
    {"//x[preceding::y]", false, "key('x', /, 'D')[preceding::y]"},
    {"a and //b or 1 - //c", false, "a and //b or 1 - key('c', /, 'D')"},
    {"x[preceding::y[. = 'a']]", true, nullptr},
    {"not(//x) or boolean(preceding::y)", false, nullptr},
    {"//a[(//b)[1]]", false, "key('a', /, 'D')[(//b)[1]]"},
    // predicates that number nodes, load documents, build tables or may do
    // anything see the order they are tested in
    {"count(//x[generate-id() != ''])", false, nullptr},
    {"count(preceding::x[not(my:f(.))])", false, nullptr},
    {"count(//x[document(@href)])", false, nullptr},
    {"count(//x[key('k', @id)])", false, nullptr},
    {"count(//x[unknown(.)])", false, nullptr},
    {"count(//x[current() = .])", false, "count(key('x', /, 'D')[current() = .])"},
    // nor may the steps after it, which see their contexts in another order
    {"count(preceding::a//a[generate-id() != ''])", false, nullptr},
    {"count(//a/b[my:f(.)])", false, nullptr},
    {"count(//a/b[last()])", false, "count(key('a', /, 'D')/b[last()])"},
    // a union that may hold nodes of another document or namespace nodes
    {"document('b.xml')//z | //x[@y]", false, nullptr},
    {"$v | preceding::x", false, nullptr},
    {"count(//x | //y/namespace::*)", false, nullptr},
    {"count(//x | preceding::y)", false, "count(key('x', /, 'D') | key('y', ., 'P'))"},
    {"ext:node-set(//x)", false, nullptr},
    {"//x[contains(., 'a')][@a|b]", false, "key('x', /, 'D')[contains(., 'a')][@a|b]"},
    {"//x[*][@*][.][..]", false, "key('x', /, 'D')[*][@*][.][..]"},
    // Groups under [1] or [last()]: only single //name steps under [1].
    {"count((//a|//b)[ 1 ])", false, "count((key('a', /, 'D')|key('b', /, 'D'))[ 1 ])"},
    {"(//a | //b)[@x]", false, "(key('a', /, 'D') | key('b', /, 'D'))[@x]"},
    {"(preceding::y | preceding::x[last()])[last()]", false, nullptr},
    {"(preceding::x | preceding::y)[1]", false, nullptr},
    {"(preceding::x | preceding::y)[last()]", false, nullptr},
    {"(//a | //b)[last()]", false, nullptr},
    {"(//a | //b/c)[1]", false, nullptr},
    {"(//a | $v)[1]", false, nullptr},
    {"(//a | //b)[2]", false, nullptr},
    {"(//a | //b)[1][@x]", false, nullptr},
    // Predicates that may count positions, and steps that are not first,
    // prefixed, node type tests or in a pattern outside predicates.
    {"//x[1]", false, nullptr},
    {"preceding::x[last()]", false, nullptr},
    {"//x[position() > 1]", false, nullptr},
    {"//x[$n]", false, nullptr},
    {"//x[count(y)]", false, nullptr},
    {"//x[@a + 1]", false, nullptr},
    {"//x[.5]", false, nullptr},
    {"//x[a*b]", false, nullptr},
    {"//x[string(@a)]", false, nullptr},
    {"//x[@a]['b']", false, nullptr},
    {"a/preceding::x", false, nullptr},
    {"a//x", false, nullptr},
    {"$v//x", false, nullptr},
    {"..//x", false, nullptr},
    {"f()//x", false, nullptr},
    {"a[1]//x", false, nullptr},
    {"*//x", false, nullptr},
    {"@preceding::x", false, nullptr},
    {"preceding-sibling::x", false, nullptr},
    {"preceding::p:x", false, nullptr},
    {"preceding::*", false, nullptr},
    {"preceding::node()", false, nullptr},
    {"//text()", false, nullptr},
    {"//@id", false, nullptr},
    {"//child::x", false, nullptr},
    {"//p:x", false, nullptr},
    {"'//x' | \"preceding::x\"", false, nullptr},
    {"//x", true, nullptr},
    {"//x[@a = 'unclosed]", false, nullptr},
};

std::string WithMarkers(const std::string& text) {
  const std::string quoted = "'";
  return WithMarker(
      WithMarker(WithMarker(text, "'P'", quoted + quillon::kPrecedingMarker + quoted), "'D'",
                 quoted + quillon::kDescendantMarker + quoted),
      "'B'", quoted + quillon::kPrecedingDescendantMarker + quoted);
}

TEST(NamedSteps, RewritesOnlyFirstStepsWithOrderFreePredicates) {
  for (const RewriteCase& c : kCases) {
    const std::string expected = c.pszOut ? WithMarkers(c.pszOut) : c.pszIn;
    EXPECT_EQ(quillon::RewriteNamedSteps(c.pszIn, c.bPattern), expected) << c.pszIn;
  }
}

// A text nested deeper than the reader's limit is left to the library, which
// refuses it; one within the limit is read in one pass however long.
TEST(NamedSteps, LeavesTextsPastTheDepthLimitAsWritten) {
  const auto nested = [](int nDepth) {
    return "count(" + std::string(nDepth, '(') + "//a" + std::string(nDepth, ')') + ")";
  };
  const int nLimit = quillon::XPathTree::kMaxDepth;
  EXPECT_EQ(quillon::RewriteNamedSteps(nested(nLimit + 1), false), nested(nLimit + 1));
  const std::string within = quillon::RewriteNamedSteps(nested(nLimit - 2), false);
  EXPECT_EQ(within, WithMarkers("count(" + std::string(nLimit - 2, '(') + "key('a', /, 'D')" +
                                std::string(nLimit - 2, ')') + ")"));
  std::string wide = "count(//a)";
  for (int i = 0; i < 100000; ++i) wide += " + count(//a)";
  EXPECT_NE(quillon::RewriteNamedSteps(wide, false), wide);
}

TEST(NamedSteps, MarkersAreNoUtf8) {
  EXPECT_EQ(xmlCheckUTF8(BAD_CAST quillon::kPrecedingMarker), 0);
  EXPECT_EQ(xmlCheckUTF8(BAD_CAST quillon::kDescendantMarker), 0);
  EXPECT_EQ(xmlCheckUTF8(BAD_CAST quillon::kPrecedingDescendantMarker), 0);
}

}  // namespace
