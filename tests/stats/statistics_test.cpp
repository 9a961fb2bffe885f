// The statistics query against a loopback HTTPS statistics service: the
// query text, the three failures and how much of an answer is read.
#include "stats/statistics.h"

#include <chrono>

#include <gtest/gtest.h>

#include "support/fake_server.h"
#include "support/scoped_endpoints.h"

namespace pickwell {
namespace {

using namespace std::chrono_literals;
using testing::FakeResponse;
using testing::FakeServer;

constexpr const char kStats[] = "/iphone-stock/api/stats";
// A compact answer whose members are not in alphabetical order, so the redirect test's
// byte-for-byte comparison with DumpJson also proves member order is kept.
constexpr const char kAnswer[] =
    R"({"total":3,"city_count":1,"hourly":[0,0,0,0,0,0,0,0,0,0,3,0,0,0,0,0,0,0,0,0,0,0,0,0],)"
    R"("cities":[],"latest_at":"2026-03-01T10:03:04+08:00"})";

class StatisticsTest : public ::testing::Test {
 protected:
  // CurrentEndpoints is read on every call, so each fetch goes to whatever statistics URL the
  // innermost ScopedEndpoints has set, the fixture's fake server by default.
  Result<OrderedJson> Fetch(const StatsFilters& filters = {},
                            std::chrono::milliseconds timeout = kStatisticsTimeout) {
    return FetchStockStatistics(Context::Background(), CurrentEndpoints(), filters, timeout);
  }
  // Turns a result into comparable text; a success reads "(no error)", which no expected message
  // in these tests equals, so an unexpected success fails the comparison.
  static std::string ErrorOf(const Result<OrderedJson>& result) {
    return result ? "(no error)" : result.error().message();
  }

  FakeServer server;
  // server is declared before endpoints, so it is already constructed when this initializer reads
  // its BaseURL.
  testing::ScopedEndpoints endpoints{[&](Endpoints& e) { e.statistics = server.BaseURL(); }};
};

TEST_F(StatisticsTest, FiltersGoOutAsASortedFormEncodedQuery) {
  server.On(kStats, FakeResponse{.body = kAnswer});
  struct Case {
    StatsFilters filters;
    std::string query;
  };
  // The empty filters and the all-empty values both give an empty query. Keys come out sorted
  // whatever order they are given in. A space becomes "+" and non-ASCII text is percent-encoded as
  // UTF-8 bytes.
  const Case cases[] = {
      {{}, ""},
      {{{"date", ""},
        {"area", ""},
        {"model", ""},
        {"capacity", ""},
        {"color", ""},
        {"city", ""},
        {"recent", ""}},
       ""},
      {{{"recent", "1"}, {"date", "2026-03-01"}, {"area", "cn"}},
       "area=cn&date=2026-03-01&recent=1"},
      {{{"model", "iPhone 17 Pro"}, {"capacity", "256GB"}, {"color", "深蓝色"}},
       "capacity=256GB&color=%E6%B7%B1%E8%93%9D%E8%89%B2&model=iPhone+17+Pro"},
      {{{"city", "上海"}, {"area", "hk"}}, "area=hk&city=%E4%B8%8A%E6%B5%B7"},
      // Values cannot add parameters of their own.
      {{{"city", "a&recent=1"}}, "city=a%26recent%3D1"},
      // Keys outside the seven never leave the program.
      {{{"store", "R389"}, {"Area", "cn"}, {"date", "2026-03-01"}}, "date=2026-03-01"},
  };
  for (const Case& c : cases) {
    // Cleared per case so the single-request check counts only this case's request.
    server.ClearRequests();
    ASSERT_TRUE(Fetch(c.filters)) << c.query;
    auto requests = server.RequestsTo(kStats);
    ASSERT_EQ(requests.size(), 1u) << c.query;
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].query, c.query);
    // With empty filters the built URL still ends in a bare "?", while the request the server saw
    // has an empty query.
    EXPECT_EQ(statisticsURL(CurrentEndpoints(), c.filters),
              server.BaseURL() + kStats + "?" + c.query);
  }
  // The program adds no headers of its own.
  auto request = server.RequestsTo(kStats).at(0);
  // After the loop only the last case's request is recorded, so this checks that one request.
  for (const char* header : {"User-Agent", "Accept", "Content-Type", "Cookie", "Referer"}) {
    EXPECT_FALSE(request.HasHeader(header)) << header;
  }
}

TEST_F(StatisticsTest, AnswersComeBackUnchangedAndRedirectsAreFollowed) {
  // A relative Location carrying its own query; the fetch must resolve it against the server and
  // follow it exactly once.
  server.On(kStats, FakeResponse{.status = 302, .headers = {{"Location", "/moved?x=1"}}});
  // A second JSON value and trailing text follow a newline; only the first value may be returned.
  server.On("/moved", FakeResponse{.body = std::string(kAnswer) + "\n{\"second\":1} trailing"});
  auto answer = Fetch({{"date", "2026-03-01"}});
  ASSERT_TRUE(answer) << ErrorOf(answer);
  // Holds only if parsing keeps member order and DumpJson writes the same compact form as kAnswer.
  EXPECT_EQ(DumpJson(*answer), kAnswer) << "the first value only, members in their order";
  EXPECT_EQ(server.RequestsTo("/moved").size(), 1u);
}

TEST_F(StatisticsTest, FailuresReadAsThePanelShowsThem) {
  const std::string invalid = "统计数据格式无效";
  // 100000 nested arrays, deep enough that reading must stop with the shared error rather than
  // recurse without limit.
  std::string deep = "{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
  // 3 << 20 is 3145728 bytes of padding, so the body is over 3 MiB and a read cut at 2 MiB leaves
  // an unclosed string.
  std::string huge = R"({"total":1,"pad":")" + std::string(3 << 20, 'x') + "\"}";
  struct Case {
    const char* name;
    FakeResponse answer;
    std::string error;
  };
  // Any status but 200, even 204 or a 500 with a valid body, gives a message naming the status;
  // every unreadable 200 body gives the one invalid-format message.
  const Case cases[] = {
      {"server error", {.status = 500, .body = kAnswer}, "统计服务返回 HTTP 500"},
      {"not found", {.status = 404}, "统计服务返回 HTTP 404"},
      {"other success", {.status = 204}, "统计服务返回 HTTP 204"},
      {"HTML page", {.body = "<!doctype html><title>维护中</title>"}, invalid},
      {"array", {.body = "[1,2,3]"}, invalid},
      {"number", {.body = "42"}, invalid},
      {"empty", {.body = ""}, invalid},
      {"cut off", {.body = R"({"total":3,"hourly":[1,2)"}, invalid},
      {"3 MiB, cut at 2 MiB", {.body = huge}, invalid},
      {"nested beyond reason", {.body = deep}, invalid},
  };
  for (const Case& c : cases) {
    server.On(kStats, c.answer);
    EXPECT_EQ(ErrorOf(Fetch()), c.error) << c.name;
  }
}

TEST_F(StatisticsTest, NoAnswerInTimeReadsAsNoConnection) {
  // The reply is held back 5 s while the fetch allows only 300 ms.
  server.On(kStats, FakeResponse{.body = kAnswer, .delay = 5s});
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(ErrorOf(Fetch({}, 300ms)), "统计暂时无法连接，请稍后刷新");
  // Finishing well under the 5 s delay shows the timeout ended the wait.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);

  // Nobody listening at all.
  std::string refusing;
  {
    // The server is destroyed at the end of this block, so the kept URL points at a port nobody
    // listens on.
    FakeServer gone;
    refusing = gone.BaseURL();
  }
  // Overrides the fixture's endpoints for the rest of the test only.
  testing::ScopedEndpoints closed{[&](Endpoints& e) { e.statistics = refusing; }};
  EXPECT_EQ(ErrorOf(Fetch()), "统计暂时无法连接，请稍后刷新");
}

}  // namespace
}  // namespace pickwell
