/*
 * Checks that JsonDocument and JsonView, a second way to read JSON, agree with Json. Prefix
 * parsing, member lookup by key, and the field decoders must give the same values and the same
 * error messages. AsJson decodes a view into Json, so each result can be compared with what Json
 * reads directly.
 */
#include "base/json_view.h"

#include <gtest/gtest.h>

namespace pickwell {
namespace {

// Reads a view as Json, to compare with what Json itself reads.
Json AsJson(const JsonView& view) {
  Json copy;
  // Decoding into Json copies the viewed value. An unexpected failure is reported by the test, but
  // an empty Json is still returned.
  EXPECT_TRUE(DecodeValue(view, copy, "view"));
  return copy;
}

TEST(JsonDocumentTest, ParsePrefixReadsOneValueAndIgnoresTheRest) {
  auto value = JsonDocument::ParsePrefix(
      " \n{\"a\": \"}{\\\"\", \"b\": [1, {\"c\": null}]},\n  other: {oops");
  ASSERT_TRUE(value) << value.error().message();
  Json read = AsJson(value->Root());
  EXPECT_EQ(read["a"], "}{\"");
  EXPECT_EQ(read["b"][1]["c"], nullptr);

  // In "a\\" the quote after the escaped backslash closes the string, and the ] inside the second
  // string does not end the array. The value stops at the first ] outside any string, leaving the
  // rest unread.
  auto backslash = JsonDocument::ParsePrefix(R"(["a\\", "]\"\\"] ]")");
  ASSERT_TRUE(backslash) << backslash.error().message();
  EXPECT_EQ(AsJson(backslash->Root()), Json::array({"a\\", "]\"\\"}));

  auto number = JsonDocument::ParsePrefix("42;");
  ASSERT_TRUE(number);
  EXPECT_EQ(AsJson(number->Root()), 42);
}

TEST(JsonDocumentTest, ParsePrefixFailsOnBrokenOrMissingValue) {
  for (const char* text : {"", "   ", "{\"a\": ", "{\"a\" 1}", "nope"}) {
    auto value = JsonDocument::ParsePrefix(text);
    ASSERT_FALSE(value) << text;
    EXPECT_TRUE(value.error().message().starts_with("json: ")) << value.error().message();
  }
}

// Both ways of reading a document pick the same member.
TEST(JsonViewTest, FindMemberAgreesWithJson) {
  struct Case {
    const char* object;
    const char* key;
  } cases[] = {
      {R"({"name":1,"Name":2,"NAME":3})", "Name"},
      {R"({"nAme":1,"NAME":2,"naMe":3})", "Name"},
      {R"({"Name":1,"Name":2,"name":3})", "Name"},
      {R"({"nAME":1,"nAME":2})", "Name"},
      {R"({"id":1,"İD":2})", "ID"},
      {R"({"other":1})", "Name"},
      {R"([1,2])", "Name"},
  };
  for (const Case& c : cases) {
    auto json = ParseJson(c.object);
    auto document = JsonDocument::Parse(c.object);
    ASSERT_TRUE(json && document) << c.object;
    const Json* expected = FindMember(*json, c.key);
    std::optional<JsonView> found = FindMember(document->Root(), c.key);
    // A miss must be a miss in both lookups, and a hit must give the same value in both.
    ASSERT_EQ(found.has_value(), expected != nullptr) << c.object;
    if (found) {
      EXPECT_EQ(AsJson(*found), *expected) << c.object;
    }
  }
}

struct Sample {
  std::string Name;
  std::vector<std::string> Tags;
  std::map<std::string, std::string> Labels;
};

// One template serves both Json and JsonView through the JsonValue concept, so any difference in
// results comes from the value type, not from the decoder.
template <JsonValue V>
Result<void> FromJson(const V& value, Sample& out) {
  return FieldReader(value, "Sample")
      .Field("Name", out.Name)
      .Field("Tags", out.Tags)
      .Field("Labels", out.Labels)
      .Finish();
}

// The decoders give the same records and the same messages from a view as
// from Json.
TEST(JsonViewTest, DecodesLikeJson) {
  // The texts mix folded keys, nulls inside arrays and maps, and wrong types at each level. Both
  // successful records and error messages get compared.
  for (const char* text : {
           R"({"name":"a","TAGS":["x",null,"y"],"labels":{"k":"v","k2":null},"more":[1]})",
           R"({"Name":null,"Tags":null,"Labels":null})",
           R"({"Name":5})",
           R"({"Tags":"a"})",
           R"({"Tags":[1]})",
           R"({"Labels":{"k":true}})",
           R"({"Labels":[]})",
           R"([1,2])",
       }) {
    auto json = ParseJson(text);
    auto document = JsonDocument::Parse(text);
    ASSERT_TRUE(json && document) << text;
    Sample fromJson, fromView;
    auto readJson = DecodeValue(*json, fromJson, "Sample");
    auto readView = DecodeValue(document->Root(), fromView, "Sample");
    ASSERT_EQ(readView.has_value(), readJson.has_value()) << text;
    // After a failure only the messages are compared; the partly filled records are not.
    if (!readJson) {
      EXPECT_EQ(readView.error().message(), readJson.error().message());
      continue;
    }
    EXPECT_EQ(fromView.Name, fromJson.Name) << text;
    EXPECT_EQ(fromView.Tags, fromJson.Tags) << text;
    EXPECT_EQ(fromView.Labels, fromJson.Labels) << text;
  }
}

}  // namespace
}  // namespace pickwell
