// The monitoring loop, walked one wait at a time on a fake clock.
#include <atomic>

#include "app/monitor_fixture.h"

namespace pickwell {
namespace {

using namespace std::chrono_literals;

using MonitorTest = MonitorFixture;

Error Restricted() {
  return Errorf("pickup: %w", errStockRestricted);
}

std::string CoolDownNote(int seconds) {
  return Sprintf("；仅该门店冷却 %d 秒，其他门店继续监控", seconds);
}

std::string RestrictedDetail(int seconds) {
  return Restricted().message() + CoolDownNote(seconds);
}

PickupAvailability Sold(std::initializer_list<std::string> keys) {
  PickupAvailability out;
  for (const std::string& key : keys) out[key] = false;
  return out;
}

TEST_F(MonitorTest, WorkedRound) {
  Target a320 = MakeTarget("cn", "R320", "PA"), b320 = MakeTarget("cn", "R320", "PB"),
         a448 = MakeTarget("cn", "R448", "PA"), c428 = MakeTarget("hk", "R428", "PC");
  State duringFirstRequest;
  answer = [&](const QueryCall& call, const Context&) -> Result<PickupAvailability> {
    if (call.store == "R320") {
      duringFirstRequest = desktop->GetState();
      return Sold({"R320.PA", "R320.PB", "R448.PA"});
    }
    return Sold({"R428.PC"});
  };
  Open({c428, a320, a448, b320});
  const SystemTime t0 = clock.Now();
  ASSERT_TRUE(desktop->Start());

  EXPECT_EQ(clock.AwaitNextWait(), 3s);
  EXPECT_EQ(duringFirstRequest.phase, phase::kQuerying);
  EXPECT_EQ(duringFirstRequest.nextAt, 0);
  EXPECT_EQ(duringFirstRequest.items[1].status, status::kQuerying);  // a320
  EXPECT_EQ(duringFirstRequest.items[3].status, status::kQuerying);  // b320
  EXPECT_EQ(duringFirstRequest.items[2].status, status::kWaiting);   // a448
  EXPECT_EQ(Item(a448.id).status, status::kOutOfStock) << "settled by the R320 answer";
  EXPECT_EQ(Item(c428.id).status, status::kWaiting) << "not marked before the gap";

  clock.Wake();
  EXPECT_EQ(clock.AwaitNextWait(), 30s);
  auto calls = Calls();
  ASSERT_EQ(calls.size(), 2u) << "cn:R448 is not asked";
  EXPECT_EQ(calls[0].at, t0);
  EXPECT_EQ(calls[0].area, "cn");
  EXPECT_EQ(calls[0].store, "R320");
  EXPECT_EQ(calls[0].parts, (std::vector<std::string>{"PA", "PB"})) << "list order";
  EXPECT_EQ(calls[1].at, t0 + 3s);
  EXPECT_EQ(calls[1].area, "hk");
  EXPECT_EQ(calls[1].store, "R428");

  State state = Snapshot();
  for (const Target& target : state.items) {
    EXPECT_EQ(target.status, status::kOutOfStock) << target.id;
    EXPECT_EQ(target.detail, "") << target.id;
  }
  EXPECT_EQ(Item(a320.id).checkedAt, FormatRFC3339Local(t0));
  EXPECT_EQ(Item(c428.id).checkedAt, FormatRFC3339Local(t0 + 3s));
  EXPECT_TRUE(state.running);
  EXPECT_EQ(state.phase, phase::kWaitingNextRound);
  EXPECT_EQ(state.nextAt, UnixMillis(t0 + 33s));
  ASSERT_EQ(state.logs.size(), 2u);
  EXPECT_EQ(state.logs[0].message, "开始监控");
  EXPECT_EQ(state.logs[1].message, "本轮发送 2 次请求，30 秒后重试");

  // The next round starts 30 s after the last answer, again with cn:R320.
  clock.Wake();
  EXPECT_EQ(clock.AwaitNextWait(), 3s);
  calls = Calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[2].at, t0 + 33s);
  EXPECT_EQ(calls[2].store, "R320");
  PauseAndJoin();
}

TEST_F(MonitorTest, RepeatedRestrictionsGrowTheCoolDown) {
  struct Case {
    Error error;
    const char* status;
  };
  const Case cases[] = {
      {Restricted(), status::kRestricted},
      {Errorf("warm-up: %w", Errorf("session: %w", errBrowserVerification)), status::kVerification},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    Target target = MakeTarget("cn", "R320", "PA");
    answer = [&](const QueryCall&, const Context&) -> Result<PickupAvailability> {
      return Fail(c.error);
    };
    Open({target});
    SystemTime asked = clock.Now();
    ASSERT_TRUE(desktop->Start());
    for (int seconds : {60, 120, 240, 300, 300}) {
      EXPECT_EQ(clock.AwaitNextWait(), std::chrono::seconds(seconds));
      EXPECT_EQ(Calls().back().at, asked) << "asked again as soon as the cool-down ends";
      std::string detail = c.error.message() + CoolDownNote(seconds);
      Target now = Item(target.id);
      EXPECT_EQ(now.status, c.status);
      EXPECT_EQ(now.detail, detail);
      State state = Snapshot();
      EXPECT_EQ(state.phase, phase::kAllCooling);
      EXPECT_EQ(state.nextAt, UnixMillis(asked + std::chrono::seconds(seconds)));
      ASSERT_GE(state.logs.size(), 2u);
      EXPECT_EQ(state.logs[state.logs.size() - 2].message, "上海-R320：" + detail);
      EXPECT_EQ(state.logs.back().message,
                Sprintf("本轮发送 1 次请求，1 个门店单独冷却，%d 秒后继续", seconds));
      asked += std::chrono::seconds(seconds);
      clock.Wake();
    }
    PauseAndJoin();
    desktop.reset();
  }
}

TEST_F(MonitorTest, OneCoolingStoreIsSkippedWhileTheOthersGoOn) {
  Target first = MakeTarget("cn", "R001", "PA"), second = MakeTarget("cn", "R002", "PA");
  std::atomic<int> firstAsked = 0;
  answer = [&](const QueryCall& call, const Context&) -> Result<PickupAvailability> {
    if (call.store == "R001" && ++firstAsked == 1) return Fail(Restricted());
    return Sold({call.store + ".PA"});
  };
  Open({first, second});
  const SystemTime t0 = clock.Now();
  ASSERT_TRUE(desktop->Start());

  EXPECT_EQ(clock.AwaitNextWait(), 3s);
  clock.Wake();
  EXPECT_EQ(clock.AwaitNextWait(), 30s) << "not every store cools down";
  State state = Snapshot();
  EXPECT_EQ(state.phase, phase::kPartlyCooling);
  EXPECT_EQ(state.nextAt, UnixMillis(t0 + 33s));
  EXPECT_EQ(state.logs.back().message, "本轮发送 2 次请求，1 个门店单独冷却，30 秒后继续");
  EXPECT_EQ(Item(first.id).status, status::kRestricted);
  EXPECT_EQ(Item(second.id).status, status::kOutOfStock);

  // Round 2, 33 s in: R001 cools until 60 s, R002 is asked at once (no gap).
  clock.Wake();
  EXPECT_EQ(clock.AwaitNextWait(), 30s);
  ASSERT_EQ(Calls().size(), 3u);
  EXPECT_EQ(Calls()[2].store, "R002");
  EXPECT_EQ(Calls()[2].at, t0 + 33s);
  EXPECT_EQ(Item(first.id).status, status::kRestricted) << "skipped, unchanged";
  EXPECT_EQ(Snapshot().phase, phase::kPartlyCooling);
  EXPECT_EQ(LastLog(), "本轮发送 1 次请求，1 个门店单独冷却，30 秒后继续");

  // Round 3, 63 s in: the cool-down is over and R001 answers.
  clock.Wake();
  EXPECT_EQ(clock.AwaitNextWait(), 3s);
  EXPECT_EQ(Calls()[3].store, "R001");
  EXPECT_EQ(Calls()[3].at, t0 + 63s);
  clock.Wake();
  EXPECT_EQ(clock.AwaitNextWait(), 30s);
  EXPECT_EQ(Item(first.id).status, status::kOutOfStock);
  EXPECT_EQ(Snapshot().phase, phase::kWaitingNextRound);
  EXPECT_EQ(LastLog(), "本轮发送 2 次请求，30 秒后重试");
  PauseAndJoin();
}

TEST_F(MonitorTest, WhenEveryStoreCoolsTheNextRoundWaitsForTheFirstToEnd) {
  Target first = MakeTarget("cn", "R001", "PA"), second = MakeTarget("cn", "R002", "PA");
  answer = [&](const QueryCall&, const Context&) -> Result<PickupAvailability> {
    return Fail(Restricted());
  };
  Open({first, second});
  const SystemTime t0 = clock.Now();
  ASSERT_TRUE(desktop->Start());

  EXPECT_EQ(clock.AwaitNextWait(), 3s);
  clock.Wake();
  // R001 is due at 60 s, R002 at 63 s; the round ended at 3 s.
  EXPECT_EQ(clock.AwaitNextWait(), 57s);
  State state = Snapshot();
  EXPECT_EQ(state.phase, phase::kAllCooling);
  EXPECT_EQ(state.nextAt, UnixMillis(t0 + 60s));
  EXPECT_EQ(LastLog(), "本轮发送 2 次请求，2 个门店单独冷却，57 秒后继续");

  // At 60 s only R001 is due; restricted again it cools until 180 s, and the
  // next round waits for R002's end at 63 s.
  clock.Wake();
  EXPECT_EQ(clock.AwaitNextWait(), 3s);
  ASSERT_EQ(Calls().size(), 3u);
  EXPECT_EQ(Calls()[2].store, "R001");
  EXPECT_EQ(Item(first.id).detail, RestrictedDetail(120));
  EXPECT_EQ(LastLog(), "本轮发送 1 次请求，2 个门店单独冷却，3 秒后继续");
  PauseAndJoin();
}

TEST_F(MonitorTest, PlainFailureNeitherStartsNorLiftsACoolDown) {
  Target target = MakeTarget("cn", "R320", "PA");
  std::atomic<int> call = 0;
  answer = [&](const QueryCall&, const Context&) -> Result<PickupAvailability> {
    if (++call % 2 == 1) return Fail("connection reset");
    return Fail(Restricted());
  };
  Open({target});
  ASSERT_TRUE(desktop->Start());

  EXPECT_EQ(clock.AwaitNextWait(), 30s) << "a plain failure cools nothing down";
  EXPECT_EQ(Item(target.id).status, status::kFailed);
  EXPECT_EQ(Item(target.id).detail, "connection reset");
  State state = Snapshot();
  EXPECT_EQ(state.phase, phase::kWaitingNextRound);
  EXPECT_EQ(state.logs[state.logs.size() - 2].message, "上海-R320：connection reset");
  EXPECT_EQ(state.logs.back().message, "本轮发送 1 次请求，30 秒后重试");

  clock.Wake();
  EXPECT_EQ(clock.AwaitNextWait(), 60s);  // restricted
  clock.Wake();
  EXPECT_EQ(clock.AwaitNextWait(), 30s);  // plain failure again
  EXPECT_EQ(Snapshot().phase, phase::kWaitingNextRound);
  clock.Wake();
  EXPECT_EQ(clock.AwaitNextWait(), 120s) << "the cool-down was kept, so it grows";
  EXPECT_EQ(Item(target.id).detail, RestrictedDetail(120));
  PauseAndJoin();
}

TEST_F(MonitorTest, AnAnswerForAnotherStoreSettlesItAndLiftsItsCoolDown) {
  Target first = MakeTarget("cn", "R001", "PA"), second = MakeTarget("cn", "R002", "PA");
  std::atomic<int> round = 0;
  answer = [&](const QueryCall& call, const Context&) -> Result<PickupAvailability> {
    if (call.store == "R002") return Fail(Restricted());
    switch (++round) {
      case 1:
        return Sold({"R001.PA"});
      case 2:
        return Sold({"R001.PA", "R002.PA"});
      default:
        return Sold({"R001.PB"});  // nothing about the part asked
    }
  };
  Open({first, second});
  ASSERT_TRUE(desktop->Start());
  EXPECT_EQ(clock.AwaitNextWait(), 3s);
  clock.Wake();
  EXPECT_EQ(clock.AwaitNextWait(), 30s);
  EXPECT_EQ(Item(second.id).detail, RestrictedDetail(60));

  clock.Wake();
  EXPECT_EQ(clock.AwaitNextWait(), 30s);
  EXPECT_EQ(Calls().size(), 3u) << "R002 was settled by R001's answer";
  EXPECT_EQ(Item(second.id).status, status::kOutOfStock);
  EXPECT_EQ(Item(second.id).detail, "");
  EXPECT_EQ(Snapshot().phase, phase::kWaitingNextRound);
  EXPECT_EQ(LastLog(), "本轮发送 1 次请求，30 秒后重试");

  clock.Wake();
  EXPECT_EQ(clock.AwaitNextWait(), 3s);
  EXPECT_EQ(Item(first.id).status, status::kNotReturned);
  EXPECT_EQ(Item(first.id).detail, "返回结果未包含所选门店 / SKU");
  clock.Wake();
  EXPECT_EQ(clock.AwaitNextWait(), 30s);
  EXPECT_EQ(Item(second.id).detail, RestrictedDetail(60)) << "the cool-down starts afresh";
  PauseAndJoin();
}

TEST_F(MonitorTest, PauseDuringARequestDropsItsAnswer) {
  for (bool byShutdown : {false, true}) {
    SCOPED_TRACE(byShutdown ? "shutdown" : "Pause");
    Target target = MakeTarget("cn", "R320", "PA");
    // The answer (stock!) arrives only after the session has ended.
    answer = [](const QueryCall&, const Context& ctx) -> Result<PickupAvailability> {
      ctx.WaitUntil(std::chrono::steady_clock::now() + 10s);
      return PickupAvailability{{"R320.PA", true}};
    };
    Open({target});
    size_t before = Calls().size();
    ASSERT_TRUE(desktop->Start());
    AwaitCalls(before + 1);
    EXPECT_EQ(Item(target.id).status, status::kQuerying);
    if (byShutdown) {
      desktop->shutdown(Context::Background());
    } else {
      desktop->Pause();
    }
    JoinThreads();

    State state = Snapshot();
    EXPECT_FALSE(state.running);
    EXPECT_EQ(state.phase, phase::kPaused);
    EXPECT_EQ(state.nextAt, 0);
    EXPECT_FALSE(state.alert);
    ASSERT_EQ(state.items.size(), 1u);
    EXPECT_EQ(state.items[0].status, status::kWaiting);
    EXPECT_EQ(state.items[0].checkedAt, "");
    ASSERT_EQ(state.logs.size(), 1u);
    EXPECT_EQ(state.logs[0].message, "开始监控");
    EXPECT_TRUE(shell.opened().empty());
    desktop.reset();
  }
}

TEST_F(MonitorTest, StartWhileRunningDoesNothing) {
  Open({MakeTarget("cn", "R320", "PA")});
  ASSERT_TRUE(desktop->Start());
  EXPECT_EQ(clock.AwaitNextWait(), 30s);
  EXPECT_TRUE(desktop->Start());
  State state = Snapshot();
  EXPECT_TRUE(state.running);
  EXPECT_EQ(state.phase, phase::kWaitingNextRound) << "the running session is untouched";
  EXPECT_EQ(state.logs.front().message, "开始监控");
  EXPECT_EQ(state.logs.size(), 2u) << "no second session";
  EXPECT_EQ(Calls().size(), 1u);
  PauseAndJoin();
}

TEST_F(MonitorTest, PauseThenStartForgetsCoolDowns) {
  Target target = MakeTarget("cn", "R320", "PA");
  answer = [](const QueryCall&, const Context&) -> Result<PickupAvailability> {
    return Fail(Restricted());
  };
  Open({target});
  ASSERT_TRUE(desktop->Start());
  EXPECT_EQ(clock.AwaitNextWait(), 60s);
  PauseAndJoin();
  EXPECT_EQ(Snapshot().phase, phase::kPaused);
  EXPECT_EQ(Item(target.id).status, status::kRestricted) << "Pause leaves results";

  ASSERT_TRUE(desktop->Start());
  EXPECT_EQ(clock.AwaitNextWait(), 60s) << "asked at once and cooled from 60 s again";
  EXPECT_EQ(Calls().size(), 2u);
  EXPECT_EQ(Calls()[1].at, Calls()[0].at);
  PauseAndJoin();
}

TEST_F(MonitorTest, StartNeedsTargetsAndPauseWorksWithoutASession) {
  Open({});
  auto started = desktop->Start();
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error().message(), "请先添加要监控的产品和门店");
  desktop->Pause();
  State state = Snapshot();
  EXPECT_FALSE(state.running);
  EXPECT_EQ(state.phase, phase::kPaused);
  EXPECT_TRUE(state.logs.empty()) << "Pause writes no log line";
  EXPECT_EQ(Calls().size(), 0u);
}

}  // namespace
}  // namespace pickwell
