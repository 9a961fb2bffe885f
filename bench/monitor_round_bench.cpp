// One monitoring round for growing target lists, each target in a store of
// its own: every store answers at once ("unavailable"), the gaps between
// requests pass at once, and the round ends at its wait. A round's cost per
// target should stay flat from 10 to 1,000 targets (items_per_second).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "app/desktop.h"
#include "base/files.h"
#include "base/json.h"
#include "support/fake_shell.h"

namespace pickwell {
namespace {

using namespace std::chrono_literals;

// The gaps between requests pass at once; the wait after a round holds the
// loop until the benchmark lets the next round start.
class RoundClock : public Clock {
 public:
  SystemTime Now() override { return FakeClock::DefaultStart(); }
  bool Sleep(const Context& ctx, std::chrono::nanoseconds duration) override {
    if (duration < 30s) return !ctx.Done();
    uint64_t id = ctx.OnDone([this] {
      std::lock_guard<std::mutex> lock(mu_);
      changed_.notify_all();
    });
    std::unique_lock<std::mutex> lock(mu_);
    ++finished_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return allowed_ > finished_ || ctx.Done(); });
    lock.unlock();
    ctx.RemoveOnDone(id);
    return !ctx.Done();
  }
  void AfterFunc(const Context&, std::chrono::nanoseconds, std::function<void()>) override {}

  // Waits until the rounds let through have ended.
  void AwaitRoundEnd() {
    std::unique_lock<std::mutex> lock(mu_);
    changed_.wait(lock, [&] { return finished_ == allowed_; });
  }
  // Lets one more round run and waits until it has ended.
  void RunRound() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      ++allowed_;
    }
    changed_.notify_all();
    AwaitRoundEnd();
  }

 private:
  std::mutex mu_;
  std::condition_variable changed_;
  int allowed_ = 1;  // the first round runs at Start
  int finished_ = 0;
};

// Every part asked is unavailable at the store asked.
class SoldOut : public PickupQuery {
 public:
  PickupOutcome Ask(const Context&, const Area&, const Store& store,
                    const std::vector<Product>& products) override {
    PickupAvailability answer;
    for (const Product& product : products) {
      answer[stockResultKey(store.StoreNumber, product.Code)] = false;
    }
    return answer;
  }
};

void BM_MonitorRound(benchmark::State& bench) {
  const int targets = static_cast<int>(bench.range(0));
  std::string pattern = (std::filesystem::temp_directory_path() / "pickwell-round-XXXXXX").string();
  std::string dir = ::mkdtemp(pattern.data());
  // Made-up stores and part: only their number matters here.
  std::vector<Target> items;
  for (int i = 0; i < targets; ++i) {
    std::string store = "T" + std::to_string(10000 + i);
    items.push_back(NewTarget(targetID("cn", store, "MT001CH/A"), Area{"中国大陆", "zh_CN", "cn"},
                              Store{store, "测试-" + store, "测试省", "测试市", "一区"},
                              Product{"iPhone T 256GB 夜空色", "iphonet", "MT001CH/A", ""}));
  }
  (void)MakeDirs(dir + "/Norvane/Dunhuo2", 0700);
  (void)WriteFile(dir + "/Norvane/Dunhuo2/settings.json",
                  DumpJson(OrderedJson{{"items", ToJsonArray(items)}, {"bark", ""}}), 0600);

  testing::FakeShell shell;
  RoundClock clock;
  {
    Desktop desktop(shell, clock, Endpoints{}, std::make_unique<SoldOut>());
    desktop.configDirOverride = dir;
    desktop.startup(Context::Background());
    if (!desktop.Start()) {
      bench.SkipWithError("monitoring did not start");
      return;
    }
    clock.AwaitRoundEnd();
    for (auto _ : bench) clock.RunRound();
    bench.SetItemsProcessed(bench.iterations() * targets);
  }  // ends the session and waits for its loop
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

// The round runs on the loop's thread: wall time per round, and the CPU time
// of the whole process.
BENCHMARK(BM_MonitorRound)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pickwell

BENCHMARK_MAIN();
