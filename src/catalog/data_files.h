// The store and product data formats and their loaders.
//
// Store data come from the built-in text of the area when there is one, else
// from <working directory>/data/store/store_<code>.json. Product data come
// from the first of <executable folder>/data/product/product_data_<code>.json
// and <working directory>/data/product/product_data_<code>.json that exists,
// else from the built-in text: a product file overrides the built-in
// products, while built-in stores override a store file.
//
// Thread safety: the loaders keep no state and may be called from any thread.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "catalog/records.h"

namespace pickwell {

// A store list: the built-in store texts and the store data files.
struct StoreData {
  std::string UpdateTime;     // "update_time": informative only
  std::string AreaCode;       // "area_code": informative only
  std::vector<Store> Stores;  // "stores": in catalogue order
};

// Products grouped by series (or by model in the cache file); readers only
// flatten the groups.
struct ProductData {
  std::string UpdateTime;  // "update_time": informative only
  std::string AreaCode;    // "area_code": checked only when the cache is read
  std::map<std::string, std::vector<ProductInfo>> Products;  // "products"
};

Result<void> FromJson(const Json& value, StoreData& out);
Result<void> FromJson(const Json& value, ProductData& out);
OrderedJson ToJson(const StoreData& data);
OrderedJson ToJson(const ProductData& data);  // groups in ascending key order

// The folders the data files are looked for in. An empty field means the
// process's own folder, found at each load.
struct DataFolders {
  std::string executableDir;  // folder of the running executable
  std::string workingDir;     // working directory
};

// Data files larger than this are refused rather than read into memory.
inline constexpr size_t kMaxDataFileBytes = size_t(32) << 20;

Result<StoreData> LoadStoreData(std::string_view code, const DataFolders& folders = {});
Result<ProductData> LoadProductData(std::string_view code, const DataFolders& folders = {});

}  // namespace pickwell
