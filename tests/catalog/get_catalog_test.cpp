/*
 * Tests Desktop::GetCatalog, which builds a Catalog holding every supported area, the chosen
 * area's stores and its products, normalised and sorted. Each Desktop from newDesktop reads data
 * from private "exe" and "cwd" folders and, unless told otherwise, uses a settings file under
 * "config"; per-area product and store caches sit in that folder's "catalogs" subfolder. The tests
 * cover the order of sources. A usable current-format product cache beats any data file, its store
 * cache is merged over the stores, and older caches are dropped. A Desktop keeps successful
 * results but not failures, and concurrent callers get the same catalogues.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <climits>
#include <thread>

#include "app/desktop.h"
#include "catalog/areas.h"
#include "catalog/builtin_data.h"
#include "catalog/catalog_cache.h"
#include "support/desktop_peer.h"
#include "support/fake_shell.h"
#include "support/temp_dir.h"

namespace pickwell {
namespace {

using testing::FakeShell;
using testing::TempDir;

// A cache in the current format (cache_format 2) for cn. Its "Gold" colour is expected back as 金色
// after normalisation.
constexpr char kCachedProducts[] = R"({"update_time":"2026-09-12T21:03:20+08:00","area_code":"cn",
  "cache_format":2,"products":{"Cached Phone":[{"Model":"Cached Phone","Capacity":"1TB","Color":"Gold",
  "Code":"MCACH3CH/A","Type":"iphoneduo","PurchasePath":""}]}})";

// A product data file with two test products, for catalogues that must hold
// some products whatever the build ships.
constexpr char kFileProducts[] = R"({"update_time":"2026-09-12 21:03:20","area_code":"cn",
  "products":{"Test Phone":[
    {"Model":"Test Phone","Capacity":"256GB","Color":"银色","Code":"MT001CH/A","Type":"iphoneduo"},
    {"Model":"Test Phone","Capacity":"512GB","Color":"银色","Code":"MT002CH/A","Type":"iphoneduo"}]}})";

// A Desktop whose data folders and settings folder are private temporary
// folders, so no real file takes part.
class GetCatalogTest : public ::testing::Test {
 protected:
  // Passing false leaves the settings path unset, so no cache location is known. The peer sets
  // that path from outside the class.
  std::unique_ptr<Desktop> newDesktop(bool withSettings = true) {
    auto desktop = std::make_unique<Desktop>(shell);
    desktop->dataFolders = DataFolders{dir.Sub("exe"), dir.Sub("cwd")};
    if (withSettings) DesktopTestPeer::SetSettingsPath(*desktop, settingsPath);
    return desktop;
  }
  // The cache files sit in "catalogs" beside settings.json: "<code>.json" for products and
  // "<code>-stores.json" for stores.
  void writeProductCache(const std::string& code, const std::string& text) {
    dir.Write("config/catalogs/" + code + ".json", text);
  }
  void writeStoreCache(const std::string& code, const std::string& text) {
    dir.Write("config/catalogs/" + code + "-stores.json", text);
  }
  // Dereferences without checking, so it should only be called for areas that ship a store text
  // that decodes.
  static std::vector<Store> builtinStores(const std::string& code) {
    return DecodeJson<StoreData>(*GetStoreData(code), "StoreData")->Stores;
  }
  // Counts entries across all groups, matching the flat product list that a catalogue holds.
  static size_t builtinProductCount(const std::string& code) {
    size_t count = 0;
    auto data = DecodeJson<ProductData>(*GetProductData(code), "ProductData");
    for (const auto& [group, entries] : data->Products) count += entries.size();
    return count;
  }

  FakeShell shell;
  TempDir dir;
  // settingsPath is declared after dir, so dir exists when this initializer calls Sub.
  std::string settingsPath = dir.Sub("config/settings.json");
};

// Codes must match exactly. Upper case, empty and unknown codes all give the same error.
TEST_F(GetCatalogTest, UnsupportedAreaCodes) {
  auto desktop = newDesktop();
  for (const char* code : {"CN", "", "xx"}) {
    auto catalog = desktop->GetCatalog(code);
    ASSERT_FALSE(catalog);
    EXPECT_EQ(catalog.error().message(), "不支持的地区");
  }
}

TEST_F(GetCatalogTest, AssemblesBuiltinDataForEveryArea) {
  auto desktop = newDesktop();
  ::testing::internal::CaptureStderr();
  for (const Area& area : SupportedAreas()) {
    auto catalog = desktop->GetCatalog(area.ShortCode);
    ASSERT_TRUE(catalog) << catalog.error().message();
    EXPECT_EQ(catalog->Areas, SupportedAreas());
    // Singapore has no store text, so its stores come from the built-in table.
    if (area.ShortCode == "sg") {
      EXPECT_EQ(catalog->Stores, BuiltinStoreTable().at("en_SG"));
    } else {
      EXPECT_EQ(catalog->Stores, builtinStores(area.ShortCode));
    }
    EXPECT_EQ(catalog->Products.size(), builtinProductCount(area.ShortCode)) << area.ShortCode;
    // The products must be in ascending order of the joined Model, Capacity and Color text.
    EXPECT_TRUE(std::is_sorted(catalog->Products.begin(), catalog->Products.end(),
                               [](const ProductInfo& a, const ProductInfo& b) {
                                 return a.Model + a.Capacity + a.Color <
                                        b.Model + b.Capacity + b.Color;
                               }));
  }
  ::testing::internal::GetCapturedStderr();
}

// The broken product file fails the build when no cache exists. Once a usable cache is present it
// succeeds, so the cache is read before any data file.
TEST_F(GetCatalogTest, ProductCacheWinsEvenOverABrokenProductFile) {
  dir.Write("exe/data/product/product_data_cn.json", "{not json");
  auto without = newDesktop()->GetCatalog("cn");
  ASSERT_FALSE(without);
  EXPECT_THAT(without.error().message(), ::testing::StartsWith("failed to parse product data "));

  writeProductCache("cn", kCachedProducts);
  auto with = newDesktop()->GetCatalog("cn");
  ASSERT_TRUE(with) << with.error().message();
  ASSERT_EQ(with->Products.size(), 1u);
  EXPECT_EQ(with->Products[0].Code, "MCACH3CH/A");
  EXPECT_EQ(with->Products[0].Color, "金色");  // cached colours are normalised too
}

TEST_F(GetCatalogTest, UnusableProductCachesAreIgnored) {
  dir.Write("exe/data/product/product_data_cn.json", kFileProducts);
  // Each cache is unusable for a different reason: another area, a wrong-case code, no groups, no
  // area, products as an array, no format, format 1, format as a string, truncated, or empty. A
  // fresh Desktop per case avoids a kept result, and each must fall back to the two-product file.
  const char* caches[] = {
      R"({"cache_format":2,"area_code":"hk","products":{"X":[{"Code":"MX"}]}})",  // another area
      R"({"cache_format":2,"area_code":"CN","products":{"X":[{"Code":"MX"}]}})",  // exactly
      R"({"cache_format":2,"area_code":"cn","products":{}})",                     // no group
      R"({"cache_format":2,"products":{"X":[{"Code":"MX"}]}})",                   // no area
      R"({"cache_format":2,"area_code":"cn","products":[]})",                     // wrong shape
      R"({"area_code":"cn","products":{"X":[{"Code":"MX"}]}})",  // an older build's
      R"({"cache_format":1,"area_code":"cn","products":{"X":[{"Code":"MX"}]}})",
      R"({"cache_format":"2","area_code":"cn","products":{"X":[{"Code":"MX"}]}})",
      "{\"area_code\":\"cn\",",  // truncated
      "",
  };
  ::testing::internal::CaptureStderr();
  for (const char* cache : caches) {
    writeProductCache("cn", cache);
    auto catalog = newDesktop()->GetCatalog("cn");
    ASSERT_TRUE(catalog) << cache;
    EXPECT_EQ(catalog->Products.size(), 2u) << cache;
  }
  ::testing::internal::GetCapturedStderr();
}

// A cache written before the current format may hold part numbers Apple
// does not sell: both its files are dropped, and the next refresh writes a
// new one.
TEST_F(GetCatalogTest, CacheOfAnOlderBuildIsDroppedWhole) {
  // This cache has no cache_format, so it is taken as an older build's. Its store cache is dropped
  // with it, and R999 does not appear.
  writeProductCache("cn", R"({"update_time":"2026-09-12T21:03:20+08:00","area_code":"cn",
    "products":{"iPhone Duo":[{"Model":"iPhone Duo","Capacity":"256GB","Color":"夜空色",
    "Code":"MGEN1CH/A","Type":"iphoneduo","PurchasePath":""}]}})");
  writeStoreCache("cn", R"([{"StoreNumber":"R999","CityStoreName":"旧店"}])");
  ::testing::internal::CaptureStderr();
  auto catalog = newDesktop()->GetCatalog("cn");
  std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(catalog) << catalog.error().message();
  EXPECT_EQ(catalog->Products.size(), builtinProductCount("cn"));
  EXPECT_EQ(catalog->Stores, builtinStores("cn"));
  EXPECT_NE(log.find("Dropped the catalogue cache of cn: written by an older build"),
            std::string::npos)
      << log;

  // What the refresh writes is read back.
  ASSERT_TRUE(WriteCatalogCache(settingsPath, "cn", {{"R999", "新店", "", "", ""}},
                                {{"iPhone Duo", "256GB", "夜空色", "MT001CH/A", "iphoneduo", ""}},
                                std::chrono::system_clock::now()));
  auto rewritten = newDesktop()->GetCatalog("cn");
  ASSERT_TRUE(rewritten);
  ASSERT_EQ(rewritten->Products.size(), 1u);
  EXPECT_EQ(rewritten->Products[0].Code, "MT001CH/A");
  EXPECT_EQ(rewritten->Stores.back().StoreNumber, "R999");
}

TEST_F(GetCatalogTest, StoreCacheIsMergedOverTheStores) {
  std::vector<Store> builtin = builtinStores("cn");
  // The store cache is only used beside a usable product cache. R320's name is updated while its
  // empty Province keeps the built-in value, R999 is appended, and the row without a number is
  // skipped.
  writeProductCache("cn", kCachedProducts);  // vouches for the store cache beside it
  writeStoreCache("cn", R"([{"StoreNumber":"R320","CityStoreName":"北京-三里屯 新","Province":""},
                            {"StoreNumber":"R999","CityStoreName":"新店"},
                            {"CityStoreName":"no number"}])");
  auto catalog = newDesktop()->GetCatalog("cn");
  ASSERT_TRUE(catalog);
  ASSERT_EQ(catalog->Stores.size(), builtin.size() + 1);
  EXPECT_EQ(catalog->Stores[0].CityStoreName, "北京-三里屯 新");
  EXPECT_EQ(catalog->Stores[0].Province, builtin[0].Province);
  EXPECT_EQ(catalog->Stores.back(), (Store{"R999", "新店", "", "", ""}));

  // Store caches that are malformed, an object rather than an array, or carry a numeric number are
  // ignored. The built-in stores come back unchanged.
  for (const char* bad : {"{", R"({"stores":[]})", R"([{"StoreNumber":1}])"}) {
    writeStoreCache("cn", bad);
    auto plain = newDesktop()->GetCatalog("cn");
    ASSERT_TRUE(plain) << bad;
    EXPECT_EQ(plain->Stores, builtin) << bad;
  }
}

// The same Desktop returns its first result even though every file has since changed, including a
// product file that no longer parses.
TEST_F(GetCatalogTest, SecondCallReadsNoFile) {
  auto desktop = newDesktop();
  writeProductCache("cn", kCachedProducts);
  auto first = desktop->GetCatalog("cn");
  ASSERT_TRUE(first);

  writeProductCache("cn", R"({"area_code":"cn","products":{"X":[{"Code":"CHANGED"}]}})");
  writeStoreCache("cn", R"([{"StoreNumber":"R777"}])");
  dir.Write("exe/data/product/product_data_cn.json", "{not json");
  auto second = desktop->GetCatalog("cn");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->Products, first->Products);
  EXPECT_EQ(second->Stores, first->Stores);
}

// The failed result is not kept. After the broken file is removed, the same Desktop builds the
// area successfully.
TEST_F(GetCatalogTest, FailedAssemblyIsNotFiled) {
  auto desktop = newDesktop();
  std::string file = dir.Write("exe/data/product/product_data_uk.json", "[");
  EXPECT_FALSE(desktop->GetCatalog("uk"));
  ::unlink(file.c_str());
  auto catalog = desktop->GetCatalog("uk");
  ASSERT_TRUE(catalog) << catalog.error().message();
  EXPECT_EQ(catalog->Products.size(), builtinProductCount("uk"));
}

TEST_F(GetCatalogTest, WithoutSettingsPathNoCacheIsRead) {
  // Without a settings path, a cache folder relative to the working
  // directory must not be mistaken for the cache.
  TempDir cwd;
  cwd.Write("catalogs/cn.json", kCachedProducts);
  cwd.Write("catalogs/cn-stores.json", R"([{"StoreNumber":"R777"}])");
  char previous[PATH_MAX];
  ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
  // The previous directory is restored before any assertion on the result, so a failing ASSERT
  // cannot leave the process in the temporary folder.
  ASSERT_EQ(::chdir(cwd.path().c_str()), 0);
  auto catalog = newDesktop(/*withSettings=*/false)->GetCatalog("cn");
  ASSERT_EQ(::chdir(previous), 0);

  ASSERT_TRUE(catalog);
  EXPECT_EQ(catalog->Products.size(), builtinProductCount("cn"));
  EXPECT_EQ(catalog->Stores, builtinStores("cn"));
}

// Four threads each fetch every area from one Desktop. Each result is dereferenced unchecked, then
// compared with thread 0's result for the same area.
TEST_F(GetCatalogTest, ConcurrentCallsAgree) {
  auto desktop = newDesktop();
  ::testing::internal::CaptureStderr();
  std::vector<std::thread> threads;
  std::vector<std::vector<Catalog>> results(4);
  for (size_t t = 0; t < results.size(); ++t) {
    threads.emplace_back([&, t] {
      for (const Area& area : SupportedAreas())
        results[t].push_back(*desktop->GetCatalog(area.ShortCode));
    });
  }
  for (std::thread& thread : threads) thread.join();
  ::testing::internal::GetCapturedStderr();
  for (size_t t = 1; t < results.size(); ++t) {
    for (size_t a = 0; a < SupportedAreas().size(); ++a) {
      EXPECT_EQ(results[t][a].Stores, results[0][a].Stores);
      EXPECT_EQ(results[t][a].Products, results[0][a].Products);
    }
  }
}

}  // namespace
}  // namespace pickwell
