/*
 * Checks ElementPattern against an RE2 pattern that lazily captures the same element content. The
 * pages include nested, unterminated, wrongly cased, empty and non-UTF-8 elements, and both must
 * agree on whether there is a match and on the captured text.
 */
#include "base/regex.h"

#include <gtest/gtest.h>

namespace pickwell {
namespace {

// ElementPattern finds what the whole-element pattern captures.
TEST(ElementPatternTest, FindsWhatTheWholePatternCaptures) {
  struct Pattern {
    ElementPattern element;
    RE2 whole;
  };
  // Latin-1 encoding makes RE2 treat each byte as one character, so the page holding invalid UTF-8
  // is still matched byte for byte.
  RE2::Options latin1;
  latin1.set_encoding(RE2::Options::EncodingLatin1);
  // kExactCase pairs with a case-sensitive whole pattern and kAnyCase with (?i). (?s) lets the
  // capture cross newlines, and .*? stops at the first closing tag, as the nested div page shows.
  const Pattern patterns[] = {
      {ElementPattern("<script[^>]*id=\"data\"[^>]*>", "</script>", ElementPattern::kExactCase),
       RE2("(?s)<script[^>]*id=\"data\"[^>]*>(.*?)</script>", latin1)},
      {ElementPattern("<div[^>]*>", "</div>", ElementPattern::kAnyCase),
       RE2("(?is)<div[^>]*>(.*?)</div>", latin1)},
  };
  const char* pages[] = {
      "<script id=\"data\">{\"a\":1}</script>",
      "x<script type=x id=\"data\" async>\n{}\n</script><script id=\"data\">2</script>",
      "<script id=\"data\">no end",
      "<script id=\"other\">1</script><script id=\"data\">2</script>",
      "<script id=\"data\">1</SCRIPT> 2</script>",
      "<SCRIPT id=\"data\">1</script>",
      "<script id='data'>1</script>",
      "<script id=\"data\"></script>",
      "<script id=\"data\">1</scrip",
      "<DIV class=x>a<div>b</Div>c</div>",
      "<div>a</di",
      "<div>\xff\xfe</DIV>",
      "",
  };
  for (const Pattern& pattern : patterns) {
    for (const char* page : pages) {
      std::optional<std::string_view> found = pattern.element.Content(page);
      std::string captured;
      bool matched = RE2::PartialMatch(page, pattern.whole, &captured);
      ASSERT_EQ(found.has_value(), matched) << page;
      if (found) {
        EXPECT_EQ(*found, captured) << page;
      }
    }
  }
}

}  // namespace
}  // namespace pickwell
