/*
 * Tests ParseJsonPrefix, which reads one JSON value from the start of the text, skipping leading
 * white space and ignoring whatever follows. Broken or missing values fail with a json: message.
 */
#include <gtest/gtest.h>

#include "base/json.h"

namespace pickwell {
namespace {

TEST(ParseJsonPrefixTest, ReadsOneValueAndIgnoresTheRest) {
  // Braces and an escaped quote inside a string must not end the value early, and the trailing
  // text is not JSON at all.
  auto value =
      ParseJsonPrefix(" \n{\"a\": \"}{\\\"\", \"b\": [1, {\"c\": null}]},\n  other: {oops");
  ASSERT_TRUE(value) << value.error().message();
  EXPECT_EQ((*value)["a"], "}{\"");
  EXPECT_EQ((*value)["b"][1]["c"], nullptr);

  auto number = ParseJsonPrefix("42;");
  ASSERT_TRUE(number);
  EXPECT_EQ(*number, 42);
}

TEST(ParseJsonPrefixTest, FailsOnBrokenOrMissingValue) {
  for (const char* text : {"", "   ", "{\"a\": ", "{\"a\" 1}", "nope"}) {
    auto value = ParseJsonPrefix(text);
    ASSERT_FALSE(value) << text;
    EXPECT_TRUE(value.error().message().starts_with("json: ")) << value.error().message();
  }
}

}  // namespace
}  // namespace pickwell
