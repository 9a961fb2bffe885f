/*
 * Table test for UnescapeHTML. It covers named and numeric references, references without a
 * trailing semicolon, invalid code points turned into U+FFFD, and malformed references left
 * exactly as written.
 */
#include "base/html.h"

#include <gtest/gtest.h>

namespace pickwell {
namespace {

// The &ampere; and &notit; cases decode only a known prefix. &AMP; decodes while &Amp; stays as
// written, so names are matched case-sensitively. Numeric references 0x80 and 150 are remapped,
// while 0x81 passes through.
TEST(UnescapeHTMLTest, DecodesReferences) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"plain text", "plain text"},
      {"Space Gray &amp; Black", "Space Gray & Black"},
      {"&lt;b&gt;42&nbsp;mm&lt;/b&gt;", "<b>42\u00a0mm</b>"},
      {"&quot;&apos;&#39;", "\"''"},
      {"Caf&eacute; &Eacute;clair", "Café Éclair"},
      {"&NotEqualTilde; &CounterClockwiseContourIntegral;", "\u2242\u0338 \u2233"},
      {"&#233;&#xE9;&#XE9;&#x1F600;", "ééé\U0001F600"},
      {"&#233 without semicolon", "é without semicolon"},
      {"&#0;&#xD800;&#x110000;&#99999999999999;", "\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"&#x80;&#150;&#x81;", "\u20AC\u2013\u0081"},
      {"&amp without semicolon", "& without semicolon"},
      {"&notit; &copy2026", "\u00ACit; \u00A92026"},
      {"&unknown; & &; &# &#x; &#xZ", "&unknown; & &; &# &#x; &#xZ"},
      {"&ampere;", "&ere;"},
      {"&AMP;&Amp;", "&&Amp;"},
      {"蜂窝&#x7F51;络", "蜂窝网络"},
  };
  for (const Case& c : cases) EXPECT_EQ(UnescapeHTML(c.in), c.want) << c.in;
}

}  // namespace
}  // namespace pickwell
