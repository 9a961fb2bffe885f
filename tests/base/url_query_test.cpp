/*
 * Checks that ParseQuery decodes plus signs and percent escapes, drops malformed pairs and keeps
 * repeated keys in order, and that EncodeQuery writes sorted keys with percent-encoded UTF-8.
 */
#include <gtest/gtest.h>

#include "base/url.h"

namespace pickwell {
namespace {

TEST(QueryTest, ParsesEveryPairAndEncodesSortedFormValues) {
  QueryValues values = ParseQuery("z=1&title=old+one&a=x%26y&z=2&bad=%ZZ&semi=1;2&&flag");
  EXPECT_EQ(
      values,
      (QueryValues{{"a", {"x&y"}}, {"flag", {""}}, {"title", {"old one"}}, {"z", {"1", "2"}}}));
  values["title"] = {"有货 提醒"};
  EXPECT_EQ(EncodeQuery(values),
            "a=x%26y&flag=&title=%E6%9C%89%E8%B4%A7+%E6%8F%90%E9%86%92&z=1&z=2");
  EXPECT_EQ(EncodeQuery({}), "");
}

}  // namespace
}  // namespace pickwell
