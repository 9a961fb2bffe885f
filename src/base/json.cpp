/*
 * Parses JSON through nlohmann, turning parser exceptions into Fail results whose text has the
 * exception tag removed. Looks up object members by exact key first, then by key without regard to
 * case. A depth scan works on the raw text before any parse. Decoders leave the output untouched
 * on null and fail on a value of the wrong type. Writers serialise with invalid UTF-8 replaced,
 * with an HTML-safe variant.
 */
#include "base/json.h"

#include "base/text.h"

namespace pickwell {
namespace {

// nlohmann messages start with "[json.exception.parse_error.101] "; the rest
// is the useful part.
std::string CleanParserMessage(const char* what) {
  std::string_view text(what);
  if (!text.empty() && text.front() == '[') {
    // Everything up to and including the first "] " is dropped; without that marker the whole
    // message is kept after the "json: " prefix.
    size_t close = text.find("] ");
    if (close != std::string_view::npos) text.remove_prefix(close + 2);
  }
  return "json: " + std::string(text);
}

template <typename J>
Result<J> Parse(std::string_view text) {
  try {
    // Parse errors come back as exceptions; catching them here means no exception leaves ParseJson
    // or ParseOrderedJson.
    return J::parse(text.begin(), text.end());
  } catch (const nlohmann::json::exception& e) {
    return Fail(CleanParserMessage(e.what()));
  }
}

template <typename J>
const J* Find(const J& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  // Trying the exact key first means an exact match wins even when a case-insensitive match comes
  // earlier in the object; the fallback returns the first such member in iteration order.
  auto exact = object.find(std::string(key));
  if (exact != object.end()) return &*exact;
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (EqualFold(it.key(), key)) return &*it;
  }
  return nullptr;
}

}  // namespace

Result<Json> ParseJson(std::string_view text) {
  return Parse<Json>(text);
}
Result<OrderedJson> ParseOrderedJson(std::string_view text) {
  return Parse<OrderedJson>(text);
}

Result<void> CheckJsonDepth(std::string_view text, int maxDepth) {
  int depth = 0;
  bool inString = false;
  // Brackets inside strings are not counted; with maxDepth 2, "[[[" fails at the third '[' while
  // "[\"[[[\"]" passes.
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      if (c == '\\') {
        // Skips the escaped character, so \" does not end the string.
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > maxDepth) return Fail(Errorf("json: nested deeper than %d levels", maxDepth));
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return {};
}

const Json* FindMember(const Json& object, std::string_view key) {
  return Find(object, key);
}
const OrderedJson* FindMember(const OrderedJson& object, std::string_view key) {
  return Find(object, key);
}

const char* JsonKindName(const Json& value) {
  switch (value.type()) {
    case Json::value_t::string:
      return "string";
    case Json::value_t::boolean:
      return "bool";
    case Json::value_t::object:
      return "object";
    case Json::value_t::array:
      return "array";
    case Json::value_t::null:
      return "null";
    default:
      // Every type not listed above lands here, the integer, unsigned and floating number types
      // among them.
      return "number";
  }
}

Result<void> DecodeValue(const Json& value, std::string& out, std::string_view where) {
  if (value.is_null()) return {};
  if (!value.is_string()) return Fail(WrongKind(value, where, "string"));
  out = value.get_ref<const std::string&>();
  return {};
}

Result<void> DecodeValue(const Json& value, bool& out, std::string_view where) {
  if (value.is_null()) return {};
  if (!value.is_boolean()) return Fail(WrongKind(value, where, "bool"));
  out = value.get<bool>();
  return {};
}

Result<void> DecodeValue(const Json& value, long long& out, std::string_view where) {
  if (value.is_null()) return {};
  // Integer and unsigned values pass this check; a float such as 3.0 fails it.
  if (!value.is_number_integer()) return Fail(WrongKind(value, where, "integer"));
  out = value.get<long long>();
  return {};
}

Result<void> DecodeValue(const Json& value, Json& out, std::string_view where) {
  // Copies unchanged, with no type check; null is copied too.
  out = value;
  return {};
}

std::string DumpJson(const OrderedJson& value, int indent) {
  return value.dump(indent, ' ', false, OrderedJson::error_handler_t::replace);
}

std::string DumpJsonHtmlSafe(const OrderedJson& value) {
  std::string plain = DumpJson(value);
  std::string out;
  // Each escape adds five bytes, so the headroom covers about three escapes before the string
  // reallocates.
  out.reserve(plain.size() + 16);
  // These characters can only occur inside strings, so escaping them in the
  // serialised text is equivalent to escaping them in every string.
  for (char c : plain) {
    switch (c) {
      case '<':
        out += "\\u003c";
        break;
      case '>':
        out += "\\u003e";
        break;
      case '&':
        out += "\\u0026";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

}  // namespace pickwell
