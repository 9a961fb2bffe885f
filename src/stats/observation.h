// Stock observations: the anonymous record of one stock find that the program
// shares with the maker's statistics service once the alert has been shown.
//
// The upload runs on a caller's background thread, tries at most twice within
// 8 s and reports nothing: failures are silent by design, since neither the
// monitor nor the page may depend on the service.
//
// Thread safety: every function may be called from any thread; uploads share
// no state and may run at the same time.
#pragma once

#include <string>

#include <re2/re2.h>

#include "base/clock.h"
#include "base/context.h"
#include "base/endpoints.h"
#include "base/error.h"
#include "base/http.h"
#include "base/json.h"
#include "catalog/records.h"

namespace pickwell {

// One uploaded record; every member is sent, empty or not.
struct StockObservation {
  std::string area;         // area code, e.g. "cn"
  std::string province;     // the store's Province
  std::string city;         // the store's City, or the city part of its name
  std::string storeNumber;  // e.g. "R320"
  std::string storeName;    // the store's CityStoreName
  std::string model;        // from the product title, e.g. "iPhone 16 Pro"
  std::string capacity;     // e.g. "256GB" or "40mm"
  std::string color;
  std::string sku;         // the part number
  std::string detectedAt;  // UTC, RFC 3339 with whole seconds and "Z"
  bool operator==(const StockObservation&) const = default;
};

// Members area, province, city, store_number, store_name, model, capacity,
// color, sku, detected_at, in that order.
OrderedJson ToJson(const StockObservation& observation);

// Splits a product title into model, size and colour (groups 1 to 3).
const RE2& observationTitlePattern();

// The record of a find of `product` at `store` in the area at `detectedAt`.
StockObservation newStockObservation(const std::string& areaCode, SystemTime detectedAt,
                                     const Store& store, const Product& product);

// Where observations are posted: the statistics service's events path.
std::string observationUploadURL(const Endpoints& endpoints);

// One attempt: refuses incomplete records without sending, POSTs the record
// and drains at most 4096 bytes of the answer; fails unless the status is 2xx.
Result<void> sendStockObservation(const Context& ctx, HttpClient& client,
                                  const std::string& address, const StockObservation& observation);

// The whole upload: at most two attempts 1 s apart, 3 s per attempt, 8 s in
// all (every time measured by `clock`), redirects not followed. Ends early
// when `parent` ends.
void reportStockObservation(const Context& parent, const Endpoints& endpoints,
                            const StockObservation& observation, Clock& clock);

// Builds the record and uploads it; returns when the upload has ended.
void ReportPublicStock(const Context& parent, const Endpoints& endpoints,
                       const std::string& areaCode, SystemTime detectedAt, const Store& store,
                       const Product& product, Clock& clock);

}  // namespace pickwell
