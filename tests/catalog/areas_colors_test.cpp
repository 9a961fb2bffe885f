#include <gtest/gtest.h>

#include "catalog/areas.h"
#include "catalog/colors.h"

namespace pickwell {
namespace {

TEST(AreasTest, TableOrderIsThePickerOrder) {
  std::vector<std::string> codes;
  for (const Area& area : SupportedAreas()) codes.push_back(area.ShortCode);
  EXPECT_EQ(codes, (std::vector<std::string>{"cn", "hk", "jp", "sg", "us", "uk", "au"}));
  EXPECT_EQ(SupportedAreas()[0], (Area{"中国大陆", "zh_CN", "cn"}));
  EXPECT_EQ(SupportedAreas()[6], (Area{"澳大利亚", "en_AU", "au"}));
}

TEST(AreasTest, AreaForMatchesCodesExactly) {
  auto sg = areaFor("sg");
  ASSERT_TRUE(sg);
  EXPECT_EQ(*sg, (Area{"新加坡", "en_SG", "sg"}));
  for (std::string_view code : {"CN", "", " cn", "cn ", "zh_CN", "中国大陆"}) {
    auto area = areaFor(code);
    ASSERT_FALSE(area) << code;
    EXPECT_EQ(area.error().message(), "不支持的地区") << code;
  }
}

TEST(ColorsTest, TranslateColor) {
  struct Case {
    std::string in, want;
  };
  const Case cases[] = {
      {"Rose Gold", "玫瑰金色"},
      {"Deep Rose Gold", "玫瑰金色"},          // longest contained name wins over "Gold"
      {"gold", "金色"},                        // exact match fails, contained match succeeds
      {"Lavender", "Lavender"},                // unknown: unchanged
      {"Space Black Titanium", "黑色钛金属"},  // "Black Titanium" is longer than "Space Black"
      {"", ""},
      {"Product Red", "红色"},
      {"Sport Loop or Sport Band", "运动表带"},  // equal length: byte order picks "Sport Band"
      {"blackglacier", "冰川蓝色"},              // "glacier" is longer than "black"
      {"rosegold", "金色"},                      // a raw key: the whole text becomes the colour
      {"深空灰色", "深空灰色"},                  // Chinese passes through
      {"铝金属 · 深空灰色 · GPS + 蜂窝网络", "铝金属 · 深空灰色 · GPS + 蜂窝网络"},
  };
  for (const Case& c : cases) EXPECT_EQ(translateColor(c.in), c.want) << c.in;
}

// Watch labels are translated part by part, so material and connection stay
// and the GPS and cellular twins keep different labels.
TEST(ColorsTest, NormalizeProductColor) {
  struct Case {
    std::string in, want;
  };
  const Case cases[] = {
      {"铝金属 · jetblack · GPS", "铝金属 · 黑色 · GPS"},
      {"铝金属 · jetblack · GPS + 蜂窝网络", "铝金属 · 黑色 · GPS + 蜂窝网络"},
      {"铝金属 · rosegold · GPS", "铝金属 · 金色 · GPS"},
      {"钛金属 · Natural Titanium · GPS + 蜂窝网络", "钛金属 · 原色钛金属 · GPS + 蜂窝网络"},
      {"铝金属 · 深空灰色 · GPS", "铝金属 · 深空灰色 · GPS"},
      {"Natural Titanium", "原色钛金属"},  // a phone colour: the whole text
      {"Lavender", "Lavender"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(NormalizeProductColor(c.in), c.want) << c.in;
}

}  // namespace
}  // namespace pickwell
