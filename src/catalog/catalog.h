// Catalog: one area's catalogue as the page receives it.
//
// Thread safety: plain value.
#pragma once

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

}  // namespace pickwell
