// Desktop: the catalogue of an area, assembled once and kept.
#include "app/desktop.h"
#include "catalog/areas.h"
#include "catalog/catalog_cache.h"

namespace pickwell {

Result<Catalog> Desktop::GetCatalog(const std::string& areaCode) {
  auto area = areaFor(areaCode);
  if (!area) return Fail(area.error());

  MutexLock lock(catalogMu);
  if (auto filed = catalog.find(areaCode); filed != catalog.end()) return filed->second;

  // A cache from the last refresh beats the data files and built-in data, and
  // also stands in when they fail.
  Result<ProductData> products = LoadProductData(areaCode, dataFolders);
  CatalogCache cached;
  if (!settingsPath.empty()) cached = ReadCatalogCache(settingsPath, areaCode);
  if (cached.products) products = std::move(*cached.products);
  if (!products) return Fail(products.error());

  std::vector<Store> stores = storeService.ByArea(*area, dataFolders);
  if (cached.stores) stores = mergeStores(stores, *cached.stores);

  Catalog assembled{SupportedAreas(), std::move(stores), catalogProducts(products->Products)};
  catalog[areaCode] = assembled;
  return assembled;
}

}  // namespace pickwell
