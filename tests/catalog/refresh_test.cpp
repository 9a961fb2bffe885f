/*
 * Tests Desktop::RefreshCatalog for one area against the fake site. The refresh fetches the store
 * list and six series pages and merges the fetched products into the area's local list with
 * mergeProducts. It then replaces the stores, files the catalog for GetCatalog, and writes a
 * product and a store cache file next to the settings file. The fixture gives each Desktop a
 * one-product local data file, private data folders and a settings path, and keeps stderr captured
 * so Log() can read the refresh's messages. Further tests cover partial and total failure, no
 * settings path, an unusable cache folder, unsupported areas, refusal while monitoring, and
 * cancellation.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "app/desktop.h"
#include "catalog/catalog_cache.h"
#include "catalog/colors.h"
#include "catalog/product_refresh.h"
#include "import_fixtures.h"
#include "support/desktop_peer.h"
#include "support/fake_shell.h"
#include "support/temp_dir.h"

namespace pickwell {
namespace {

using testing::FakeAppleSite;
using testing::FakeResponse;
using testing::FakeShell;
using testing::TempDir;

// Returns the first product with the code, or null, so callers can test for presence and also
// compare the record.
const ProductInfo* FindCode(const std::vector<ProductInfo>& products, const std::string& code) {
  auto it = std::find_if(products.begin(), products.end(),
                         [&](const ProductInfo& p) { return p.Code == code; });
  return it == products.end() ? nullptr : &*it;
}

// Only the permission bits are kept, since the file-type bits would make comparisons with 0700 or
// 0600 fail. A failed stat is recorded as a test failure, and the zeroed struct then yields mode
// 0.
mode_t ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 0777;
}

// A Desktop for area "us" whose Apple pages come from the fake site and whose
// settings and data folders are private temporary folders.
class RefreshCatalogTest : public ::testing::Test {
 protected:
  // Every route is served with its fixture first; a test may then call On for one path to replace
  // that page.
  void SetUp() override {
    apple.ServeRefreshPages();
    // The local products a refresh merges into, whatever the build ships.
    dir.Write("exe/data/product/product_data_us.json", R"({"area_code":"us","products":{
      "Test Phone":[{"Model":"Test Phone","Capacity":"256GB","Color":"银色","Code":"MT001LL/A",
                     "Type":"iphoneduo","PurchasePath":""}]}})");
    ::testing::internal::CaptureStderr();
  }
  // Ends the capture started in SetUp or by the last Log(), so stderr is never left redirected
  // after a test.
  void TearDown() override { ::testing::internal::GetCapturedStderr(); }

  // The settings path is optional so one test can refresh with nowhere to write the cache. Both
  // data folders point into the temporary folder, so the local product file written in SetUp is
  // the one read.
  std::unique_ptr<Desktop> NewDesktop(bool withSettings = true) {
    auto desktop = std::make_unique<Desktop>(shell, clock);
    desktop->dataFolders = DataFolders{dir.Sub("exe"), dir.Sub("cwd")};
    if (withSettings) DesktopTestPeer::SetSettingsPath(*desktop, settingsPath);
    return desktop;
  }
  // Returns what was logged since the last call and starts a new capture, so a test can read the
  // log more than once.
  std::string Log() {
    std::string log = ::testing::internal::GetCapturedStderr();
    ::testing::internal::CaptureStderr();
    return log;
  }

  // Declared first so the site's endpoints are in place before any Desktop is made, and restored
  // only after the other members are gone.
  FakeAppleSite apple;
  FakeShell shell;
  // Handed to every Desktop; its Now() is what the cache's update_time records.
  FakeClock clock;
  TempDir dir;
  // Initialised from dir, so it must stay declared after dir.
  std::string settingsPath = dir.Sub("config/settings.json");
};

// One series answers 404. The refresh logs that and carries on, and the result still succeeds.
TEST_F(RefreshCatalogTest, MergesEverySeriesAndTheStoresAndWritesTheCache) {
  apple.server.On("/shop/buy-iphone/iphone-16", FakeResponse{.status = 404});
  auto desktop = NewDesktop();
  auto before = desktop->GetCatalog("us");
  ASSERT_TRUE(before) << before.error().message();

  auto refreshed = desktop->RefreshCatalog("us");
  ASSERT_TRUE(refreshed) << refreshed.error().message();
  // The failing series appears by name with its status, on a line of its own.
  EXPECT_NE(Log().find("Failed to fetch iPhone 16: status code: 404\n"), std::string::npos);

  // The six series, one after the other, in order.
  std::vector<std::string> paths;
  // The store list is fetched apart from the series, so it is filtered out before the series order
  // is checked.
  for (const auto& request : apple.server.Requests()) {
    if (request.path != "/retail/storelist/") paths.push_back(request.path);
  }
  EXPECT_EQ(paths, (std::vector<std::string>{
                       "/shop/buy-iphone/iphone-duo", "/shop/buy-iphone/iphone-18-pro",
                       "/shop/buy-iphone/iphone-16", "/shop/buy-watch/apple-watch",
                       "/shop/buy-watch/apple-watch-se", "/shop/buy-watch/apple-watch-ultra"}));
  EXPECT_EQ(apple.server.RequestsTo("/retail/storelist/").size(), 1u);

  // Products: built-in entries kept (the 404 series included), fetched ones
  // replace theirs or are added, and the list is sorted.
  const auto& products = refreshed->Products;
  // The merged list is larger, keeps every code the local list had, holds fetched records in place
  // of their code's entry, and is sorted by the concatenation of Model, Capacity and Color.
  EXPECT_GT(products.size(), before->Products.size());
  for (const ProductInfo& old : before->Products) EXPECT_TRUE(FindCode(products, old.Code));
  ASSERT_TRUE(FindCode(products, "MJ1J4LL/A") == nullptr);
  EXPECT_EQ(*FindCode(products, "MK1J4LL/A"),
            (ProductInfo{"iPhone Duo", "1TB", "Lavender", "MK1J4LL/A", "iphoneduo", ""}));
  EXPECT_EQ(FindCode(products, "MP2B4LL/A")->Model, "iPhone 18 Pro Max");
  // Watch records join several parts of their description in Color with middle dots, and keep the
  // series page path as PurchasePath.
  EXPECT_EQ(FindCode(products, "MX4B4LL/A")->Color, "钛金属 · 原色 · GPS + 蜂窝网络");
  EXPECT_EQ(FindCode(products, "MJFS4LS/A")->PurchasePath, "/shop/buy-watch/apple-watch");
  EXPECT_TRUE(std::is_sorted(products.begin(), products.end(), [](const auto& a, const auto& b) {
    return a.Model + a.Capacity + a.Color < b.Model + b.Capacity + b.Color;
  }));

  // Stores: the known store updated where the directory has values, the
  // new ones appended in page order.
  EXPECT_EQ(refreshed->Stores,
            (std::vector<Store>{
                {"R095", "New York-Fifth Avenue", "New York", "New York", "10153"},
                {"R033", "Santa Clara-Valley Fair", "California", "  Santa Clara ", "95050"},
                {"R900", "-Pop-up", "", "", ""},
            }));

  // Filed in memory, and cached for the next start.
  auto filed = desktop->GetCatalog("us");
  ASSERT_TRUE(filed);
  EXPECT_EQ(filed->Products, products);
  EXPECT_EQ(filed->Stores, refreshed->Stores);

  // The cache folder is private to the user (0700), and each cache file is 0600.
  std::string cacheDir = CatalogCacheDir(settingsPath);
  EXPECT_EQ(ModeOf(cacheDir), 0700u);
  EXPECT_EQ(ModeOf(ProductCachePath(settingsPath, "us")), 0600u);
  EXPECT_EQ(ModeOf(StoreCachePath(settingsPath, "us")), 0600u);
  auto productCache = ReadFile(ProductCachePath(settingsPath, "us"));
  ASSERT_TRUE(productCache);
  // The product cache is written as compact JSON, without line breaks.
  EXPECT_EQ(productCache->find('\n'), std::string::npos) << "compact";
  auto cache = ParseJson(*productCache);
  ASSERT_TRUE(cache);
  EXPECT_EQ((*cache)["update_time"], FormatRFC3339Local(clock.Now()));
  EXPECT_EQ((*cache)["area_code"], "us");
  EXPECT_EQ((*cache)["cache_format"], kCatalogCacheFormat);
  // Cached products are grouped into arrays keyed by Model, which is why a later test sums the
  // group sizes.
  EXPECT_TRUE((*cache)["products"].contains("iPhone 18 Pro Max")) << "grouped by Model";
  // The stores cache is byte for byte what DumpJson gives for the filed stores.
  EXPECT_EQ(*ReadFile(StoreCachePath(settingsPath, "us")), DumpJson(ToJsonArray(filed->Stores)));

  // A fresh Desktop on the same settings path reads the cache back with the same product count and
  // stores.
  auto restarted = NewDesktop()->GetCatalog("us");
  ASSERT_TRUE(restarted);
  EXPECT_EQ(restarted->Products.size(), products.size());
  EXPECT_EQ(restarted->Stores, refreshed->Stores);
}

// A target added by part number has the code as its title until a refresh
// finds the part; then it takes the fetched record and keeps it.
TEST_F(RefreshCatalogTest, PartNumberTargetsTakeTheFetchedRecord) {
  auto desktop = NewDesktop();
  ASSERT_TRUE(desktop->AddTargetsByPartNumber("us", {"R095"}, "mk1j4ll/a"));
  // A part the site never lists keeps its placeholder record through the refresh.
  ASSERT_TRUE(desktop->AddTargetsByPartNumber("us", {"R095"}, "MZZZ9LL/A"));  // never fetched
  EXPECT_EQ(desktop->GetState().items[0].product, (Product{"MK1J4LL/A", "", "MK1J4LL/A", ""}));

  ASSERT_TRUE(desktop->RefreshCatalog("us"));
  State state = desktop->GetState();
  ASSERT_EQ(state.items.size(), 2u);
  // The fetched title joins Model, Capacity and Color with spaces ("iPhone Duo" + "1TB" +
  // "Lavender"), and the type comes from the record.
  const Product fetched{"iPhone Duo 1TB Lavender", "iphoneduo", "MK1J4LL/A", ""};
  EXPECT_EQ(state.items[0].product, fetched);
  // Item ids join area, store number and part number with colons.
  EXPECT_EQ(state.items[0].id, "us:R095:MK1J4LL/A");
  EXPECT_EQ(state.items[1].product, (Product{"MZZZ9LL/A", "", "MZZZ9LL/A", ""}));

  // The new title is written to the settings file, not only held in memory.
  auto saved = ReadFile(settingsPath);
  ASSERT_TRUE(saved);
  EXPECT_NE(saved->find("iPhone Duo 1TB Lavender"), std::string::npos) << *saved;
}

// With the store list answering 503, the refresh fails with the store-side message alone. The
// fetched products are still filed, and the stores stay as they were.
TEST_F(RefreshCatalogTest, StoreSideFailsProductSideIsStillFiled) {
  apple.server.On("/retail/storelist/", FakeResponse{.status = 503});
  auto desktop = NewDesktop();
  auto before = desktop->GetCatalog("us");
  ASSERT_TRUE(before);

  auto refreshed = desktop->RefreshCatalog("us");
  ASSERT_FALSE(refreshed);
  EXPECT_EQ(refreshed.error().message(), "门店：门店目录 HTTP 503");

  auto filed = desktop->GetCatalog("us");
  ASSERT_TRUE(filed);
  EXPECT_TRUE(FindCode(filed->Products, "MK1J4LL/A"));
  EXPECT_EQ(filed->Stores, before->Stores);
}

// Every source fails: each series page lacks its data and the store list answers 404. The error
// has one line per side, products first, and each series failure is logged. Stale cache files are
// written beforehand, so the checks below show both caches are rewritten with the local catalog
// rather than left as they were.
TEST_F(RefreshCatalogTest, BothSidesFailTwoLinesAndTheCacheIsStillRewritten) {
  apple.server.On("/retail/storelist/", FakeResponse{.status = 404});
  for (const ProductSeries& series : kProductSeries) {
    apple.server.On(std::string(series.path), FakeResponse{.body = "<html>maintenance</html>"});
  }
  dir.Write("config/catalogs/us.json", "stale");
  dir.Write("config/catalogs/us-stores.json", "stale");
  auto desktop = NewDesktop();
  auto before = desktop->GetCatalog("us");
  ASSERT_TRUE(before);

  auto refreshed = desktop->RefreshCatalog("us");
  ASSERT_FALSE(refreshed);
  EXPECT_EQ(refreshed.error().message(),
            "产品：no current products found for area us\n门店：门店目录 HTTP 404");
  std::string log = Log();
  EXPECT_NE(log.find("Failed to fetch Apple Watch Ultra 4: watch product selection data not "
                     "found in HTML"),
            std::string::npos)
      << log;

  // The stores cache now holds the stores the area had before the refresh.
  EXPECT_EQ(*ReadFile(StoreCachePath(settingsPath, "us")), DumpJson(ToJsonArray(before->Stores)));
  auto cache = ReadCatalogCache(settingsPath, "us").products;
  ASSERT_TRUE(cache);
  size_t cached = 0;
  // Sums every Model group so the count compares with the flat product list from before.
  for (const auto& [model, group] : cache->Products) cached += group.size();
  EXPECT_EQ(cached, before->Products.size());
}

// With no settings path the refresh succeeds and GetCatalog sees the fetched product, but neither
// a cache file nor the config folder is created.
TEST_F(RefreshCatalogTest, WithoutSettingsPathOnlyMemoryIsUpdated) {
  auto desktop = NewDesktop(/*withSettings=*/false);
  auto refreshed = desktop->RefreshCatalog("us");
  ASSERT_TRUE(refreshed) << refreshed.error().message();
  EXPECT_TRUE(FindCode(desktop->GetCatalog("us")->Products, "MK1J4LL/A"));
  EXPECT_FALSE(ReadFile(dir.Sub("config/catalogs/us.json")));
  EXPECT_FALSE(ReadFile(dir.Sub("config")));
}

// A plain file where the cache folder belongs makes the cache write fail. That error is returned
// without the product-side label, and GetCatalog keeps the old products, so the fetched ones are
// not filed.
TEST_F(RefreshCatalogTest, CacheFailureIsTheOnlyErrorAndNothingIsFiled) {
  dir.Write("config/catalogs", "a file where the folder should be");
  auto desktop = NewDesktop();
  auto before = desktop->GetCatalog("us");
  ASSERT_TRUE(before);

  auto refreshed = desktop->RefreshCatalog("us");
  ASSERT_FALSE(refreshed);
  EXPECT_EQ(refreshed.error().message().find("产品"), std::string::npos)
      << refreshed.error().message();
  EXPECT_EQ(desktop->GetCatalog("us")->Products, before->Products);
}

// An unsupported area is refused with the unsupported-area message before any request reaches the
// site.
TEST_F(RefreshCatalogTest, UnsupportedAreaFetchesNothing) {
  auto refreshed = NewDesktop()->RefreshCatalog("tw");
  ASSERT_FALSE(refreshed);
  EXPECT_EQ(refreshed.error().message(), "不支持的地区");
  EXPECT_TRUE(apple.server.Requests().empty());
}

// While monitoring runs, the refresh is refused with no request sent and no cache written. Once
// monitoring stops, the same Desktop refreshes normally.
TEST_F(RefreshCatalogTest, RefusedWhileMonitoringRuns) {
  auto desktop = NewDesktop();
  DesktopTestPeer::SetRunning(*desktop, true);
  auto refused = desktop->RefreshCatalog("us");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "请先暂停监控，再更新目录");
  EXPECT_TRUE(apple.server.Requests().empty());
  EXPECT_FALSE(ReadFile(ProductCachePath(settingsPath, "us")));

  DesktopTestPeer::SetRunning(*desktop, false);
  EXPECT_TRUE(desktop->RefreshCatalog("us"));
}

TEST_F(RefreshCatalogTest, EndsWhenTheApplicationDoes) {
  // Pages that would take a minute each: only cancellation ends the refresh
  // before the server gives up on them.
  FakeResponse stalled{.body = "<html></html>", .delay = std::chrono::minutes(1)};
  apple.server.On("/retail/storelist/", stalled);
  for (const ProductSeries& series : kProductSeries) {
    apple.server.On(std::string(series.path), stalled);
  }
  auto desktop = NewDesktop();
  // Cancelling appCtx stands for the application ending; the Desktop takes it through the test
  // peer.
  auto [appCtx, endApplication] = Context::WithCancel(Context::Background());
  DesktopTestPeer::SetContext(*desktop, appCtx);

  std::optional<Result<Catalog>> refreshed;
  // The refresh blocks on the stalled pages, so it runs on its own thread; the optional shows it
  // has returned.
  std::thread refresh([&] { refreshed = desktop->RefreshCatalog("us"); });
  // Waiting until two requests are in flight makes cancellation, not the one-minute delay, the
  // thing that ends them.
  ASSERT_TRUE(apple.server.WaitForRequests(2));  // the store list and the first series
  endApplication();
  refresh.join();

  ASSERT_TRUE(refreshed.has_value());
  ASSERT_FALSE(*refreshed);
  // The store side reports the cancellation under its label; the wording of the cancellation
  // itself is not pinned.
  EXPECT_NE(refreshed->error().message().find("门店："), std::string::npos)
      << refreshed->error().message();
  // No series page is asked for once the application has ended.
  EXPECT_EQ(apple.server.Requests().size(), 2u);
}

// Each incoming record replaces the base entry with its code, or the later one when the code
// repeats, even to an empty PurchasePath. New codes are appended, an empty code is dropped, and
// incoming colours are translated while base entries stay as they are. Sorting compares the
// concatenation, so "iPhone 16 Pro1TB…" precedes "iPhone 16128GB…", since a space sorts before the
// digit 1.
TEST(MergeProductsTest, ReplacesByCodeAppendsAndSorts) {
  std::vector<ProductInfo> base = {
      {"iPhone Duo", "256GB", "Black", "A", "iphoneduo", ""},  // never normalised again
      {"Apple Watch Series 12", "42mm", "铝金属 · 午夜色 · GPS", "W", "watchs12",
       "/shop/buy-watch/apple-watch/42mm"},
      {"iPhone 16", "128GB", "粉色", "B", "iphone16", ""},
      {"iPhone 16", "128GB", "白色", "B", "iphone16", ""},  // the later "B" is the one replaced
  };
  std::vector<ProductInfo> incoming = {
      {"Apple Watch Series 12", "42mm", "铝金属 · 午夜色 · GPS", "W", "watchs12", ""},
      {"iPhone 16", "128GB", "Product Red", "B", "iphone16", ""},
      {"iPhone 16 Pro", "1TB", "Deep Rose Gold", "C", "iphone16pro", ""},
      {"iPhone 16 Pro", "1TB", "Gold", "", "iphone16pro", ""},
  };
  std::vector<ProductInfo> baseCopy = base, incomingCopy = incoming;

  auto merged = mergeProducts(base, incoming);
  EXPECT_EQ(merged,
            (std::vector<ProductInfo>{
                {"Apple Watch Series 12", "42mm", "铝金属 · 午夜色 · GPS", "W", "watchs12", ""},
                {"iPhone 16 Pro", "1TB", "玫瑰金色", "C", "iphone16pro", ""},
                {"iPhone 16", "128GB", "粉色", "B", "iphone16", ""},
                {"iPhone 16", "128GB", "红色", "B", "iphone16", ""},
                {"iPhone Duo", "256GB", "Black", "A", "iphoneduo", ""},
            }));
  // Both inputs equal their copies, so the merge leaves its arguments untouched.
  EXPECT_EQ(base, baseCopy);
  EXPECT_EQ(incoming, incomingCopy);
}

}  // namespace
}  // namespace pickwell
