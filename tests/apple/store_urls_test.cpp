/*
 * Tests the address builders for each store area (base, bag, pickup and purchase addresses), the
 * pickup query text, PickupFailureOf's search through wrapped errors, and StockRetryBackoff's
 * growth to a five-minute cap. The fixture fixes the two endpoints at example hosts, so every
 * expected address can be written out in full.
 */
#include "apple/store_urls.h"

#include <gtest/gtest.h>

#include "apple/pickup_query.h"

namespace pickwell {
namespace {

using namespace std::chrono_literals;

class StoreUrlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    endpoints.appleStoreCN = "https://cn.example";
    endpoints.appleStoreGlobal = "https://global.example";
  }
  Endpoints endpoints;
};

TEST_F(StoreUrlsTest, BaseAddressPerArea) {
  struct Case {
    std::string area;
    std::string want;
  };
  // cn uses its own endpoint as is, us the bare global one, and every other area the global one
  // plus "/<code>".
  for (const Case& c : std::vector<Case>{{"cn", "https://cn.example"},
                                         {"us", "https://global.example"},
                                         {"hk", "https://global.example/hk"},
                                         {"jp", "https://global.example/jp"},
                                         {"sg", "https://global.example/sg"},
                                         {"uk", "https://global.example/uk"},
                                         {"au", "https://global.example/au"}}) {
    auto base = appleStoreBaseURL(endpoints, c.area);
    ASSERT_TRUE(base) << c.area;
    EXPECT_EQ(*base, c.want);
  }
  EXPECT_EQ(*ShoppingBagURL(endpoints, "hk"), "https://global.example/hk/shop/bag");
  EXPECT_EQ(*pickupMessagesURL(endpoints, "us", "pl=true&store=R1"),
            "https://global.example/shop/retail/pickup-message?pl=true&store=R1");
  // Codes are case-sensitive, and every builder gives the same message for an unsupported one.
  for (std::string bad : {"CN", "tw", ""}) {
    std::string want = "unsupported area code: " + bad;
    EXPECT_EQ(appleStoreBaseURL(endpoints, bad).error().message(), want);
    EXPECT_EQ(ShoppingBagURL(endpoints, bad).error().message(), want);
    EXPECT_EQ(pickupMessagesURL(endpoints, bad, "pl=true").error().message(), want);
    EXPECT_EQ(ProductPurchaseURL(endpoints, bad, "no-such-type", "", "").error().message(), want)
        << "the area is checked before the type";
  }
}

Product Part(std::string code) {
  Product product;
  product.Code = std::move(code);
  return product;
}

TEST_F(StoreUrlsTest, PickupQueryText) {
  Product a = Part("AAA11CH/A"), b = Part("BBB22CH/A");
  struct Case {
    std::string area;
    std::string storeNumber, district;
    std::vector<Product> products;
    std::string want;
  };
  // jp always sends location= with the district, even an empty one, plus its cppart; cn sends
  // location= only for the six ASCII digits "200062", and five or seven digits, Chinese text or
  // full-width digits fall back to store=; hk, us and au always use store=.
  std::vector<Case> cases = {
      {"hk",
       "R100",
       "200062",
       {a, b},
       "pl=true&mts.0=regular&parts.0=AAA11CH%2FA&mts.1=regular&parts.1=BBB22CH%2FA&store=R100"},
      {"jp",
       "R079",
       "104-0061",
       {a},
       "pl=true&mts.0=regular&parts.0=AAA11CH%2FA&location=104-0061&cppart=UNLOCKED_JP"},
      {"jp",
       "R079",
       "",
       {a},
       "pl=true&mts.0=regular&parts.0=AAA11CH%2FA&location=&cppart=UNLOCKED_JP"},
      {"cn", "R683", "200062", {}, "pl=true&location=200062"},
      {"cn", "R683", "20006", {}, "pl=true&store=R683"},
      {"cn", "R683", "2000621", {}, "pl=true&store=R683"},
      {"cn", "R683", "", {}, "pl=true&store=R683"},
      {"cn", "R683", "朝阳区", {}, "pl=true&store=R683"},
      {"cn", "R683", "２０００６２", {}, "pl=true&store=R683"},
      {"us", "R001", "200062", {}, "pl=true&store=R001"},
      {"au", "R 2", "2000", {}, "pl=true&store=R+2"},
  };
  for (const Case& c : cases) {
    Store store;
    store.StoreNumber = c.storeNumber;
    store.District = c.district;
    EXPECT_EQ(pickupQuery(c.area, store, c.products), c.want) << c.area << " " << c.district;
  }
}

TEST_F(StoreUrlsTest, PurchaseAddresses) {
  struct Case {
    std::string type, part, path;
    std::string want;  // address, or error message
  };
  // Spaces and slashes are trimmed from part numbers (" /MYW33CH/A/ " gives MYW33CH/A); watch
  // types ignore the part and take a path that must stay under their own family's page, with their
  // default page when the path is empty.
  std::vector<Case> cases = {
      {"iphone16pro", " /MYW33CH/A/ ", "", "https://cn.example/shop/product/MYW33CH/A"},
      {"iphoneduo", "MG0A4CH/A", "ignored", "https://cn.example/shop/product/MG0A4CH/A"},
      {"iphone18promax", " // ", "", "part number is empty"},
      {"watchs12", "", "", "https://cn.example/shop/buy-watch/apple-watch"},
      {"watchs12", "", " /shop/buy-watch/apple-watch/42mm-gps ",
       "https://cn.example/shop/buy-watch/apple-watch/42mm-gps"},
      {"watchs12", "", "/shop/buy-watch/apple-watch-se",
       "invalid purchase path for product type watchs12"},
      {"watchse3", "", "/shop/buy-watch/apple-watch",
       "invalid purchase path for product type watchse3"},
      {"watchultra4", "", "", "https://cn.example/shop/buy-watch/apple-watch-ultra"},
      {"watchultra4", "", "https://evil.example/x",
       "invalid purchase path for product type watchultra4"},
      {"ipad", "X", "", "unsupported product type: ipad"},
      // A part known only by its number: its product page, as for an iPhone.
      {"", "MJFN4LS/A", "", "https://cn.example/shop/product/MJFN4LS/A"},
  };
  for (const Case& c : cases) {
    auto url = ProductPurchaseURL(endpoints, "cn", c.type, c.part, c.path);
    EXPECT_EQ(url ? *url : url.error().message(), c.want) << c.type << " " << c.path;
  }
}

TEST(PickupFailureOfTest, LooksThroughEveryCause) {
  using Kind = PickupFailure::Kind;
  // Two levels of %w wrapping; the failure keeps the full outer message while its kind comes from
  // the innermost error.
  Error wrappedTwice = Errorf("query: %w", Errorf("HTTP %d: %w", 403, errStockRestricted));
  EXPECT_EQ(PickupFailureOf(wrappedTwice),
            (PickupFailure{Kind::kRestricted, "query: HTTP 403: " + errStockRestricted.message()}));
  EXPECT_EQ(PickupFailureOf(errStockRestricted).kind, Kind::kRestricted);
  EXPECT_EQ(PickupFailureOf(Errorf("HTTP 541: %w", errBrowserVerification)).kind,
            Kind::kBrowserVerification);
  // Kinds are found by error identity, so a new Error with the same text is only kFailed.
  EXPECT_EQ(PickupFailureOf(Error(errStockRestricted.message())).kind, Kind::kFailed)
      << "the same text is not the same error";
  EXPECT_EQ(PickupFailureOf(Error("stock endpoint returned HTTP 404")).kind, Kind::kFailed);
  EXPECT_EQ(errStockRestricted.message(), "Apple 库存接口暂不可用或受限，打开商品页不能解除该状态");
  EXPECT_EQ(errBrowserVerification.message(), "Apple Store requires browser verification");
}

TEST(StockRetryBackoffTest, GrowsToFiveMinutes) {
  struct Case {
    std::chrono::nanoseconds previous, want;
  };
  // Below 60s the result is 60s (59s gives 60s, not 118s); from 60s it doubles up to 300s, so 149s
  // gives 298s and 150s reaches the cap.
  for (const Case& c : std::vector<Case>{{0s, 60s},
                                         {59s, 60s},
                                         {60s, 120s},
                                         {120s, 240s},
                                         {149s, 298s},
                                         {150s, 300s},
                                         {240s, 300s},
                                         {300s, 300s}}) {
    EXPECT_EQ(StockRetryBackoff(c.previous), c.want) << c.previous.count();
  }
  std::chrono::nanoseconds d{0};
  std::vector<long> run;
  // Feeding each result back in from zero gives 60, 120, 240, then 300 twice once the cap is
  // reached.
  for (int i = 0; i < 5; ++i) run.push_back((d = StockRetryBackoff(d)) / 1s);
  EXPECT_EQ(run, (std::vector<long>{60, 120, 240, 300, 300}));
}

}  // namespace
}  // namespace pickwell
