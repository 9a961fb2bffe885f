#include "catalog/areas.h"

namespace pickwell {

const std::vector<Area>& SupportedAreas() {
  static const std::vector<Area> areas = {
      {"中国大陆", "zh_CN", "cn"}, {"香港", "zh_HK", "hk"}, {"日本", "ja_JP", "jp"},
      {"新加坡", "en_SG", "sg"},   {"美国", "en_US", "us"}, {"英国", "en_GB", "uk"},
      {"澳大利亚", "en_AU", "au"},
  };
  return areas;
}

Result<Area> areaFor(std::string_view code) {
  for (const Area& area : SupportedAreas()) {
    if (area.ShortCode == code) return area;
  }
  return Fail("不支持的地区");
}

}  // namespace pickwell
