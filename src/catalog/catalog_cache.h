// The catalogue cache beside the settings file, written by the refresh and
// read when an area's catalogue is first assembled:
//   <settings folder>/catalogs/<code>.json         ProductData, grouped by Model
//   <settings folder>/catalogs/<code>-stores.json  a bare array of Store
//
// The product cache also carries "cache_format". Caches of older builds lack
// it and may hold generated part numbers that Apple does not sell, so an
// area's cache without the current format is dropped whole (both files) and
// the area starts again from its built-in data and the next refresh. The
// refresh writes the store cache first, so a product cache of the current
// format vouches for the store cache beside it.
//
// Reading is otherwise forgiving: a cache that cannot be read, does not
// decode, belongs to another area or holds no product group is not used.
//
// Thread safety: pure functions; callers serialise writers of one area.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "catalog/data_files.h"
#include "catalog/records.h"

namespace pickwell {

// Mode of the cache folder and of the cache files (owner only).
inline constexpr unsigned kCatalogCacheDirMode = 0700;
inline constexpr unsigned kCatalogCacheFileMode = 0600;
// "cache_format" of the caches this build writes and accepts.
inline constexpr int kCatalogCacheFormat = 2;

// <folder of settingsPath>/catalogs
std::string CatalogCacheDir(const std::string& settingsPath);
// <cache folder>/<code>.json
std::string ProductCachePath(const std::string& settingsPath, std::string_view code);
// <cache folder>/<code>-stores.json
std::string StoreCachePath(const std::string& settingsPath, std::string_view code);

// What an area's cache holds that may be used.
struct CatalogCache {
  // The product cache, when it names the area exactly and holds a group.
  std::optional<ProductData> products;
  // The store cache, when it decodes as an array of Store.
  std::optional<std::vector<Store>> stores;
};

// Reads both cache files of `code`. Nothing is used unless the product cache
// is of the current format; dropping an older cache writes a diagnostic line.
CatalogCache ReadCatalogCache(const std::string& settingsPath, std::string_view code);

// Replaces both cache files of the area (compact JSON, mode 0600, in a
// folder made with mode 0700): first the stores as a bare array, then the
// products grouped by Model with the time of writing and the current
// format. The first failure is returned.
Result<void> WriteCatalogCache(const std::string& settingsPath, std::string_view areaCode,
                               const std::vector<Store>& stores,
                               const std::vector<ProductInfo>& products, SystemTime now);

}  // namespace pickwell
