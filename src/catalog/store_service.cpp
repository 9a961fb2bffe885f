/*
 * StoreService::ByArea caches stores per locale. LoadStoreData's stores are used when non-empty,
 * else the built-in table; a locale in neither returns empty and is not cached.
 */
#include "catalog/store_service.h"

#include "base/log.h"
#include "catalog/builtin_data.h"

namespace pickwell {

std::vector<Store> StoreService::ByArea(const Area& area, const DataFolders& folders) {
  // Returns a copy of the cached list. A cached locale is never loaded again.
  if (auto cached = byLocale_.find(area.Locale); cached != byLocale_.end()) return cached->second;

  auto loaded = LoadStoreData(area.ShortCode, folders);
  if (loaded && !loaded->Stores.empty()) {
    return byLocale_[area.Locale] = std::move(loaded->Stores);
  }
  // A load that worked but found no stores has no error to show.
  Logf("Failed to load store data for %s: %v", area.ShortCode,
       loaded ? std::string("<nil>") : loaded.error().message());

  const auto& table = BuiltinStoreTable();
  if (auto builtin = table.find(area.Locale); builtin != table.end()) {
    return byLocale_[area.Locale] = builtin->second;
  }
  return {};
}

}  // namespace pickwell
