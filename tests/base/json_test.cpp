/*
 * Tests decoding JSON into a struct through FieldReader and DecodeJson: key matching, nulls, and
 * type errors. It also tests writing OrderedJson with DumpJson and DumpJsonHtmlSafe.
 */
#include "base/json.h"

#include <gtest/gtest.h>

namespace pickwell {
namespace {

struct Sample {
  std::string Name;
  std::vector<std::string> Tags;
  bool Flag = false;
};

// One Field call per member, chained and closed by Finish. The name given to FieldReader becomes
// the prefix of paths in error messages, such as Sample.Name.
Result<void> FromJson(const Json& value, Sample& out) {
  return FieldReader(value, "Sample")
      .Field("Name", out.Name)
      .Field("Tags", out.Tags)
      .Field("Flag", out.Flag)
      .Finish();
}

TEST(JsonTest, KeysMatchExactlyThenWithoutCase) {
  // An exact key wins over a case-folded one even when the folded key comes first. A folded key is
  // used when no exact one exists, and unknown keys are ignored.
  auto exact = DecodeJson<Sample>(R"({"name":"fold","Name":"exact"})", "Sample");
  ASSERT_TRUE(exact);
  EXPECT_EQ(exact->Name, "exact");
  auto folded = DecodeJson<Sample>(R"({"NAME":"x","tags":["a"],"unknown":1})", "Sample");
  ASSERT_TRUE(folded);
  EXPECT_EQ(folded->Name, "x");
  EXPECT_EQ(folded->Tags, std::vector<std::string>{"a"});
}

TEST(JsonTest, MissingAndNullLeaveFieldsEmpty) {
  // A null leaves the member at its default, just as a missing key does.
  auto r = DecodeJson<Sample>(R"({"Name":null})", "Sample");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Name, "");
  EXPECT_TRUE(r->Tags.empty());
}

// Each message names the JSON type found, the field path, and the type wanted. Broken input fails
// in the parser instead.
TEST(JsonTest, WrongTypesFailWithClearMessage) {
  struct Case {
    const char* text;
    const char* fragment;
  } cases[] = {
      {R"({"Name":5})", "number into Sample.Name (want string)"},
      {R"({"Tags":"a"})", "string into Sample.Tags (want array)"},
      {R"({"Flag":"yes"})", "string into Sample.Flag (want bool)"},
      {R"([1,2])", "array into Sample (want object)"},
      {R"({"Name":)", "json: parse error"},
  };
  for (const auto& c : cases) {
    auto r = DecodeJson<Sample>(c.text, "Sample");
    ASSERT_FALSE(r) << c.text;
    EXPECT_NE(r.error().message().find(c.fragment), std::string::npos) << r.error().message();
  }
}

TEST(JsonTest, WritingKeepsOrderAndCanBeHtmlSafe) {
  OrderedJson value{{"z", "<a&b>"}, {"a", 1}};
  EXPECT_EQ(DumpJson(value), R"({"z":"<a&b>","a":1})");
  EXPECT_EQ(DumpJsonHtmlSafe(value), R"({"z":"\u003ca\u0026b\u003e","a":1})");
  // An invalid input byte is replaced by a valid substitute sequence instead of failing the dump.
  EXPECT_EQ(DumpJson(OrderedJson{{"k", "\xff"}}), "{\"k\":\"\xef\xbf\xbd\"}");
}

}  // namespace
}  // namespace pickwell
