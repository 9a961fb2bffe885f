// JSON reading and writing with the rules every record of the program follows.
//
// Reading: an object key matches a field when it equals the field's key, or
// failing that equals it without regard to letter case; unknown keys are
// ignored; a missing key or a null value leaves the field as it was; a value
// of the wrong JSON type fails the whole read with a clear message.
//
// Records take part by providing, in their own namespace:
//   Result<void> FromJson(const Json& value, Record& out);
//   OrderedJson ToJson(const Record& record);   // keys in declared order
// FromJson implementations use FieldReader.
//
// Thread safety: all functions are pure and may be called from any thread.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.h"

namespace pickwell {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// Parses one JSON document. The error carries the parser's message.
Result<Json> ParseJson(std::string_view text);
Result<OrderedJson> ParseOrderedJson(std::string_view text);
// Parses a large document of which only some members matter: object members
// whose key equals none of `keys` without regard to letter case are skipped
// without being built. What FieldReader reads with those keys is the same as
// from the whole document.
Result<Json> ParseJsonKeeping(std::string_view text, const std::vector<std::string_view>& keys);
// Parses the one JSON value at the start of `text` (white space may come
// first) and ignores whatever follows it, for documents embedded in pages.
Result<Json> ParseJsonPrefix(std::string_view text);

// The member for `key`: exact match first, else the first member equal to it
// without regard to letter case; nullptr when none.
const Json* FindMember(const Json& object, std::string_view key);
const OrderedJson* FindMember(const OrderedJson& object, std::string_view key);

// "string", "number", "object", "array", "bool" or "null".
const char* JsonKindName(const Json& value);

// Error for a value of the wrong kind, naming where it was found.
Error WrongKind(const Json& value, std::string_view where, std::string_view wanted);

// Decoders for plain values and containers; records supply FromJson.
Result<void> DecodeValue(const Json& value, std::string& out, std::string_view where);
Result<void> DecodeValue(const Json& value, bool& out, std::string_view where);
Result<void> DecodeValue(const Json& value, long long& out, std::string_view where);
// Keeps the value as it is, for members read later or not at all.
Result<void> DecodeValue(const Json& value, Json& out, std::string_view where);

template <typename T>
Result<void> DecodeValue(const Json& value, T& out, std::string_view where);

template <typename T>
Result<void> DecodeValue(const Json& value, std::vector<T>& out, std::string_view where) {
  if (value.is_null()) {
    out.clear();
    return {};
  }
  if (!value.is_array()) return Fail(WrongKind(value, where, "array"));
  std::vector<T> items(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    if (auto r = DecodeValue(value[i], items[i], where); !r) return r;
  }
  out = std::move(items);
  return {};
}

template <typename T>
Result<void> DecodeValue(const Json& value, std::map<std::string, T>& out, std::string_view where) {
  if (value.is_null()) {
    out.clear();
    return {};
  }
  if (!value.is_object()) return Fail(WrongKind(value, where, "object"));
  for (const auto& [key, item] : value.items()) {
    T decoded{};
    auto existing = out.find(key);
    if (existing != out.end()) decoded = existing->second;
    if (auto r = DecodeValue(item, decoded, where); !r) return r;
    out[key] = std::move(decoded);
  }
  return {};
}

// Records: delegate to the record's FromJson; null leaves it unchanged.
template <typename T>
Result<void> DecodeValue(const Json& value, T& out, std::string_view where) {
  if (value.is_null()) return {};
  if (!value.is_object()) return Fail(WrongKind(value, where, "object"));
  return FromJson(value, out);
}

// Reads the fields of one JSON object into a record, stopping at the first
// type error. Usage:
//   FieldReader r(value, "Store");
//   r.Field("StoreNumber", out.StoreNumber).Field("City", out.City);
//   return r.Finish();
class FieldReader {
 public:
  FieldReader(const Json& object, std::string_view typeName)
      : object_(object), typeName_(typeName) {}

  template <typename T>
  FieldReader& Field(std::string_view key, T& out) {
    if (!error_) {
      if (const Json* member = FindMember(object_, key)) {
        std::string where = std::string(typeName_) + "." + std::string(key);
        if (auto r = DecodeValue(*member, out, where); !r) error_ = r.error();
      }
    }
    return *this;
  }

  Result<void> Finish() const {
    if (error_) return Fail(*error_);
    return {};
  }

 private:
  const Json& object_;
  std::string_view typeName_;
  std::optional<Error> error_;
};

// Parses `text` and decodes it into a T (a record, list or map).
template <typename T>
Result<T> DecodeJson(std::string_view text, std::string_view typeName) {
  auto parsed = ParseJson(text);
  if (!parsed) return Fail(parsed.error());
  T out{};
  if (auto r = DecodeValue(*parsed, out, typeName); !r) return Fail(r.error());
  return out;
}

// Serialises with `indent` spaces (-1 for compact). Invalid UTF-8 in texts is
// replaced by U+FFFD rather than failing.
std::string DumpJson(const OrderedJson& value, int indent = -1);

// Compact serialisation with "<", ">" and "&" written as \u003c, \u003e and
// \u0026, as HTML-safe JSON encoders do.
std::string DumpJsonHtmlSafe(const OrderedJson& value);

// A JSON array of records, in order.
template <typename T>
OrderedJson ToJsonArray(const std::vector<T>& items) {
  OrderedJson array = OrderedJson::array();
  for (const T& item : items) array.push_back(ToJson(item));
  return array;
}

}  // namespace pickwell
