/*
 * Reads and writes an area's two cache files, and uses nothing unless the product file carries the
 * integer format marker. readProductCache tells a file that is absent from one that exists but is
 * unusable, so ReadCatalogCache logs only when it drops an existing cache. The store file is read
 * only after the product file proves to be of the current format.
 */
#include "catalog/catalog_cache.h"

#include "base/files.h"
#include "base/log.h"

namespace pickwell {

namespace {

constexpr std::string_view kFormatKey = "cache_format";

// The product cache and whether it carries the current format. A file that
// cannot be read or parsed has no format.
struct ProductCacheFile {
  bool found = false;
  bool current = false;
  std::optional<ProductData> data;
};

ProductCacheFile readProductCache(const std::string& settingsPath, std::string_view code) {
  auto text = ReadFile(ProductCachePath(settingsPath, code), kMaxDataFileBytes);
  // An absent or unreadable file counts as not found, so nothing is logged for it.
  if (!text) return {};
  auto parsed = ParseJson(*text);
  // A file that exists but is not JSON counts as found with no format, so it is dropped with the
  // diagnostic line.
  if (!parsed) return {.found = true, .current = false, .data = std::nullopt};
  const Json* format = FindMember(*parsed, kFormatKey);
  ProductCacheFile file{.found = true, .current = false, .data = std::nullopt};
  // The marker must be an integer equal to kCatalogCacheFormat; a string "2" does not match.
  file.current = format != nullptr && format->is_number_integer() && *format == kCatalogCacheFormat;
  ProductData data;
  // A current file may still carry no data, when its groups fail to decode, name another area or
  // are empty. Then only the stores may be used.
  if (DecodeValue(*parsed, data, "ProductData") && data.AreaCode == code &&
      !data.Products.empty()) {
    file.data = std::move(data);
  }
  return file;
}

}  // namespace

std::string CatalogCacheDir(const std::string& settingsPath) {
  return JoinPath(DirName(settingsPath), "catalogs");
}

std::string ProductCachePath(const std::string& settingsPath, std::string_view code) {
  return JoinPath(CatalogCacheDir(settingsPath), std::string(code) + ".json");
}

std::string StoreCachePath(const std::string& settingsPath, std::string_view code) {
  return JoinPath(CatalogCacheDir(settingsPath), std::string(code) + "-stores.json");
}

CatalogCache ReadCatalogCache(const std::string& settingsPath, std::string_view code) {
  ProductCacheFile products = readProductCache(settingsPath, code);
  if (!products.current) {
    if (products.found) {
      Logf("Dropped the catalogue cache of %s: written by an older build", code);
    }
    return {};
  }
  CatalogCache cache{.products = std::move(products.data), .stores = std::nullopt};
  if (auto text = ReadFile(StoreCachePath(settingsPath, code), kMaxDataFileBytes)) {
    // A store file that is missing or does not decode leaves stores empty without failing the
    // read.
    if (auto stores = DecodeJson<std::vector<Store>>(*text, "stores")) {
      cache.stores = std::move(*stores);
    }
  }
  return cache;
}

Result<void> WriteCatalogCache(const std::string& settingsPath, std::string_view areaCode,
                               const std::vector<Store>& stores,
                               const std::vector<ProductInfo>& products, SystemTime now) {
  if (auto made = MakeDirs(CatalogCacheDir(settingsPath), kCatalogCacheDirMode); !made) {
    return made;
  }
  if (auto written = WriteFile(StoreCachePath(settingsPath, areaCode),
                               DumpJson(ToJsonArray(stores)), kCatalogCacheFileMode);
      !written) {
    return written;
  }
  ProductData cache{
      .UpdateTime = FormatRFC3339Local(now), .AreaCode = std::string(areaCode), .Products = {}};
  // Groups are keyed by Model, and each group keeps the order its products had in the list.
  for (const ProductInfo& product : products) cache.Products[product.Model].push_back(product);
  OrderedJson document = ToJson(cache);
  // The marker is added after ToJson, so it follows the ProductData keys in the written document.
  document[std::string(kFormatKey)] = kCatalogCacheFormat;
  return WriteFile(ProductCachePath(settingsPath, areaCode), DumpJson(document),
                   kCatalogCacheFileMode);
}

}  // namespace pickwell
