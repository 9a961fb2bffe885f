// A Desktop whose monitoring loop runs on a fake clock against a scripted
// pickup query, so a test can walk the loop one wait at a time.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/desktop.h"
#include "base/files.h"
#include "support/desktop_peer.h"
#include "support/fake_shell.h"
#include "support/temp_dir.h"

namespace pickwell {

// A FakeClock that records every wait, so a test knows when the loop has
// gone to sleep (everything before the wait is then done) and for how long.
class SteppedClock : public Clock {
 public:
  SystemTime Now() override { return fake_.Now(); }
  bool Sleep(const Context& ctx, std::chrono::nanoseconds duration) override {
    {
      std::lock_guard<std::mutex> lock(mu_);
      waits_.push_back(duration);
    }
    changed_.notify_all();
    return fake_.Sleep(ctx, duration);
  }
  void AfterFunc(const Context& ctx, std::chrono::nanoseconds duration,
                 std::function<void()> fire) override {
    fake_.AfterFunc(ctx, duration, std::move(fire));
  }

  // Blocks until the loop sleeps in its next wait; the wait's length.
  std::chrono::nanoseconds AwaitNextWait() {
    std::unique_lock<std::mutex> lock(mu_);
    bool began = changed_.wait_for(lock, std::chrono::seconds(10),
                                   [&] { return waits_.size() > consumed_; });
    if (!began) {
      ADD_FAILURE() << "the loop did not wait";
      return {};
    }
    current_ = waits_[consumed_++];
    lock.unlock();
    EXPECT_TRUE(fake_.WaitForSleepers(1));
    return current_;
  }
  // Ends the wait returned last.
  void Wake() { fake_.Advance(current_); }
  // Forgets the waits of loops that have ended.
  void DropPendingWaits() {
    std::lock_guard<std::mutex> lock(mu_);
    consumed_ = waits_.size();
  }

 private:
  FakeClock fake_;
  std::mutex mu_;
  std::condition_variable changed_;
  std::vector<std::chrono::nanoseconds> waits_;
  size_t consumed_ = 0;
  std::chrono::nanoseconds current_{0};
};

// A pickup query answered by a function; a failure is typed the way the
// real client types its errors.
class FunctionPickup : public PickupQuery {
 public:
  using Function = std::function<Result<PickupAvailability>(
      const Context&, const Area&, const Store&, const std::vector<Product>&)>;
  explicit FunctionPickup(Function ask) : ask_(std::move(ask)) {}
  PickupOutcome Ask(const Context& ctx, const Area& area, const Store& store,
                    const std::vector<Product>& products) override {
    auto answer = ask_(ctx, area, store, products);
    if (!answer) return std::unexpected(PickupFailureOf(answer.error()));
    return std::move(*answer);
  }

 private:
  Function ask_;
};

// One call of the pickup query.
struct QueryCall {
  SystemTime at;
  std::string area;
  std::string store;
  std::vector<std::string> parts;
};

class MonitorFixture : public ::testing::Test {
 protected:
  using Answer = std::function<Result<PickupAvailability>(const QueryCall&, const Context&)>;

  // A target with readable names: store "<city>-<number>", a phone title.
  static Target MakeTarget(const std::string& area, const std::string& store,
                           const std::string& part) {
    Target target;
    target.id = targetID(area, store, part);
    target.area = Area{.Title = area, .Locale = "zh_CN", .ShortCode = area};
    target.store = Store{.StoreNumber = store,
                         .CityStoreName = "上海-" + store,
                         .Province = "上海",
                         .City = "上海",
                         .District = "200120"};
    target.product = Product{.Title = "iPhone 16 Pro 256GB 白色钛金属",
                             .Type = "iphone16pro",
                             .Code = part,
                             .PurchasePath = ""};
    target.status = status::kWaiting;
    return target;
  }

  // Starts a Desktop whose saved list is `targets` (and Bark address), with
  // the scripted query in place.
  Desktop& Open(const std::vector<Target>& targets, const std::string& bark = "") {
    OrderedJson items = OrderedJson::array();
    for (const Target& target : targets) items.push_back(ToJson(target));
    config.Write("Norvane/Dunhuo2/settings.json",
                 DumpJson(OrderedJson{{"items", items}, {"bark", bark}}, 2));
    auto scripted = [this](const Context& ctx, const Area& area, const Store& store,
                           const std::vector<Product>& products) {
      QueryCall call{clock.Now(), area.ShortCode, store.StoreNumber, {}};
      for (const Product& product : products) call.parts.push_back(product.Code);
      {
        std::lock_guard<std::mutex> lock(callsMu_);
        calls_.push_back(call);
      }
      callsChanged_.notify_all();
      return answer(call, ctx);
    };
    desktop = std::make_unique<Desktop>(shell, clock, CurrentEndpoints(),
                                        std::make_unique<FunctionPickup>(scripted));
    desktop->configDirOverride = config.path();
    desktop->startup(Context::Background());
    return *desktop;
  }

  std::vector<QueryCall> Calls() {
    std::lock_guard<std::mutex> lock(callsMu_);
    return calls_;
  }
  // Blocks until the query has been called `count` times.
  void AwaitCalls(size_t count) {
    std::unique_lock<std::mutex> lock(callsMu_);
    EXPECT_TRUE(callsChanged_.wait_for(lock, std::chrono::seconds(10),
                                       [&] { return calls_.size() >= count; }));
  }

  State Snapshot() { return desktop->GetState(); }
  Target Item(const std::string& id) {
    for (const Target& target : Snapshot().items) {
      if (target.id == id) return target;
    }
    ADD_FAILURE() << "no target " << id;
    return {};
  }
  std::string LastLog() {
    State state = Snapshot();
    return state.logs.empty() ? "" : state.logs.back().message;
  }
  // Waits until the loops and the background threads are gone; end them
  // first.
  void JoinThreads() {
    DesktopTestPeer::JoinThreads(*desktop);
    clock.DropPendingWaits();
  }
  void PauseAndJoin() {
    desktop->Pause();
    JoinThreads();
  }

  static Result<PickupAvailability> NoAnswer(const QueryCall&, const Context&) {
    return PickupAvailability{};
  }

  testing::TempDir config;
  testing::FakeShell shell;
  SteppedClock clock;
  Answer answer = NoAnswer;
  std::unique_ptr<Desktop> desktop;  // destroyed first: it joins its threads

 private:
  std::mutex callsMu_;
  std::condition_variable callsChanged_;
  std::vector<QueryCall> calls_;
};

}  // namespace pickwell
