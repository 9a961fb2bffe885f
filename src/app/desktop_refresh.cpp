// Desktop: the catalogue refresh from Apple's pages.
#include <thread>

#include "app/desktop.h"
#include "apple/store_urls.h"
#include "catalog/areas.h"
#include "catalog/catalog_cache.h"
#include "catalog/product_refresh.h"
#include "catalog/store_directory.h"

namespace pickwell {

// Refuses while monitoring runs, otherwise refreshes; when either download failed the caller gets
// only the error, though the partly refreshed catalogue has already been stored.
Result<Catalog> Desktop::RefreshCatalog(const std::string& areaCode) {
  {
    MutexLock lock(mu);
    if (state.running) return Fail("请先暂停监控，再更新目录");
  }
  CatalogRefresh refresh = refreshCatalog(areaCode);
  if (refresh.error) return Fail(*refresh.error);
  return std::move(*refresh.catalog);
}

Desktop::CatalogRefresh Desktop::refreshCatalog(const std::string& areaCode) {
  // The current catalogue is the base that downloads merge into, so a failed download leaves its
  // half unchanged.
  auto current = GetCatalog(areaCode);
  if (!current) return {.error = current.error()};

  // The store list does not depend on the product pages, so both downloads
  // run at once. Both end when the application does.
  std::optional<Result<std::vector<Store>>> fetchedStores;
  std::thread storeTask(
      [&] { fetchedStores = fetchStoreDirectory(ctx, endpoints_.appleStoreCN, areaCode, clock_); });
  auto fetchProducts = [&]() -> Result<ProductData> {
    auto storeBase = appleStoreBaseURL(endpoints_, areaCode);
    if (!storeBase) return Fail(storeBase.error());
    return FetchProductData(ctx, *storeBase, areaCode, clock_);
  };
  Result<ProductData> fetchedProducts = fetchProducts();
  // Joining here guarantees the thread has assigned fetchedStores before it is dereferenced below.
  storeTask.join();

  std::vector<ProductInfo> products = current->Products;
  if (fetchedProducts) {
    products = mergeProducts(products, flattenProducts(fetchedProducts->Products));
  }
  std::vector<Store> stores = current->Stores;
  if (*fetchedStores) stores = mergeStores(stores, **fetchedStores);

  // The cache is written before the in-memory catalogue changes; if the write fails, nothing is
  // updated and the old catalogue stays.
  if (!settingsPath.empty()) {
    auto written = WriteCatalogCache(settingsPath, areaCode, stores, products, clock_.Now());
    if (!written) return {.error = written.error()};
  }

  Catalog refreshed{SupportedAreas(), std::move(stores), std::move(products)};
  {
    MutexLock lock(catalogMu);
    catalog[areaCode] = refreshed;
  }
  // Products are adopted only when their download succeeded.
  if (fetchedProducts) adoptCatalogProducts(areaCode, refreshed.Products);

  std::vector<Error> failures;
  if (!fetchedProducts) failures.push_back(Errorf("产品：%w", fetchedProducts.error()));
  if (!*fetchedStores) failures.push_back(Errorf("门店：%w", fetchedStores->error()));
  CatalogRefresh result{.catalog = std::move(refreshed)};
  // One failure is returned as it is; with two, their messages are joined by a newline and the
  // product failure is wrapped.
  if (failures.size() == 1) result.error = failures[0];
  if (failures.size() == 2) {
    result.error = Error(failures[0].message() + "\n" + failures[1].message(), failures[0]);
  }
  return result;
}

}  // namespace pickwell
