// Checks over the catalogue data shipped in the executable.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "catalog/areas.h"
#include "catalog/builtin_data.h"
#include "catalog/colors.h"
#include "catalog/data_files.h"

namespace pickwell {
namespace {

template <typename T>
T decodeBuiltin(std::optional<std::string_view> text, const std::string& what) {
  EXPECT_TRUE(text) << what;
  auto data = DecodeJson<T>(text.value_or("{}"), what);
  EXPECT_TRUE(data) << what << ": " << data.error().message();
  return data.value_or(T{});
}

StoreData storeData(const std::string& code) {
  return decodeBuiltin<StoreData>(GetStoreData(code), "store data " + code);
}

ProductData productData(const std::string& code) {
  return decodeBuiltin<ProductData>(GetProductData(code), "product data " + code);
}

bool contains(const std::vector<Store>& stores, const Store& store) {
  return std::find(stores.begin(), stores.end(), store) != stores.end();
}

void expectWellFormedStores(const std::vector<Store>& stores, const std::string& where) {
  static const std::regex number("R[0-9]{3}");
  std::set<std::string> seen;
  for (const Store& store : stores) {
    EXPECT_TRUE(std::regex_match(store.StoreNumber, number)) << where << " " << store.StoreNumber;
    EXPECT_TRUE(seen.insert(store.StoreNumber).second) << where << " twice: " << store.StoreNumber;
    EXPECT_FALSE(store.CityStoreName.empty()) << where << " " << store.StoreNumber;
  }
}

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
  EXPECT_EQ(first("ja_JP"), (Store{"R119", "东京-银座", "東京都", "中央区", "銀座"}));
  EXPECT_EQ(first("en_US"), (Store{"R001", "纽约-第五大道", "", "", ""}));
  EXPECT_EQ(first("en_GB"), (Store{"R092", "伦敦-Regent Street", "", "", ""}));
  EXPECT_EQ(first("en_AU"), (Store{"R252", "悉尼-George Street", "", "", ""}));
  EXPECT_EQ(table.at("en_SG"), (std::vector<Store>{{"R360", "新加坡-乌节路", "", "", ""},
                                                   {"R606", "新加坡-滨海湾金沙", "", "", ""},
                                                   {"R673", "新加坡-Jewel", "", "", ""}}));
  EXPECT_TRUE(contains(table.at("zh_CN"), {"R465", "深圳-益田假日广场", "广东", "深圳", "南山区"}));

  // Mainland rows: full rows first, then name-only rows starting with R506;
  // Hong Kong and Japan rows are all full, the other areas' name-only.
  auto full = [](const Store& s) {
    return !s.Province.empty() && !s.City.empty() && !s.District.empty();
  };
  auto nameOnly = [](const Store& s) {
    return s.Province.empty() && s.City.empty() && s.District.empty();
  };
  const auto& cn = table.at("zh_CN");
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

TEST(BuiltinDataTest, ProductDataTexts) {
  const std::map<std::string, size_t> groupSizes = {
      {"Apple Watch SE 3", 8}, {"Apple Watch Series 12", 24}, {"Apple Watch Ultra 4", 2},
      {"iPhone 16", 5},        {"iPhone 18 Pro", 32},         {"iPhone Duo", 8}};
  const std::map<std::string, std::string> seriesPaths = {
      {"watchs12", "/shop/buy-watch/apple-watch/"},
      {"watchse3", "/shop/buy-watch/apple-watch-se/"},
      {"watchultra4", "/shop/buy-watch/apple-watch-ultra/"}};
  const std::map<std::string, std::set<std::string>> modelTypes = {
      {"iPhone Duo", {"iphoneduo"}},
      {"iPhone 18 Pro", {"iphone18pro"}},
      {"iPhone 18 Pro Max", {"iphone18promax"}},
      {"iPhone 16", {"iphone16"}},
      {"Apple Watch Series 12", {"watchs12"}},
      {"Apple Watch SE 3", {"watchse3"}},
      {"Apple Watch Ultra 4", {"watchultra4"}}};
  // Phone and watch suffixes of each area.
  const std::map<std::string, std::pair<std::string, std::string>> suffixes = {
      {"cn", {"CH/A", "CH/A"}}, {"hk", {"ZA/A", "ZA/A"}}, {"jp", {"J/A", "J/A"}},
      {"sg", {"ZA/A", "ZA/A"}}, {"us", {"LL/A", "LS/A"}}, {"uk", {"B/A", "B/A"}},
      {"au", {"X/A", "X/A"}}};

  std::set<std::string> allCodes;
  for (const Area& area : SupportedAreas()) {
    const std::string& code = area.ShortCode;
    ProductData data = productData(code);
    EXPECT_EQ(data.AreaCode, code);
    EXPECT_GE(data.UpdateTime, "2026-09-12 21:03:20") << code;
    EXPECT_LE(data.UpdateTime, "2026-09-12 21:13:01") << code;

    std::map<std::string, size_t> sizes;
    for (const auto& [group, entries] : data.Products) sizes[group] = entries.size();
    EXPECT_EQ(sizes, groupSizes) << code;

    std::set<std::string> areaCodes;
    for (const auto& [group, entries] : data.Products) {
      for (const ProductInfo& p : entries) {
        SCOPED_TRACE(code + " " + p.Code);
        EXPECT_FALSE(p.Capacity.empty());
        EXPECT_FALSE(p.Color.empty());
        EXPECT_EQ(NormalizeProductColor(p.Color), p.Color);  // already Chinese
        ASSERT_TRUE(modelTypes.contains(p.Model)) << p.Model;
        EXPECT_TRUE(modelTypes.at(p.Model).contains(p.Type));
        EXPECT_TRUE(p.Model.starts_with(group));
        bool watch = seriesPaths.contains(p.Type);
        const std::string& suffix = watch ? suffixes.at(code).second : suffixes.at(code).first;
        EXPECT_TRUE(std::regex_match(p.Code, std::regex("M[A-Z0-9]{3}[0-9]" + suffix)));
        EXPECT_TRUE(areaCodes.insert(p.Code).second) << "part number twice in the area";
        EXPECT_TRUE(allCodes.insert(p.Code).second) << "part number in two areas";
        if (watch) {
          EXPECT_THAT(p.PurchasePath, ::testing::StartsWith(seriesPaths.at(p.Type)));
          EXPECT_THAT(p.PurchasePath, ::testing::HasSubstr(p.Capacity + "-"));
        } else {
          EXPECT_EQ(p.PurchasePath, "");
        }
      }
    }
    auto proModels = [&](const char* model) {
      const auto& pro = data.Products["iPhone 18 Pro"];
      return std::ranges::count_if(pro, [&](const ProductInfo& p) { return p.Model == model; });
    };
    EXPECT_EQ(proModels("iPhone 18 Pro"), 16);
    EXPECT_EQ(proModels("iPhone 18 Pro Max"), 16);
  }

  ProductData us = productData("us");
  auto has = [&](const std::string& group, const ProductInfo& p) {
    const auto& entries = us.Products[group];
    return std::find(entries.begin(), entries.end(), p) != entries.end();
  };
  EXPECT_TRUE(has("iPhone Duo", {"iPhone Duo", "256GB", "夜空色", "MK1F4LL/A", "iphoneduo", ""}));
  EXPECT_TRUE(
      has("Apple Watch Series 12",
          {"Apple Watch Series 12", "42mm", "铝金属 · 深空灰色 · GPS", "MJFN4LS/A", "watchs12",
           "/shop/buy-watch/apple-watch/42mm-gps-space-gray-aluminum-olive-sport-band"}));
}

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
