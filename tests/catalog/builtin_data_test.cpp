// Checks over the catalogue data shipped in the executable.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "base/files.h"
#include "catalog/areas.h"
#include "catalog/builtin_data.h"
#include "catalog/data_files.h"

namespace pickwell {
namespace {

// Records a failure when the text is absent or does not decode, but still returns a default T so
// the calling test can go on. Absent text is decoded as "{}".
template <typename T>
T decodeBuiltin(std::optional<std::string_view> text, const std::string& what) {
  EXPECT_TRUE(text) << what;
  auto data = DecodeJson<T>(text.value_or("{}"), what);
  EXPECT_TRUE(data) << what << ": " << data.error().message();
  return data.value_or(T{});
}

// The label names the area in any failure message, for example "store data cn".
StoreData storeData(const std::string& code) {
  return decodeBuiltin<StoreData>(GetStoreData(code), "store data " + code);
}

ProductData productData(const std::string& code) {
  return decodeBuiltin<ProductData>(GetProductData(code), "product data " + code);
}

// Linear search that relies on Store's equality, so all five fields must match.
bool contains(const std::vector<Store>& stores, const Store& store) {
  return std::find(stores.begin(), stores.end(), store) != stores.end();
}

// Each store number must be R followed by exactly three digits and appear only once in the list,
// and each store must have a name. The regex is static, so it is built only once across calls.
void expectWellFormedStores(const std::vector<Store>& stores, const std::string& where) {
  static const std::regex number("R[0-9]{3}");
  std::set<std::string> seen;
  for (const Store& store : stores) {
    EXPECT_TRUE(std::regex_match(store.StoreNumber, number)) << where << " " << store.StoreNumber;
    EXPECT_TRUE(seen.insert(store.StoreNumber).second) << where << " twice: " << store.StoreNumber;
    EXPECT_FALSE(store.CityStoreName.empty()) << where << " " << store.StoreNumber;
  }
}

// Every supported locale must have a non-empty, well-formed list. The size check then rules out
// any locale beyond the seven supported ones.
TEST(BuiltinDataTest, StoreTable) {
  const auto& table = BuiltinStoreTable();
  for (const Area& area : SupportedAreas()) {
    ASSERT_TRUE(table.contains(area.Locale)) << area.Locale;
    ASSERT_FALSE(table.at(area.Locale).empty()) << area.Locale;
    expectWellFormedStores(table.at(area.Locale), area.Locale);
  }
  EXPECT_EQ(table.size(), 7u);

  auto first = [&](const char* locale) { return table.at(locale).front(); };
  EXPECT_EQ(first("zh_CN"), (Store{"R320", "北京-三里屯", "北京", "北京", "朝阳区"}));
  EXPECT_EQ(first("zh_HK"), (Store{"R428", "香港-IFC Mall", "香港", "中環", "金融街"}));
  EXPECT_EQ(first("ja_JP"), (Store{"R079", "东京-银座", "東京都", "中央区", "銀座"}));
  EXPECT_EQ(first("en_US"), (Store{"R095", "纽约-第五大道", "", "", ""}));
  EXPECT_EQ(first("en_GB"), (Store{"R092", "伦敦-Regent Street", "", "", ""}));
  EXPECT_EQ(first("en_AU"), (Store{"R252", "悉尼-George Street", "", "", ""}));
  // The whole Singapore list is compared rather than just its first row, so all three name-only
  // rows are pinned down.
  EXPECT_EQ(table.at("en_SG"), (std::vector<Store>{{"R360", "新加坡-乌节路", "", "", ""},
                                                   {"R606", "新加坡-滨海湾金沙", "", "", ""},
                                                   {"R673", "新加坡-Jewel", "", "", ""}}));
  EXPECT_TRUE(contains(table.at("zh_CN"), {"R465", "深圳-益田假日广场", "广东", "深圳", "南山区"}));

  // Mainland rows: full rows first, then name-only rows starting with R506;
  // Hong Kong and Japan rows are all full, the other areas' name-only.
  auto full = [](const Store& s) {
    // A row is full only when all three location fields are set. A row with some of them set is
    // neither full nor name-only.
    return !s.Province.empty() && !s.City.empty() && !s.District.empty();
  };
  auto nameOnly = [](const Store& s) {
    return s.Province.empty() && s.City.empty() && s.District.empty();
  };
  const auto& cn = table.at("zh_CN");
  // The mainland list is split at its first name-only row. The rows before it must all be full and
  // the rows after it must all be name-only, so a full row after R506 fails.
  auto firstNameOnly = std::find_if(cn.begin(), cn.end(), nameOnly);
  ASSERT_NE(firstNameOnly, cn.end());
  EXPECT_EQ(*firstNameOnly, (Store{"R506", "成都-万象城", "", "", ""}));
  EXPECT_TRUE(std::all_of(cn.begin(), firstNameOnly, full));
  EXPECT_TRUE(std::all_of(firstNameOnly, cn.end(), nameOnly));
  for (const char* locale : {"zh_HK", "ja_JP"}) {
    EXPECT_TRUE(std::ranges::all_of(table.at(locale), full)) << locale;
  }
  for (const char* locale : {"en_SG", "en_US", "en_GB", "en_AU"}) {
    EXPECT_TRUE(std::ranges::all_of(table.at(locale), nameOnly)) << locale;
  }
}

// Singapore has no store text, so GetStoreData gives nothing for it. The other six texts must
// decode and carry their own area code.
TEST(BuiltinDataTest, StoreDataTexts) {
  EXPECT_FALSE(GetStoreData("sg"));
  for (const char* code : {"cn", "hk", "jp", "us", "uk", "au"}) {
    StoreData data = storeData(code);
    EXPECT_EQ(data.AreaCode, code);
    EXPECT_EQ(data.UpdateTime,
              std::string(code) == "hk" ? "2025-09-10 22:05:05" : "2025-01-27 12:00:00");
    ASSERT_FALSE(data.Stores.empty()) << code;
    expectWellFormedStores(data.Stores, code);
    // Imported form: city "-" name; the city is the start of the name.
    if (std::string(code) != "hk") {
      for (const Store& s : data.Stores) {
        EXPECT_THAT(s.CityStoreName, ::testing::StartsWith(s.City + "-")) << s.StoreNumber;
      }
    }
  }
  // The texts can differ from the table for the same store. Here the Japanese row uses romanised
  // names, and both rows hold values such as 100-0005 or 200062 in District.
  EXPECT_TRUE(contains(storeData("jp").Stores,
                       {"R718", "Chiyoda-ku-Marunouchi", "Tokyo", "Chiyoda-ku", "100-0005"}));
  EXPECT_TRUE(contains(storeData("cn").Stores, {"R683", "上海-环球港", "上海", "上海", "200062"}));
  EXPECT_EQ(storeData("hk").Stores.front(), (Store{"R428", "ifc mall", "", "Central", ""}));
  for (const Store& s : storeData("hk").Stores) {
    EXPECT_TRUE(s.Province.empty() && s.District.empty() && !s.City.empty()) << s.StoreNumber;
  }

  // The texts and the table describe the same stores.
  for (const auto& [code, locale] : {std::pair{"cn", "zh_CN"}, {"hk", "zh_HK"}}) {
    std::set<std::string> text, table;
    for (const Store& s : storeData(code).Stores) text.insert(s.StoreNumber);
    for (const Store& s : BuiltinStoreTable().at(locale)) table.insert(s.StoreNumber);
    EXPECT_EQ(text, table) << code;
  }
}

// Only known entries ship; an area without any ships an empty product list.
TEST(BuiltinDataTest, ProductDataTexts) {
  // Every area must decode and carry its own code. The update times are compared as strings, which
  // matches time order because the format is fixed-width with the largest unit first.
  for (const Area& area : SupportedAreas()) {
    const std::string& code = area.ShortCode;
    ProductData data = productData(code);
    EXPECT_EQ(data.AreaCode, code);
    EXPECT_GE(data.UpdateTime, "2026-09-12 21:03:20") << code;
    EXPECT_LE(data.UpdateTime, "2026-09-12 21:13:01") << code;
    if (code != "us") {
      EXPECT_TRUE(data.Products.empty()) << code;
    }
  }

  // The map's operator[] would insert an empty group for a missing key. The equality check fails
  // in that case anyway, and the size check below limits the list to these two groups.
  ProductData us = productData("us");
  EXPECT_EQ(
      us.Products["iPhone Duo"],
      (std::vector<ProductInfo>{{"iPhone Duo", "256GB", "夜空色", "MK1F4LL/A", "iphoneduo", ""}}));
  EXPECT_EQ(
      us.Products["Apple Watch Series 12"],
      (std::vector<ProductInfo>{
          {"Apple Watch Series 12", "42mm", "铝金属 · 深空灰色 · GPS", "MJFN4LS/A", "watchs12",
           "/shop/buy-watch/apple-watch/42mm-gps-space-gray-aluminum-olive-sport-band"}}));
  EXPECT_EQ(us.Products.size(), 2u);
}

// Every shipped store number and part number is one of the reviewed facts,
// with a source, and every fact is shipped.
TEST(BuiltinDataTest, ShippedIdentifiersAreReviewedFacts) {
  // PICKWELL_SOURCE_DIR points at the source tree, so the facts file is read from there and not
  // from the build output.
  auto text = ReadFile(std::string(PICKWELL_SOURCE_DIR) + "/tests/catalog/shipped_facts.json");
  ASSERT_TRUE(text);
  auto facts = ParseJson(*text);
  ASSERT_TRUE(facts) << facts.error().message();

  // "area number" for stores, "area code" for parts.
  auto listed = [&](const char* list, const char* key) {
    std::set<std::string> out;
    for (const Json& fact : facts->at(list)) {
      std::string id = fact.at("area").get<std::string>() + " " + fact.at(key).get<std::string>();
      EXPECT_FALSE(fact.value("source", "").empty()) << id << " has no source";
      EXPECT_TRUE(out.insert(id).second) << id << " listed twice";
    }
    return out;
  };
  const std::set<std::string> storeFacts = listed("stores", "number");
  const std::set<std::string> partFacts = listed("parts", "code");

  std::set<std::string> shippedStores, shippedParts;
  // Store ids come from both the table and, where one exists, the area's text. Singapore
  // contributes only table rows.
  for (const Area& area : SupportedAreas()) {
    const std::string& code = area.ShortCode;
    for (const Store& s : BuiltinStoreTable().at(area.Locale)) {
      shippedStores.insert(code + " " + s.StoreNumber);
    }
    if (GetStoreData(code)) {
      for (const Store& s : storeData(code).Stores)
        shippedStores.insert(code + " " + s.StoreNumber);
    }
    for (const auto& [group, entries] : productData(code).Products) {
      for (const ProductInfo& p : entries) shippedParts.insert(code + " " + p.Code);
    }
  }
  // Equality works in both directions: no shipped id may be missing from the facts, and no fact
  // may go unshipped.
  EXPECT_EQ(shippedStores, storeFacts);
  EXPECT_EQ(shippedParts, partFacts);
}

// Each embedded text must be byte-for-byte identical to its own parse dumped with a two-space
// indent plus a trailing newline. Because the parse keeps key order, this also fixes the order of
// members. The product group keys must be in ascending order.
TEST(BuiltinDataTest, TextsAreTwoSpaceIndentedWithSortedGroups) {
  for (const EmbeddedFile& file : BuiltinDataFiles()) {
    SCOPED_TRACE(std::string(file.path));
    auto parsed = ParseOrderedJson(file.data);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(DumpJson(*parsed, 2) + "\n", file.data);
    if (const OrderedJson* products = FindMember(*parsed, "products")) {
      std::vector<std::string> keys;
      for (const auto& [key, value] : products->items()) keys.push_back(key);
      EXPECT_TRUE(std::ranges::is_sorted(keys));
    }
  }
}

// With both folders missing, every area's product data must still load from the built-in texts.
// Store data loads for every area except sg. Stderr is captured only to keep the log quiet.
TEST(BuiltinDataTest, LoadersReadEveryBuiltinText) {
  const DataFolders nowhere{"/nonexistent/exe", "/nonexistent/cwd"};
  ::testing::internal::CaptureStderr();
  for (const Area& area : SupportedAreas()) {
    EXPECT_TRUE(LoadProductData(area.ShortCode, nowhere)) << area.ShortCode;
    EXPECT_EQ(LoadStoreData(area.ShortCode, nowhere).has_value(), area.ShortCode != "sg");
  }
  ::testing::internal::GetCapturedStderr();
}

}  // namespace
}  // namespace pickwell
