#include "catalog/product_import.h"

#include <gtest/gtest.h>

#include "import_fixtures.h"

namespace pickwell {
namespace {

using testing::ImportFixture;

TEST(ParseProductInfoTest, SplitsNames) {
  struct Case {
    const char* name;
    const char* type;
    ProductInfo want;  // Code is always "P1"
  } cases[] = {
      {"iPhone 16 128GB Pink", "iphone16", {"iPhone 16", "128GB", "粉色", "P1", "iphone16", ""}},
      {"iPhone 18 Pro Max 1TB Burgundy",
       "iphone18pro",
       {"iPhone 18 Pro Max", "1TB", "勃艮第酒红色", "P1", "iphone18promax", ""}},
      {"iPhone 16 Plus 256GB Space Black Titanium",
       "iphone16",
       {"iPhone 16 Plus", "256GB", "黑色钛金属", "P1", "iphone16plus", ""}},
      // "GB" on its own is the capacity word.
      {"iPhone 16 Pro 128 GB Black",
       "iphone16",
       {"iPhone 16 Pro 128", "GB", "黑色", "P1", "iphone16", ""}},
      {"iPhone\u00a016\u3000128GB  Pink\u00a0",
       "iphone16",
       {"iPhone 16", "128GB", "粉色", "P1", "iphone16", ""}},
      {"iPhone Duo 512GB Lavender",
       "iphoneduo",
       {"iPhone Duo", "512GB", "Lavender", "P1", "iphoneduo", ""}},
      {"iPhone Duo 256GB", "iphoneduo", {"iPhone Duo", "256GB", "", "P1", "iphoneduo", ""}},
      // No model words, no capacity word, too few words, empty name.
      {"256GB iPhone Duo Black", "iphoneduo", {"", "", "", "P1", "iphoneduo", ""}},
      {"\u2009 256GB Black", "iphoneduo", {"", "", "", "P1", "iphoneduo", ""}},
      {"Apple Watch 42mm Black", "watchs12", {"", "", "", "P1", "watchs12", ""}},
      {"iPhone 16 128gb Pink", "iphone16", {"", "", "", "P1", "iphone16", ""}},
      {"iPhone 256GB", "iphone16", {"", "", "", "P1", "iphone16", ""}},
      {"", "iphone16", {"", "", "", "P1", "iphone16", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(parseProductInfo(c.name, "P1", c.type), c.want) << c.name;
}

TEST(ParseMetricsProductsTest, KeepsCompleteEntriesInDocumentOrder) {
  ::testing::internal::CaptureStderr();
  auto duo = parseMetricsProducts(ImportFixture("iphone-duo.html"), "iphoneduo");
  std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(duo) << duo.error().message();
  EXPECT_EQ(*duo, (std::vector<ProductInfo>{
                      {"iPhone Duo", "256GB", "夜空色", "MK1F4LL/A", "iphoneduo", ""},
                      {"iPhone Duo", "512GB", "星光白色", "MK1G4LL/A", "iphoneduo", ""},
                      {"iPhone Duo", "1TB", "Lavender", "MK1J4LL/A", "iphoneduo", ""},
                  }));
  EXPECT_NE(log.find("Found product: SKU=IPHONEDUO-256, PartNumber=MK1H4LL/A, "
                     "Name=iPhone Duo 256GB\n"),
            std::string::npos)
      << log;

  // Upper-case tag and single-quoted identifier.
  auto pro = parseMetricsProducts(ImportFixture("iphone-18-pro.html"), "iphone18pro");
  ASSERT_TRUE(pro) << pro.error().message();
  ASSERT_EQ(pro->size(), 3u);
  EXPECT_EQ((*pro)[0].Type, "iphone18pro");
  EXPECT_EQ((*pro)[1], (ProductInfo{"iPhone 18 Pro Max", "1TB", "勃艮第酒红色", "MP2B4LL/A",
                                    "iphone18promax", ""}));
}

TEST(ParseMetricsProductsTest, Failures) {
  struct Case {
    std::string page;
    std::string error;
  } cases[] = {
      {"<script id=\"other\">{}</script>", "metrics data not found in HTML"},
      {"<script id=metrics>{}</script>", "metrics data not found in HTML"},
      {"<script id=\"metrics\">{\"data\":{\"products\":[}}</script>",
       "failed to parse metrics data: json: "},
      {"<script id=\"metrics\">{\"data\":{\"products\":{}}}</script>",
       "failed to parse metrics data: json: "},
      {"<script id=\"metrics\">{\"data\":{\"products\":[{\"partNumber\":\"X\",\"name\":\"iPhone "
       "Duo 256GB\"},{\"name\":\"iPhone Duo 256GB Black\"}]}}</script>",
       "no products found in metrics data"},
  };
  for (const Case& c : cases) {
    ::testing::internal::CaptureStderr();
    auto products = parseMetricsProducts(c.page, "iphoneduo");
    ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(products) << c.page;
    EXPECT_TRUE(products.error().message().starts_with(c.error)) << products.error().message();
  }
}

}  // namespace
}  // namespace pickwell
