// JsonWriter writes the bytes DumpJson writes for the same values.
#include "base/json_writer.h"

#include <gtest/gtest.h>

#include <random>

#include "base/json.h"

namespace pickwell {
namespace {

std::string Written(std::string_view text) {
  std::string out;
  AppendJsonString(out, text);
  return out;
}

TEST(JsonWriterTest, TextsAsDumpJsonWritesThem) {
  const std::string table[] = {
      "",
      "plain",
      "quote \" backslash \\ slash /",
      std::string("\0nul", 4),
      "\b\t\n\f\r \x01\x1f\x7f",
      "中国大陆 🍏 é",
      "<script>&amp;</script>",
      "\xff\xfe",  // bytes that start nothing
      "\xe4\xb8",  // cut off at the end
      "\xe4\xb8"
      "A",                           // cut off before ASCII
      "\xe0\x80\xaf",                // overlong
      "\xed\xa0\x80",                // a surrogate
      "\xf4\x90\x80\x80",            // past U+10FFFF
      "\xc0\xaf \xc1\xbf \xf5\x80",  // never valid leads
      "\xf0\x9f\x8d",                // four-byte sequence cut off
  };
  for (const std::string& text : table) {
    EXPECT_EQ(Written(text), DumpJson(OrderedJson(text))) << testing::PrintToString(text);
  }
}

// Every one- and two-byte text, and random short byte strings weighted
// towards UTF-8 lead and continuation bytes.
TEST(JsonWriterTest, EveryShortByteStringAsDumpJsonWritesIt) {
  for (int a = 0; a < 256; ++a) {
    for (int b = -1; b < 256; ++b) {
      std::string text(1, static_cast<char>(a));
      if (b >= 0) text += static_cast<char>(b);
      ASSERT_EQ(Written(text), DumpJson(OrderedJson(text))) << testing::PrintToString(text);
    }
  }
  std::mt19937 random(17);
  const unsigned char pool[] = {'a',  '"',  '\n', 0x01, 0x80, 0x8f, 0x90, 0x9f, 0xa0, 0xbf,
                                0xc2, 0xdf, 0xe0, 0xe4, 0xed, 0xef, 0xf0, 0xf4, 0xf5, 0xff};
  for (int round = 0; round < 200000; ++round) {
    std::string text;
    for (size_t n = random() % 7; n > 0; --n)
      text += static_cast<char>(pool[random() % sizeof pool]);
    ASSERT_EQ(Written(text), DumpJson(OrderedJson(text))) << testing::PrintToString(text);
  }
}

TEST(JsonWriterTest, ContainersAndNumbers) {
  std::string out;
  JsonWriter w(out);
  w.BeginObject();
  w.Key("list");
  w.BeginArray();
  w.Integer(0);
  w.Integer(-9223372036854775807LL - 1);
  w.BeginObject();
  w.EndObject();
  w.BeginArray();
  w.EndArray();
  w.Bool(true);
  w.Null();
  w.EndArray();
  w.Key("k");
  w.String("v");
  w.Key("n");
  w.Integer(1781000000000);
  w.EndObject();
  OrderedJson same{
      {"list",
       {0, -9223372036854775807LL - 1, OrderedJson::object(), OrderedJson::array(), true, nullptr}},
      {"k", "v"},
      {"n", 1781000000000}};
  EXPECT_EQ(out, DumpJson(same));
}

}  // namespace
}  // namespace pickwell
