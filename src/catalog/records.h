// The catalogue records shared by the whole program: Area, Store, Product and
// ProductInfo. Every field is UTF-8 text and is written to JSON under its own
// field name, in declared order.
//
// Thread safety: plain values.
#pragma once

#include <string>
#include <vector>

#include "base/json.h"
#include "base/json_writer.h"

namespace pickwell {

// One supported sales area.
struct Area {
  std::string Title;      // Chinese display name, e.g. "中国大陆"
  std::string Locale;     // Apple's locale, e.g. "zh_CN"
  std::string ShortCode;  // area code used everywhere else, e.g. "cn"
  bool operator==(const Area&) const = default;
};

// One Apple retail store.
struct Store {
  std::string StoreNumber;    // "R" and three digits, the store's identity
  std::string CityStoreName;  // city and store name joined by "-"
  std::string Province;
  std::string City;
  std::string District;  // district name or postal code
  bool operator==(const Store&) const = default;
};

// The product of one monitored target.
struct Product {
  std::string Title;         // Model, Capacity and Color joined by single spaces
  std::string Type;          // product type code
  std::string Code;          // Apple part number
  std::string PurchasePath;  // watches: purchase-page path; phones: empty
  bool operator==(const Product&) const = default;
};

// One catalogue entry (one part number).
struct ProductInfo {
  std::string Model;
  std::string Capacity;
  std::string Color;
  std::string Code;
  std::string Type;
  std::string PurchasePath;
  bool operator==(const ProductInfo&) const = default;
};

Result<void> FromJson(const Json& value, Area& out);
Result<void> FromJson(const Json& value, Store& out);
Result<void> FromJson(const Json& value, Product& out);
Result<void> FromJson(const Json& value, ProductInfo& out);

OrderedJson ToJson(const Area& area);
OrderedJson ToJson(const Store& store);
OrderedJson ToJson(const Product& product);
OrderedJson ToJson(const ProductInfo& info);

// The same objects as ToJson, written straight into a larger answer.
void WriteJson(JsonWriter& w, const Area& area);
void WriteJson(JsonWriter& w, const Store& store);
void WriteJson(JsonWriter& w, const Product& product);

}  // namespace pickwell
