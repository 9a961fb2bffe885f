/*
 * Checks and normalises typed part numbers against a per-area suffix table. ParsePartNumber trims
 * and upper-cases the text and accepts it when a 4-to-6 character base ends in one of the area's
 * suffixes. Otherwise hasPartNumberForm decides between two messages: one for a code of another
 * area, one for a malformed code.
 */
#include "catalog/part_numbers.h"

#include <array>

#include "base/text.h"
#include "catalog/areas.h"

namespace pickwell {

namespace {

struct AreaSuffixes {
  std::string_view area;
  std::span<const std::string_view> suffixes;
};

constexpr std::array<std::string_view, 1> kCN = {"CH/A"};
constexpr std::array<std::string_view, 1> kHK = {"ZA/A"};
constexpr std::array<std::string_view, 1> kJP = {"J/A"};
constexpr std::array<std::string_view, 1> kSG = {"ZP/A"};
// Phones carry "LL/A"; the shipped US watch entry carries "LS/A".
constexpr std::array<std::string_view, 2> kUS = {"LL/A", "LS/A"};
constexpr std::array<std::string_view, 1> kUK = {"B/A"};
constexpr std::array<std::string_view, 1> kAU = {"X/A"};

// PartNumberSuffixes scans this table in order. An area that areaFor knows but this table lacks
// gets an empty span, so ParsePartNumber accepts nothing for it.
constexpr std::array<AreaSuffixes, 7> kAreaSuffixes = {{
    {"cn", kCN},
    {"hk", kHK},
    {"jp", kJP},
    {"sg", kSG},
    {"us", kUS},
    {"uk", kUK},
    {"au", kAU},
}};

constexpr size_t kMinBase = 4, kMaxBase = 6;
// Two letters and "/A", the longest suffix any area uses.
constexpr size_t kMaxSuffix = 4;

bool isUpperAlnum(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isBase(std::string_view base) {
  if (base.size() < kMinBase || base.size() > kMaxBase) return false;
  for (char c : base) {
    if (!isUpperAlnum(c)) return false;
  }
  return true;
}

// Letters and digits, then one or two letters and "/A": a part number of
// some area.
bool hasPartNumberForm(std::string_view code) {
  if (!code.ends_with("/A")) return false;
  std::string_view head = code.substr(0, code.size() - 2);
  // Tries a region of one letter, then two, and always leaves at least one character for the base.
  // For "MK1F4CH" one letter gives region "H" and base "MK1F4C", which is enough to return true.
  for (size_t letters = 1; letters <= kMaxSuffix - 2 && letters < head.size(); ++letters) {
    std::string_view region = head.substr(head.size() - letters);
    bool regionLetters = true;
    for (char c : region) regionLetters = regionLetters && c >= 'A' && c <= 'Z';
    if (regionLetters && isBase(head.substr(0, head.size() - letters))) return true;
  }
  return false;
}

std::string joinSuffixes(std::span<const std::string_view> suffixes) {
  std::string out;
  for (std::string_view suffix : suffixes) {
    if (!out.empty()) out += " 或 ";
    out += suffix;
  }
  return out;
}

}  // namespace

std::span<const std::string_view> PartNumberSuffixes(std::string_view areaCode) {
  for (const AreaSuffixes& entry : kAreaSuffixes) {
    if (entry.area == areaCode) return entry.suffixes;
  }
  return {};
}

Result<std::string> ParsePartNumber(std::string_view areaCode, std::string_view text) {
  auto area = areaFor(areaCode);
  if (!area) return Fail(area.error());
  std::string code(TrimSpace(text));
  if (code.empty()) return Fail("请输入型号代码");
  // Upper-casing covers ASCII only, so "mk1f4ll/a" becomes "MK1F4LL/A"; any other byte stays as it
  // is.
  for (char& c : code) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  std::span<const std::string_view> suffixes = PartNumberSuffixes(areaCode);
  bool areaSuffix = false;
  for (std::string_view suffix : suffixes) {
    if (!code.ends_with(suffix)) continue;
    areaSuffix = true;
    // For "MK1F4LL/A" in "us", "LL/A" matches and the base "MK1F4" has 5 characters, so the code
    // is returned. A matching suffix with a bad base falls through to the format message.
    if (isBase(std::string_view(code).substr(0, code.size() - suffix.size()))) return code;
  }
  // Only a code that ends in none of the area's suffixes, yet has the general shape, gets the
  // wrong-area message, e.g. "MK1F4CH/A" in "us".
  if (!areaSuffix && hasPartNumberForm(code)) {
    return Fail(Sprintf("型号代码 %s 不是%s的型号：%s的型号代码以 %s 结尾", code, area->Title,
                        area->Title, joinSuffixes(suffixes)));
  }
  return Fail(Sprintf("型号代码格式不正确：应为 4 到 6 个字母或数字，后接%s的后缀 %s", area->Title,
                      joinSuffixes(suffixes)));
}

}  // namespace pickwell
