// The page's statistics call through the bridge: the filter record decoded
// from JSON reaches the statistics service, its answer comes back unchanged.
#include <gtest/gtest.h>

#include "app/desktop.h"
#include "shell/bindings.h"
#include "support/fake_server.h"
#include "support/fake_shell.h"
#include "support/scoped_endpoints.h"

namespace pickwell {
namespace {

using testing::FakeResponse;
using testing::FakeServer;

constexpr const char kStats[] = "/iphone-stock/api/stats";
constexpr const char kAnswer[] =
    R"({"total":1,"hourly":[1],"cities":[],"options":{"area":["cn"]}})";

// Empty filter members are left out of the query, so only city, date and recent reach the service,
// in that order, with the city percent-encoded as UTF-8 and its space written as '+'.
TEST(StatisticsBindingTest, PageCallsPassTheFilterRecordThrough) {
  FakeServer server;
  testing::ScopedEndpoints endpoints{[&](Endpoints& e) { e.statistics = server.BaseURL(); }};
  server.On(kStats, FakeResponse{.body = kAnswer});
  testing::FakeShell shell;
  Desktop desktop(shell);
  Dispatcher d;
  RegisterDesktopOperations(d, desktop);
  d.Open();
  CallOutcome out =
      d.Call("GetStockStatistics", R"([{"date":"2026-03-01","area":"","model":"","capacity":"",)"
                                   R"("color":"","city":"香港 中环","recent":"1"}])");
  ASSERT_EQ(out.kind, CallOutcome::Kind::kResult) << out.text;
  // The service's body comes back as parsed JSON, and dumping it gives the same text, so the
  // answer's key order survives the round trip.
  EXPECT_EQ(DumpJson(out.result), kAnswer);
  EXPECT_EQ(server.RequestsTo(kStats).at(0).query,
            "city=%E9%A6%99%E6%B8%AF+%E4%B8%AD%E7%8E%AF&date=2026-03-01&recent=1");

  // A second handler for the same path replaces the first, so the next call meets a 503; the empty
  // filter object is accepted as arguments, and the status number ends up in the failure text.
  server.On(kStats, FakeResponse{.status = 503});
  out = d.Call("GetStockStatistics", "[{}]");
  EXPECT_EQ(out.kind, CallOutcome::Kind::kFailure);
  EXPECT_EQ(out.text, "统计服务返回 HTTP 503");
}

}  // namespace
}  // namespace pickwell
