/*
 * Checks how a stock observation is built from an area, a time, a store and a product, and how it
 * is sent to the statistics service. newStockObservation splits the product title into model, size
 * and colour, copies the store's fields and writes the time in UTC. sendStockObservation makes a
 * single POST, while reportStockObservation retries a failure once after a one-second pause,
 * within an eight-second budget measured on a fake clock. The upload tests point the statistics
 * endpoint at a loopback fake server and step that clock by hand through the time limits.
 */
#include "stats/observation.h"

#include <chrono>
#include <future>

#include <gtest/gtest.h>

#include "support/fake_server.h"
#include "support/scoped_endpoints.h"

namespace pickwell {
namespace {

using namespace std::chrono_literals;
using testing::FakeResponse;
using testing::FakeServer;

// The path the observations are posted to, under the statistics base address.
constexpr const char kEvents[] = "/api/iphone-stock/events";

SystemTime At(const char* rfc3339) {
  return ParseRFC3339(rfc3339).value();
}

// Every field is filled, so each test blanks only the field it examines.
Store ShanghaiStore() {
  return Store{.StoreNumber = "R389",
               .CityStoreName = "上海-浦东",
               .Province = "上海",
               .City = "上海",
               .District = "200120"};
}

Product Phone(std::string title) {
  // The title is the case under test; Code is fixed and becomes the observation's sku.
  return Product{.Title = std::move(title), .Type = "iphone16pro", .Code = "MYW33CH/A"};
}

TEST(NewStockObservationTest, SplitsTheTitleIntoModelSizeAndColour) {
  struct Case {
    std::string title;
    std::string model, capacity, color;
  };
  // The size token splits the title: the words before it form the model and the words after it the
  // colour, with tabs separating words just as spaces do; a title without a matching size token,
  // or with nothing after it, leaves all three empty.
  const Case cases[] = {
      {"iPhone 16 Pro 256GB 沙漠色钛金属", "iPhone 16 Pro", "256GB", "沙漠色钛金属"},
      {"iPhone 16 Pro Max 1TB 黑色钛金属", "iPhone 16 Pro Max", "1TB", "黑色钛金属"},
      {"Apple Watch Series 12 40mm 亮黑色", "Apple Watch Series 12", "40mm", "亮黑色"},
      {"Watch 42.5mm Blue Sport Band", "Watch", "42.5mm", "Blue Sport Band"},
      {"iPhone 16 256GB\t白色", "iPhone 16", "256GB", "白色"},
      // The size must be a token of its own, in the case written.
      {"iPhone Duo 黑色", "", "", ""},
      {"iPhone 16 256gb 白色", "", "", ""},
      {"iPhone 16 256GB", "", "", ""},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    StockObservation o =
        newStockObservation("cn", At("2026-03-01T10:03:04+08:00"), ShanghaiStore(), Phone(c.title));
    EXPECT_EQ(o.model, c.model) << c.title;
    EXPECT_EQ(o.capacity, c.capacity) << c.title;
    EXPECT_EQ(o.color, c.color) << c.title;
  }
}

TEST(NewStockObservationTest, FillsStoreFieldsAndWritesTheTimeInUtc) {
  StockObservation o = newStockObservation("cn", At("2026-03-01T10:03:04+08:00"), ShanghaiStore(),
                                           Phone("iPhone 16 Pro 256GB 白色钛金属"));
  // 10:03:04 at +08:00 becomes 02:03:04Z, and the store number, name, province and city are copied
  // from the store.
  EXPECT_EQ(o, (StockObservation{.area = "cn",
                                 .province = "上海",
                                 .city = "上海",
                                 .storeNumber = "R389",
                                 .storeName = "上海-浦东",
                                 .model = "iPhone 16 Pro",
                                 .capacity = "256GB",
                                 .color = "白色钛金属",
                                 .sku = "MYW33CH/A",
                                 .detectedAt = "2026-03-01T02:03:04Z"}));

  // Across midnight, and fractions of a second dropped.
  o = newStockObservation("jp", At("2026-03-01T01:00:00.9+09:00"), ShanghaiStore(), Phone(""));
  // 01:00:00.9 at +09:00 is 16:00:00.9 on the previous day in UTC, and it is written without the
  // fraction.
  EXPECT_EQ(o.detectedAt, "2026-02-28T16:00:00Z");
}

TEST(NewStockObservationTest, CityFallsBackToTheNamesCityPart) {
  Store store = ShanghaiStore();
  // With City blank, the city is the part of CityStoreName before the first hyphen, or the whole
  // name when it has none, so "a-b-c" gives "a".
  store.City = "";
  store.CityStoreName = "上海-环球港";
  EXPECT_EQ(newStockObservation("cn", {}, store, Phone("")).city, "上海");
  store.CityStoreName = "Causeway Bay";
  EXPECT_EQ(newStockObservation("hk", {}, store, Phone("")).city, "Causeway Bay");
  store.CityStoreName = "a-b-c";
  EXPECT_EQ(newStockObservation("hk", {}, store, Phone("")).city, "a");
}

// A statistics service on loopback, trusted by the program's HTTP client.
class UploadTest : public ::testing::Test {
 protected:
  static StockObservation Complete() {
    return newStockObservation("cn", At("2026-03-01T10:03:04+08:00"), ShanghaiStore(),
                               Phone("iPhone 16 Pro 256GB 白色钛金属"));
  }

  FakeServer server;
  // The statistics endpoint points at the fake server for the lifetime of each test.
  testing::ScopedEndpoints endpoints{[&](Endpoints& e) { e.statistics = server.BaseURL(); }};
  // Pauses in the upload are taken on this clock, so tests measure or drive them through Now() and
  // Advance().
  FakeClock clock;
};

TEST_F(UploadTest, PostsTheRecordAsCompactHtmlSafeJson) {
  server.On(kEvents, FakeResponse{.status = 201});
  Store store = ShanghaiStore();
  store.CityStoreName = "上海-<A&B>";
  StockObservation o = newStockObservation("cn", At("2026-03-01T10:03:04+08:00"), store,
                                           Phone("iPhone 16 Pro 256GB 白色钛金属"));
  // The province is blanked to show that an empty member is still written into the record.
  o.province = "";  // empty members are sent too
  reportStockObservation(Context::Background(), CurrentEndpoints(), o, clock);

  auto requests = server.RequestsTo(kEvents);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].Header("Content-Type"), "application/json");
  EXPECT_EQ(requests[0].Header("User-Agent"), "VudevIzedaRovorova");
  EXPECT_EQ(requests[0].body, R"({"area":"cn","province":"","city":"上海","store_number":"R389",)"
                              R"("store_name":"上海-\u003cA\u0026B\u003e","model":"iPhone 16 Pro",)"
                              R"("capacity":"256GB","color":"白色钛金属","sku":"MYW33CH/A",)"
                              R"("detected_at":"2026-03-01T02:03:04Z"})");
  // A single successful attempt leaves the clock where it started.
  EXPECT_EQ(clock.Now(), FakeClock::DefaultStart()) << "no pause after a success";
}

TEST_F(UploadTest, FailedFirstAttemptIsRetriedOnceAfterOneSecond) {
  // With auto-advance on, the pause moves the clock instead of blocking, so its length shows up as
  // the change in Now().
  clock.SetAutoAdvance(true);
  struct Case {
    const char* name;
    FakeResponse answer;
  };
  const Case cases[] = {
      {"redirect, not followed", {.status = 301, .headers = {{"Location", "/elsewhere"}}}},
      {"server error", {.status = 500, .body = std::string(100000, 'x')}},
  };
  for (const Case& c : cases) {
    // The request log is cleared for each case, so the counts cover only that case's two attempts.
    server.ClearRequests();
    server.On(kEvents, c.answer);
    SystemTime before = clock.Now();
    reportStockObservation(Context::Background(), CurrentEndpoints(), Complete(), clock);
    EXPECT_EQ(server.RequestsTo(kEvents).size(), 2u) << c.name;
    // The total equals the count for the events path, so the redirect to /elsewhere was never
    // followed.
    EXPECT_EQ(server.Requests().size(), 2u) << c.name;
    EXPECT_EQ(clock.Now() - before, 1s) << c.name;
  }
}

TEST_F(UploadTest, OneAttemptReportsTheStatus) {
  server.On(kEvents, FakeResponse{.status = 503});
  HttpClient client;
  // A single send makes no retry and no pause, and the 503 comes back as an error that names the
  // status.
  auto sent = sendStockObservation(Context::Background(), client,
                                   observationUploadURL(CurrentEndpoints()), Complete());
  ASSERT_FALSE(sent);
  EXPECT_EQ(sent.error().message(), "inventory endpoint status 503");
}

TEST_F(UploadTest, IncompleteRecordsAreNeverSent) {
  clock.SetAutoAdvance(true);
  // Each pass blanks one required member through a pointer to member; a blank province is not
  // required, as the previous test shows.
  for (auto blank :
       {&StockObservation::model, &StockObservation::capacity, &StockObservation::color,
        &StockObservation::sku, &StockObservation::storeNumber}) {
    StockObservation o = Complete();
    o.*blank = "";
    HttpClient client;
    auto sent = sendStockObservation(Context::Background(), client,
                                     observationUploadURL(CurrentEndpoints()), o);
    ASSERT_FALSE(sent);
    EXPECT_EQ(sent.error().message(), "incomplete inventory observation");

    SystemTime before = clock.Now();
    reportStockObservation(Context::Background(), CurrentEndpoints(), o, clock);
    EXPECT_EQ(clock.Now() - before, 1s) << "both attempts fail, the second after the pause";
  }
  // Across all five blanks the service received nothing, so an incomplete record is refused before
  // any request is made.
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(UploadTest, SilentServiceEndsTheUploadWithinEightSeconds) {
  // The 20 s delay outlasts every limit, so each attempt ends on its own 3 s limit as the clock is
  // advanced.
  server.On(kEvents, FakeResponse{.status = 201, .delay = 20s});
  const SystemTime start = clock.Now();
  auto upload = std::async(std::launch::async, [&] {
    reportStockObservation(Context::Background(), CurrentEndpoints(), Complete(), clock);
  });
  ASSERT_TRUE(server.WaitForRequests(1));
  clock.Advance(3s);  // the first attempt's limit
  // The test waits until the upload sleeps in its pause before moving the clock again, so the next
  // advance ends that pause rather than landing before it.
  ASSERT_TRUE(clock.WaitForSleepers(1));
  clock.Advance(1s);  // the pause
  ASSERT_TRUE(server.WaitForRequests(2));
  clock.Advance(3s);  // the second attempt's limit
  ASSERT_EQ(upload.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(server.RequestsTo(kEvents).size(), 2u);
  EXPECT_EQ(clock.Now() - start, 7s) << "3 s, a 1 s pause, 3 s: within the 8 s budget";
}

TEST_F(UploadTest, BudgetAlsoCutsThePause) {
  server.On(kEvents, FakeResponse{.status = 500, .delay = 20s});
  const SystemTime start = clock.Now();
  auto upload = std::async(std::launch::async, [&] {
    reportStockObservation(Context::Background(), CurrentEndpoints(), Complete(), clock);
  });
  ASSERT_TRUE(server.WaitForRequests(1));
  clock.Advance(7500ms);  // the first attempt ends late; its pause would end at 8.5 s
  ASSERT_TRUE(clock.WaitForSleepers(1));
  // At 8 s the budget runs out halfway through the pause, so no second attempt is made and the
  // call returns.
  clock.Advance(500ms);
  ASSERT_EQ(upload.wait_for(10s), std::future_status::ready) << "the budget ends the pause";
  EXPECT_EQ(server.RequestsTo(kEvents).size(), 1u);
  EXPECT_EQ(clock.Now() - start, 8s);
}

TEST_F(UploadTest, EndsWhenTheCallerCancels) {
  server.On(kEvents, FakeResponse{.status = 500});
  // The context is cancelled before the call, so no attempt reaches the service.
  auto [ctx, cancel] = Context::WithCancel(Context::Background());
  cancel();
  reportStockObservation(ctx, CurrentEndpoints(), Complete(),
                         clock);  // the clock never moves: no pause taken
  EXPECT_TRUE(server.Requests().empty());
}

}  // namespace
}  // namespace pickwell
