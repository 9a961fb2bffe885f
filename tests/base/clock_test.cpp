/*
 * Tests for cancellation contexts and clocks. Cancelling a parent context ends its children and
 * wakes any waiters. Timeouts end with a deadline error, measured by whichever clock is passed in.
 * FakeClock moves time either by hand through Advance or automatically through Sleep. Each
 * WithCancel or WithTimeout call returns a context and its cancel function, and the tests call
 * cancel even after the context has already ended. The last test sets TZ and calls tzset before
 * formatting, because the local forms depend on the process time zone.
 */
#include "base/clock.h"

#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

namespace pickwell {
namespace {

using namespace std::chrono_literals;

// The child is cancelled only through its parent here. The later cancelChild must not run the
// OnDone callback a second time, so calls stays at 1.
TEST(ContextTest, CancelReachesChildrenAndWaiters) {
  auto [parent, cancelParent] = Context::WithCancel(Context::Background());
  auto [child, cancelChild] = Context::WithCancel(parent);
  int calls = 0;
  child.OnDone([&] { ++calls; });
  // The waiter blocks until the child ends or ten seconds pass. A true result means it woke
  // because of the cancellation, not because of the time limit.
  std::thread waiter([&] { EXPECT_TRUE(child.WaitUntil(std::chrono::steady_clock::now() + 10s)); });
  cancelParent();
  waiter.join();
  EXPECT_TRUE(child.Done());
  ASSERT_TRUE(child.Err());
  EXPECT_TRUE(child.Err()->Is(ErrCanceled));
  cancelChild();
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(Context::Background().Done());
}

TEST(ContextTest, TimeoutEndsWithDeadlineExceeded) {
  auto [ctx, cancel] = Context::WithTimeout(Context::Background(), 20ms, Clock::Real());
  EXPECT_TRUE(ctx.WaitUntil(std::chrono::steady_clock::now() + 10s));
  EXPECT_TRUE(ctx.Err()->Is(ErrDeadlineExceeded));
  cancel();
  EXPECT_TRUE(ctx.Err()->Is(ErrDeadlineExceeded)) << "the first reason stays";
}

TEST(ContextTest, TimeoutIsMeasuredByTheClockGiven) {
  FakeClock clock;
  auto [ctx, cancel] = Context::WithTimeout(Context::Background(), 8s, clock);
  // With an 8s timeout, 7999ms leaves the deadline 1ms away, so the context is still open. The
  // next 1ms lands exactly on the deadline and ends it.
  clock.Advance(7999ms);
  EXPECT_FALSE(ctx.Done());
  clock.Advance(1ms);
  ASSERT_TRUE(ctx.Done());
  EXPECT_TRUE(ctx.Err()->Is(ErrDeadlineExceeded));

  // Cancelled first: the deadline passing later changes nothing.
  auto [early, cancelEarly] = Context::WithTimeout(Context::Background(), 1s, clock);
  cancelEarly();
  clock.Advance(2s);
  EXPECT_TRUE(early.Err()->Is(ErrCanceled));
  cancel();
}

TEST(FakeClockTest, AutoAdvancePassingADeadlineEndsTheSleepToo) {
  FakeClock clock;
  clock.SetAutoAdvance(true);
  auto [ctx, cancel] = Context::WithTimeout(Context::Background(), 8s, clock);
  EXPECT_TRUE(clock.Sleep(ctx, 1s)) << "timers do not move the clock";
  EXPECT_FALSE(ctx.Done());
  // Under auto-advance, a 24h sleep would pass the 8s deadline, so the context ends first and
  // Sleep reports false.
  EXPECT_FALSE(clock.Sleep(ctx, 24h));
  EXPECT_TRUE(ctx.Err()->Is(ErrDeadlineExceeded));
  cancel();
}

TEST(FakeClockTest, SleepEndsOnAdvanceOrCancel) {
  FakeClock clock;
  SystemTime start = clock.Now();
  auto [ctx, cancel] = Context::WithCancel(Context::Background());
  bool slept = false;
  std::thread sleeper([&] { slept = clock.Sleep(ctx, 30s); });
  // Waiting for the sleeper guarantees it is blocked in Sleep before time moves. Otherwise Advance
  // could run first, and the 30s sleep would be measured from the later time.
  ASSERT_TRUE(clock.WaitForSleepers(1));
  clock.Advance(29s);
  // 29s of a 30s sleep is not enough, so the sleeper is still counted.
  EXPECT_EQ(clock.Sleepers(), 1u);
  clock.Advance(1s);
  sleeper.join();
  EXPECT_TRUE(slept);
  EXPECT_EQ(clock.Now() - start, 30s);

  std::thread cancelled([&] { slept = clock.Sleep(ctx, 30s); });
  ASSERT_TRUE(clock.WaitForSleepers(1));
  // Cancelling the context ends the sleep with no time moving, and Sleep returns false.
  cancel();
  cancelled.join();
  EXPECT_FALSE(slept);
  EXPECT_FALSE(clock.Sleep(ctx, 0s)) << "an ended context never sleeps";
}

TEST(FakeClockTest, AutoAdvanceMovesTimeBySleeping) {
  FakeClock clock;
  clock.SetAutoAdvance(true);
  SystemTime start = clock.Now();
  // Under auto-advance each Sleep moves the clock by its own length without blocking: 3s plus 30s
  // gives 33s.
  EXPECT_TRUE(clock.Sleep(Context::Background(), 3s));
  EXPECT_TRUE(clock.Sleep(Context::Background(), 30s));
  EXPECT_EQ(clock.Now() - start, 33s);
}

TEST(TimeFormatTest, LocalAndUtcForms) {
  // The expected local strings below follow the +08:00 offset of this zone, so TZ must be set and
  // reloaded with tzset before any formatting.
  setenv("TZ", "Asia/Shanghai", 1);
  tzset();
  auto time = ParseRFC3339("2026-03-01T10:03:04+08:00");
  ASSERT_TRUE(time);
  // 10:03:04 at +08:00 minus eight hours gives 02:03:04 in UTC, written with a Z suffix.
  EXPECT_EQ(FormatRFC3339UTC(*time), "2026-03-01T02:03:04Z");
  // The extra 500ms does not appear in the output, because the formatted form carries whole
  // seconds only.
  EXPECT_EQ(FormatRFC3339Local(*time + 500ms), "2026-03-01T10:03:04+08:00");
  EXPECT_EQ(FormatTimeOfDay(*time), "10:03:04");
  EXPECT_EQ(FormatDateTime(*time), "2026-03-01 10:03:04");
  EXPECT_EQ(UnixMillis(*time), 1772330584000LL);
  setenv("TZ", "UTC", 1);
  tzset();
  // Under TZ=UTC the local form equals the UTC form and ends in Z rather than +00:00.
  EXPECT_EQ(FormatRFC3339Local(*time), "2026-03-01T02:03:04Z");
  EXPECT_FALSE(ParseRFC3339("2026-03-01 10:03:04"));
  EXPECT_FALSE(ParseRFC3339(""));
}

}  // namespace
}  // namespace pickwell
