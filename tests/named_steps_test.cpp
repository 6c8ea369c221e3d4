// The rewrite of location paths that begin with preceding::name or //name:
// which texts become calls answered from the lists by name, and which stay
// exactly as written. That the results stay the same is checked by the
// speedup_named_steps tests and the fixtures on whole transformations.
#include "engine/speedups/NamedSteps.h"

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
    {"x[preceding::y[. = 'a']]", true, "x[key('y', ., 'P')[. = 'a']]"},
    {"//x[preceding::y]", false, "key('x', /, 'D')[key('y', ., 'P')]"},
    {"a and //b or 1 - //c", false, "a and key('b', /, 'D') or 1 - key('c', /, 'D')"},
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

TEST(NamedSteps, MarkersAreNoUtf8) {
  EXPECT_EQ(xmlCheckUTF8(BAD_CAST quillon::kPrecedingMarker), 0);
  EXPECT_EQ(xmlCheckUTF8(BAD_CAST quillon::kDescendantMarker), 0);
  EXPECT_EQ(xmlCheckUTF8(BAD_CAST quillon::kPrecedingDescendantMarker), 0);
}

}  // namespace
