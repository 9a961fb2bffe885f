#include "base/json_view.h"

#include "base/text.h"

namespace pickwell {
namespace {

// The closing quote of the string opened at `open`: the next quote not
// escaped by an odd run of backslashes. npos when the string is not closed.
size_t StringEnd(std::string_view text, size_t open) {
  for (size_t quote = text.find('"', open + 1); quote != std::string_view::npos;
       quote = text.find('"', quote + 1)) {
    size_t backslashes = 0;
    while (text[quote - 1 - backslashes] == '\\') ++backslashes;
    if (backslashes % 2 == 0) return quote;
  }
  return std::string_view::npos;
}

// Where the value that starts `text` (after white space) ends: the matching
// close of an object or array, the end of a string, the characters of a
// number or literal. A value never closed runs to the end. The parser then
// judges the value alone, so what follows it cannot fail the read.
size_t ValueEnd(std::string_view text) {
  size_t at = text.find_first_not_of(" \t\r\n");
  if (at == std::string_view::npos) return text.size();
  if (text[at] != '{' && text[at] != '[' && text[at] != '"') {
    size_t end = text.find_first_not_of("+-.0123456789Eaeflnrstu", at);
    return end == std::string_view::npos ? text.size() : end;
  }
  int depth = 0;
  for (; at < text.size(); ++at) {
    char c = text[at];
    if (c == '"') {
      at = StringEnd(text, at);
      if (at == std::string_view::npos) break;
      if (depth == 0) return at + 1;
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if ((c == '}' || c == ']') && --depth == 0) {
      return at + 1;
    }
  }
  return text.size();
}

}  // namespace

Result<JsonDocument> JsonDocument::Parse(std::string_view text) {
  auto parser = std::make_unique<simdjson::dom::parser>();
  simdjson::dom::element root;
  if (auto error = parser->parse(text.data(), text.size()).get(root); error) {
    return Fail(std::string("json: ") + simdjson::error_message(error));
  }
  return JsonDocument(std::move(parser), root);
}

Result<JsonDocument> JsonDocument::ParsePrefix(std::string_view text) {
  return Parse(text.substr(0, ValueEnd(text)));
}

std::optional<JsonView> FindMember(const JsonView& object, std::string_view key) {
  simdjson::dom::object members;
  if (object.element().get_object().get(members) != simdjson::SUCCESS) return std::nullopt;
  // Json keeps one member per key (the last) in key order, so its lookup
  // gives these; a document read either way must read the same.
  std::optional<JsonView> exact, folded;
  std::string_view foldedKey;
  for (auto [name, value] : members) {
    if (name == key) {
      exact = JsonView(value);
    } else if (!exact && EqualFold(name, key) && (!folded || name <= foldedKey)) {
      folded = JsonView(value);
      foldedKey = name;
    }
  }
  return exact ? exact : folded;
}

const char* JsonKindName(const JsonView& value) {
  switch (value.element().type()) {
    case simdjson::dom::element_type::STRING:
      return "string";
    case simdjson::dom::element_type::BOOL:
      return "bool";
    case simdjson::dom::element_type::OBJECT:
      return "object";
    case simdjson::dom::element_type::ARRAY:
      return "array";
    case simdjson::dom::element_type::NULL_VALUE:
      return "null";
    default:
      return "number";
  }
}

Result<void> DecodeValue(const JsonView& value, std::string& out, std::string_view where) {
  if (value.is_null()) return {};
  std::string_view text;
  if (value.element().get_string().get(text) != simdjson::SUCCESS) {
    return Fail(WrongKind(value, where, "string"));
  }
  out = text;
  return {};
}

Result<void> DecodeValue(const JsonView& value, Json& out, std::string_view) {
  auto copied = ParseJson(simdjson::minify(value.element()));
  if (!copied) return Fail(copied.error());
  out = std::move(*copied);
  return {};
}

}  // namespace pickwell
