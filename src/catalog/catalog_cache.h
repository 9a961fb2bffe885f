// The catalogue cache beside the settings file, written by the refresh and
// read when an area's catalogue is first assembled:
//   <settings folder>/catalogs/<code>.json         ProductData, grouped by Model
//   <settings folder>/catalogs/<code>-stores.json  a bare array of Store
//
// Reading is forgiving: a cache that cannot be read, does not decode, belongs
// to another area or holds no product group is simply not used.
//
// Thread safety: pure functions; callers serialise writers of one area.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/data_files.h"
#include "catalog/records.h"

namespace pickwell {

// Mode of the cache folder and of the cache files (owner only).
inline constexpr unsigned kCatalogCacheDirMode = 0700;
inline constexpr unsigned kCatalogCacheFileMode = 0600;

// <folder of settingsPath>/catalogs
std::string CatalogCacheDir(const std::string& settingsPath);
// <cache folder>/<code>.json
std::string ProductCachePath(const std::string& settingsPath, std::string_view code);
// <cache folder>/<code>-stores.json
std::string StoreCachePath(const std::string& settingsPath, std::string_view code);

// The product cache of `code`, when it reads, decodes, names `code` as its
// area exactly and holds at least one group.
std::optional<ProductData> ReadProductCache(const std::string& settingsPath, std::string_view code);
// The store cache of `code`, when it reads and decodes as an array of Store.
std::optional<std::vector<Store>> ReadStoreCache(const std::string& settingsPath,
                                                 std::string_view code);

}  // namespace pickwell
