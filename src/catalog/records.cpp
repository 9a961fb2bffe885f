#include "catalog/records.h"

namespace pickwell {

Result<void> FromJson(const Json& value, Area& out) {
  return FieldReader(value, "Area")
      .Field("Title", out.Title)
      .Field("Locale", out.Locale)
      .Field("ShortCode", out.ShortCode)
      .Finish();
}

Result<void> FromJson(const Json& value, Store& out) {
  return FieldReader(value, "Store")
      .Field("StoreNumber", out.StoreNumber)
      .Field("CityStoreName", out.CityStoreName)
      .Field("Province", out.Province)
      .Field("City", out.City)
      .Field("District", out.District)
      .Finish();
}

Result<void> FromJson(const Json& value, Product& out) {
  return FieldReader(value, "Product")
      .Field("Title", out.Title)
      .Field("Type", out.Type)
      .Field("Code", out.Code)
      .Field("PurchasePath", out.PurchasePath)
      .Finish();
}

Result<void> FromJson(const Json& value, ProductInfo& out) {
  return FieldReader(value, "ProductInfo")
      .Field("Model", out.Model)
      .Field("Capacity", out.Capacity)
      .Field("Color", out.Color)
      .Field("Code", out.Code)
      .Field("Type", out.Type)
      .Field("PurchasePath", out.PurchasePath)
      .Finish();
}

OrderedJson ToJson(const Area& area) {
  return OrderedJson{{"Title", area.Title}, {"Locale", area.Locale}, {"ShortCode", area.ShortCode}};
}

OrderedJson ToJson(const Store& store) {
  return OrderedJson{{"StoreNumber", store.StoreNumber},
                     {"CityStoreName", store.CityStoreName},
                     {"Province", store.Province},
                     {"City", store.City},
                     {"District", store.District}};
}

OrderedJson ToJson(const Product& product) {
  return OrderedJson{{"Title", product.Title},
                     {"Type", product.Type},
                     {"Code", product.Code},
                     {"PurchasePath", product.PurchasePath}};
}

OrderedJson ToJson(const ProductInfo& info) {
  return OrderedJson{{"Model", info.Model}, {"Capacity", info.Capacity},
                     {"Color", info.Color}, {"Code", info.Code},
                     {"Type", info.Type},   {"PurchasePath", info.PurchasePath}};
}

}  // namespace pickwell
