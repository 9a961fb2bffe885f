// The state snapshot the page polls every 800 ms, for growing target lists
// with a full log: GetState alone (its lock is held for exactly this copy),
// GetState plus the JSON text the page receives as the shells write it, and
// the same text through a JSON tree (the form it replaced), and the page's own
// call, which writes again only what changed since the previous call: nothing,
// or a new log line as in a round.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "app/desktop.h"
#include "base/files.h"
#include "base/json.h"
#include "base/json_writer.h"
#include "support/desktop_peer.h"
#include "support/fake_shell.h"

namespace pickwell {
namespace {

// A started Desktop whose settings hold `targets` targets and whose log is
// full, in a temporary configuration folder.
class Fixture {
 public:
  explicit Fixture(int targets) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "pickwell-bench-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
    State saved;
    for (int i = 0; i < targets; ++i) {
      std::string store = "R" + std::to_string(100 + i % 900);
      std::string code = "MK" + std::to_string(1000 + i) + "CH/A";
      saved.items.push_back(
          NewTarget(targetID("cn", store, code), Area{"中国大陆", "zh_CN", "cn"},
                    Store{store, "北京-三里屯", "北京", "北京", "朝阳区"},
                    Product{"iPhone 18 Pro Max 1TB 星光色", "iphone18promax", code, ""}));
    }
    std::string settings = dir_ + "/Norvane/Dunhuo2";
    (void)MakeDirs(settings, 0700);
    OrderedJson file{{"items", ToJsonArray(saved.items)}, {"bark", "https://api.day.app/KEY"}};
    (void)WriteFile(settings + "/settings.json", DumpJson(file, 2), 0600);

    desktop_ = std::make_unique<Desktop>(shell_);
    desktop_->configDirOverride = dir_;
    desktop_->startup(Context::Background());
    for (int i = 0; i < 100; ++i) {
      DesktopTestPeer::AddLog(*desktop_, "第 " + std::to_string(i) + " 轮查询完成，30 秒后继续");
    }
  }
  ~Fixture() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  Desktop& desktop() { return *desktop_; }

 private:
  std::string dir_;
  testing::FakeShell shell_;
  std::unique_ptr<Desktop> desktop_;
};

Fixture& FixtureFor(int targets) {
  static std::map<int, std::unique_ptr<Fixture>> fixtures;
  auto& fixture = fixtures[targets];
  if (!fixture) fixture = std::make_unique<Fixture>(targets);
  return *fixture;
}

void BM_GetState(benchmark::State& bench) {
  Desktop& desktop = FixtureFor(static_cast<int>(bench.range(0))).desktop();
  for (auto _ : bench) {
    State copy = desktop.GetState();
    benchmark::DoNotOptimize(copy);
  }
}

void BM_GetStateAndJson(benchmark::State& bench) {
  Desktop& desktop = FixtureFor(static_cast<int>(bench.range(0))).desktop();
  size_t bytes = 0;
  for (auto _ : bench) {
    std::string json;
    JsonWriter w(json);
    WriteJson(w, desktop.GetState());
    bytes = json.size();
    benchmark::DoNotOptimize(json);
  }
  bench.counters["json_bytes"] = static_cast<double>(bytes);
}

void BM_GetStateAndJsonTree(benchmark::State& bench) {
  Desktop& desktop = FixtureFor(static_cast<int>(bench.range(0))).desktop();
  size_t bytes = 0;
  for (auto _ : bench) {
    std::string json = DumpJson(ToJson(desktop.GetState()));
    bytes = json.size();
    benchmark::DoNotOptimize(json);
  }
  bench.counters["json_bytes"] = static_cast<double>(bytes);
}

void BM_PageGetState(benchmark::State& bench) {
  Desktop& desktop = FixtureFor(static_cast<int>(bench.range(0))).desktop();
  const bool logEachCall = bench.range(1) != 0;
  size_t bytes = 0;
  for (auto _ : bench) {
    if (logEachCall) DesktopTestPeer::AddLog(desktop, "第 1 轮查询完成，30 秒后继续");
    JsonText json = desktop.GetStateJson();
    bytes = json.text.size();
    benchmark::DoNotOptimize(json);
  }
  bench.counters["json_bytes"] = static_cast<double>(bytes);
}

BENCHMARK(BM_GetState)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetStateAndJson)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetStateAndJsonTree)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageGetState)
    ->ArgNames({"targets", "log_each_call"})
    ->ArgsProduct({{10, 1000, 10000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pickwell

BENCHMARK_MAIN();
