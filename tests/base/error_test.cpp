/*
 * Tests for the error type. Errorf with %w wraps a cause, so Is can find it anywhere down the
 * chain, while identity rather than message text decides Is. The tests also cover the printf-like
 * verbs shared by Errorf and Sprintf, and a Result carrying a failure made by Fail.
 */
#include "base/error.h"

#include <gtest/gtest.h>

namespace pickwell {
namespace {

// A sentinel created once and compared by identity. The tests below show that an Error with the
// same text does not match it.
const Error kSentinel = Error::Sentinel("the sentinel");

TEST(ErrorTest, WrapsCauseAndFindsSentinelThroughChain) {
  Error once = Errorf("HTTP %d: %w", 403, kSentinel);
  Error twice = Errorf("建立 Apple 商店会话失败：%w", once);
  EXPECT_EQ(once.message(), "HTTP 403: the sentinel");
  EXPECT_EQ(twice.message(), "建立 Apple 商店会话失败：HTTP 403: the sentinel");
  EXPECT_TRUE(twice.Is(kSentinel));
  EXPECT_TRUE(twice.Is(once));
  ASSERT_NE(twice.cause(), nullptr);
  EXPECT_EQ(twice.cause()->message(), once.message());
}

TEST(ErrorTest, SameTextIsNotTheSameError) {
  Error lookalike("the sentinel");
  EXPECT_FALSE(lookalike.Is(kSentinel));
  EXPECT_FALSE(Errorf("%v", kSentinel).Is(kSentinel)) << "%v prints but does not wrap";
}

// %04d pads 7 to 0007, but 12345 under %02d keeps all five digits. The sign of -3 counts toward
// the width of %02d, giving -03, and %03d accepts a size_t.
TEST(ErrorTest, PatternVerbs) {
  struct Case {
    std::string got, want;
  } cases[] = {
      {Errorf("%s；仅该门店冷却 %d 秒", std::string("x"), 60).message(), "x；仅该门店冷却 60 秒"},
      {Errorf("100%% {braces} %v", 1.5).message(), "100% {braces} 1.5"},
      {Sprintf("flag %v", true), "flag true"},
      {Sprintf("no verbs"), "no verbs"},
      {Sprintf("%04d-%02d %02d %03d", 7, 12345, -3, size_t(5)), "0007-12345 -03 005"},
      {Sprintf("%s%v%s", "a", 'b', std::string_view("c")), "abc"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(ErrorTest, ResultCarriesError) {
  // Fail builds a failure that converts into Result<int>, and a false Result exposes it through
  // error().
  auto fails = []() -> Result<int> { return Fail("boom"); };
  auto r = fails();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "boom");
}

}  // namespace
}  // namespace pickwell
