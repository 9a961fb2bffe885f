/*
 * Translates English colour and band names into Chinese through a fixed table of 46 pairs.
 * translateColor first tries an exact, case-sensitive match in table order. It then searches
 * case-insensitively for any name inside the text, using a lower-cased copy of the table that is
 * sorted once per process. NormalizeProductColor splits a label on " · " and passes each part to
 * translateColor.
 */
#include "catalog/colors.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "base/text.h"

namespace pickwell {
namespace {

struct ColorName {
  std::string_view english;
  std::string_view chinese;
};

// Table order matters only for exact matches; "Product Red" and "Red" share one Chinese name.
constexpr std::array<ColorName, 46> kColorNames = {{
    {"Black", "黑色"},
    {"White", "白色"},
    {"Silver", "银色"},
    {"Pink", "粉色"},
    {"Teal", "深青色"},
    {"Ultramarine", "群青色"},
    {"Black Titanium", "黑色钛金属"},
    {"White Titanium", "白色钛金属"},
    {"Natural Titanium", "原色钛金属"},
    {"Desert Titanium", "沙漠色钛金属"},
    {"Burgundy", "勃艮第酒红色"},
    {"Glacier", "冰川蓝色"},
    {"Night Sky", "夜空色"},
    {"Star White", "星光白色"},
    {"Space Black", "深空黑色"},
    {"Gold", "金色"},
    {"Rose Gold", "玫瑰金色"},
    {"Midnight", "午夜色"},
    {"Starlight", "星光色"},
    {"Blue", "蓝色"},
    {"Red", "红色"},
    {"Green", "绿色"},
    {"Yellow", "黄色"},
    {"Orange", "橙色"},
    {"Purple", "紫色"},
    {"Product Red", "红色"},
    {"Forest Green", "森林绿色"},
    {"Ocean Blue", "海洋蓝色"},
    {"Sunset Orange", "日落橙色"},
    {"Graphite", "石墨色"},
    {"Titanium", "钛金属色"},
    {"Aluminum", "铝金属色"},
    {"Stainless Steel", "不锈钢色"},
    {"Ceramic", "陶瓷色"},
    {"Leather", "皮革色"},
    {"Fabric", "织物色"},
    {"Sport Band", "运动表带"},
    {"Sport Loop", "运动表环"},
    {"Braided Solo Loop", "编织单圈表带"},
    {"Solo Loop", "单圈表带"},
    {"Link Bracelet", "链式表带"},
    {"Milanese Loop", "米兰尼斯表带"},
    {"Leather Link", "皮革链式表带"},
    {"Leather Loop", "皮革表环"},
    {"Modern Buckle", "现代扣式表带"},
    {"Classic Buckle", "经典扣式表带"},
}};

// The names in search order (longest first, then byte order), lower-cased
// once so a lookup only lower-cases the text it is given.
struct SearchName {
  std::string lowerEnglish;
  std::string_view chinese;
};

const std::vector<SearchName>& searchOrder() {
  static const std::vector<SearchName> names = [] {
    std::vector<ColorName> sorted(kColorNames.begin(), kColorNames.end());
    std::sort(sorted.begin(), sorted.end(), [](const ColorName& a, const ColorName& b) {
      // Longer names come first, so a text holding "Rose Gold" matches it before "Gold". Names of
      // equal length fall back to byte order, which keeps the result fixed.
      if (a.english.size() != b.english.size()) return a.english.size() > b.english.size();
      return a.english < b.english;
    });
    std::vector<SearchName> out;
    for (const ColorName& name : sorted) out.push_back({ToLower(name.english), name.chinese});
    return out;
  }();
  return names;
}

}  // namespace

std::string translateColor(std::string_view text) {
  // An empty text returns before any search, so an empty part of a label stays empty.
  if (text.empty()) return std::string(text);
  // Exact matching is case-sensitive: "black" passes this loop and is found by the search below.
  for (const ColorName& name : kColorNames) {
    if (name.english == text) return std::string(name.chinese);
  }
  std::string lower = ToLower(text);
  for (const SearchName& name : searchOrder()) {
    // Any occurrence counts, even inside a word; for example, "jetblack" contains "black".
    if (lower.find(name.lowerEnglish) != std::string::npos) return std::string(name.chinese);
  }
  return std::string(text);
}

std::string NormalizeProductColor(std::string_view text) {
  constexpr std::string_view kSeparator = " · ";
  std::string out;
  size_t start = 0;
  while (true) {
    // For the last part, end is npos, and npos - start still reaches past the end of the text, so
    // substr takes the rest.
    size_t end = text.find(kSeparator, start);
    out += translateColor(text.substr(start, end - start));
    if (end == std::string_view::npos) return out;
    // The separator is written back unchanged, so "a · b" keeps its shape after each part is
    // translated.
    out += kSeparator;
    start = end + kSeparator.size();
  }
}

}  // namespace pickwell
