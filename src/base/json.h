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
//   void WriteJson(JsonWriter& w, const Record& record);  // same text, no tree
// A record lists its fields once, in a FieldTable that drives reading and
// both writers (ReadFields, WriteFields), so they cannot drift apart.
// The decoders read Json, or JsonView (base/json_view.h) for large documents
// read in place.
//
// Thread safety: all functions are pure and may be called from any thread.
#pragma once

#include <concepts>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "base/json_writer.h"

namespace pickwell {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// Parses one JSON document. The error carries the parser's message.
Result<Json> ParseJson(std::string_view text);
Result<OrderedJson> ParseOrderedJson(std::string_view text);

// Fails when arrays and objects in `text` nest deeper than `maxDepth`: a
// cheap pass before parsing a file whose nesting, parsed, would take many
// times its size in memory.
Result<void> CheckJsonDepth(std::string_view text, int maxDepth);

// The member for `key`: exact match first, else the first member equal to it
// without regard to letter case; nullptr when none.
const Json* FindMember(const Json& object, std::string_view key);
const OrderedJson* FindMember(const OrderedJson& object, std::string_view key);

// "string", "number", "object", "array", "bool" or "null".
const char* JsonKindName(const Json& value);

// A value the decoders read: Json, or JsonView, which offers the same
// reading interface.
template <typename V>
concept JsonValue = requires(const V& value) {
  { value.is_null() } -> std::same_as<bool>;
  { value.is_array() } -> std::same_as<bool>;
  { value.is_object() } -> std::same_as<bool>;
};

// Error for a value of the wrong kind, naming where it was found.
template <JsonValue V>
Error WrongKind(const V& value, std::string_view where, std::string_view wanted) {
  return Errorf("json: cannot read %s into %s (want %s)", JsonKindName(value), where, wanted);
}

// Decoders for plain values and containers; records supply FromJson.
Result<void> DecodeValue(const Json& value, std::string& out, std::string_view where);
Result<void> DecodeValue(const Json& value, bool& out, std::string_view where);
Result<void> DecodeValue(const Json& value, long long& out, std::string_view where);
// Keeps the value as it is, for members read later or not at all.
Result<void> DecodeValue(const Json& value, Json& out, std::string_view where);

template <JsonValue V, typename T>
Result<void> DecodeValue(const V& value, T& out, std::string_view where);

template <JsonValue V, typename T>
Result<void> DecodeValue(const V& value, std::vector<T>& out, std::string_view where) {
  if (value.is_null()) {
    out.clear();
    return {};
  }
  if (!value.is_array()) return Fail(WrongKind(value, where, "array"));
  std::vector<T> items;
  items.reserve(value.size());
  for (const auto& item : value) {
    if (auto r = DecodeValue(item, items.emplace_back(), where); !r) return r;
  }
  out = std::move(items);
  return {};
}

template <JsonValue V, typename T>
Result<void> DecodeValue(const V& value, std::map<std::string, T>& out, std::string_view where) {
  if (value.is_null()) {
    out.clear();
    return {};
  }
  if (!value.is_object()) return Fail(WrongKind(value, where, "object"));
  for (const auto& member : value.items()) {
    std::string key(member.key());
    T decoded{};
    auto existing = out.find(key);
    if (existing != out.end()) decoded = existing->second;
    if (auto r = DecodeValue(member.value(), decoded, where); !r) return r;
    out[key] = std::move(decoded);
  }
  return {};
}

// Records: delegate to the record's FromJson; null leaves it unchanged.
template <JsonValue V, typename T>
Result<void> DecodeValue(const V& value, T& out, std::string_view where) {
  if (value.is_null()) return {};
  if (!value.is_object()) return Fail(WrongKind(value, where, "object"));
  return FromJson(value, out);
}

// Reads the fields of one JSON object into a record, stopping at the first
// type error. Usage:
//   FieldReader r(value, "Store");
//   r.Field("StoreNumber", out.StoreNumber).Field("City", out.City);
//   return r.Finish();
template <JsonValue V>
class FieldReader {
 public:
  FieldReader(const V& object, std::string_view typeName) : object_(object), typeName_(typeName) {}

  template <typename T>
  FieldReader& Field(std::string_view key, T& out) {
    if (!error_) {
      if (auto member = FindMember(object_, key)) {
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
  const V& object_;
  std::string_view typeName_;
  std::optional<Error> error_;
};

// One field of a record: its JSON key and the member it fills.
template <typename Record, typename T>
struct JsonField {
  std::string_view key;
  T Record::*member;
};

template <typename Record, typename T>
constexpr JsonField<Record, T> Field(std::string_view key, T Record::*member) {
  return {key, member};
}

// The fields of a record in declared (writing) order, with the name its read
// errors use. Usage:
//   constexpr FieldTable kStoreFields("Store", Field("StoreNumber", &Store::StoreNumber),
//                                     Field("City", &Store::City));
template <typename Record, typename... T>
struct FieldTable {
  constexpr explicit FieldTable(std::string_view name, JsonField<Record, T>... fields)
      : typeName(name), fields(fields...) {}
  std::string_view typeName;
  std::tuple<JsonField<Record, T>...> fields;
};

// Reads the table's fields of one JSON object into `out` (FieldReader's rules).
template <JsonValue V, typename Record, typename... T>
Result<void> ReadFields(const V& value, const FieldTable<Record, T...>& table, Record& out) {
  FieldReader<V> reader(value, table.typeName);
  std::apply([&](const auto&... field) { (reader.Field(field.key, out.*field.member), ...); },
             table.fields);
  return reader.Finish();
}

template <typename T>
inline constexpr bool kIsOptional = false;
template <typename T>
inline constexpr bool kIsOptional<std::optional<T>> = true;

// The JSON form of a plain value, JSON as it is, an optional (null when
// empty), a list, a map (keys in ascending order) or a record (its ToJson).
template <typename T>
OrderedJson EncodeValue(const T& value) {
  if constexpr (std::is_same_v<T, std::string> || std::is_arithmetic_v<T> ||
                std::is_same_v<T, OrderedJson>) {
    return value;
  } else if constexpr (kIsOptional<T>) {
    return value ? EncodeValue(*value) : OrderedJson(nullptr);
  } else if constexpr (requires {
                         typename T::value_type;
                         value.begin()->second;
                       }) {
    OrderedJson object = OrderedJson::object();
    for (const auto& [key, item] : value) object[key] = EncodeValue(item);
    return object;
  } else if constexpr (requires { value.begin(); }) {
    OrderedJson array = OrderedJson::array();
    for (const auto& item : value) array.push_back(EncodeValue(item));
    return array;
  } else {
    return ToJson(value);
  }
}

// Writes the table's fields of `record` as one JSON object, in table order.
template <typename Record, typename... T>
OrderedJson WriteFields(const FieldTable<Record, T...>& table, const Record& record) {
  OrderedJson object = OrderedJson::object();
  std::apply(
      [&](const auto&... field) {
        ((object[std::string(field.key)] = EncodeValue(record.*field.member)), ...);
      },
      table.fields);
  return object;
}

// Writes a value the way EncodeValue then DumpJson would, without the tree:
// records through their own WriteJson.
template <typename T>
void WriteValue(JsonWriter& w, const T& value) {
  if constexpr (std::is_same_v<T, std::string>) {
    w.String(value);
  } else if constexpr (std::is_same_v<T, bool>) {
    w.Bool(value);
  } else if constexpr (std::is_integral_v<T>) {
    w.Integer(value);
  } else if constexpr (kIsOptional<T>) {
    if (value) {
      WriteValue(w, *value);
    } else {
      w.Null();
    }
  } else if constexpr (requires {
                         typename T::value_type;
                         value.begin()->second;
                       }) {
    w.BeginObject();
    for (const auto& [key, item] : value) {
      w.Key(key);
      WriteValue(w, item);
    }
    w.EndObject();
  } else if constexpr (requires { value.begin(); }) {
    w.BeginArray();
    for (const auto& item : value) WriteValue(w, item);
    w.EndArray();
  } else {
    WriteJson(w, value);
  }
}

// Writes the table's fields of `record` as one JSON object, in table order,
// except that the member named `key` is written by `writeMember(w)` instead.
template <typename Record, typename... T, typename WriteMember>
void WriteFields(JsonWriter& w, const FieldTable<Record, T...>& table, const Record& record,
                 std::string_view key, WriteMember writeMember) {
  w.BeginObject();
  std::apply(
      [&](const auto&... field) {
        ((w.Key(field.key),
          field.key == key ? writeMember(w) : WriteValue(w, record.*field.member)),
         ...);
      },
      table.fields);
  w.EndObject();
}

// Writes the table's fields of `record` as one JSON object, in table order:
// the same text as DumpJson(WriteFields(table, record)).
template <typename Record, typename... T>
void WriteFields(JsonWriter& w, const FieldTable<Record, T...>& table, const Record& record) {
  WriteFields(w, table, record, std::string_view(), [](JsonWriter&) {});
}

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
