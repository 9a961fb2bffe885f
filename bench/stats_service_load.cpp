// Load benchmark of pickwell-stats: fills a store through the real HTTP API
// with concurrent clients on loopback, then times the statistics query of one
// day with and without filters. Prints uploads per second and query latency
// (p50/p99) for each engine.
//
//   stats_service_load [--records N] [--clients C] [--days D] [--queries Q]
//                      [--engine sqlite|postgres|both]
//
// Defaults: 1,000,000 records spread evenly over 10 Beijing days, 8 clients,
// 50 queries of each kind, both engines. PostgreSQL runs as a throw-away
// server with its default (durable) settings. The stores, cities and products
// are made-up benchmark fixtures, not Apple's.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "base/json.h"
#include "base/text.h"
#include "base/url.h"
#include "stats_service/server.h"
#include "stats_service/store.h"
#include "support/postgres_server.h"
#include "support/temp_dir.h"

namespace pickwell::stats_service {
namespace {

using Steady = std::chrono::steady_clock;

struct Options {
  long records = 1000000;
  int clients = 8;
  int days = 10;
  int queries = 50;
  bool sqlite = true, postgres = true;
};

constexpr int kStores = 400;
constexpr int kCitiesCount = 40;
const char* const kAreas[] = {"cn", "hk", "jp", "sg", "us", "uk", "au"};
const char* const kModels[] = {"Phone A", "Phone A Pro", "Phone A Pro Max", "Watch B"};
const char* const kCapacities[] = {"128GB", "256GB", "512GB", "1TB", "42mm"};
const char* const kColors[] = {"黑色", "白色", "蓝色", "沙漠色"};
// The last day ends at this time (2026-03-11T00:00:00+08:00).
constexpr int64_t kEnd = 1773158400;

// Record i of the load: spread evenly over the days before kEnd.
std::string Body(long i, const Options& o) {
  const int64_t span = int64_t{o.days} * 86400;
  const int64_t at = kEnd - span + i * span / o.records;
  const long mix = i * 2654435761L;  // scatter stores and products
  const int store = static_cast<int>(mix % kStores);
  const int city = store % kCitiesCount;
  const int product = static_cast<int>((mix / kStores) % 80);
  OrderedJson record = {
      {"area", kAreas[store % 7]},
      {"province", "省" + std::to_string(city)},
      {"city", "城市" + std::to_string(city)},
      {"store_number", "S" + std::to_string(store)},
      {"store_name", "城市" + std::to_string(city) + "-店" + std::to_string(store)},
      {"model", kModels[product % 4]},
      {"capacity", kCapacities[product / 4 % 5]},
      {"color", kColors[product / 20 % 4]},
      {"sku", "SKU" + std::to_string(product)},
      {"detected_at", FormatRFC3339UTC(SystemTime(std::chrono::seconds(at)))}};
  return DumpJson(record);
}

double Ms(Steady::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

void Latencies(httplib::Client& client, const std::string& what, const std::string& query,
               int queries) {
  std::vector<double> ms;
  std::string body;
  for (int i = 0; i < queries; ++i) {
    auto start = Steady::now();
    auto res = client.Get("/iphone-stock/api/stats?" + query);
    ms.push_back(Ms(Steady::now() - start));
    if (!res || res->status != 200) {
      std::printf("  %s: query failed\n", what.c_str());
      return;
    }
    body = std::move(res->body);
  }
  std::sort(ms.begin(), ms.end());
  auto at = [&](double q) { return ms[std::min(ms.size() - 1, size_t(q * ms.size()))]; };
  const long total = ParseJson(body).value()["total"];
  std::printf("  stats %-20s %7ld records, answer %5zu KiB: p50 %7.1f ms  p99 %7.1f ms\n",
              what.c_str(), total, body.size() / 1024, at(0.50), at(0.99));
}

void Run(const std::string& engine, const StoreConfig& config, const Options& o) {
  auto store = OpenStore(config);
  if (!store) {
    std::printf("%s: %s\n", engine.c_str(), store.error().message().c_str());
    return;
  }
  FakeClock clock{SystemTime(std::chrono::seconds(kEnd))};
  StatsServer server(**store, clock);
  const int port = server.Bind("127.0.0.1", 0).value();
  std::thread serving([&] { server.Run(); });

  std::atomic<long> next = 0, stored = 0, duplicates = 0, failed = 0;
  auto start = Steady::now();
  std::vector<std::thread> clients;
  for (int c = 0; c < o.clients; ++c) {
    clients.emplace_back([&] {
      httplib::Client client("127.0.0.1", port);
      client.set_keep_alive(true);
      client.set_tcp_nodelay(true);  // as libcurl, the program's client, does
      for (long i; (i = next++) < o.records;) {
        auto res = client.Post("/api/iphone-stock/events", Body(i, o), "application/json");
        (res && res->status == 201 ? stored : res && res->status == 200 ? duplicates : failed)++;
      }
    });
  }
  for (auto& t : clients) t.join();
  const double seconds = Ms(Steady::now() - start) / 1000;
  std::printf(
      "%s: %ld uploads by %d clients in %.1f s: %.0f uploads/s (%ld stored, %ld "
      "duplicates, %ld failed)\n",
      engine.c_str(), o.records, o.clients, seconds, o.records / seconds, stored.load(),
      duplicates.load(), failed.load());

  httplib::Client client("127.0.0.1", port);
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);
  const std::string day =
      "date=" +
      FormatRFC3339UTC(SystemTime(std::chrono::seconds(kEnd - o.days / 2 * 86400))).substr(0, 10);
  Latencies(client, "day", day, o.queries);
  Latencies(client, "day, area + model", day + "&area=cn&model=" + QueryEscape("Phone A Pro"),
            o.queries);
  Latencies(client, "day, city", day + "&city=" + QueryEscape("城市7"), o.queries);
  Latencies(client, "last hour", "recent=1", o.queries);

  // Where the time of the unfiltered day goes, inside the process.
  QueryValues params = ParseQuery(day);
  auto request = ParseStatsRequest(params, clock.Now()).value();
  auto t0 = Steady::now();
  auto tallies = (*store)->Count(request.query).value();
  auto t1 = Steady::now();
  auto seen = (*store)->ProductsSeen(request.day).value();
  auto t2 = Steady::now();
  OrderedJson answer = BuildStatsAnswer(tallies, seen);
  auto t3 = Steady::now();
  std::string text = DumpJson(answer);
  auto t4 = Steady::now();
  std::printf(
      "  day inside: count %.1f ms (%zu groups), options %.1f ms, answer %.1f ms, "
      "JSON %.1f ms\n",
      Ms(t1 - t0), tallies.size(), Ms(t2 - t1), Ms(t3 - t2), Ms(t4 - t3));

  server.Stop();
  serving.join();
}

}  // namespace
}  // namespace pickwell::stats_service

int main(int argc, char** argv) {
  using namespace pickwell::stats_service;
  Options o;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string flag = argv[i], value = argv[i + 1];
    if (flag == "--records")
      o.records = std::stol(value);
    else if (flag == "--clients")
      o.clients = std::stoi(value);
    else if (flag == "--days")
      o.days = std::stoi(value);
    else if (flag == "--queries")
      o.queries = std::stoi(value);
    else if (flag == "--engine")
      o.sqlite = value != "postgres", o.postgres = value != "sqlite";
    else {
      std::fprintf(stderr, "unknown option %s\n", flag.c_str());
      return 2;
    }
  }
  pickwell::testing::TempDir dir;
  if (o.sqlite) Run("SQLite", {.sqliteFile = dir.Sub("stats.db")}, o);
  if (o.postgres) {
    pickwell::testing::PostgresServer server(/*durable=*/true);
    Run("PostgreSQL", {.usePostgres = true, .postgresConnInfo = server.NewDatabase()}, o);
  }
  return 0;
}
