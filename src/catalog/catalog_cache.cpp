#include "catalog/catalog_cache.h"

#include "base/files.h"

namespace pickwell {

std::string CatalogCacheDir(const std::string& settingsPath) {
  return JoinPath(DirName(settingsPath), "catalogs");
}

std::string ProductCachePath(const std::string& settingsPath, std::string_view code) {
  return JoinPath(CatalogCacheDir(settingsPath), std::string(code) + ".json");
}

std::string StoreCachePath(const std::string& settingsPath, std::string_view code) {
  return JoinPath(CatalogCacheDir(settingsPath), std::string(code) + "-stores.json");
}

std::optional<ProductData> ReadProductCache(const std::string& settingsPath,
                                            std::string_view code) {
  auto text = ReadFile(ProductCachePath(settingsPath, code), kMaxDataFileBytes);
  if (!text) return std::nullopt;
  auto data = DecodeJson<ProductData>(*text, "ProductData");
  if (!data || data->AreaCode != code || data->Products.empty()) return std::nullopt;
  return std::move(*data);
}

std::optional<std::vector<Store>> ReadStoreCache(const std::string& settingsPath,
                                                 std::string_view code) {
  auto text = ReadFile(StoreCachePath(settingsPath, code), kMaxDataFileBytes);
  if (!text) return std::nullopt;
  auto stores = DecodeJson<std::vector<Store>>(*text, "stores");
  if (!stores) return std::nullopt;
  return std::move(*stores);
}

}  // namespace pickwell
