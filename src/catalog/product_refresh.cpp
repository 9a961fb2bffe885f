/*
 * Builds the product half of a refresh. FetchProductData walks kProductSeries in order, reads each
 * page with the watch reader or the metrics reader, and keeps each non-empty result under its
 * group name. mergeProducts folds fetched entries into an existing list, keyed by part number.
 */
#include "catalog/product_refresh.h"

#include <unordered_map>

#include "base/log.h"
#include "catalog/areas.h"
#include "catalog/catalog.h"
#include "catalog/colors.h"
#include "catalog/product_import.h"
#include "catalog/watch_import.h"

namespace pickwell {

const ProductSeries kProductSeries[6] = {
    {"iPhone Duo", "/shop/buy-iphone/iphone-duo", kTypeIPhoneDuo, false},
    {"iPhone 18 Pro", "/shop/buy-iphone/iphone-18-pro", kTypeIPhone18Pro, false},
    {"iPhone 16", "/shop/buy-iphone/iphone-16", kTypeIPhone16, false},
    {"Apple Watch Series 12", "/shop/buy-watch/apple-watch", kTypeWatchS12, true},
    {"Apple Watch SE 3", "/shop/buy-watch/apple-watch-se", kTypeWatchSE3, true},
    {"Apple Watch Ultra 4", "/shop/buy-watch/apple-watch-ultra", kTypeWatchUltra4, true},
};

Result<ProductData> FetchProductData(const Context& ctx, const std::string& storeBaseURL,
                                     std::string_view areaCode, Clock& clock) {
  ProductData data{
      .UpdateTime = FormatDateTime(clock.Now()), .AreaCode = std::string(areaCode), .Products = {}};

  for (const ProductSeries& series : kProductSeries) {
    // The application is ending: asking for the remaining pages only delays it.
    if (auto ended = ctx.Err()) return Fail(*ended);
    std::string url = storeBaseURL + std::string(series.path);
    auto products = series.watch ? fetchWatchProducts(ctx, url, series.group, series.type, clock)
                                 : fetchSeriesProducts(ctx, url, series.type, clock);
    if (!products) {
      Logf("Failed to fetch %s: %v", series.group, products.error());
      continue;
    }
    // An empty series adds no group, so a group name never appears with an empty list.
    if (!products->empty()) data.Products[std::string(series.group)] = std::move(*products);
  }
  // Apart from cancellation, the fetch fails only when all six series fail or return nothing.
  if (data.Products.empty()) {
    return Fail(Errorf("no current products found for area %s", areaCode));
  }
  return data;
}

std::vector<ProductInfo> mergeProducts(const std::vector<ProductInfo>& base,
                                       const std::vector<ProductInfo>& incoming) {
  std::vector<ProductInfo> merged = base;
  std::unordered_map<std::string, size_t> byCode;
  // Indexes the base by code; a code repeated in base maps to its last position.
  for (size_t i = 0; i < merged.size(); ++i) byCode[merged[i].Code] = i;
  for (const ProductInfo& product : incoming) {
    if (product.Code.empty()) continue;
    ProductInfo normalized = product;
    normalized.Color = NormalizeProductColor(product.Color);
    if (auto known = byCode.find(product.Code); known != byCode.end()) {
      merged[known->second] = std::move(normalized);
    } else {
      // Recording the new index lets a later incoming entry with the same code replace this one
      // instead of being appended again.
      byCode[product.Code] = merged.size();
      merged.push_back(std::move(normalized));
    }
  }
  sortProducts(merged);
  return merged;
}

}  // namespace pickwell
