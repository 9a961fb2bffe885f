/*
 * Builds the page's catalogue from stores and product groups. Stores are merged by StoreNumber.
 * Product groups are flattened, their colours are normalised, and the list is sorted by a joined
 * text key that is compared without building the text. catalogProducts runs flattenProducts,
 * NormalizeProductColor and sortProducts in that order, so the sort sees the translated colours.
 */
#include "catalog/catalog.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "catalog/colors.h"

namespace pickwell {

OrderedJson ToJson(const Catalog& catalog) {
  return OrderedJson{{"areas", ToJsonArray(catalog.Areas)},
                     {"stores", ToJsonArray(catalog.Stores)},
                     {"products", ToJsonArray(catalog.Products)}};
}

std::vector<Store> mergeStores(const std::vector<Store>& base, const std::vector<Store>& incoming) {
  std::vector<Store> merged = base;
  std::unordered_map<std::string, size_t> index;
  // Maps each StoreNumber to its position in merged, so an incoming store with a known number
  // updates that entry in place.
  for (size_t i = 0; i < merged.size(); ++i) index[merged[i].StoreNumber] = i;

  auto overwrite = [](std::string& field, const std::string& value) {
    // An empty incoming field never clears what the base holds.
    if (!value.empty()) field = value;
  };
  for (const Store& store : incoming) {
    if (store.StoreNumber.empty()) continue;
    auto known = index.find(store.StoreNumber);
    if (known == index.end()) {
      // New numbers are indexed as they are appended, so a second incoming store with the same
      // number updates the first one instead of adding a copy.
      index[store.StoreNumber] = merged.size();
      merged.push_back(store);
      continue;
    }
    Store& target = merged[known->second];
    overwrite(target.CityStoreName, store.CityStoreName);
    overwrite(target.Province, store.Province);
    overwrite(target.City, store.City);
    overwrite(target.District, store.District);
  }
  return merged;
}

std::vector<ProductInfo> flattenProducts(
    const std::map<std::string, std::vector<ProductInfo>>& groups) {
  std::vector<ProductInfo> products;
  for (const auto& [name, entries] : groups) {
    products.insert(products.end(), entries.begin(), entries.end());
  }
  return products;
}

namespace {

// Compares a.Model+a.Capacity+a.Color with the same text of b, byte by byte,
// without building either text.
bool sortKeyLess(const ProductInfo& a, const ProductInfo& b) {
  const std::string_view left[] = {a.Model, a.Capacity, a.Color};
  const std::string_view right[] = {b.Model, b.Capacity, b.Color};
  // li and ri pick the current field on each side, and lpos and rpos the offset within it; the
  // loops below skip exhausted and empty fields.
  size_t li = 0, lpos = 0, ri = 0, rpos = 0;
  for (;;) {
    while (li < 3 && lpos == left[li].size()) ++li, lpos = 0;
    while (ri < 3 && rpos == right[ri].size()) ++ri, rpos = 0;
    // Once a side runs out of bytes, it is less only if the other side still has bytes left; equal
    // texts are not less.
    if (li == 3 || ri == 3) return li == 3 && ri < 3;
    // Compares the longest run that both current fields still share. For example, Model "ab" and
    // Capacity "c" against Model "a" and Capacity "bd" compare the runs "a"/"a", "b"/"b" and
    // "c"/"d", so "abc" < "abd", just as the joined texts would.
    size_t n = std::min(left[li].size() - lpos, right[ri].size() - rpos);
    int c = left[li].substr(lpos, n).compare(right[ri].substr(rpos, n));
    if (c != 0) return c < 0;
    lpos += n;
    rpos += n;
  }
}

}  // namespace

void sortProducts(std::vector<ProductInfo>& products) {
  std::sort(products.begin(), products.end(), sortKeyLess);
}

std::vector<ProductInfo> catalogProducts(
    const std::map<std::string, std::vector<ProductInfo>>& groups) {
  std::vector<ProductInfo> products = flattenProducts(groups);
  for (ProductInfo& product : products) product.Color = NormalizeProductColor(product.Color);
  sortProducts(products);
  return products;
}

}  // namespace pickwell
