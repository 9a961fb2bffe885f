/*
 * Tests the Unicode-aware text helpers: trimming, lowercasing, case-insensitive comparison, space
 * normalising and query escaping.
 */
#include "base/text.h"

#include <gtest/gtest.h>

namespace pickwell {
namespace {

TEST(TextTest, TrimSpaceIsUnicodeAware) {
  EXPECT_EQ(TrimSpace("\u3000\u00a0 R320\t\n"), "R320");
  EXPECT_EQ(TrimSpace("   "), "");
  EXPECT_EQ(TrimSpace("中 文"), "中 文");
  EXPECT_EQ(TrimSpace("\xff"), "\xff") << "invalid bytes are not white space";
}

TEST(TextTest, ToLowerCoversUnicode) {
  EXPECT_EQ(ToLower("PAGE NOT FOUND"), "page not found");
  // Every sigma lowers to σ, with no final-sigma form, and İ lowers to a plain i.
  EXPECT_EQ(ToLower("ÀÉÎ ΣΑΣ Ж İ"), "àéî σασ ж i");
  EXPECT_EQ(ToLower("You’RE"), "you’re");
  EXPECT_EQ(ToLower("ＡＢＣ"), "ａｂｃ");
  // Invalid bytes pass through unchanged, while the letters around them are still lowered.
  EXPECT_EQ(ToLower("a\xffZ"), "a\xffz");
  EXPECT_EQ(ToLower("ABC\xff\xc3\x80Z"), "abc\xff\xc3\xa0z");
}

TEST(TextTest, EqualFold) {
  EXPECT_TRUE(EqualFold("storeNumber", "StoreNumber"));
  EXPECT_TRUE(EqualFold("ÄRGER", "ärger"));
  EXPECT_FALSE(EqualFold("Store", "Stores"));
  // Only letters have a case: these differ in the same bit as 'a' and 'A'.
  EXPECT_FALSE(EqualFold("@[", "`{"));
  EXPECT_TRUE(EqualFold("id", "\u0130D")) << "İ lowers to i";
}

TEST(TextTest, NormalizeSpaces) {
  // Runs of any Unicode space, including no-break and ideographic spaces, collapse to one ASCII
  // space, and both ends are trimmed.
  EXPECT_EQ(NormalizeSpaces("  iPhone\u00a016\u3000128GB \t\r\n Pink "), "iPhone 16 128GB Pink");
  EXPECT_EQ(NormalizeSpaces("a\u2002\u2003b"), "a b");
  EXPECT_EQ(NormalizeSpaces(""), "");
}

TEST(TextTest, QueryEscape) {
  EXPECT_EQ(QueryEscape("MYEV3CH/A"), "MYEV3CH%2FA");
  // A space becomes +, and the unreserved - _ . ~ stay as written. Other bytes are percent-encoded
  // in uppercase hex, one escape per UTF-8 byte.
  EXPECT_EQ(QueryEscape("a b-_.~"), "a+b-_.~");
  EXPECT_EQ(QueryEscape("上海"), "%E4%B8%8A%E6%B5%B7");
}

}  // namespace
}  // namespace pickwell
