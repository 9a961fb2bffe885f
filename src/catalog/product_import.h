// Product page import: the iPhones on sale in one area, read from the
// "metrics" document of Apple's buying pages, and the page download shared
// with the watch import.
//
// Thread safety: the functions keep no state (tables and patterns are
// read-only) and may run on any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/context.h"
#include "base/error.h"
#include "catalog/records.h"

namespace pickwell {

// Largest product page read; a longer one fails rather than filling memory.
inline constexpr size_t kProductPageLimit = size_t(16) << 20;

// Downloads one product page with a client of its own (10 s on `clock`, no
// proxy, no cookies or connections kept); ends early when `ctx` does.
Result<std::string> fetchProductPage(const Context& ctx, const std::string& url, Clock& clock);

// fetchProductPage, then parseMetricsProducts.
Result<std::vector<ProductInfo>> fetchSeriesProducts(const Context& ctx, const std::string& url,
                                                     std::string_view typeCode, Clock& clock);

// The products of the page's metrics document that name a model, a capacity
// and a colour, in document order.
Result<std::vector<ProductInfo>> parseMetricsProducts(std::string_view page,
                                                      std::string_view typeCode);

// Splits an English product name ("iPhone 18 Pro Max 1TB Burgundy") into
// model, capacity and Chinese colour; fields it cannot fill stay empty.
ProductInfo parseProductInfo(std::string_view name, std::string_view partNumber,
                             std::string_view typeCode);

// The type code of a model name, or empty text for a model the table lacks.
std::string_view productTypeForModel(std::string_view model);

}  // namespace pickwell
