/*
 * Looks up data files embedded in the program by name, and decodes the built-in store table once.
 */
#include "catalog/builtin_data.h"

#include "base/log.h"

namespace pickwell {

const std::unordered_map<std::string, std::vector<Store>>& BuiltinStoreTable() {
  // The table is decoded only on the first call, and C++ initialises a function-local static once
  // even when callers arrive concurrently. Every later call returns the same map.
  static const auto table = [] {
    using Table = std::unordered_map<std::string, std::vector<Store>>;
    std::optional<std::string_view> text = FindEmbedded(BuiltinDataFiles(), "store_table.json");
    // A missing table file yields an empty table without a log line, unlike a decode failure.
    if (!text) return Table{};
    std::map<std::string, std::vector<Store>> decoded;
    auto parsed = ParseJson(*text);
    Result<void> r = parsed ? DecodeValue(*parsed, decoded, "store table") : Fail(parsed.error());
    if (!r) {
      // Only a broken build gets here; the catalogue then has no last resort.
      Logf("Failed to decode the built-in store table: %v", r.error().message());
      return Table{};
    }
    // Decoded through an ordered map, then copied into the unordered map that callers look up by
    // area.
    return Table(decoded.begin(), decoded.end());
  }();
  return table;
}

std::optional<std::string_view> GetStoreData(std::string_view code) {
  // For example, "hk" reads "stores/store_hk.json"; the result is empty when no such file is
  // embedded.
  return FindEmbedded(BuiltinDataFiles(), "stores/store_" + std::string(code) + ".json");
}

std::optional<std::string_view> GetProductData(std::string_view code) {
  return FindEmbedded(BuiltinDataFiles(), "products/product_data_" + std::string(code) + ".json");
}

}  // namespace pickwell
