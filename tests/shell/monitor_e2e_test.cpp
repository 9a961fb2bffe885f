// Monitoring end to end: the built program in browser mode, driven over the
// bridge, against HTTPS fakes of the Apple store, Bark and the statistics
// service.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <thread>

#include "base/json.h"
#include "base/thread_annotations.h"
#include "support/bridge_client.h"
#include "support/fake_server.h"
#include "support/pickwell_process.h"
#include "support/temp_dir.h"

namespace pickwell {
namespace {

using namespace std::chrono_literals;
using testing::FakeResponse;
using testing::FakeServer;
using testing::RecordedRequest;
using testing::ServedPickwell;
using SteadyTime = std::chrono::steady_clock::time_point;

// The product of the test's own catalogue cache, typed as a person would.
constexpr const char kPart[] = "MT001CH/A";

// An endpoints file in `dir` pointing the program at the fakes, which it
// trusts through the test authority; its path.
std::string WriteEndpoints(const testing::TempDir& dir, const FakeServer& apple,
                           const FakeServer& statistics) {
  return dir.Write("endpoints.json",
                   DumpJson(OrderedJson{{"appleStoreCN", apple.BaseURL()},
                                        {"appleStoreGlobal", apple.BaseURL()},
                                        {"statistics", statistics.BaseURL()},
                                        {"caFile", testing::SharedTestCertificates().caFile}}));
}

// A pickup answer for one store and the part.
std::string PickupAnswer(const std::string& store, const std::string& display) {
  return R"({"body":{"stores":[{"storeNumber":")" + store + R"(","partsAvailability":{")" + kPart +
         R"(":{"pickupDisplay":")" + display + R"("}}}]}})";
}

TEST(MonitorEndToEnd, StockFoundInBrowserMode) {
  FakeServer apple, bark, statistics;
  Mutex mu;
  std::optional<SteadyTime> availableAt, barkAt;  // guarded by mu
  apple.On("/shop", FakeResponse{.headers = {{"Set-Cookie", "visitor=1; Path=/"}}});
  // R320 is asked by store number; R683's district is a postal code, which
  // the query names instead.
  apple.On("/shop/retail/pickup-message", [&](const RecordedRequest& request) {
    if (request.query.find("store=R320") != std::string::npos) {
      return FakeResponse{.body = PickupAnswer("R320", "unavailable")};
    }
    EXPECT_NE(request.query.find("location=200062"), std::string::npos) << request.query;
    MutexLock lock(mu);
    availableAt = std::chrono::steady_clock::now();
    return FakeResponse{.body = PickupAnswer("R683", "available")};
  });
  bark.On("/push/KEY", [&](const RecordedRequest&) {
    MutexLock lock(mu);
    barkAt = std::chrono::steady_clock::now();
    return FakeResponse{};
  });
  statistics.On("/api/iphone-stock/events", FakeResponse{.status = 201});

  testing::TempDir dir;
  std::string endpoints = WriteEndpoints(dir, apple, statistics);
  // A catalogue cache that knows the part, so the observation names it.
  dir.Write("Norvane/Dunhuo2/catalogs/cn.json",
            R"({"area_code":"cn","cache_format":2,"products":{"Test Phone":[{"Model":"Test Phone",
                "Capacity":"256GB","Color":"银色","Code":"MT001CH/A","Type":"iphoneduo"}]}})");
  ServedPickwell served(PICKWELL_BINARY, {"--endpoints", endpoints, "--config-dir", dir.path()});
  testing::BridgeClient bridge(served);

  bridge.Call("SaveBark", DumpJson(OrderedJson::array({bark.BaseURL() + "/push/KEY"})));
  EXPECT_EQ(bridge.Call("AddTargetsByPartNumber", R"(["cn", ["R320", "R683"], " mt001ch/a"])"), 2);
  // Watches standard error for the bag page from the start, to time it.
  const std::string openLine = "open-url " + apple.BaseURL() + "/shop/bag\n";
  std::optional<SteadyTime> openedAt;
  std::thread watcher([&] {
    for (auto until = std::chrono::steady_clock::now() + 30s;
         std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(1ms)) {
      if (served.Stderr().find(openLine) != std::string::npos) {
        openedAt = std::chrono::steady_clock::now();
        return;
      }
    }
  });
  EXPECT_EQ(bridge.Call("Start"), nullptr);

  Json state = bridge.AwaitState([](const Json& s) { return s["items"][0]["status"] == "无货"; });
  EXPECT_TRUE(state["alert"].is_null());
  EXPECT_EQ(state["running"], true);

  state = bridge.AwaitState([](const Json& s) { return !s["alert"].is_null(); });
  const std::string id = "cn:R683:" + std::string(kPart);
  EXPECT_EQ(state["alert"]["id"], id);
  EXPECT_EQ(state["alert"]["status"], "有货");
  EXPECT_EQ(state["phase"], "发现有货，已暂停");
  EXPECT_EQ(state["running"], false);
  EXPECT_EQ(state["items"][1]["status"], "有货");

  watcher.join();
  EXPECT_TRUE(openedAt) << served.Stderr();

  ASSERT_TRUE(bark.WaitForRequests(1));
  auto pushes = bark.Requests();
  ASSERT_EQ(pushes.size(), 1u);
  EXPECT_EQ(pushes[0].method, "GET");
  EXPECT_NE(pushes[0].query.find("title=%E6%9C%89%E8%B4%A7%E6%8F%90%E9%86%92"), std::string::npos);

  EXPECT_TRUE(statistics.Requests().empty()) << "nothing before the page shows the alert";
  EXPECT_EQ(bridge.Call("AlertShown", DumpJson(OrderedJson::array({id}))), nullptr);
  ASSERT_TRUE(statistics.WaitForRequests(1));
  auto uploads = statistics.Requests();
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(uploads[0].method, "POST");
  Json observation = ParseJson(uploads[0].body).value();
  EXPECT_EQ(observation["store_number"], "R683");
  EXPECT_EQ(observation["model"], "Test Phone");
  EXPECT_EQ(observation["sku"], kPart);

  {
    MutexLock lock(mu);
    auto ms = [&](std::optional<SteadyTime> at) {
      return at && availableAt
                 ? std::chrono::duration_cast<std::chrono::microseconds>(*at - *availableAt)
                           .count() /
                       1000.0
                 : -1.0;
    };
    // Reported figures, not limits: from the "available" answer to each signal.
    std::printf(
        "[ figures  ] available answer → open-url line: %.1f ms (stderr polled every 1 ms)\n",
        ms(openedAt));
    std::printf("[ figures  ] available answer → Bark request: %.1f ms\n", ms(barkAt));
  }
  EXPECT_EQ(served.Stop(), 0);
}

// The push to the phone does not wait for the desktop notification: with a
// notify-send that takes 2 s, the Bark request arrives while it still runs.
TEST(MonitorEndToEnd, BarkPushDoesNotWaitForTheNotifier) {
  FakeServer apple, bark;
  apple.On("/shop", FakeResponse{.headers = {{"Set-Cookie", "visitor=1; Path=/"}}});
  apple.On("/shop/retail/pickup-message", FakeResponse{.body = PickupAnswer("R320", "available")});
  bark.On("/push/KEY", FakeResponse{});

  testing::TempDir dir;
  std::string tools = dir.Sub("tools");
  std::string notified = dir.Sub("notified");
  dir.Write("tools/notify-send", "#!/bin/sh\n/bin/sleep 2\n: > '" + notified + "'\n");
  std::filesystem::permissions(tools + "/notify-send", std::filesystem::perms::owner_all);
  std::string endpoints = WriteEndpoints(dir, apple, apple);
  ServedPickwell served(PICKWELL_BINARY, {"--endpoints", endpoints}, {}, {{"PATH", tools}});
  testing::BridgeClient bridge(served);
  bridge.Call("SaveBark", DumpJson(OrderedJson::array({bark.BaseURL() + "/push/KEY"})));
  EXPECT_EQ(bridge.Call("AddTargetsByPartNumber", R"(["cn", ["R320"], "MT001CH/A"])"), 1);
  EXPECT_EQ(bridge.Call("Start"), nullptr);

  ASSERT_TRUE(bark.WaitForRequests(1));
  EXPECT_FALSE(std::filesystem::exists(notified)) << "the push waited for notify-send";
  // The stand-in did run (otherwise the order above proves nothing).
  auto until = std::chrono::steady_clock::now() + 20s;
  while (!std::filesystem::exists(notified) && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(std::filesystem::exists(notified)) << served.Stderr();
  EXPECT_EQ(served.Stop(), 0);
}

}  // namespace
}  // namespace pickwell
