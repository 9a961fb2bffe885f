// Reading large JSON documents in place. JsonDocument parses a document with
// simdjson; JsonView is a read-only handle on one of its values that the
// decoders of base/json.h (FieldReader, DecodeValue) accept beside Json, with
// the same rules and messages. Use it for pages of several megabytes, where
// building a Json tree costs more than everything else the reader does.
//
// Thread safety: a JsonDocument and its views may be read from any number
// of threads; views are valid while their document lives.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <simdjson.h>

#include "base/error.h"
#include "base/json.h"

namespace pickwell {

class JsonView {
 public:
  explicit JsonView(simdjson::dom::element element) : element_(element) {}

  // The part of Json's interface the decoders use.
  bool is_null() const { return element_.is_null(); }
  bool is_array() const { return element_.is_array(); }
  bool is_object() const { return element_.is_object(); }

  // The items of an array, in order.
  class ItemIterator {
   public:
    explicit ItemIterator(simdjson::dom::array::iterator at) : at_(at) {}
    JsonView operator*() const { return JsonView(*at_); }
    ItemIterator& operator++() {
      ++at_;
      return *this;
    }
    bool operator!=(const ItemIterator& other) const { return at_ != other.at_; }

   private:
    simdjson::dom::array::iterator at_;
  };
  size_t size() const { return Array().size(); }
  ItemIterator begin() const { return ItemIterator(Array().begin()); }
  ItemIterator end() const { return ItemIterator(Array().end()); }

  // The members of an object, in document order: key() and value(). A
  // Member is also the iterator that reaches it.
  class Member {
   public:
    explicit Member(simdjson::dom::object::iterator at) : at_(at) {}
    std::string_view key() const { return at_.key(); }
    JsonView value() const { return JsonView(at_.value()); }
    const Member& operator*() const { return *this; }
    Member& operator++() {
      ++at_;
      return *this;
    }
    bool operator!=(const Member& other) const { return at_ != other.at_; }

   private:
    simdjson::dom::object::iterator at_;
  };
  struct Members {
    simdjson::dom::object object;
    Member begin() const { return Member(object.begin()); }
    Member end() const { return Member(object.end()); }
  };
  Members items() const { return Members{Object()}; }

  simdjson::dom::element element() const { return element_; }

 private:
  // Only for views of that kind, as with Json.
  simdjson::dom::array Array() const { return element_.get_array().value_unsafe(); }
  simdjson::dom::object Object() const { return element_.get_object().value_unsafe(); }

  simdjson::dom::element element_;
};

// A parsed document; its views point into it.
class JsonDocument {
 public:
  // Parses all of `text`. Errors start with "json: " and carry simdjson's
  // message. Unlike ParseJson, integers beyond 64 bits are refused.
  static Result<JsonDocument> Parse(std::string_view text);
  // Parses the one JSON value at the start of `text` (white space may come
  // first) and ignores whatever follows it, for documents embedded in pages.
  static Result<JsonDocument> ParsePrefix(std::string_view text);

  JsonView Root() const { return root_; }

 private:
  JsonDocument(std::unique_ptr<simdjson::dom::parser> parser, simdjson::dom::element root)
      : parser_(std::move(parser)), root_(root) {}

  std::unique_ptr<simdjson::dom::parser> parser_;  // owns the memory the views read
  JsonView root_;
};

// The member for `key` that FindMember gives for the same object as Json: an
// exact match (the last, when the key repeats), else of the keys equal to it
// without regard to letter case the one that sorts first. Nothing when none
// or when `object` is not an object.
std::optional<JsonView> FindMember(const JsonView& object, std::string_view key);

const char* JsonKindName(const JsonView& value);

Result<void> DecodeValue(const JsonView& value, std::string& out, std::string_view where);
// Copies the value into a Json, for parts read later through Json.
Result<void> DecodeValue(const JsonView& value, Json& out, std::string_view where);

}  // namespace pickwell
