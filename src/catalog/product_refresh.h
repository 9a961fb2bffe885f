// The product half of a catalogue refresh: the six series pages of an area
// read into product groups and the merge of fetched products into a
// catalogue. The cache the refresh leaves is written by catalog/catalog_cache.
//
// Thread safety: the functions keep no state and may run on any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "catalog/data_files.h"
#include "catalog/records.h"

namespace pickwell {

// One series page a refresh visits.
struct ProductSeries {
  std::string_view group;  // group name of the fetched products ("iPhone 18 Pro")
  std::string_view path;   // below the area's store address
  std::string_view type;   // type code given to the reader
  bool watch;              // read as a watch page (else by its metrics)
};

// The six series in the order they are fetched: three iPhone, three watch.
extern const ProductSeries kProductSeries[6];

// Fetches the series pages of the area below `storeBaseURL` (the area's
// store address) one after the other. A failing series is logged ("Failed to
// fetch %s: %v") and left out; fails only when no series gives a product or
// `ctx` ends.
Result<ProductData> FetchProductData(const Context& ctx, const std::string& storeBaseURL,
                                     std::string_view areaCode, Clock& clock);

// `base` with `incoming` merged in by Code: a known code is replaced whole,
// a new one appended; incoming colours pass through NormalizeProductColor,
// entries without a code are skipped. The result is sorted as catalogues are.
std::vector<ProductInfo> mergeProducts(const std::vector<ProductInfo>& base,
                                       const std::vector<ProductInfo>& incoming);

}  // namespace pickwell
