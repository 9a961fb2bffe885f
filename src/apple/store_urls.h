// Apple online store addresses per area, the text of the pickup question, and
// the cool-down lengths of a refused store.
//
// Areas are the lower-case codes "cn", "hk", "jp", "sg", "us", "uk", "au";
// anything else fails with "unsupported area code: %s". The two base
// addresses are the caller's endpoints (appleStoreCN, appleStoreGlobal).
//
// Thread safety: every function is stateless and may be called from any
// thread; none blocks or touches the network.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/endpoints.h"
#include "base/error.h"
#include "catalog/records.h"

namespace pickwell {

// Result of a pickup question: stockResultKey → can be picked up now.
using PickupAvailability = std::map<std::string, bool>;

// The stock endpoint refused or is rate-limiting (risk control).
extern const Error errStockRestricted;
// The store wants a human check in a browser.
extern const Error errBrowserVerification;

// The area's store address without a trailing "/".
Result<std::string> appleStoreBaseURL(const Endpoints& endpoints, std::string_view areaCode);
// base + "/shop/retail/pickup-message?" + query.
Result<std::string> pickupMessagesURL(const Endpoints& endpoints, std::string_view areaCode,
                                      std::string_view query);
// base + "/shop/bag".
Result<std::string> ShoppingBagURL(const Endpoints& endpoints, std::string_view areaCode);
// The purchase page of a product: an iPhone, or a product known only by its
// part number (empty type), by part number; a watch by its purchase path
// (which must stay under the type's own path).
Result<std::string> ProductPurchaseURL(const Endpoints& endpoints, std::string_view areaCode,
                                       std::string_view productType, std::string_view partNumber,
                                       std::string_view purchasePath);

// "location=<district>" for Japan and for mainland postal codes, else
// "store=<store number>" (both escaped).
std::string pickupLocationQuery(std::string_view areaCode, std::string_view storeNumber,
                                std::string_view district);
// The query of one pickup question for one store and all listed parts, the
// list order numbering the parts.
std::string pickupQuery(std::string_view areaCode, const Store& store,
                        const std::vector<Product>& products);
// store number "." part number, e.g. "R683.MYW33CH/A".
std::string stockResultKey(std::string_view storeNumber, std::string_view partNumber);

// The next cool-down of a store after a restriction: 60 s, 120 s, 240 s,
// then 300 s for good.
std::chrono::nanoseconds StockRetryBackoff(std::chrono::nanoseconds previous);
std::chrono::nanoseconds nextStockRetryBackoff(std::chrono::nanoseconds previous);

}  // namespace pickwell
