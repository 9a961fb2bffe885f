// JsonWriter: compact JSON written straight into a string, for answers too
// large or too frequent to build as a tree first.
//
// The text is byte for byte what DumpJson (base/json.h) writes for the same
// values: no spaces, texts kept in UTF-8 with only '"', '\' and control
// characters escaped (\b \t \n \f \r, else \u00xx), and every invalid UTF-8
// sequence replaced by U+FFFD the way DumpJson replaces it.
//
// Usage:
//   JsonWriter w(out);
//   w.BeginObject();
//   w.Key("id"); w.String(id);
//   w.Key("items"); w.BeginArray(); ... w.EndArray();
//   w.EndObject();
//
// Commas are placed by the writer; the caller keeps keys and values paired
// and containers balanced.
//
// Thread safety: a writer belongs to one thread; the free functions are pure.
#pragma once

#include <string>
#include <string_view>

namespace pickwell {

// Appends `text` as a JSON string, quotes included.
void AppendJsonString(std::string& out, std::string_view text);
// Appends a JSON integer.
void AppendJsonInteger(std::string& out, long long value);

class JsonWriter {
 public:
  explicit JsonWriter(std::string& out) : out_(out) {}

  void BeginObject() { Open('{'); }
  void EndObject() { Close('}'); }
  void BeginArray() { Open('['); }
  void EndArray() { Close(']'); }

  // A member's key; its value follows.
  void Key(std::string_view key) {
    Separate();
    AppendJsonString(out_, key);
    out_ += ':';
    afterKey_ = true;
  }

  void String(std::string_view text) {
    Separate();
    AppendJsonString(out_, text);
  }
  void Integer(long long value) {
    Separate();
    AppendJsonInteger(out_, value);
  }
  void Bool(bool value) {
    Separate();
    out_ += value ? "true" : "false";
  }
  void Null() {
    Separate();
    out_ += "null";
  }

  // A value already written as JSON (by another JsonWriter).
  void Raw(std::string_view json) {
    Separate();
    out_ += json;
  }

  // Room for `bytes` more, when the caller can tell the size beforehand.
  void Reserve(size_t bytes) { out_.reserve(out_.size() + bytes); }

 private:
  // A comma before every value or key but the first in its container.
  void Separate() {
    if (afterKey_) {
      afterKey_ = false;
    } else if (needComma_) {
      out_ += ',';
    }
    needComma_ = true;
  }
  void Open(char bracket) {
    Separate();
    out_ += bracket;
    needComma_ = false;
  }
  void Close(char bracket) {
    out_ += bracket;
    needComma_ = true;
  }

  std::string& out_;
  bool needComma_ = false;  // a value was written in the current container
  bool afterKey_ = false;   // the next value belongs to the key just written
};

// A value's JSON text, written once and passed on as it is.
struct JsonText {
  std::string text;
};
inline void WriteJson(JsonWriter& w, const JsonText& json) {
  w.Raw(json.text);
}

}  // namespace pickwell
