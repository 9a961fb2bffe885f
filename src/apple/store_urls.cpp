/*
 * Builds the store addresses and pickup-question query strings that the stock checker sends, and
 * chooses the cool-down after a refusal. appleStoreBaseURL is the only place an area code is
 * checked. pickupMessagesURL, ShoppingBagURL and ProductPurchaseURL all start from it and pass its
 * failure on unchanged. pickupQuery joins the per-part parameters with the location chosen by
 * pickupLocationQuery, and stockResultKey forms the map keys under which answers are stored.
 */
#include "apple/store_urls.h"

#include <algorithm>

#include "base/text.h"
#include "catalog/areas.h"

namespace pickwell {

const Error errStockRestricted =
    Error::Sentinel("Apple 库存接口暂不可用或受限，打开商品页不能解除该状态");
const Error errBrowserVerification = Error::Sentinel("Apple Store requires browser verification");

namespace {

using namespace std::chrono_literals;

// Exactly six ASCII digits.
bool IsMainlandPostalCode(std::string_view district) {
  // A district with a letter, a space or a seventh digit is not a postal code, so the caller falls
  // back to the store number.
  return district.size() == 6 &&
         std::all_of(district.begin(), district.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

Result<std::string> appleStoreBaseURL(const Endpoints& endpoints, std::string_view areaCode) {
  if (areaCode == "cn") return endpoints.appleStoreCN;
  if (areaCode == "us") return endpoints.appleStoreGlobal;
  // Other supported areas sit one path level under the global base, so "jp" gives appleStoreGlobal
  // + "/jp". An upper-case code such as "JP" matches nothing and fails.
  for (std::string_view prefixed : {"hk", "jp", "sg", "uk", "au"}) {
    if (areaCode == prefixed) return endpoints.appleStoreGlobal + "/" + std::string(areaCode);
  }
  return Fail(Errorf("unsupported area code: %s", areaCode));
}

Result<std::string> pickupMessagesURL(const Endpoints& endpoints, std::string_view areaCode,
                                      std::string_view query) {
  auto base = appleStoreBaseURL(endpoints, areaCode);
  // The failed Result is returned as is, so callers see the "unsupported area code" error.
  if (!base) return base;
  return Sprintf("%s/shop/retail/pickup-message?%s", *base, query);
}

Result<std::string> ShoppingBagURL(const Endpoints& endpoints, std::string_view areaCode) {
  auto base = appleStoreBaseURL(endpoints, areaCode);
  if (!base) return base;
  return *base + "/shop/bag";
}

Result<std::string> ProductPurchaseURL(const Endpoints& endpoints, std::string_view areaCode,
                                       std::string_view productType, std::string_view partNumber,
                                       std::string_view purchasePath) {
  auto base = appleStoreBaseURL(endpoints, areaCode);
  if (!base) return base;
  // A non-empty watch path prefix marks a watch type. Its trimmed purchase path falls back to that
  // prefix when empty.
  if (std::string_view prefix = WatchSeriesPath(productType); !prefix.empty()) {
    std::string_view path = TrimSpace(purchasePath);
    if (path.empty()) path = prefix;
    // The path must be the prefix itself or continue it with "/". With a prefix "/a", both "/a"
    // and "/a/b" pass, but "/ab" fails.
    bool underPrefix =
        path.starts_with(prefix) && (path.size() == prefix.size() || path[prefix.size()] == '/');
    if (!underPrefix) return Fail(Errorf("invalid purchase path for product type %s", productType));
    return *base + std::string(path);
  }
  // A product known only by its part number has no type yet.
  if (IsIPhoneType(productType) || productType.empty()) {
    // Slashes at both ends are stripped so the part joins the base with exactly one. " /MYW33CH/A/
    // " becomes "MYW33CH/A", and the inner slash is kept.
    std::string_view part = TrimSpace(partNumber);
    while (!part.empty() && part.front() == '/') part.remove_prefix(1);
    while (!part.empty() && part.back() == '/') part.remove_suffix(1);
    if (part.empty()) return Fail("part number is empty");
    return Sprintf("%s/shop/product/%s", *base, part);
  }
  return Fail(Errorf("unsupported product type: %s", productType));
}

std::string pickupLocationQuery(std::string_view areaCode, std::string_view storeNumber,
                                std::string_view district) {
  // Only Japan, and mainland China when the district is six digits, ask by location. A mainland
  // district such as a city name falls back to the store number.
  if (areaCode == "jp" || (areaCode == "cn" && IsMainlandPostalCode(district))) {
    return "location=" + QueryEscape(district);
  }
  return "store=" + QueryEscape(storeNumber);
}

std::string pickupQuery(std::string_view areaCode, const Store& store,
                        const std::vector<Product>& products) {
  std::string query = "pl=true";
  for (size_t i = 0; i < products.size(); ++i) {
    // Parts are numbered from 0 in list order, so two products give mts.0, parts.0, mts.1 and
    // parts.1.
    query += Sprintf("&mts.%d=regular&parts.%d=%s", i, i, QueryEscape(products[i].Code));
  }
  query += "&" + pickupLocationQuery(areaCode, store.StoreNumber, store.District);
  if (areaCode == "jp") query += "&cppart=UNLOCKED_JP";
  return query;
}

std::string stockResultKey(std::string_view storeNumber, std::string_view partNumber) {
  std::string key;
  // Reserved to the exact final length (store, ".", part), so the two appends do not reallocate.
  key.reserve(storeNumber.size() + 1 + partNumber.size());
  key.append(storeNumber).push_back('.');
  key.append(partNumber);
  return key;
}

std::chrono::nanoseconds StockRetryBackoff(std::chrono::nanoseconds previous) {
  return nextStockRetryBackoff(previous);
}

std::chrono::nanoseconds nextStockRetryBackoff(std::chrono::nanoseconds previous) {
  // Any cool-down under a minute, including zero for a store never refused, restarts at 60 s. A
  // previous 100 s doubles to 200 s, and from 150 s on the result stays 300 s.
  if (previous < 60s) return 60s;
  if (previous < 150s) return previous * 2;
  return 300s;
}

}  // namespace pickwell
