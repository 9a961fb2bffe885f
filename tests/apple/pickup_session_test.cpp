/*
 * Tests PickupClient against two fake HTTPS servers that play the mainland and global stores, with
 * a fake clock so the pause each query takes before any request can be stepped over. Each test
 * sets routes on a fake server, runs QueryRetailPickup or getSkuByLinkContext on a worker thread
 * through Ask or Fetch, then inspects what the server recorded: the warm-up requests, headers,
 * cookies, Referer and query text. The tests pin down that sessions are kept per area, are warmed
 * again after more than twenty minutes or after 403 and 541 refusals, and that each failure maps
 * to a PickupFailure kind. SetUp installs the fixture's endpoints globally and TearDown resets
 * them, so a test that swaps them does not leak into the next.
 */
#include "apple/pickup_session.h"

#include <future>
#include <set>

#include <gtest/gtest.h>

#include "base/endpoints.h"
#include "support/fake_server.h"

namespace pickwell {
namespace {

using namespace std::chrono_literals;
using testing::FakeHeaders;
using testing::FakeResponse;
using testing::FakeServer;
using testing::RecordedRequest;
using Cookies = std::map<std::string, std::string>;
using Headers = std::map<std::string, std::string>;

// Only this exact path on the area's own https host goes through the session; other addresses take
// the plain path.
const char kPickupPath[] = "/shop/retail/pickup-message";
// Longer than any pause, so one step of the fake clock ends it.
constexpr auto kPauseStep = 500ms;

// ShortCode picks both the session and the base address: "cn" goes to the cn server, "us" to the
// global root and "hk" to the global server under "/hk".
const Area kChina{.Title = "中国大陆", .Locale = "zh_CN", .ShortCode = "cn"};
const Area kUnitedStates{.Title = "美国", .Locale = "en_US", .ShortCode = "us"};
const Area kHongKong{.Title = "香港", .Locale = "zh_HK", .ShortCode = "hk"};
// The district is not a six-digit number, so the cn query names the store ("store=R100") rather
// than a location.
const Store kStore = [] {
  Store store;
  store.StoreNumber = "R100";
  store.District = "朝阳区";
  return store;
}();
// Two parts so the query shows indexed pairs, mts.0/parts.0 and mts.1/parts.1, with each "/" sent
// as %2F.
const std::vector<Product> kProducts = [] {
  std::vector<Product> products(2);
  products[0].Code = "AAA11CH/A";
  products[1].Code = "BBB22CH/A";
  return products;
}();

// A shape A answer: store number → {part number, pickup display}.
std::string StoresAnswer(const std::string& store,
                         const std::vector<std::pair<std::string, std::string>>& parts) {
  // Builds the JSON by plain concatenation, so parts and displays must not hold quotes or
  // backslashes.
  std::string members;
  for (const auto& [part, display] : parts) {
    if (!members.empty()) members += ",";
    members += "\"" + part + "\":{\"pickupDisplay\":\"" + display + "\"}";
  }
  // For ("R100", {{"AAA11CH/A","available"}}) this gives
  // {"body":{"stores":[{"storeNumber":"R100","partsAvailability":{"AAA11CH/A":{"pickupDisplay":"available"}}}]}}.
  return R"({"body":{"stores":[{"storeNumber":")" + store + R"(","partsAvailability":{)" + members +
         "}}]}}";
}

// The headers the program chose, without those every request carries.
Headers ProgramHeaders(const RecordedRequest& request) {
  // Cookie is left out here because tests compare cookies separately through Cookies().
  static const std::set<std::string> kTransport = {"Host", "Accept-Encoding", "Cookie",
                                                   "Content-Length", "Connection"};
  Headers out;
  for (const auto& [name, value] : request.headers) {
    if (!kTransport.contains(name)) out[name] = value;
  }
  return out;
}

class PickupSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both fake servers and the CA file they trust become the global endpoints; TearDown restores
    // an empty Endpoints.
    SetEndpoints(endpoints);  // the HTTP client trusts the test authority
    // Default routes: the warm-up sets one visitor cookie and the pickup answer reports one part
    // in stock; tests replace them with On.
    cn.On("/shop", FakeResponse{.headers = {{"Set-Cookie", "visitor=cn1; Path=/"}}});
    cn.On(kPickupPath, FakeResponse{.body = StoresAnswer("R100", {{"AAA11CH/A", "available"}})});
  }
  void TearDown() override { SetEndpoints(Endpoints{}); }

  // Runs one question to its end, stepping the fake clock over the pause.
  Result<PickupAvailability> Ask(const Area& area, const Context& ctx = Context::Background(),
                                 PickupClient* through = nullptr) {
    // A test passes its own fresh client so each loop case starts with no warmed session.
    PickupClient& pickup = through ? *through : client;
    // The query runs on another thread because it blocks in the fake clock's sleep, which only
    // this thread can end by advancing the clock.
    auto answer = std::async(
        std::launch::async, [&] { return pickup.QueryRetailPickup(ctx, area, kStore, kProducts); });
    // Waits until the query is asleep so the step below lands on its pause.
    EXPECT_TRUE(clock.WaitForSleepers(1));
    clock.Advance(kPauseStep);
    return answer.get();
  }
  // Same stepping as Ask, for a full address given to the fixture's own client.
  Result<PickupAvailability> Fetch(const std::string& area, const std::string& url) {
    auto answer = std::async(std::launch::async, [&] {
      return client.getSkuByLinkContext(Context::Background(), area, url);
    });
    EXPECT_TRUE(clock.WaitForSleepers(1));
    clock.Advance(kPauseStep);
    return answer.get();
  }
  // Reads the session's warm-up time under its mutex; SystemTime{} if the area was never warmed.
  SystemTime WarmedAt(const std::string& area) {
    pickupSession& session = client.sessionForArea(area);
    MutexLock lock(session.mu);
    return session.warmedAt.value_or(SystemTime{});
  }

  FakeServer cn;      // plays the mainland China store
  FakeServer global;  // plays the global store
  FakeClock clock;
  // The CA file is what lets the client accept the fake servers' certificates; clearing it makes
  // every handshake fail.
  const Endpoints endpoints{.appleStoreCN = cn.BaseURL(),
                            .appleStoreGlobal = global.BaseURL(),
                            .caFile = testing::SharedTestCertificates().caFile};
  PickupClient client{clock, endpoints};  // last: its connections close before the servers stop
};

TEST_F(PickupSessionTest, FirstQueryWarmsUpThenAsksWithTheSessionsCookiesAndReferer) {
  // The redirect sets a cookie of its own, so the client must follow it and keep cookies from both
  // hops.
  cn.On("/shop",
        FakeResponse{.status = 302,
                     .headers = {{"Location", "/shop/home"}, {"Set-Cookie", "hop=1; Path=/"}}});
  cn.On("/shop/home", FakeResponse{.headers = {{"Set-Cookie", "visitor=cn1; Path=/"}}});
  cn.On(kPickupPath, FakeResponse{.body = StoresAnswer("R100", {{"AAA11CH/A", "available"},
                                                                {"BBB22CH/A", "unavailable"}})});

  ::testing::internal::CaptureStderr();
  // Three requests follow: "/shop", the redirect target "/shop/home", then the pickup endpoint.
  auto result = Ask(kChina);
  std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(result) << result.error().message();
  EXPECT_EQ(*result, (PickupAvailability{{"R100.AAA11CH/A", true}, {"R100.BBB22CH/A", false}}));

  auto requests = cn.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].path, "/shop");
  // The warm-up carries only User-Agent and Accept-Language, none of the JSON or XHR headers the
  // pickup request adds.
  EXPECT_EQ(ProgramHeaders(requests[0]),
            (Headers{{"User-Agent", "Pickwell/2.0 (+https://github.com/Norvane/pickwell-15)"},
                     {"Accept-Language", "zh-CN,zh;q=0.9,en;q=0.8"}}));
  EXPECT_EQ(requests[1].path, "/shop/home");
  const RecordedRequest& pickup = requests[2];
  EXPECT_EQ(pickup.path, kPickupPath);
  // pl=true comes first, then one mts/parts pair per product in order, then the store, since the
  // district is not a postal code.
  EXPECT_EQ(
      pickup.query,
      "pl=true&mts.0=regular&parts.0=AAA11CH%2FA&mts.1=regular&parts.1=BBB22CH%2FA&store=R100");
  EXPECT_EQ(ProgramHeaders(pickup),
            (Headers{{"User-Agent", "Pickwell/2.0 (+https://github.com/Norvane/pickwell-15)"},
                     {"Accept", "application/json"},
                     {"Accept-Language", "zh-CN,zh;q=0.9,en;q=0.8"},
                     {"Referer", cn.BaseURL() + "/shop/home"},
                     {"X-Requested-With", "XMLHttpRequest"}}));
  EXPECT_EQ(pickup.Cookies(), (Cookies{{"hop", "1"}, {"visitor", "cn1"}}));
  EXPECT_TRUE(global.Requests().empty());

  // The log line carries the status and the full address, query included.
  std::string url = cn.BaseURL() + kPickupPath + "?" + pickup.query;
  EXPECT_NE(log.find(" 200 OK " + url + "\n"), std::string::npos) << log;
  EXPECT_NE(log.find("✅ Store R100 Product AAA11CH/A: IN STOCK (pickupDisplay=available)"),
            std::string::npos);
}

TEST_F(PickupSessionTest, WarmsUpAgainOnlyWhenMoreThanTwentyMinutesOld) {
  ASSERT_TRUE(Ask(kChina));
  SystemTime warmedAt = WarmedAt("cn");
  // Counts only the warm-up path, so pickup requests do not affect it.
  auto warmUps = [&] { return cn.RequestsTo("/shop").size(); };
  // Steps the clock so that the next question is asked `age` after the warm-up.
  auto askAtAge = [&](std::chrono::nanoseconds age) {
    // Moves the clock so that after Ask's own kPauseStep the query runs exactly `age` past the
    // warm-up: for 5min it moves to warmedAt + 5min − 500ms, then Ask adds 500ms.
    clock.Advance(warmedAt + age - kPauseStep - clock.Now());
    return Ask(kChina);
  };

  ASSERT_TRUE(askAtAge(5min));
  EXPECT_EQ(warmUps(), 1u);
  ASSERT_TRUE(askAtAge(20min));
  // The session is kept when its age equals the limit; only a strictly greater age warms again.
  EXPECT_EQ(warmUps(), 1u) << "exactly 20 minutes is not more than 20 minutes";
  ASSERT_TRUE(askAtAge(20min + 1s));
  EXPECT_EQ(warmUps(), 2u);
  // Four pickups: the first question plus the three at ages 5min, 20min and 20min + 1s.
  EXPECT_EQ(cn.RequestsTo(kPickupPath).size(), 4u);
}

TEST_F(PickupSessionTest, Answers403And541ForceTheNextWarmUpWhile429And503DoNot) {
  struct Case {
    int status;
    bool warmsUpAgain;
  };
  // Every status answers with the same not-found page, so the refusal kind and the rewarm rule
  // come from the status alone.
  for (const Case& c : std::vector<Case>{{403, true}, {541, true}, {429, false}, {503, false}}) {
    cn.ClearRequests();
    // The two responses are served in order: the refusal first, then a good answer for the
    // follow-up question.
    cn.On(kPickupPath, std::vector<FakeResponse>{
                           {.status = c.status, .body = "<html>Page Not Found</html>"},
                           {.body = StoresAnswer("R100", {{"AAA11CH/A", "unavailable"}})}});
    // A fresh client per case so the warm-up count starts at one for each status.
    PickupClient fresh(clock, endpoints);
    auto refused = Ask(kChina, Context::Background(), &fresh);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().Is(errStockRestricted)) << refused.error().message();
    // The refusal wraps errStockRestricted behind "HTTP <status>: ", so Is() still finds it.
    EXPECT_EQ(refused.error().message(),
              "HTTP " + std::to_string(c.status) + ": " + errStockRestricted.message());
    ASSERT_TRUE(Ask(kChina, Context::Background(), &fresh));
    // 403 and 541 drop the session, so the next question warms up again; 429 and 503 keep it.
    EXPECT_EQ(cn.RequestsTo("/shop").size(), c.warmsUpAgain ? 2u : 1u) << c.status;
  }
}

TEST_F(PickupSessionTest, RefusalsAndFailuresBecomeTheirFailureKinds) {
  using Kind = PickupFailure::Kind;
  struct Case {
    std::string name;
    FakeResponse warmUp;
    FakeResponse pickup;
    std::string message;
    Kind kind;
  };
  // Has no not-found text, so at the pickup step a 541 with it reads as browser verification.
  const std::string challenge = "<html><body>Please verify you are a human</body></html>";
  std::vector<Case> cases = {
      {"warm-up 541 with a verification page",
       {.status = 541, .body = challenge},
       {},
       "建立 Apple 商店会话 HTTP 541：" + errStockRestricted.message(),
       Kind::kRestricted},
      {"warm-up 429",
       {.status = 429},
       {},
       "建立 Apple 商店会话 HTTP 429：" + errStockRestricted.message(),
       Kind::kRestricted},
      {"warm-up 404", {.status = 404}, {}, "建立 Apple 商店会话：HTTP 404", Kind::kFailed},
      {"pickup 541 with a challenge page",
       {},
       {.status = 541, .body = challenge},
       "HTTP 541: Apple Store requires browser verification",
       Kind::kBrowserVerification},
      {"pickup 541 not-found page",
       {},
       {.status = 541, .body = "<h1>The page you\u2019re looking for can\u2019t be found.</h1>"},
       "HTTP 541: " + errStockRestricted.message(),
       Kind::kRestricted},
      {"pickup 404", {}, {.status = 404}, "stock endpoint returned HTTP 404", Kind::kFailed},
      {"pickup 200 not JSON",
       {},
       {.body = "<html></html>"},
       "stock endpoint returned invalid JSON",
       Kind::kFailed},
  };
  for (const Case& c : cases) {
    cn.ClearRequests();
    cn.On("/shop", c.warmUp);
    cn.On(kPickupPath, c.pickup);
    PickupClient fresh(clock, endpoints);
    auto result = Ask(kChina, Context::Background(), &fresh);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error().message(), c.message) << c.name;
    EXPECT_EQ(PickupFailureOf(result.error()), (PickupFailure{c.kind, c.message})) << c.name;
    // A failed warm-up sends no pickup request and is not remembered, so the next question tries
    // the warm-up again.
    if (c.warmUp.status != 200) {
      EXPECT_TRUE(cn.RequestsTo(kPickupPath).empty()) << c.name;
      ASSERT_FALSE(Ask(kChina, Context::Background(), &fresh));
      EXPECT_EQ(cn.RequestsTo("/shop").size(), 2u) << c.name << ": a failed warm-up is retried";
    }
  }
}

TEST_F(PickupSessionTest, OversizedAnswerFailsInsteadOfBeingBuffered) {
  // One byte past 8 MiB ((8 << 20) + 1 = 8388609), so the body is refused instead of read whole.
  cn.On(kPickupPath, FakeResponse{.body = std::string((8 << 20) + 1, ' ')});
  auto result = Ask(kChina);
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().Is(ErrBodyTooLarge)) << result.error().message();
  EXPECT_EQ(PickupFailureOf(result.error()).kind, PickupFailure::Kind::kFailed);
}

TEST_F(PickupSessionTest, CancellationDuringThePauseReturnsAtOnceWithoutARequest) {
  auto [ctx, cancel] = Context::WithCancel(Context::Background());
  // ctx is copied into the lambda so the worker keeps its own handle while the test cancels.
  auto answer = std::async(std::launch::async, [&, ctx = ctx] {
    return client.QueryRetailPickup(ctx, kChina, kStore, kProducts);
  });
  // The clock is never advanced here, so only the cancel can end the pause.
  ASSERT_TRUE(clock.WaitForSleepers(1));
  cancel();
  // Bounded by real time, so a pause that ignored cancellation fails the test instead of hanging
  // it.
  ASSERT_EQ(answer.wait_for(30s), std::future_status::ready) << "the fake clock never moved";
  auto result = answer.get();
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().Is(ErrCanceled));
  // No request at all, not even the warm-up: the pause comes before the session is set up.
  EXPECT_TRUE(cn.Requests().empty());
}

TEST_F(PickupSessionTest, CancellationDuringASlowAnswerEndsIt) {
  // A 60s delay longer than the 30s check below, so the test passes only if cancellation ends the
  // read early.
  cn.On(kPickupPath, FakeResponse{.body = "{}", .delay = 60s});
  auto [ctx, cancel] = Context::WithCancel(Context::Background());
  std::thread canceller([&, cancel = cancel] {
    // The cancel comes only once the pickup request is in flight, so it hits the slow answer and
    // not the pause.
    cn.WaitForRequests(2);  // the warm-up and the pickup request
    cancel();
  });
  auto started = std::chrono::steady_clock::now();
  auto result = Ask(kChina, ctx);
  canceller.join();
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().Is(ErrCanceled)) << result.error().message();
  EXPECT_LT(std::chrono::steady_clock::now() - started, 30s) << "long before the answer";
}

TEST_F(PickupSessionTest, OtherAddressesTakeThePlainPathWithoutCookies) {
  ASSERT_TRUE(Ask(kChina));  // the cn session now holds a cookie
  FakeServer plainHttp(FakeServer::Scheme::kHttp);
  std::string answer = StoresAnswer("R7", {{"P/A", "available"}});
  // Both routes are set on every server, so each case fails only if the client takes the wrong
  // path.
  for (FakeServer* server : {&cn, &global, &plainHttp}) {
    server->On("/elsewhere/pickup-message", FakeResponse{.body = answer});
    server->On(kPickupPath, FakeResponse{.body = answer});
  }
  std::vector<std::pair<FakeServer*, std::string>> cases = {
      {&cn, cn.BaseURL() + "/elsewhere/pickup-message?store=R7"},     // another path
      {&global, global.BaseURL() + kPickupPath + "?store=R7"},        // another host
      {&plainHttp, plainHttp.BaseURL() + kPickupPath + "?store=R7"},  // http
  };
  for (auto& [server, url] : cases) {
    server->ClearRequests();
    auto result = Fetch("cn", url);
    ASSERT_TRUE(result) << url << ": " << result.error().message();
    EXPECT_EQ(*result, (PickupAvailability{{"R7.P/A", true}}));
    auto requests = server->Requests();
    // One request and no warm-up, even on the cn server whose session now holds a cookie.
    ASSERT_EQ(requests.size(), 1u) << url << ": no warm-up";
    // The plain path sends its own Accept and User-Agent and no Referer, unlike the session path.
    EXPECT_EQ(ProgramHeaders(requests[0]),
              (Headers{{"Accept", "application/json, text/javascript, */*; q=0.01"},
                       {"Accept-Language", "zh-CN,zh;q=0.9,en;q=0.8"},
                       {"User-Agent", "Pickwell/1.8 (+https://github.com/Norvane/pickwell-15)"},
                       {"X-Requested-With", "XMLHttpRequest"}}))
        << url;
    EXPECT_FALSE(requests[0].HasHeader("Cookie")) << url;
  }
  // An address that cannot be parsed fails the fetch.
  auto malformed = Fetch("cn", "not an address");
  ASSERT_FALSE(malformed);
}

TEST_F(PickupSessionTest, AreasSharingAHostKeepSeparateSessions) {
  global.On("/shop", FakeResponse{.headers = {{"Set-Cookie", "visitor=us; Path=/"}}});
  // The hk area lives under "/hk" on the same host, with its own warm-up page and cookie.
  global.On("/hk/shop", FakeResponse{.headers = {{"Set-Cookie", "visitor=hk; Path=/"}}});
  global.On(kPickupPath, FakeResponse{.body = StoresAnswer("R100", {{"AAA11CH/A", "available"}})});
  global.On(std::string("/hk") + kPickupPath,
            FakeResponse{.body = StoresAnswer("R100", {{"AAA11CH/A", "unavailable"}})});

  ASSERT_TRUE(Ask(kUnitedStates));
  auto hk = Ask(kHongKong);
  ASSERT_TRUE(hk) << hk.error().message();
  EXPECT_EQ(*hk, (PickupAvailability{{"R100.AAA11CH/A", false}}));
  // Asked after hk, so the us cookie must still be the us one.
  ASSERT_TRUE(Ask(kUnitedStates));

  auto us = global.RequestsTo(kPickupPath);
  auto hkPickups = global.RequestsTo(std::string("/hk") + kPickupPath);
  ASSERT_EQ(us.size(), 2u);
  ASSERT_EQ(hkPickups.size(), 1u);
  EXPECT_EQ(us[1].Cookies(), (Cookies{{"visitor", "us"}}));
  EXPECT_EQ(hkPickups[0].Cookies(), (Cookies{{"visitor", "hk"}}));
  EXPECT_EQ(hkPickups[0].Header("Referer"), global.BaseURL() + "/hk/shop");
  EXPECT_EQ(hkPickups[0].Header("Accept-Language"), "zh-HK,zh;q=0.9,en;q=0.8");
  // One warm-up per area across three questions: the second us question reuses its session.
  EXPECT_EQ(global.RequestsTo("/shop").size(), 1u);
  EXPECT_EQ(global.RequestsTo("/hk/shop").size(), 1u);
}

TEST_F(PickupSessionTest, UntrustedCertificateIsRefused) {
  Endpoints untrusted = endpoints;
  // Without the CA file the fake server's certificate is not trusted, so the handshake fails
  // before any request is recorded.
  untrusted.caFile.clear();
  SetEndpoints(untrusted);
  auto result = Ask(kChina);
  ASSERT_FALSE(result);
  // The failure carries the warm-up error prefix, since the warm-up is the first connection made.
  EXPECT_EQ(result.error().message().rfind("建立 Apple 商店会话失败：", 0), 0u)
      << result.error().message();
  EXPECT_NE(result.error().message().find("certificate"), std::string::npos)
      << result.error().message();
  EXPECT_EQ(PickupFailureOf(result.error()).kind, PickupFailure::Kind::kFailed);
  EXPECT_TRUE(cn.Requests().empty());
}

TEST_F(PickupSessionTest, UnsupportedAreaFailsBeforeAnyRequest) {
  Area upper = kChina;
  upper.ShortCode = "CN";
  // Called directly, not through Ask: no clock step is needed because the area is rejected before
  // the pause.
  auto result = client.QueryRetailPickup(Context::Background(), upper, kStore, kProducts);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "unsupported area code: CN");
  EXPECT_TRUE(cn.Requests().empty());
}

TEST(IsApplePickupURLTest, OnlyTheAreasOwnEndpoint) {
  Endpoints endpoints;
  endpoints.appleStoreCN = "https://cn.example";
  endpoints.appleStoreGlobal = "https://global.example";
  struct Case {
    std::string area, url;
    bool want;
  };
  // A match needs https on the default port, the area's own host and prefix, and the exact path;
  // the scheme's case, the query and the fragment are ignored, and "tw" is not a supported area.
  std::vector<Case> cases = {
      {"cn", "https://cn.example/shop/retail/pickup-message?pl=true#x", true},
      {"cn", "HTTPS://cn.example/shop/retail/pickup-message", true},
      {"cn", "http://cn.example/shop/retail/pickup-message", false},
      {"cn", "https://cn.example:8443/shop/retail/pickup-message", false},
      {"cn", "https://global.example/shop/retail/pickup-message", false},
      {"cn", "https://cn.example/shop/retail/pickup-message/", false},
      {"hk", "https://global.example/hk/shop/retail/pickup-message?store=R1", true},
      {"hk", "https://global.example/shop/retail/pickup-message", false},
      {"us", "https://global.example/shop/retail/pickup-message", true},
      {"tw", "https://global.example/tw/shop/retail/pickup-message", false},
      {"cn", "::not an address::", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(isApplePickupURL(endpoints, c.area, c.url), c.want) << c.area << " " << c.url;
}

}  // namespace
}  // namespace pickwell
