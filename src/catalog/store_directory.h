// Store directory import: the current Apple retail stores of one area, read
// from Apple's public store-list page. That one page lists the stores of
// every locale inside a JSON document in its "__NEXT_DATA__" script element.
//
// Thread safety: the functions keep no state (the page pattern is compiled
// once and shared read-only) and may run on any thread.
#pragma once

#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/context.h"
#include "base/error.h"
#include "catalog/records.h"

namespace pickwell {

// Bytes of the store-list page that are read; the rest is cut off.
inline constexpr size_t kStoreDirectoryPageLimit = size_t(8) << 20;

// Downloads the store-list page (on the host of the mainland-China store
// `chinaStoreURL`, for every area) and reads the stores of the area's locale;
// 15 s on `clock`, and ends early when `ctx` does.
Result<std::vector<Store>> fetchStoreDirectory(const Context& ctx, const std::string& chinaStoreURL,
                                               std::string_view areaCode, Clock& clock);

// Reads the stores of `locale` from the page, in page order; duplicates are
// kept for the merge to fold.
Result<std::vector<Store>> parseStoreDirectory(std::string_view page, std::string_view locale);

}  // namespace pickwell
