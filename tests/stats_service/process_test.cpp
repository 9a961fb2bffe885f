// pickwell-stats as a process: its command line, its one line on standard
// output, stopping on a signal with the finds kept, and the whole loop with
// the program: an alert's observation reaches the service and reads back
// through the program's GetStockStatistics.
#include <chrono>
#include <filesystem>
#include <memory>
#include <regex>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>

#include "base/json.h"
#include "stats_service/command_line.h"
#include "support/bridge_client.h"
#include "support/fake_server.h"
#include "support/pickwell_process.h"
#include "support/temp_dir.h"

namespace pickwell::stats_service {
namespace {

using namespace std::chrono_literals;
using testing::FakeResponse;
using testing::FakeServer;
using testing::RecordedRequest;
using testing::ServedProgram;

TEST(StatsServiceCommandLine, ReadsListenAddressAndStore) {
  auto defaults = ParseCommandLine({}).value();
  EXPECT_EQ(defaults.listenHost, "127.0.0.1");
  EXPECT_EQ(defaults.listenPort, 8787);
  EXPECT_EQ(defaults.store.sqliteFile, "pickwell-stats.db");
  EXPECT_FALSE(defaults.store.usePostgres);

  auto line = ParseCommandLine({"--listen", "[::1]:0", "--postgres", "dbname=stats"}).value();
  EXPECT_EQ(line.listenHost, "::1");
  EXPECT_EQ(line.listenPort, 0);
  EXPECT_TRUE(line.store.usePostgres);
  EXPECT_EQ(line.store.postgresConnInfo, "dbname=stats");
  EXPECT_EQ(ParseCommandLine({"--db", "/var/lib/x.db"}).value().store.sqliteFile, "/var/lib/x.db");
}

TEST(StatsServiceProcess, BadOptionsEndWithOneLineAndStatus2) {
  const std::vector<std::string> cases[] = {
      {"--verbose"},         {"--listen"},
      {"--listen", "8787"},  {"--listen", "127.0.0.1:65536"},
      {"--listen", ":8787"}, {"--listen", "127.0.0.1:80x"},
      {"--db", ""},          {"--db", "a.db", "--postgres", "dbname=stats"},
  };
  for (const auto& args : cases) {
    auto run = testing::RunProgramToEnd(PICKWELL_STATS_BINARY, args);
    EXPECT_EQ(run.status, 2) << args[0];
    EXPECT_TRUE(run.out.empty()) << args[0];
    EXPECT_TRUE(run.err.starts_with("pickwell-stats: ")) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
  auto help = testing::RunProgramToEnd(PICKWELL_STATS_BINARY, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("usage: pickwell-stats")) << help.out;
}

// pickwell-stats on a free loopback port with a SQLite file.
std::unique_ptr<ServedProgram> StartService(const std::string& dbFile) {
  static const std::regex kListening(R"(^listening on http://127\.0\.0\.1:(\d+)\n$)");
  return std::make_unique<ServedProgram>(
      PICKWELL_STATS_BINARY, std::vector<std::string>{"--listen", "127.0.0.1:0", "--db", dbFile},
      kListening);
}

int PortOf(const ServedProgram& service) {
  return std::stoi(service.line()[1]);
}

// The statistics of the last hour as the panel asks for them: all seven
// filters, the empty ones included.
constexpr const char kRecentFilters[] =
    R"([{"date":"","area":"","model":"","capacity":"","color":"","city":"","recent":"1"}])";

// The same, read straight from the service with a plain HTTP GET.
Json RecentStats(int port) {
  httplib::Client client("127.0.0.1", port);
  auto res = client.Get("/iphone-stock/api/stats?recent=1");
  if (!res || res->status != 200) return nullptr;
  return ParseJson(res->body).value_or(nullptr);
}

TEST(StatsServiceEndToEnd, AnAlertsObservationReachesTheServiceAndReadsBack) {
  testing::TempDir dir;
  auto service = StartService(dir.Sub("stats.db"));

  constexpr const char kPart[] = "MT001CH/A";  // the product of the test's own catalogue cache
  constexpr const char kStore[] = "R320";      // a built-in mainland store
  FakeServer apple;
  apple.On("/shop", FakeResponse{.headers = {{"Set-Cookie", "visitor=1; Path=/"}}});
  apple.On("/shop/retail/pickup-message",
           FakeResponse{.body = std::string(R"({"body":{"stores":[{"storeNumber":")") + kStore +
                                R"(","partsAvailability":{")" + kPart +
                                R"(":{"pickupDisplay":"available"}}}]}})"});
  std::string endpoints = dir.Write(
      "endpoints.json",
      DumpJson(OrderedJson{{"appleStoreCN", apple.BaseURL()},
                           {"appleStoreGlobal", apple.BaseURL()},
                           {"statistics", "http://127.0.0.1:" + std::to_string(PortOf(*service))},
                           {"caFile", testing::SharedTestCertificates().caFile}}));
  // A catalogue cache that knows the part, so the observation names it.
  const std::string cache = dir.Write(
      "cn.json",
      R"({"area_code":"cn","cache_format":2,"products":{"Test Phone":[{"Model":"Test Phone",
                 "Capacity":"256GB","Color":"银色","Code":"MT001CH/A","Type":"iphoneduo"}]}})");
  testing::ServedPickwell program(
      PICKWELL_BINARY, {"--endpoints", endpoints}, [&](const std::string& configDir) {
        const auto catalogs = std::filesystem::path(configDir) / "Norvane/Dunhuo2/catalogs";
        std::filesystem::create_directories(catalogs);
        std::filesystem::copy_file(cache, catalogs / "cn.json");
      });
  testing::BridgeClient bridge(program);

  // What the program knows of the store and the part, to check the record by.
  Json catalog = bridge.Call("GetCatalog", R"(["cn"])");
  Json store, product;
  for (const Json& s : catalog["stores"]) {
    if (s["StoreNumber"] == kStore) store = s;
  }
  for (const Json& p : catalog["products"]) {
    if (p["Code"] == kPart) product = p;
  }
  ASSERT_FALSE(store.is_null() || product.is_null()) << catalog.dump();

  EXPECT_EQ(
      bridge.Call("AddTargets", std::string(R"(["cn", [")") + kStore + R"("], ")" + kPart + "\"]"),
      1);
  bridge.Call("Start");
  Json state = bridge.AwaitState([](const Json& s) { return !s["alert"].is_null(); });
  ASSERT_FALSE(state.is_null());
  EXPECT_EQ(bridge.Call("GetStockStatistics", kRecentFilters)["total"], 0)
      << "nothing before the page shows the alert";
  bridge.Call("AlertShown", DumpJson(OrderedJson::array({state["alert"]["id"]})));

  Json stats;
  for (auto until = std::chrono::steady_clock::now() + 15s;
       std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(50ms)) {
    stats = bridge.Call("GetStockStatistics", kRecentFilters);
    if (stats["total"] == 1) break;
  }
  ASSERT_EQ(stats["total"], 1) << stats.dump() << service->Stderr();
  EXPECT_EQ(stats["city_count"], 1);
  const Json& city = stats["cities"][0];
  EXPECT_EQ(city["area"], "cn");
  EXPECT_EQ(city["city"], store["City"]);
  EXPECT_EQ(city["stores"], 1);
  const Json& found = city["products"][0];
  EXPECT_EQ(found["model"], product["Model"]);
  EXPECT_EQ(found["capacity"], product["Capacity"]);
  EXPECT_EQ(found["color"], product["Color"]);
  EXPECT_EQ(found["stores"], Json::array({store["CityStoreName"]}));
  EXPECT_EQ(found["last_at"], stats["latest_at"]);
  EXPECT_EQ(stats["options"]["area"], Json::array({"cn"}));

  EXPECT_EQ(RecentStats(PortOf(*service)), stats) << "the program passes the answer on unchanged";

  // SIGTERM ends the service cleanly; the find is there after a restart.
  EXPECT_EQ(service->Stop(SIGTERM), 0);
  service = StartService(dir.Sub("stats.db"));
  EXPECT_EQ(RecentStats(PortOf(*service)), stats);
  EXPECT_EQ(service->Stop(SIGINT), 0);
  EXPECT_EQ(program.Stop(), 0);
}

}  // namespace
}  // namespace pickwell::stats_service
