#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "catalog/areas.h"
#include "catalog/catalog.h"

namespace pickwell {
namespace {

TEST(MergeStoresTest, UpdatesKnownStoresAndAppendsNewOnes) {
  const std::vector<Store> base = {
      {"R1", "北京-一", "北京", "北京", "朝阳区"},
      {"R2", "old", "p", "c", "d"},
      {"R2", "later", "p2", "c2", "d2"},  // a number twice: the later one is updated
  };
  const std::vector<Store> incoming = {
      {"R1", "Beijing-One", "", "Beijing", ""},  // empty values keep the old ones
      {"", "no number", "x", "x", "x"},          // skipped
      {"R9", "new", "", "", "100000"},
      {"R2", "renamed", "", "", ""},
  };
  const std::vector<Store> baseCopy = base, incomingCopy = incoming;

  std::vector<Store> merged = mergeStores(base, incoming);
  EXPECT_EQ(merged, (std::vector<Store>{
                        {"R1", "Beijing-One", "北京", "Beijing", "朝阳区"},
                        {"R2", "old", "p", "c", "d"},
                        {"R2", "renamed", "p2", "c2", "d2"},
                        {"R9", "new", "", "", "100000"},
                    }));
  EXPECT_EQ(base, baseCopy);
  EXPECT_EQ(incoming, incomingCopy);

  // A new store that appears twice in the incoming list is appended once and
  // then updated.
  merged = mergeStores({}, {{"R5", "a", "", "", ""}, {"R5", "", "p", "", ""}});
  EXPECT_EQ(merged, (std::vector<Store>{{"R5", "a", "p", "", ""}}));
}

TEST(SortProductsTest, AscendingByteOrderOfTheJoinedText) {
  std::vector<ProductInfo> products = {
      {"iPhone 16", "128GB", "黑色", "A", "iphone16", ""},
      {"iPhone 16 Pro", "256GB", "黑色钛金属", "B", "iphone16pro", ""},
      {"iPhone 16", "512GB", "白色", "C", "iphone16", ""},
      {"iPhone 16 Pro", "1TB", "白色钛金属", "D", "iphone16pro", ""},
      {"iPhone 16 Pro Max", "1TB", "白色钛金属", "E", "iphone16promax", ""},
      {"Apple Watch SE 3", "44mm", "x", "F", "watchse3", ""},
      {"Apple Watch Series 12", "42mm", "x", "G", "watchs12", ""},
      {"iPhone Duo", "256GB", "夜空色", "H", "iphoneduo", ""},
      {"iPhone Duo", "256GB", "星光白色", "I", "iphoneduo", ""},
      // Joined texts equal byte for byte even though the fields differ.
      {"iPhone 1", "6128GB", "黑色", "J", "iphone16", ""},
  };
  sortProducts(products);
  std::string order;
  for (const ProductInfo& p : products) order += p.Code;
  // "SE" < "Se"; " Max" < "1TB" < "256GB"; " Pro" < "128GB" (a space sorts
  // before a digit); 夜 (E5 A4 9C) < 星 (E6 98 9F). A and J tie.
  EXPECT_THAT(order, ::testing::AnyOf("FGEDBAJCHI", "FGEDBJACHI"));
}

TEST(SortProductsTest, EveryIPhone16AfterEveryIPhone16Pro) {
  std::vector<ProductInfo> products;
  for (const char* capacity : {"128GB", "256GB", "512GB", "1TB"}) {
    products.push_back({"iPhone 16", capacity, "黑色", "", "iphone16", ""});
    products.push_back({"iPhone 16 Pro", capacity, "黑色钛金属", "", "iphone16pro", ""});
  }
  sortProducts(products);
  for (size_t i = 0; i < products.size(); ++i) {
    EXPECT_EQ(products[i].Model, i < 4 ? "iPhone 16 Pro" : "iPhone 16") << i;
  }
}

TEST(CatalogProductsTest, FlattensNormalisesAndSorts) {
  std::map<std::string, std::vector<ProductInfo>> groups = {
      {"Z", {{"Apple Watch Series 12", "42mm", "铝金属 · rosegold · GPS", "W1", "watchs12", "/p"}}},
      {"A",
       {{"iPhone Duo", "512GB", "Night Sky", "P2", "iphoneduo", ""},
        {"iPhone Duo", "256GB", "Lavender", "P1", "iphoneduo", ""}}},
  };
  std::vector<ProductInfo> products = catalogProducts(groups);
  ASSERT_EQ(products.size(), 3u);
  EXPECT_EQ(products[0].Code, "W1");
  EXPECT_EQ(products[0].Color, "铝金属 · 金色 · GPS");  // the colour part is translated
  EXPECT_EQ(products[1].Color, "Lavender");
  EXPECT_EQ(products[2].Color, "夜空色");
  EXPECT_EQ(flattenProducts(groups).size(), 3u);
  EXPECT_EQ(flattenProducts(groups)[0].Color, "Night Sky");  // flattening alone changes nothing
}

TEST(CatalogJsonTest, KeysAndEmptyLists) {
  Catalog empty;
  EXPECT_EQ(DumpJson(ToJson(empty)), R"({"areas":[],"stores":[],"products":[]})");

  Catalog one{{SupportedAreas()[0]}, {{"R320", "北京-三里屯", "", "", ""}}, {}};
  EXPECT_EQ(DumpJson(ToJson(one)),
            R"({"areas":[{"Title":"中国大陆","Locale":"zh_CN","ShortCode":"cn"}],)"
            R"("stores":[{"StoreNumber":"R320","CityStoreName":"北京-三里屯","Province":"",)"
            R"("City":"","District":""}],"products":[]})");
}

}  // namespace
}  // namespace pickwell
