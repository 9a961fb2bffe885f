// Catalog: one area's catalogue as the page receives it, and the operations
// that assemble and merge catalogues (shared by the catalogue service and the
// refresh).
//
// Thread safety: plain values and pure functions.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "catalog/records.h"

namespace pickwell {

struct Catalog {
  std::vector<Area> Areas;            // "areas": the whole area table, in table order
  std::vector<Store> Stores;          // "stores": in merge order
  std::vector<ProductInfo> Products;  // "products": sorted
};

// Keys "areas", "stores", "products"; empty lists are written as [].
OrderedJson ToJson(const Catalog& catalog);

// `base` updated by `incoming`, matched by StoreNumber: a known store takes
// the incoming CityStoreName, Province, City and District that are not empty;
// an unknown store is appended whole; an incoming store without a number is
// skipped. Base order first, then new stores in incoming order.
std::vector<Store> mergeStores(const std::vector<Store>& base, const std::vector<Store>& incoming);

// All entries of all groups, each group's entries in their order.
std::vector<ProductInfo> flattenProducts(
    const std::map<std::string, std::vector<ProductInfo>>& groups);

// Sorts in ascending byte order of Model, Capacity and Color written one
// after the other ("iPhone Duo256GB夜空色"); not stable.
void sortProducts(std::vector<ProductInfo>& products);

// The catalogue's product list from product groups: flattened, every colour
// through NormalizeProductColor, sorted.
std::vector<ProductInfo> catalogProducts(
    const std::map<std::string, std::vector<ProductInfo>>& groups);

}  // namespace pickwell
