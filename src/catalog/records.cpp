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

void WriteJson(JsonWriter& w, const Area& area) {
  w.BeginObject();
  w.Member("Title", area.Title);
  w.Member("Locale", area.Locale);
  w.Member("ShortCode", area.ShortCode);
  w.EndObject();
}

void WriteJson(JsonWriter& w, const Store& store) {
  w.BeginObject();
  w.Member("StoreNumber", store.StoreNumber);
  w.Member("CityStoreName", store.CityStoreName);
  w.Member("Province", store.Province);
  w.Member("City", store.City);
  w.Member("District", store.District);
  w.EndObject();
}

void WriteJson(JsonWriter& w, const Product& product) {
  w.BeginObject();
  w.Member("Title", product.Title);
  w.Member("Type", product.Type);
  w.Member("Code", product.Code);
  w.Member("PurchasePath", product.PurchasePath);
  w.EndObject();
}

}  // namespace pickwell
