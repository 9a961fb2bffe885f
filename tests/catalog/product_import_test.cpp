/*
 * Tests the product import from series pages. parseProductInfo splits a product name into model,
 * capacity and colour. parseMetricsProducts reads the entries of a page's metrics script and keeps
 * the complete ones. fetchProductPage and fetchSeriesProducts download a page with fixed browser
 * headers and a size limit. Parse tests feed fixture text directly, while fetch tests start a
 * FakeAppleSite so the requests it received can be inspected. Standard error is captured around
 * calls that log, so the log can be checked or dropped.
 */
#include "catalog/product_import.h"

#include <gtest/gtest.h>

#include "import_fixtures.h"

namespace pickwell {
namespace {

using testing::ImportFixture;

// The model is every word before the first word ending in upper-case GB or TB, that word is the
// capacity, and the rest is the colour. The colour is given a Chinese name when known and kept as
// typed otherwise. The type can be widened from the model: Pro Max under iphone18pro gives
// iphone18promax, and Plus under iphone16 gives iphone16plus. Non-breaking, ideographic and
// doubled spaces split words like one space. A capacity word that comes first, is missing or is
// lower-case, or a one-word model, gives empty fields.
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
  // Code is always passed through as P1 and PurchasePath stays empty.
  for (const Case& c : cases) EXPECT_EQ(parseProductInfo(c.name, "P1", c.type), c.want) << c.name;
}

// The duo fixture yields three records in the page's order. The log line for MK1H4LL/A, whose name
// has no colour, shows that this entry was found yet left out of the result.
TEST(ParseMetricsProductsTest, KeepsCompleteEntriesInDocumentOrder) {
  ::testing::internal::CaptureStderr();
  auto duo = parseMetricsProducts(ImportFixture("iphone-duo.html"), "iphoneduo");
  // Capture ends before any ASSERT can return early, so a failing test never leaves stderr
  // redirected.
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
  // The first entry keeps the series type, and the second's Pro Max model widens it.
  EXPECT_EQ((*pro)[0].Type, "iphone18pro");
  EXPECT_EQ((*pro)[1], (ProductInfo{"iPhone 18 Pro Max", "1TB", "勃艮第酒红色", "MP2B4LL/A",
                                    "iphone18promax", ""}));
}

// Each page must be refused with an error starting with the given text. A script with another id,
// or an unquoted id, counts as no metrics data. Malformed JSON, or a products value that is not an
// array, gives the decoder's message after the prefix. If no entry is complete, here because one
// has a name without colour and one has no part number, the page is refused as having no products.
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
    // Only the prefix is compared, so the decoder's own detail after "json: " is not pinned.
    EXPECT_TRUE(products.error().message().starts_with(c.error)) << products.error().message();
  }
}

using testing::FakeAppleSite;
using testing::FakeResponse;

// fetchSeriesProducts downloads the series page and parses it like parseMetricsProducts, giving
// the fixture's two records. The server's request log then shows one request carrying the fixed
// User-Agent, Accept and zh-CN Accept-Language headers.
TEST(FetchProductPageTest, SendsTheBrowserHeadersAndReadsTheSeries) {
  FakeAppleSite apple;
  apple.Serve("/shop/buy-iphone/iphone-16", "iphone-16.html");

  ::testing::internal::CaptureStderr();
  auto products = fetchSeriesProducts(Context::Background(),
                                      apple.server.BaseURL() + "/shop/buy-iphone/iphone-16",
                                      "iphone16", apple.clock);
  ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(products) << products.error().message();
  EXPECT_EQ(*products, (std::vector<ProductInfo>{
                           {"iPhone 16", "128GB", "粉色", "MYEA3LL/A", "iphone16", ""},
                           {"iPhone 16 Plus", "256GB", "群青色", "MYEB3LL/A", "iphone16plus", ""},
                       }));

  // RequestsTo counts only requests for this path, so exactly one fetch was made.
  auto requests = apple.server.RequestsTo("/shop/buy-iphone/iphone-16");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Header("User-Agent"),
            "Pickwell/2.0.29 (+https://github.com/Norvane/pickwell-15)");
  EXPECT_EQ(requests[0].Header("Accept"),
            "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
  EXPECT_EQ(requests[0].Header("Accept-Language"), "zh-CN,zh;q=0.9");
}

// The 302 is followed to /gone, which has no handler, so its 404 is what is reported. A body one
// byte over kProductPageLimit is refused, while one of exactly the limit comes back whole, so the
// limit is inclusive. Port 1 on loopback has nothing listening, so the transport error comes back
// with the request-failed prefix.
TEST(FetchProductPageTest, Failures) {
  FakeAppleSite apple;
  apple.server.On("/redirected", FakeResponse{.status = 302, .headers = {{"Location", "/gone"}}});
  apple.server.On("/huge", FakeResponse{.body = std::string(kProductPageLimit + 1, 'x')});
  apple.server.On("/limit", FakeResponse{.body = std::string(kProductPageLimit, 'x')});
  std::string base = apple.server.BaseURL();

  struct Case {
    std::string path;
    std::string error;
  } cases[] = {
      {"/missing", "status code: 404"},
      {"/redirected", "status code: 404"},  // redirects are followed
      {"/huge", "product page larger than 16 MiB"},
  };
  for (const Case& c : cases) {
    auto page = fetchProductPage(Context::Background(), base + c.path, apple.clock);
    ASSERT_FALSE(page) << c.path;
    EXPECT_EQ(page.error().message(), c.error);
  }
  auto atLimit = fetchProductPage(Context::Background(), base + "/limit", apple.clock);
  ASSERT_TRUE(atLimit) << atLimit.error().message();
  // The full body of exactly the limit is returned, not cut short.
  EXPECT_EQ(atLimit->size(), kProductPageLimit);

  auto unreachable =
      fetchProductPage(Context::Background(), "https://127.0.0.1:1/shop", apple.clock);
  ASSERT_FALSE(unreachable);
  EXPECT_TRUE(unreachable.error().message().starts_with("request failed: Get "))
      << unreachable.error().message();
}

}  // namespace
}  // namespace pickwell
