/*
 * Holds the fixed area table and the product type checks, all as plain lookups over constants.
 */
#include "catalog/areas.h"

namespace pickwell {

const std::vector<Area>& SupportedAreas() {
  // Built once on first use as a function-local static, so the returned reference stays valid for
  // the rest of the program.
  static const std::vector<Area> areas = {
      {"中国大陆", "zh_CN", "cn"}, {"香港", "zh_HK", "hk"}, {"日本", "ja_JP", "jp"},
      {"新加坡", "en_SG", "sg"},   {"美国", "en_US", "us"}, {"英国", "en_GB", "uk"},
      {"澳大利亚", "en_AU", "au"},
  };
  return areas;
}

bool IsIPhoneType(std::string_view typeCode) {
  // Compares exactly, letter case included, against each of the seven iPhone codes, so "iPhone16"
  // is not an iPhone type.
  for (std::string_view type :
       {kTypeIPhoneDuo, kTypeIPhone18Pro, kTypeIPhone18ProMax, kTypeIPhone16, kTypeIPhone16Pro,
        kTypeIPhone16Plus, kTypeIPhone16ProMax}) {
    if (typeCode == type) return true;
  }
  return false;
}

std::string_view WatchSeriesPath(std::string_view typeCode) {
  if (typeCode == kTypeWatchS12) return "/shop/buy-watch/apple-watch";
  if (typeCode == kTypeWatchSE3) return "/shop/buy-watch/apple-watch-se";
  if (typeCode == kTypeWatchUltra4) return "/shop/buy-watch/apple-watch-ultra";
  // An empty view tells callers the type is not a watch type.
  return {};
}

Result<Area> areaFor(std::string_view code) {
  for (const Area& area : SupportedAreas()) {
    // Scans in table order; "UK" finds nothing, since only "uk" is in the table.
    if (area.ShortCode == code) return area;
  }
  return Fail("不支持的地区");
}

}  // namespace pickwell
