// The rewrite of key(A, B)[1]: which texts become a first-only call and
// which stay exactly as written. That the results stay the same is checked
// by the speedup_first_key tests on whole transformations.
#include "engine/speedups/FirstKey.h"

#include "rewrite_cases.h"

#include <gtest/gtest.h>
#include <libxml/xmlstring.h>

#include <string>

namespace {

// In the expected texts, # stands for the marker.
constexpr RewriteCase kCases[] = {
    {"key('k', @x)[1]", false, "key('k', @x, '#')"},
    {"generate-id(key ( 'k',@x )  [ 1 ])", false, "generate-id(key( 'k',@x , '#'))"},
    {"key('k', @x)[1]/name | key('k', 'a')[1][@a]", false,
     "key('k', @x, '#')/name | key('k', 'a', '#')[@a]"},
    {"key('i', key('k', @x)[1]/@id)[1]", false, "key('i', key('k', @x, '#')/@id, '#')"},
    {"key('i', key('k', @x)[1]/@id)", false, "key('i', key('k', @x, '#')/@id)"},
    {"key('k', ')[1]')[1]", false, "key('k', ')[1]', '#')"},
    {"2*key('k', \"a\")[1]", false, "2*key('k', \"a\", '#')"},
    {"x[key('k', .)[1]]", true, "x[key('k', ., '#')]"},
    // Look-alikes that stay as written.
    {"'key(\"k\", @x)[1]'", false, nullptr},
    {"concat(\"key('k', 1)[1]\", 'x')", false, nullptr},
    {"key('k', @x)[2]", false, nullptr},
    {"key('k', @x)[1.0]", false, nullptr},
    {"key('k', @x)[10]", false, nullptr},
    {"key('k', @x)[position() = 1]", false, nullptr},
    {"(key('k', @x))[1]", false, nullptr},
    {"key('k')[1]", false, nullptr},
    {"key('k', 1, 2)[1]", false, nullptr},
    {"my:key('k', @x)[1]", false, nullptr},
    {"child::key[1]", false, nullptr},
    {"$key[1]", false, nullptr},
    {"@key[1]", false, nullptr},
    {"a/key('k', 1)[1]", false, nullptr},
    {"a-key('k', 1)[1]", false, nullptr},
    {"keys('k', 1)[1]", false, nullptr},
    {"key('k', 'unclosed)[1]", false, nullptr},
    {"key('k', 'a')[1]", true, nullptr},  // the pattern's own key(), not a predicate
};

TEST(FirstKey, RewritesOnlyKeyCallsWithTheFirstPredicate) {
  for (const RewriteCase& c : kCases) {
    const std::string expected = c.pszOut ? WithMarker(c.pszOut, "#", quillon::kFirstKeyMarker)
                                          : c.pszIn;
    EXPECT_EQ(quillon::RewriteFirstKeys(c.pszIn, c.bPattern), expected) << c.pszIn;
  }
}

// generate-id() of nothing but a key() call becomes the group-id call; in
// the expected texts, $ stands for its marker and # for the first-key one.
constexpr RewriteCase kGroupIdCases[] = {
    {"generate-id(key('k', .))", false, "generate-id(key('k', ., '$'))"},
    {"@s[generate-id() = generate-id( key ( 'k',. ) )]", false,
     "@s[generate-id() = generate-id(key( 'k',. , '$'))]"},
    {"x[generate-id(key('k', @a)) = generate-id()]", true,
     "x[generate-id(key('k', @a, '$')) = generate-id()]"},
    {"generate-id(key('k', key('i', @r)[1]))", false, "generate-id(key('k', key('i', @r, '#'), '$'))"},
    // Look-alikes that stay as written.
    {"generate-id(key('k', .) | .)", false, nullptr},
    {"generate-id(key('k', .)/..)", false, nullptr},
    {"generate-id(my:key('k', .))", false, nullptr},
    {"my:generate-id(key('k', .))", false, nullptr},
    {"generate-id(key('k', ., 1))", false, nullptr},
    {"'generate-id(key(\"k\", .))'", false, nullptr},
};

TEST(FirstKey, RewritesGenerateIdOfAKeyCall) {
  for (const RewriteCase& c : kGroupIdCases) {
    const std::string expected =
        c.pszOut ? WithMarker(WithMarker(c.pszOut, "$", quillon::kGroupIdMarker), "#",
                              quillon::kFirstKeyMarker)
                 : c.pszIn;
    EXPECT_EQ(quillon::RewriteFirstKeys(c.pszIn, c.bPattern, true, true), expected) << c.pszIn;
  }
  // Each rewrite only with its own switch.
  EXPECT_EQ(quillon::RewriteFirstKeys("generate-id(key('k', .))", false, true, false),
            "generate-id(key('k', .))");
  EXPECT_EQ(quillon::RewriteFirstKeys("key('k', .)[1]", false, false, true), "key('k', .)[1]");
}

// The markers cannot be part of any text a stylesheet writes or computes:
// they are not UTF-8.
TEST(FirstKey, MarkerIsNoUtf8) {
  EXPECT_EQ(xmlCheckUTF8(BAD_CAST quillon::kFirstKeyMarker), 0);
  EXPECT_EQ(xmlCheckUTF8(BAD_CAST quillon::kGroupIdMarker), 0);
}

}  // namespace
