/*
 * Checks ParsePartNumber, which takes an area code and a typed part number and returns either the
 * normalised number or an error with a Chinese message. The table-driven cases cover each area's
 * accepted suffix, trimming and upper-casing, the 4-to-6 character body, and the refusals for
 * blank, malformed, wrong-area and unknown-area input.
 */
#include <gtest/gtest.h>

#include "catalog/part_numbers.h"

namespace pickwell {
namespace {

// Each area accepts its own suffix, and "us" accepts two. The last three rows show two more rules:
// the input is trimmed of spaces and tabs and upper-cased, and the body before the suffix may be
// four to six letters or digits, with a leading digit allowed.
TEST(ParsePartNumberTest, EachAreaTakesItsOwnSuffix) {
  struct Case {
    std::string area, typed, want;
  };
  const Case cases[] = {
      {"cn", "MT001CH/A", "MT001CH/A"},    {"hk", "MT001ZA/A", "MT001ZA/A"},
      {"jp", "MT001J/A", "MT001J/A"},      {"sg", "MT001ZP/A", "MT001ZP/A"},
      {"us", "MT001LL/A", "MT001LL/A"},    {"us", "MT001LS/A", "MT001LS/A"},
      {"uk", "MT001B/A", "MT001B/A"},      {"au", "MT001X/A", "MT001X/A"},
      {"cn", " mt001ch/a\t", "MT001CH/A"},  // trimmed and in capitals
      {"cn", "3T01CH/A", "3T01CH/A"},       // four letters or digits
      {"cn", "MT0012CH/A", "MT0012CH/A"},   // six
  };
  for (const Case& c : cases) {
    auto parsed = ParsePartNumber(c.area, c.typed);
    // ASSERT_TRUE returns from the test on the first refusal, so the EXPECT below never
    // dereferences a failed result.
    ASSERT_TRUE(parsed) << c.area << " " << c.typed << ": " << parsed.error().message();
    EXPECT_EQ(*parsed, c.want);
  }
}

// Blank or whitespace-only input gets the enter-a-code message, not the format one. A well-formed
// number with another area's suffix gets a message naming the area and that area's suffixes. An
// unknown area code is refused even when the number itself is well formed.
TEST(ParsePartNumberTest, MalformedFormsAreRefusedInChinese) {
  const std::string malformed =
      "型号代码格式不正确：应为 4 到 6 个字母或数字，后接中国大陆的后缀 CH/A";
  struct Case {
    std::string area, typed, want;
  };
  const Case cases[] = {
      {"cn", "", "请输入型号代码"},
      {"cn", "   ", "请输入型号代码"},
      {"cn", "MT001", malformed},           // no suffix
      {"cn", "MT001CH", malformed},         // no "/A"
      {"cn", "MT0 1CH/A", malformed},       // a space inside
      {"cn", "MT-01CH/A", malformed},       // punctuation
      {"cn", "MT1CH/A", malformed},         // too short
      {"cn", "MT00123CH/A", malformed},     // too long
      {"cn", "ＭＴ００１CH/A", malformed},  // full-width letters
      {"cn", "CH/A", malformed},
      {"cn", "MT001CH/A; DROP", malformed},
      {"cn", "MT001ZA/A", "型号代码 MT001ZA/A 不是中国大陆的型号：中国大陆的型号代码以 CH/A 结尾"},
      {"sg", "MT001ZA/A", "型号代码 MT001ZA/A 不是新加坡的型号：新加坡的型号代码以 ZP/A 结尾"},
      {"us", "MT001CH/A", "型号代码 MT001CH/A 不是美国的型号：美国的型号代码以 LL/A 或 LS/A 结尾"},
      {"xx", "MT001CH/A", "不支持的地区"},
  };
  for (const Case& c : cases) {
    auto parsed = ParsePartNumber(c.area, c.typed);
    // Asserting the failure first keeps error() from being called on a successful result.
    ASSERT_FALSE(parsed) << c.area << " " << c.typed;
    EXPECT_EQ(parsed.error().message(), c.want) << c.area << " " << c.typed;
  }
}

}  // namespace
}  // namespace pickwell
