// Load benchmark of pickwell-stats: a launch day through the real HTTP API.
// Concurrent clients on loopback upload the day's finds (with the repeats that
// several users seeing the same stock send), then the statistics of that day
// are timed with and without filters, and of the last hour at the morning
// peak. Prints, for each engine, uploads per second and query latency
// (p50/p99) with the answer's size, next to the goals.
//
//   stats_service_load [--records N] [--clients C] [--queries Q]
//                      [--engine sqlite|postgres|both]
//
// Defaults: 1,000,000 stored finds on one Beijing day, 8 clients, 50 queries
// of each kind, both engines. PostgreSQL runs as a throw-away server with its
// default (durable) settings.
//
// The day is a fixture: the seven real area codes, 400 stores in 64 cities
// and 54 products, all with made-up names and numbers ("T0001", "Phone A
// Pro") that are not Apple's. Stock comes in runs: a store shows a product
// for a few minutes to a couple of hours, reported once a minute while it
// lasts, most of them on the launch morning.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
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
  int queries = 50;
  bool sqlite = true, postgres = true;
};

// ---- The fixture day ----

// 2026-09-19T00:00:00+08:00, a launch day.
constexpr int64_t kDayStart = 1789747200;
constexpr const char kDay[] = "2026-09-19";
// The peak of the morning, where "the last hour" is asked: 10:30 in Beijing.
constexpr int64_t kPeak = kDayStart + 10 * 3600 + 1800;

struct AreaFixture {
  const char* code;
  int cities;
};
// 64 cities; 400 stores spread over them, the first cities of an area larger.
constexpr AreaFixture kAreas[] = {{"cn", 24}, {"hk", 3}, {"jp", 6}, {"sg", 1},
                                  {"us", 20}, {"uk", 5}, {"au", 5}};
constexpr int kStores = 400;

struct CityFixture {
  std::string area, province, name;
};
struct StoreFixture {
  int city;
  std::string number, name;
};
struct ProductFixture {
  std::string model, capacity, color, sku;
};

// Finds are more likely in some hours: the launch morning, an evening restock.
constexpr int kHourWeights[24] = {1, 1, 1, 1, 1, 1, 2, 6, 14, 12, 9, 7,
                                  6, 5, 5, 4, 4, 4, 4, 3, 6,  4,  2, 1};

struct Fixture {
  std::vector<CityFixture> cities;
  std::vector<StoreFixture> stores;
  std::vector<ProductFixture> products;
  std::string biggestCity;
};

Fixture MakeFixture() {
  Fixture f;
  for (const AreaFixture& area : kAreas) {
    for (int c = 0; c < area.cities; ++c) {
      std::string name = fmt::format("测试城市 {}-{:02d}", area.code, c + 1);
      f.cities.push_back({area.code, name, name});
    }
  }
  std::mt19937_64 random(20260919);
  // Big cities have several stores: a city's weight falls with its rank in its area.
  std::vector<double> cityWeights;
  for (const AreaFixture& area : kAreas) {
    for (int c = 0; c < area.cities; ++c) cityWeights.push_back(1.0 / (c + 1));
  }
  std::discrete_distribution<int> pickCity(cityWeights.begin(), cityWeights.end());
  for (int s = 0; s < kStores; ++s) {
    const int city = s < static_cast<int>(f.cities.size()) ? s : pickCity(random);
    f.stores.push_back({city, fmt::format("T{:04d}", s + 1),
                        fmt::format("{} 门店 {}", f.cities[city].name, s + 1)});
  }
  f.biggestCity = f.cities[0].name;
  for (const char* model : {"Phone A", "Phone A Plus", "Phone A Pro", "Phone A Pro Max"}) {
    for (const char* capacity : {"256GB", "512GB", "1TB"}) {
      for (const char* color : {"黑色", "白色", "蓝色", "沙漠色"}) {
        f.products.push_back({model, capacity, color, ""});
      }
    }
  }
  for (const char* capacity : {"42mm", "46mm"}) {
    for (const char* color : {"亮黑色", "银色", "玫瑰金色"}) {
      f.products.push_back({"Watch B", capacity, color, ""});
    }
  }
  for (size_t p = 0; p < f.products.size(); ++p)
    f.products[p].sku = fmt::format("TSKU-{:02d}", p + 1);
  return f;
}

// One upload: seconds into the day, store and product. 8 bytes, so a million
// fit in memory and the bodies are made as they are sent.
struct Find {
  int32_t second;
  int16_t store, product;
};

// The day's finds in time order, `records` of them distinct, and after every
// tenth one a repeat of a find of the same minute (another user's report).
std::vector<Find> MakeFinds(const Fixture& f, long records) {
  std::mt19937_64 random(19);
  std::discrete_distribution<int> pickHour(std::begin(kHourWeights), std::end(kHourWeights));
  std::uniform_int_distribution<int> pickStore(0, kStores - 1);
  // The Pro models are asked for most.
  std::vector<double> productWeights;
  for (const ProductFixture& p : f.products) {
    productWeights.push_back(p.model.find("Pro") != std::string::npos ? 3 : 1);
  }
  std::discrete_distribution<int> pickProduct(productWeights.begin(), productWeights.end());
  std::exponential_distribution<double> runMinutes(1.0 / 25);

  std::vector<Find> finds;
  finds.reserve(records);
  // A store shows a product in one run at a time: a new run starts after the last.
  std::vector<int> busyUntil(kStores * f.products.size(), 0);  // minute of the day
  while (static_cast<long>(finds.size()) < records) {
    const int store = pickStore(random), product = pickProduct(random);
    int& busy = busyUntil[store * f.products.size() + product];
    const int start = std::max(busy, pickHour(random) * 60 + static_cast<int>(random() % 60));
    const int end = std::min(1440, start + 1 + static_cast<int>(runMinutes(random)));
    for (int minute = start; minute < end && static_cast<long>(finds.size()) < records; ++minute) {
      finds.push_back({minute * 60 + static_cast<int32_t>(random() % 60),
                       static_cast<int16_t>(store), static_cast<int16_t>(product)});
    }
    busy = std::max(busy, end);
  }
  std::ranges::sort(finds, {}, &Find::second);
  std::vector<Find> uploads;
  uploads.reserve(finds.size() + finds.size() / 10);
  for (size_t i = 0; i < finds.size(); ++i) {
    uploads.push_back(finds[i]);
    if (i % 10 == 9)
      uploads.push_back({finds[i].second / 60 * 60, finds[i].store, finds[i].product});
  }
  return uploads;
}

// Upload bodies, made cheaply from pieces written once per store and product
// (the load generator shares the machine with the service).
class Bodies {
 public:
  explicit Bodies(const Fixture& f) {
    for (const StoreFixture& store : f.stores) {
      const CityFixture& city = f.cities[store.city];
      std::string members = DumpJson(OrderedJson{{"area", city.area},
                                                 {"province", city.province},
                                                 {"city", city.name},
                                                 {"store_number", store.number},
                                                 {"store_name", store.name}});
      stores_.push_back(members.substr(0, members.size() - 1));  // open for more members
    }
    for (const ProductFixture& product : f.products) {
      std::string members = DumpJson(OrderedJson{{"model", product.model},
                                                 {"capacity", product.capacity},
                                                 {"color", product.color},
                                                 {"sku", product.sku}});
      products_.push_back("," + members.substr(1, members.size() - 2));
    }
  }

  std::string operator()(const Find& find) const {
    return stores_[find.store] + products_[find.product] + R"(,"detected_at":")" +
           FormatRFC3339UTC(SystemTime(std::chrono::seconds(kDayStart + find.second))) + "\"}";
  }

 private:
  std::vector<std::string> stores_, products_;
};

// ---- Running ----

double Ms(Steady::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// A server over `store` on a free loopback port, stopped when this ends.
class Serving {
 public:
  Serving(ObservationStore& store, Clock& clock) : server_(store, clock) {
    port_ = server_.Bind("127.0.0.1", 0).value();
    thread_ = std::thread([this] { server_.Run(); });
  }
  ~Serving() {
    server_.Stop();
    thread_.join();
  }
  int port() const { return port_; }

 private:
  StatsServer server_;
  int port_ = 0;
  std::thread thread_;
};

void Upload(const Bodies& bodies, const std::vector<Find>& uploads, int port, const Options& o,
            const std::string& engine) {
  std::atomic<long> next = 0, stored = 0, duplicates = 0, failed = 0;
  const long count = static_cast<long>(uploads.size());
  auto start = Steady::now();
  std::vector<std::thread> clients;
  for (int c = 0; c < o.clients; ++c) {
    clients.emplace_back([&] {
      httplib::Client client("127.0.0.1", port);
      client.set_keep_alive(true);
      client.set_tcp_nodelay(true);  // as libcurl, the program's client, does
      for (long i; (i = next++) < count;) {
        auto res = client.Post("/api/iphone-stock/events", bodies(uploads[i]), "application/json");
        (res && res->status == 201 ? stored : res && res->status == 200 ? duplicates : failed)++;
      }
    });
  }
  for (auto& t : clients) t.join();
  const double seconds = Ms(Steady::now() - start) / 1000;
  std::printf(
      "%s: %ld uploads by %d clients in %.1f s (%ld stored, %ld duplicates, %ld failed)\n"
      "  uploads/s %8.0f                                    goal on SQLite: >= 5,000\n",
      engine.c_str(), count, o.clients, seconds, stored.load(), duplicates.load(), failed.load(),
      count / seconds);
}

void Latencies(int port, const std::string& what, const std::string& query, int queries) {
  httplib::Client client("127.0.0.1", port);
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);
  client.set_url_encode(false);  // the query is already escaped, as the program sends it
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
  std::printf("  stats %-18s %7ld finds, answer %5zu KiB: p50 %6.1f ms  p99 %6.1f ms\n",
              what.c_str(), total, body.size() / 1024, at(0.50), at(0.99));
}

void Run(const std::string& engine, const StoreConfig& config, const Fixture& f,
         const std::vector<Find>& uploads, const Options& o) {
  auto store = OpenStore(config);
  if (!store) {
    std::printf("%s: %s\n", engine.c_str(), store.error().message().c_str());
    return;
  }
  {
    FakeClock endOfDay{SystemTime(std::chrono::seconds(kDayStart + 86400))};
    Serving serving(**store, endOfDay);
    Upload(Bodies(f), uploads, serving.port(), o, engine);
  }

  // Queries are asked at the morning peak.
  FakeClock peak{SystemTime(std::chrono::seconds(kPeak))};
  Serving serving(**store, peak);
  const std::string day = std::string("date=") + kDay;
  std::printf(
      "  goals on SQLite: a day's answer < 100 ms; answers under 2 MiB (the program reads"
      " no more)\n");
  Latencies(serving.port(), "day", day, o.queries);
  Latencies(serving.port(), "day, area + model",
            day + "&area=cn&model=" + QueryEscape("Phone A Pro"), o.queries);
  Latencies(serving.port(), "day, city", day + "&city=" + QueryEscape(f.biggestCity), o.queries);
  Latencies(serving.port(), "last hour (10:30)", "recent=1", o.queries);

  // Where the time of the unfiltered day goes, inside the process.
  auto request = ParseStatsRequest(ParseQuery(day), peak.Now()).value();
  auto t0 = Steady::now();
  auto tallies = (*store)->Count(request.query).value();
  auto t1 = Steady::now();
  OrderedJson answer = BuildStatsAnswer(tallies, ProductsOf(tallies));
  auto t2 = Steady::now();
  std::string text = DumpJson(answer);
  auto t3 = Steady::now();
  std::printf("  day inside: read %.1f ms (%zu hour totals), answer %.1f ms, JSON %.1f ms\n",
              Ms(t1 - t0), tallies.size(), Ms(t2 - t1), Ms(t3 - t2));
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
    else if (flag == "--queries")
      o.queries = std::stoi(value);
    else if (flag == "--engine")
      o.sqlite = value != "postgres", o.postgres = value != "sqlite";
    else {
      std::fprintf(stderr, "unknown option %s\n", flag.c_str());
      return 2;
    }
  }
  const Fixture fixture = MakeFixture();
  const std::vector<Find> uploads = MakeFinds(fixture, o.records);
  pickwell::testing::TempDir dir;
  if (o.sqlite)
    Run("SQLite", {.sqliteFile = dir.Sub("stats.db"), .usePostgres = false, .postgresConnInfo = ""},
        fixture, uploads, o);
  if (o.postgres) {
    pickwell::testing::PostgresServer server(/*durable=*/true);
    Run("PostgreSQL", {.usePostgres = true, .postgresConnInfo = server.NewDatabase()}, fixture,
        uploads, o);
  }
  return 0;
}
