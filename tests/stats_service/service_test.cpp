// The statistics service's behaviour through its HTTP API, the same table on
// both engines: SQLite in a temporary folder and a real PostgreSQL server.
// Uploads are built by the program's own upload code, so the service is held
// to exactly what the program sends.
#include <sqlite3.h>

#include <memory>
#include <set>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>

#include "base/json.h"
#include "base/url.h"
#include "stats/observation.h"
#include "stats_service/server.h"
#include "stats_service/store.h"
#include "support/postgres_server.h"
#include "support/temp_dir.h"

namespace pickwell::stats_service {
namespace {

// Chooses, per test instance, which store backend SetUp configures.
enum class Engine { kSqlite, kPostgres };

// Relies on the text being valid RFC 3339; all callers pass literal times.
SystemTime At(const char* rfc3339) {
  return ParseRFC3339(rfc3339).value();
}

// Floors to whole seconds since the epoch, dropping sub-second parts; these integers are the time
// values the tallies and range checks use.
int64_t Seconds(SystemTime t) {
  return std::chrono::floor<std::chrono::seconds>(t).time_since_epoch().count();
}
int64_t Seconds(const char* rfc3339) {
  return Seconds(At(rfc3339));
}

// Test fixtures: two Shanghai stores, one in Beijing, one in Hong Kong.
const Store kPudong{
    .StoreNumber = "R389", .CityStoreName = "上海-浦东", .Province = "上海", .City = "上海"};
// Has no City, unlike kPudong; the expected answers still count its finds under 上海, as in the city
// filter case that gives 3 (two Pudong finds plus this one).
const Store kGlobalHarbour{
    .StoreNumber = "R581", .CityStoreName = "上海-环球港", .Province = "上海"};
const Store kSanlitun{
    .StoreNumber = "R320", .CityStoreName = "北京-三里屯", .Province = "北京", .City = "北京"};
const Store kCauseway{.StoreNumber = "R409", .CityStoreName = "Causeway Bay", .City = "香港"};
// Products carry only a title and code; the model, capacity and color seen in answers are split
// from the title by the program's upload code, e.g. capacity "256GB" here and "1TB" below.
const Product kPro256{.Title = "iPhone 16 Pro 256GB 沙漠色钛金属", .Code = "MYW33CH/A"};
const Product kPro1TB{.Title = "iPhone 16 Pro 1TB 黑色钛金属", .Code = "MYWC3CH/A"};
// Its capacity reads "42mm" in the expected options.
const Product kWatch{.Title = "Apple Watch Series 12 42mm 亮黑色", .Code = "MXTEST/A"};

// An upload body exactly as the program sends it.
std::string Upload(const std::string& area, const Store& store, const Product& product,
                   const char* detectedAt) {
  // Builds the body with the program's own observation constructor and its HTML-safe dump, so the
  // service is tested on the exact bytes the program would send.
  return DumpJsonHtmlSafe(ToJson(newStockObservation(area, At(detectedAt), store, product)));
}

// Each test gets an empty store: a SQLite file in its own temporary folder, or a new database on
// the shared PostgreSQL server.
class StatsServiceTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override {
    if (GetParam() == Engine::kSqlite) {
      config_.sqliteFile = dir_.Sub("stats.db");
    } else {
      config_.usePostgres = true;
      config_.postgresConnInfo = testing::PostgresServer::Shared().NewDatabase();
    }
    Start();
  }
  void TearDown() override { Stop(); }

  // Can run again after Stop on the same config_, which reopens the same file or database; that is
  // how the restart test works.
  void Start() {
    auto store = OpenStore(config_);
    // An ASSERT in a void helper returns from Start only, leaving server_ null, so Stop's early
    // return covers that case.
    ASSERT_TRUE(store) << store.error().message();
    store_ = std::move(*store);
    // The server is given *store_, so store_ must outlive it; Stop destroys them in that order.
    server_ = std::make_unique<StatsServer>(*store_, clock_);
    // Port 0 lets the system pick a free port; Bind's value is the chosen one.
    port_ = server_->Bind("127.0.0.1", 0).value();
    // Run is given its own thread and joined in Stop after server_->Stop().
    serving_ = std::thread([this] { server_->Run(); });
  }
  // Order matters: stop, join the serving thread, destroy the server, then the store it refers to.
  void Stop() {
    if (!server_) return;
    server_->Stop();
    serving_.join();
    server_.reset();
    store_.reset();
  }

  // Status and body of an upload.
  std::pair<int, Json> Post(const std::string& body) {
    httplib::Client client("127.0.0.1", port_);
    auto res = client.Post("/api/iphone-stock/events", body, "application/json");
    // A failed connection reads as status 0 with a null body; the recount test's status check
    // relies on this.
    if (!res) return {0, nullptr};
    return {res->status, ParseJson(res->body).value_or(nullptr)};
  }
  int Status(const std::string& body) { return Post(body).first; }
  // Uploads finds that must all be stored.
  void Store(const std::vector<std::string>& bodies) {
    // Every body must get 201, so a duplicate among them fails the test.
    for (const std::string& body : bodies) ASSERT_EQ(Status(body), 201) << body;
  }

  // Status and body of a statistics query ("date=...&area=...").
  std::pair<int, std::string> Query(const std::string& query) {
    httplib::Client client("127.0.0.1", port_);
    client.set_url_encode(false);  // the query is sent as written, "+" and all
    auto res = client.Get("/iphone-stock/api/stats?" + query);
    if (!res) return {0, ""};
    // Checked on every answer, refusals included.
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/json; charset=utf-8");
    return {res->status, res->body};
  }
  // A non-200 answer fails the check, and an unparsable body yields null, so later member lookups
  // mismatch instead of crashing.
  Json Stats(const std::string& query) {
    auto [status, body] = Query(query);
    EXPECT_EQ(status, 200) << query << ": " << body;
    return ParseJson(body).value_or(nullptr);
  }

  testing::TempDir dir_;
  StoreConfig config_;
  // 12:00 in Beijing on 2026-03-02.
  FakeClock clock_{At("2026-03-02T04:00:00Z")};
  std::unique_ptr<ObservationStore> store_;
  std::unique_ptr<StatsServer> server_;
  std::thread serving_;
  int port_ = 0;
};

TEST_P(StatsServiceTest, FindsOfOneMinuteAreaStoreAndSkuCountOnce) {
  struct Case {
    const char* what;
    std::string body;
    int status;
  };
  // A find is keyed by area, store, SKU and minute. "same minute" is 02:03:59Z, which is 10:03:59
  // in Beijing, the same minute as the first upload written with a +08:00 offset, so the key must
  // use the absolute instant.
  const Case cases[] = {
      {"first", Upload("cn", kPudong, kPro256, "2026-03-02T10:03:04+08:00"), 201},
      {"same minute", Upload("cn", kPudong, kPro256, "2026-03-02T02:03:59Z"), 200},
      {"again", Upload("cn", kPudong, kPro256, "2026-03-02T10:03:04+08:00"), 200},
      {"next minute", Upload("cn", kPudong, kPro256, "2026-03-02T10:04:00+08:00"), 201},
      {"other store", Upload("cn", kSanlitun, kPro256, "2026-03-02T10:03:04+08:00"), 201},
      {"other sku", Upload("cn", kPudong, kPro1TB, "2026-03-02T10:03:04+08:00"), 201},
      {"other area", Upload("hk", kPudong, kPro256, "2026-03-02T10:03:04+08:00"), 201},
  };
  for (const Case& c : cases) {
    auto [status, body] = Post(c.body);
    EXPECT_EQ(status, c.status) << c.what;
    // 201 comes with "stored" and 200 with "duplicate".
    EXPECT_EQ(body["result"], c.status == 201 ? "stored" : "duplicate") << c.what;
  }
  // Seven uploads less the two duplicates leave 5.
  EXPECT_EQ(Stats("date=2026-03-02")["total"], 5);

  // Finds committed together (a burst of uploads) follow the same rule, in
  // their order; texts go in as they are, quotes and backslashes too.
  pickwell::Store odd = kCauseway;
  // Quotes, a backslash and braces in a store name must come back unchanged.
  odd.CityStoreName = R"(Causeway "Bay" \ {1,2})";
  auto find = [&](const char* at) {
    // Reads the body as the service reads it, judged against the fake clock's now.
    return ParseUpload(Upload("hk", odd, kWatch, at), clock_.Now()).value();
  };
  // At 11:00:00 stored; 11:00:30 falls in that minute; 11:01:00 is new; the last repeats the
  // first, so a duplicate is caught even within one batch.
  const std::vector<Observation> burst = {
      find("2026-03-02T11:00:00+08:00"), find("2026-03-02T11:00:30+08:00"),
      find("2026-03-02T11:01:00+08:00"), find("2026-03-02T11:00:00+08:00")};
  // AddAll yields one outcome per observation, in input order.
  EXPECT_EQ(store_->AddAll(burst).value(),
            (std::vector{AddOutcome::kStored, AddOutcome::kDuplicate, AddOutcome::kStored,
                         AddOutcome::kDuplicate}));
  Json day = Stats("date=2026-03-02&area=hk");
  // 3 = the earlier "other area" find plus the two finds stored from the burst.
  EXPECT_EQ(day["total"], 3);
  // Cities are ranked by count, so the Causeway city with two finds comes before 上海 with one.
  EXPECT_EQ(day["cities"][0]["products"][0]["stores"], Json::array({odd.CityStoreName}));
}

TEST_P(StatsServiceTest, DaysAndHoursAreBeijingTime) {
  clock_.Advance(std::chrono::hours(24));  // now 12:00 on 2026-03-03 in Beijing
  // In Beijing these are 23:59:59 of the first day, midnight and 01:00 of the second, 09:30 and
  // 23:59:59 of the second, and midnight of the third, which is today after the advance.
  for (const char* at :
       {"2026-03-01T15:59:59Z", "2026-03-01T16:00:00Z", "2026-03-01T17:00:00Z",
        "2026-03-02T09:30:00+08:00", "2026-03-02T15:59:59Z", "2026-03-02T16:00:00Z"}) {
    ASSERT_EQ(Status(Upload("cn", kPudong, kPro256, at)), 201) << at;
  }
  // Reduces the 24-slot hourly array to its non-zero hours, paired with the total.
  auto hourly = [&](const std::string& query) {
    Json answer = Stats(query);
    std::map<int, int> nonZero;
    for (int h = 0; h < 24; ++h) {
      if (answer["hourly"][h] != 0) nonZero[h] = answer["hourly"][h];
    }
    return std::pair{answer["total"].get<int>(), nonZero};
  };
  using Hours = std::map<int, int>;
  // Only 15:59:59Z falls on the first Beijing day, in hour 23.
  EXPECT_EQ(hourly("date=2026-03-01"), std::pair(1, Hours{{23, 1}}));
  // 17:00 UTC is the next day's hour 1.
  EXPECT_EQ(hourly("date=2026-03-02"), std::pair(4, Hours{{0, 1}, {1, 1}, {9, 1}, {23, 1}}));
  // Without a date the day is today in Beijing, holding only the third-day midnight find.
  EXPECT_EQ(hourly(""), std::pair(1, Hours{{0, 1}})) << "no date: today in Beijing";
  // A later day with no finds is an ordinary empty answer, not a refusal.
  EXPECT_EQ(hourly("date=2026-03-04"), std::pair(0, Hours{}));
}

TEST_P(StatsServiceTest, EveryFilterNarrowsTheCount) {
  Store({
      Upload("cn", kPudong, kPro256, "2026-03-02T09:00:00+08:00"),
      Upload("cn", kPudong, kPro1TB, "2026-03-02T09:00:00+08:00"),
      Upload("cn", kGlobalHarbour, kPro256, "2026-03-02T09:01:00+08:00"),
      Upload("cn", kSanlitun, kWatch, "2026-03-02T10:00:00+08:00"),
      Upload("hk", kCauseway, kPro256, "2026-03-02T11:00:00+08:00"),
      Upload("cn", kPudong, kPro256, "2026-03-01T09:00:00+08:00"),  // the day before
  });
  struct Case {
    std::string query;
    int total, cities;
  };
  // Worked counts: the model filter drops only the watch (4); 256GB matches Pudong, Global Harbour
  // and Causeway (3, in 2 cities); 上海 gets Pudong's two plus Global Harbour's one (3); adding cn
  // and 256GB leaves 2.
  const Case cases[] = {
      {"date=2026-03-02", 5, 3},
      {"date=2026-03-02&area=cn", 4, 2},
      {"date=2026-03-02&area=hk", 1, 1},
      {"date=2026-03-02&model=iPhone+16+Pro", 4, 2},
      {"date=2026-03-02&capacity=256GB", 3, 2},
      {"date=2026-03-02&capacity=42mm", 1, 1},
      {"date=2026-03-02&color=%E9%BB%91%E8%89%B2%E9%92%9B%E9%87%91%E5%B1%9E", 1, 1},  // 黑色钛金属
      {"date=2026-03-02&city=%E4%B8%8A%E6%B5%B7", 3, 1},                              // 上海
      {"date=2026-03-02&area=cn&capacity=256GB&city=%E4%B8%8A%E6%B5%B7", 2, 1},
      {"date=2026-03-02&area=jp", 0, 0},
      {"date=2026-03-02&area=&model=&recent=", 5, 3},  // empty values filter nothing
      {"date=2026-03-02&store=R389&sku=x", 5, 3},      // unknown keys are ignored
      {"date=2026-03-01", 1, 1},
  };
  // The unfiltered day's options; each same-day case must return them unchanged.
  const Json allOptions = Stats("date=2026-03-02")["options"];
  for (const Case& c : cases) {
    Json answer = Stats(c.query);
    EXPECT_EQ(answer["total"], c.total) << c.query;
    EXPECT_EQ(answer["city_count"], c.cities) << c.query;
    EXPECT_EQ(answer["cities"].size(), c.cities) << c.query;
    // Options depend on the day only, so the day-before case is left out.
    if (c.query.starts_with("date=2026-03-02")) {
      EXPECT_EQ(answer["options"], allOptions) << "options are the day's, whatever the filters";
    }
  }
  // Models, areas and colors are in code-point order, but capacity is not plain text order, as
  // "256GB" comes before "1TB"; city has no options list.
  EXPECT_EQ(allOptions, Json::parse(R"({"model": ["Apple Watch Series 12", "iPhone 16 Pro"],
      "area": ["cn", "hk"], "color": ["亮黑色", "沙漠色钛金属", "黑色钛金属"],
      "capacity": ["256GB", "1TB", "42mm"]})"));
}

// With now at 04:00:00Z, 02:59:00Z lies outside the hour and the other three inside it, 04:00:00Z
// included.
TEST_P(StatsServiceTest, RecentKeepsTheHourBeforeNow) {
  // Now is 04:00:00Z.
  for (const char* at : {"2026-03-02T02:59:00Z", "2026-03-02T03:00:00Z", "2026-03-02T03:59:59Z",
                         "2026-03-02T04:00:00Z"}) {
    ASSERT_EQ(Status(Upload("cn", kPudong, kPro256, at)), 201) << at;
  }
  EXPECT_EQ(Stats("date=2026-03-02")["total"], 4);
  Json recent = Stats("date=2026-03-02&recent=1");
  EXPECT_EQ(recent["total"], 3);
  // 03:00:00Z and 03:59:59Z are both Beijing hour 11; 04:00:00Z is hour 12.
  EXPECT_EQ(recent["hourly"][11], 2);
  EXPECT_EQ(recent["hourly"][12], 1);
  // latest_at is written in UTC with a Z suffix.
  EXPECT_EQ(recent["latest_at"], "2026-03-02T04:00:00Z");
  // recent alone gives the same hour as with the date.
  EXPECT_EQ(Stats("recent=1")["total"], 3);
  // Filters still apply within the recent hour.
  EXPECT_EQ(Stats("recent=1&city=%E5%8C%97%E4%BA%AC")["total"], 0);  // 北京
}

TEST_P(StatsServiceTest, AnswerRanksProductsAndCities) {
  Store({
      Upload("cn", kSanlitun, kPro256, "2026-03-02T09:00:00+08:00"),
      Upload("cn", kSanlitun, kPro256, "2026-03-02T09:10:00+08:00"),
      Upload("cn", kPudong, kPro1TB, "2026-03-02T09:05:00+08:00"),
      Upload("cn", kPudong, kPro256, "2026-03-02T10:20:00+08:00"),
      Upload("cn", kGlobalHarbour, kPro256, "2026-03-02T10:30:00+08:00"),
  });
  // Products and cities are ranked by count, descending; each city lists its store count, its
  // per-product store names and the latest find; hourly_products lists each hour's products by
  // count, e.g. hour 9 holds the two Sanlitun finds and the Pudong 1TB one.
  const Json expected = Json::parse(R"({
    "total": 5, "city_count": 2,
    "hourly": [0,0,0,0,0,0,0,0,0,3,2,0,0,0,0,0,0,0,0,0,0,0,0,0],
    "hourly_products": [[],[],[],[],[],[],[],[],[],
      [{"model":"iPhone 16 Pro","color":"沙漠色钛金属","capacity":"256GB","count":2},
       {"model":"iPhone 16 Pro","color":"黑色钛金属","capacity":"1TB","count":1}],
      [{"model":"iPhone 16 Pro","color":"沙漠色钛金属","capacity":"256GB","count":2}],
      [],[],[],[],[],[],[],[],[],[],[],[],[]],
    "products": [
      {"model":"iPhone 16 Pro","color":"沙漠色钛金属","capacity":"256GB","count":4},
      {"model":"iPhone 16 Pro","color":"黑色钛金属","capacity":"1TB","count":1}],
    "cities": [
      {"area":"cn","city":"上海","stores":2,"count":3,"last_at":"2026-03-02T02:30:00Z","products":[
        {"model":"iPhone 16 Pro","color":"沙漠色钛金属","capacity":"256GB","count":2,
         "stores":["上海-浦东","上海-环球港"],"last_at":"2026-03-02T02:30:00Z"},
        {"model":"iPhone 16 Pro","color":"黑色钛金属","capacity":"1TB","count":1,
         "stores":["上海-浦东"],"last_at":"2026-03-02T01:05:00Z"}]},
      {"area":"cn","city":"北京","stores":1,"count":2,"last_at":"2026-03-02T01:10:00Z","products":[
        {"model":"iPhone 16 Pro","color":"沙漠色钛金属","capacity":"256GB","count":2,
         "stores":["北京-三里屯"],"last_at":"2026-03-02T01:10:00Z"}]}],
    "latest_at": "2026-03-02T02:30:00Z",
    "options": {"model":["iPhone 16 Pro"],"area":["cn"],"color":["沙漠色钛金属","黑色钛金属"],
                "capacity":["256GB","1TB"]}
  })");
  Json answer = Stats("date=2026-03-02");
  EXPECT_EQ(answer, expected) << answer.dump(1);

  // Members in the documented order; an empty day still has every one.
  std::vector<std::string> keys;
  // Json compares regardless of member order, so order is checked on an OrderedJson parse of the
  // raw text.
  const OrderedJson ordered = OrderedJson::parse(Query("date=2026-03-02").second);
  for (const auto& member : ordered.items()) keys.push_back(member.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"total", "city_count", "hourly", "hourly_products",
                                            "products", "cities", "latest_at", "options"}));
  // A day with no finds still has all members: 24 zeros, empty lists and an empty latest_at.
  Json empty = Stats("date=2026-02-01");
  EXPECT_EQ(empty["total"], 0);
  EXPECT_EQ(empty["hourly"], Json(std::vector<int>(24, 0)));
  EXPECT_EQ(empty["cities"], Json::array());
  EXPECT_EQ(empty["latest_at"], "");
}

TEST_P(StatsServiceTest, BadInputIsRefusedAndNothingStored) {
  const std::string good = Upload("cn", kPudong, kPro256, "2026-03-02T10:03:04+08:00");
  // Copies the good body with one member replaced; a discarded value removes the member instead.
  auto with = [&](const std::string& key, Json value) {
    Json body = Json::parse(good);
    if (value.is_discarded()) {
      body.erase(key);
    } else {
      body[key] = value;
    }
    return body.dump();
  };
  const Json missing = Json::value_t::discarded;
  struct Case {
    std::string body;
    int status;
    std::string error;
  };
  // Each refusal is one error naming the member and the rule. A lone space counts as empty. Now is
  // 04:00:00Z, so 06:00:01Z is more than two hours ahead. A 17 KiB member pushes the body past 16
  // KiB and gets 413 instead of 400.
  const Case cases[] = {
      {"", 400, "body is not a JSON object"},
      {"{\"area\":", 400, "body is not a JSON object"},
      {"[" + good + "]", 400, "body is not a JSON object"},
      {with("province", missing), 400, "province: missing"},
      {with("detected_at", missing), 400, "detected_at: missing"},
      {with("sku", 42), 400, "sku: not a text"},
      {with("model", ""), 400, "model: empty"},
      {with("store_number", " "), 400, "store_number: empty"},
      {with("color", std::string(129, 'x')), 400, "color: longer than 128 bytes"},
      {with("city", "上海\n"), 400, "city: holds a control character"},
      {with("area", "CN"), 400, "area: not one of cn, hk, jp, sg, us, uk, au"},
      {with("detected_at", "2026-03-02 10:03:04"), 400, "detected_at: not an RFC 3339 time"},
      {with("detected_at", "2026-03-02T06:00:01Z"), 400, "detected_at: in the future"},
      {with("detected_at", "1999-12-31T23:59:59Z"), 400, "detected_at: too long ago"},
      {with("store_name", std::string(17 * 1024, 'x')), 413, "body larger than 16 KiB"},
  };
  for (const Case& c : cases) {
    auto [status, body] = Post(c.body);
    EXPECT_EQ(status, c.status) << c.body.substr(0, 200);
    EXPECT_EQ(body, Json({{"error", c.error}})) << c.body.substr(0, 200);
  }
  // None of the refused bodies may leave a find or an option behind.
  Json day = Stats("date=2026-03-02");
  EXPECT_EQ(day["total"], 0);
  EXPECT_EQ(day["options"]["model"], Json::array());

  // The empty members the program may send are fine.
  EXPECT_EQ(Status(with("province", "")), 201);

  // Refused queries: an unpadded date, an impossible date, a word, recent other than "1", and a
  // 129-byte city.
  for (const std::string& query :
       std::vector<std::string>{"date=2026-3-2", "date=2026-02-30", "date=yesterday", "recent=2",
                                "city=" + std::string(129, 'x')}) {
    EXPECT_EQ(Query(query).first, 400) << query;
  }
}

TEST_P(StatsServiceTest, FindsSurviveARestart) {
  ASSERT_EQ(Status(Upload("cn", kPudong, kPro256, "2026-03-02T10:03:04+08:00")), 201);
  ASSERT_EQ(Status(Upload("hk", kCauseway, kWatch, "2026-03-02T10:05:00+08:00")), 201);
  Json before = Stats("date=2026-03-02");
  // Stop then Start reopens the same file or database, so what is read back must come from
  // storage.
  Stop();
  Start();
  EXPECT_EQ(Stats("date=2026-03-02"), before);
  EXPECT_EQ(Status(Upload("cn", kPudong, kPro256, "2026-03-02T10:03:30+08:00")), 200)
      << "the dedupe key survives too";
}

// A day's statistics are read from running totals kept at insert time, the
// last hour from the finds themselves. Both must say what a plain recount of
// the stored finds says: uploads with repeats, at Beijing midnights, on hour
// edges and at the edges of the last hour, asked with every filter.
TEST_P(StatsServiceTest, AnswersEqualARecountOfTheFinds) {
  clock_.Advance(std::chrono::hours(24));  // now 12:00 on 2026-03-03 in Beijing
  // Now is Beijing noon on the third day; the last-hour edges below are counted back from it.
  const int64_t now = Seconds(clock_.Now());
  const std::pair<const char*, pickwell::Store> stores[] = {
      {"cn", kPudong}, {"cn", kGlobalHarbour}, {"cn", kSanlitun}, {"hk", kCauseway}};
  const Product products[] = {kPro256, kPro1TB, kWatch};
  // Beijing midnights of both days with the second before each, then the second before the last
  // hour, its first second, its last second before now, and now.
  std::vector<int64_t> times = {Seconds("2026-03-01T15:59:59Z"),
                                Seconds("2026-03-01T16:00:00Z"),
                                Seconds("2026-03-02T15:59:59Z"),
                                Seconds("2026-03-02T16:00:00Z"),
                                now - 3601,
                                now - 3600,
                                now - 1,
                                now};
  // A prime step lands on every second of the minute and hour over the days.
  for (int64_t t = Seconds("2026-03-01T15:40:00Z"); t <= now; t += 997) times.push_back(t);
  std::vector<std::string> uploads;
  for (size_t i = 0; i < times.size(); ++i) {
    // Stores cycle with every index and products every four, so all twelve pairings occur.
    const auto& [area, store] = stores[i % 4];
    const Product& product = products[i / 4 % 3];
    // Only every third index also uploads 20 s later, which may land in the same or the next
    // minute; the rest break after one upload.
    for (int64_t at : {times[i], times[i] + 20}) {  // a repeat of the same or the next minute
      uploads.push_back(DumpJson(
          ToJson(newStockObservation(area, SystemTime(std::chrono::seconds(at)), store, product))));
      if (i % 3) break;
    }
  }

  // The recount: every upload read as the service reads it, the first of a
  // minute, area, store and SKU kept, one tally per find.
  std::vector<Observation> finds;
  // Mirrors the service's dedupe key: area, store number, SKU and dedupe minute.
  std::set<std::tuple<std::string, std::string, std::string, int64_t>> seen;
  for (const std::string& body : uploads) {
    // Only checks the service answered; stored and duplicate uploads both pass, and the upload
    // order decides which copy is kept, matching the recount's first-seen rule.
    ASSERT_NE(Status(body), 0);
    Observation o = ParseUpload(body, clock_.Now()).value();
    if (seen.emplace(o.area, o.storeNumber, o.sku, DedupeMinute(o)).second) finds.push_back(o);
  }
  auto recount = [&](const std::string& query) {
    // The request gives two ranges: the day, which feeds options, and the counted range, which is
    // the last hour when recent is set.
    auto request = ParseStatsRequest(ParseQuery(query), clock_.Now()).value();
    const TallyQuery& q = request.query;
    auto matches = [](const std::string& filter, const std::string& value) {
      return filter.empty() || filter == value;
    };
    std::vector<Tally> tallies;
    std::vector<ProductSeen> dayProducts;
    for (const Observation& o : finds) {
      // Options come from the whole day, regardless of filters.
      if (o.detectedAt >= request.day.from && o.detectedAt < request.day.to) {
        dayProducts.push_back({o.area, o.model, o.capacity, o.color});
      }
      // Ranges are half-open and an empty filter matches everything.
      if (o.detectedAt >= q.range.from && o.detectedAt < q.range.to && matches(q.area, o.area) &&
          matches(q.model, o.model) && matches(q.capacity, o.capacity) &&
          matches(q.color, o.color) && matches(q.city, o.city)) {
        // One tally per find, each with count 1, so BuildStatsAnswer must merge them into the same
        // answer as the service's grouped tallies.
        tallies.push_back({.hour = BeijingHour(o.detectedAt),
                           .area = o.area,
                           .city = o.city,
                           .storeNumber = o.storeNumber,
                           .storeName = o.storeName,
                           .model = o.model,
                           .capacity = o.capacity,
                           .color = o.color,
                           .count = 1,
                           .lastAt = o.detectedAt});
      }
    }
    // Round-tripped through text so it compares on equal terms with the parsed answer from Stats.
    return Json::parse(DumpJson(BuildStatsAnswer(tallies, dayProducts)));
  };

  int asked = 0;
  for (const char* date : {"date=2026-03-01", "date=2026-03-02", "date=2026-03-03", ""}) {
    for (const char* filter : {"", "&area=cn", "&area=hk", "&model=iPhone+16+Pro",
                               "&capacity=256GB", "&color=%E4%BA%AE%E9%BB%91%E8%89%B2",  // 亮黑色
                               "&city=%E4%B8%8A%E6%B5%B7", "&area=cn&capacity=1TB", "&recent=1",
                               "&recent=1&city=%E4%B8%8A%E6%B5%B7"}) {
      const std::string query = std::string(date) + filter;
      Json expected = recount(query);
      EXPECT_EQ(Stats(query), expected) << query;
      // Counts the queries whose answer has at least one find.
      asked += expected["total"] > 0;
    }
  }
  // Of 40 queries, at least 30 must have finds, so the comparison is not won by empty answers.
  EXPECT_GE(asked, 30) << "most questions have finds to count";
}

INSTANTIATE_TEST_SUITE_P(Engines, StatsServiceTest,
                         ::testing::Values(Engine::kSqlite, Engine::kPostgres),
                         [](const auto& info) {
                           // Readable instance names for the two engines.
                           return info.param == Engine::kSqlite ? "SQLite" : "PostgreSQL";
                         });

// An answer the program could not read whole (it reads 2 MiB) is never sent:
// made-up uploads naming twenty thousand stores in one city still give a
// readable answer, cut in its lists but not in its counts.
TEST(StatsAnswerTest, StaysUnderWhatTheProgramReads) {
  std::vector<Tally> tallies;
  for (int i = 0; i < 20000; ++i) {
    // Hour i % 24 puts i = 0, 24, …, 19992 in hour 0, which is 834 tallies.
    tallies.push_back({.hour = i % 24,
                       .area = "cn",
                       .city = "上海",
                       .storeNumber = std::to_string(i),
                       .storeName = std::string(100, 'x') + std::to_string(i),
                       .model = "iPhone 16 Pro",
                       .capacity = "256GB",
                       .color = i % 2 ? "黑色钛金属" : "沙漠色钛金属",
                       .count = 1,
                       .lastAt = Seconds("2026-03-02T01:00:00Z") + i});
  }
  // StatsAnswerText applies the size limit; BuildStatsAnswer builds the full answer.
  const std::string text = StatsAnswerText(tallies, ProductsOf(tallies));
  EXPECT_LE(text.size(), kMaxAnswerBytes);
  Json answer = ParseJson(text).value();
  EXPECT_EQ(answer["total"], 20000);
  EXPECT_EQ(answer["hourly"][0], 834);
  const Json& city = answer["cities"][0];
  EXPECT_EQ(city["count"], 20000);
  // Counts stay whole although the name lists are shortened.
  EXPECT_EQ(city["stores"], 20000);
  EXPECT_EQ(city["products"].size(), 2);
  // Colors alternate, so each product has 10000 stores; its list is cut below that.
  EXPECT_LT(city["products"][0]["stores"].size(), 10000);

  // A hundred tallies fit, so the limited text equals the plain dump.
  tallies.resize(100);
  EXPECT_EQ(StatsAnswerText(tallies, ProductsOf(tallies)),
            DumpJson(BuildStatsAnswer(tallies, ProductsOf(tallies))))
      << "an answer of a real size is sent whole";
}

// The schema is created once, versioned, and a newer one is left alone; a
// database of the first version gets its running totals from its finds.
TEST(SqliteSchemaTest, CreatedOnFirstStartVersionedAndUpgraded) {
  testing::TempDir dir;
  const std::string file = dir.Sub("stats.db");
  // 16:00Z to the next 16:00Z is one Beijing day, in seconds.
  const TallyQuery day{.range = {Seconds("2026-03-01T16:00:00Z"), Seconds("2026-03-02T16:00:00Z")}};
  std::vector<Tally> before;
  {
    auto store = OpenStore({.sqliteFile = file});
    ASSERT_TRUE(store);
    std::vector<Observation> finds;
    // 01:00 and 01:30Z fall in Beijing hour 9, and 02:00 and 02:00:30Z in hour 10, with 02:00:30
    // in the same minute as 02:00.
    for (const char* at : {"2026-03-02T01:00:00Z", "2026-03-02T01:30:00Z", "2026-03-02T02:00:00Z",
                           "2026-03-02T02:00:30Z"}) {
      // Each is parsed with its own time as now, so none is in the future.
      finds.push_back(ParseUpload(Upload("cn", kPudong, kPro256, at), At(at)).value());
    }
    finds.push_back(finds[0]);  // a repeat
    ASSERT_EQ(store->get()->AddAll(finds).value(),
              (std::vector{AddOutcome::kStored, AddOutcome::kStored, AddOutcome::kStored,
                           AddOutcome::kDuplicate, AddOutcome::kDuplicate}));
    // Grouped per hour, the three stored finds make two tallies.
    before = store->get()->Count(day).value();
    ASSERT_EQ(before.size(), 2);  // two hours
  }
  // The reopened store is a temporary, closed again before the file is opened directly below.
  ASSERT_TRUE(OpenStore({.sqliteFile = file})) << "opening again keeps the schema";

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  // Returns the first column of the first row as text, or "" for NULL; errors are not checked.
  auto scalar = [&](const char* sql) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    sqlite3_step(s);
    auto text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    std::string value = text ? text : "";
    sqlite3_finalize(s);
    return value;
  };
  auto exec = [&](const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
  };
  // group_concat yielding "2" means exactly one version row.
  EXPECT_EQ(scalar("SELECT group_concat(version) FROM schema_version"), "2");
  EXPECT_EQ(scalar("PRAGMA journal_mode"), "wal");

  // Back to the first version: the finds without their totals.
  ASSERT_TRUE(exec("DROP TABLE hour_tallies; UPDATE schema_version SET version = 1"));
  auto upgraded = OpenStore({.sqliteFile = file});
  ASSERT_TRUE(upgraded) << upgraded.error().message();
  // The totals rebuilt from the finds must give the same answer as before the downgrade.
  EXPECT_EQ(DumpJson(BuildStatsAnswer(upgraded->get()->Count(day).value(), {})),
            DumpJson(BuildStatsAnswer(before, {})));
  // Closes the upgraded store; the version row now reads 2 again, showing the upgrade rewrote it.
  upgraded->reset();
  EXPECT_EQ(scalar("SELECT group_concat(version) FROM schema_version"), "2");

  // A version above what this build knows makes opening fail with the message below.
  ASSERT_TRUE(exec("UPDATE schema_version SET version = 3"));
  sqlite3_close(db);
  auto newer = OpenStore({.sqliteFile = file});
  ASSERT_FALSE(newer);
  EXPECT_EQ(newer.error().message(),
            "the database has schema version 3; this pickwell-stats knows up to 2");
}

}  // namespace
}  // namespace pickwell::stats_service
