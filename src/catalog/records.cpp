/*
 * Binds the four record types to JSON through one field table per type. Each FromJson, ToJson and
 * WriteJson overload passes the same table to ReadFields or WriteFields, so a type's keys and
 * their order are defined in one place.
 */
#include "catalog/records.h"

namespace pickwell {
namespace {

// Keys equal the member names, and entries follow declaration order, as records.h promises. A
// member left out of a table is neither read nor written by these functions.
constexpr FieldTable kAreaFields("Area", Field("Title", &Area::Title),
                                 Field("Locale", &Area::Locale),
                                 Field("ShortCode", &Area::ShortCode));

constexpr FieldTable kStoreFields("Store", Field("StoreNumber", &Store::StoreNumber),
                                  Field("CityStoreName", &Store::CityStoreName),
                                  Field("Province", &Store::Province), Field("City", &Store::City),
                                  Field("District", &Store::District));

constexpr FieldTable kProductFields("Product", Field("Title", &Product::Title),
                                    Field("Type", &Product::Type), Field("Code", &Product::Code),
                                    Field("PurchasePath", &Product::PurchasePath));

// A new ProductInfo member needs an entry here to reach JSON. No WriteJson overload uses this
// table; only ToJson and FromJson do.
constexpr FieldTable kProductInfoFields("ProductInfo", Field("Model", &ProductInfo::Model),
                                        Field("Capacity", &ProductInfo::Capacity),
                                        Field("Color", &ProductInfo::Color),
                                        Field("Code", &ProductInfo::Code),
                                        Field("Type", &ProductInfo::Type),
                                        Field("PurchasePath", &ProductInfo::PurchasePath));

}  // namespace

Result<void> FromJson(const Json& value, Area& out) {
  return ReadFields(value, kAreaFields, out);
}
Result<void> FromJson(const Json& value, Store& out) {
  return ReadFields(value, kStoreFields, out);
}
Result<void> FromJson(const Json& value, Product& out) {
  return ReadFields(value, kProductFields, out);
}
Result<void> FromJson(const Json& value, ProductInfo& out) {
  return ReadFields(value, kProductInfoFields, out);
}

OrderedJson ToJson(const Area& area) {
  return WriteFields(kAreaFields, area);
}
OrderedJson ToJson(const Store& store) {
  return WriteFields(kStoreFields, store);
}
OrderedJson ToJson(const Product& product) {
  return WriteFields(kProductFields, product);
}
OrderedJson ToJson(const ProductInfo& info) {
  return WriteFields(kProductInfoFields, info);
}

// Writes into an existing JsonWriter with the same table as ToJson, so both forms produce the same
// keys in the same order.
void WriteJson(JsonWriter& w, const Area& area) {
  WriteFields(w, kAreaFields, area);
}
void WriteJson(JsonWriter& w, const Store& store) {
  WriteFields(w, kStoreFields, store);
}
void WriteJson(JsonWriter& w, const Product& product) {
  WriteFields(w, kProductFields, product);
}

}  // namespace pickwell
