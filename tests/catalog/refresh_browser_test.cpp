// RefreshCatalog end to end: the built program in browser mode against the
// HTTPS fake Apple site serving the hand-written pages.
#include <gtest/gtest.h>
#include <httplib.h>

#include "base/files.h"
#include "base/json.h"
#include "catalog/product_refresh.h"
#include "import_fixtures.h"
#include "support/pickwell_process.h"
#include "support/temp_dir.h"

namespace pickwell {
namespace {

using testing::FakeAppleSite;
using testing::FakeResponse;
using testing::ServedPickwell;
using testing::SharedTestCertificates;
using testing::TempDir;

// Starts the built program as its own process, pointed at the fake site through an endpoints file
// that also names the test CA file, so its HTTPS requests to the fake site verify. The first
// refresh must succeed, fetch seven pages and write both cache files. A second refresh, with the
// store list failing, returns only the error, while GetCatalog still serves the stores filed by
// the first.
TEST(RefreshCatalogBrowserTest, RefreshesFromTheFakeSiteAndLeavesTheCache) {
  FakeAppleSite apple;
  apple.ServeRefreshPages();

  TempDir dir;
  std::string endpoints = dir.Write(
      "endpoints.json", DumpJson(OrderedJson{{"appleStoreCN", apple.server.BaseURL()},
                                             {"appleStoreGlobal", apple.server.BaseURL()},
                                             {"caFile", SharedTestCertificates().caFile}}));
  ServedPickwell served(PICKWELL_BINARY,
                        {"--endpoints", endpoints, "--config-dir", dir.Sub("config")});
  httplib::Client client("127.0.0.1", served.port());
  // One bridge call runs the whole refresh of seven pages, so the client waits up to two minutes
  // for the reply.
  client.set_read_timeout(std::chrono::seconds(120));
  httplib::Headers auth = {{"Authorization", "Bearer " + served.token()}};

  // Bridge arguments travel as a JSON array in the body, and the reply is an object holding either
  // result or error.
  auto refreshed = client.Post("/bridge/RefreshCatalog", auth, R"(["us"])", "application/json");
  ASSERT_TRUE(refreshed);
  ASSERT_EQ(refreshed->status, 200);
  auto answer = ParseJson(refreshed->body);
  ASSERT_TRUE(answer && answer->contains("result")) << refreshed->body;
  const Json& catalog = (*answer)["result"];
  EXPECT_EQ(catalog["areas"].size(), 7u);
  EXPECT_EQ(catalog["stores"].back()["StoreNumber"], "R900");
  bool lavender = false;
  for (const Json& product : catalog["products"]) {
    lavender = lavender || product["Code"] == "MK1J4LL/A";
  }
  EXPECT_TRUE(lavender) << "fetched products are in the answer";
  // One store list and six series pages make seven requests in all.
  EXPECT_EQ(apple.server.Requests().size(), 7u);

  // The cache folder is a fixed path below the --config-dir passed above.
  std::string cacheDir = dir.Sub("config/Norvane/Dunhuo2/catalogs");
  auto products = ReadFile(cacheDir + "/us.json");
  auto stores = ReadFile(cacheDir + "/us-stores.json");
  ASSERT_TRUE(products && stores);
  // The stores cache holds exactly the stores returned to the caller.
  EXPECT_EQ(ParseJson(*stores), catalog["stores"]);

  // The store side failing is reported; the page then reads what was filed.
  apple.server.On("/retail/storelist/", FakeResponse{.status = 503});
  auto failed = client.Post("/bridge/RefreshCatalog", auth, R"(["us"])", "application/json");
  ASSERT_TRUE(failed);
  // The store failure carries the store-side label, and the reply is only the error object, with
  // no result.
  EXPECT_EQ(failed->body, R"({"error":"门店：门店目录 HTTP 503"})");
  auto filed = client.Post("/bridge/GetCatalog", auth, R"(["us"])", "application/json");
  ASSERT_TRUE(filed);
  auto again = ParseJson(filed->body);
  ASSERT_TRUE(again && again->contains("result")) << filed->body;
  // GetCatalog still answers with the catalog filed by the first refresh, stores and product count
  // alike.
  EXPECT_EQ((*again)["result"]["stores"], catalog["stores"]);
  EXPECT_EQ((*again)["result"]["products"].size(), catalog["products"].size());
}

}  // namespace
}  // namespace pickwell
