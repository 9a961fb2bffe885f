// Addresses of the outside services, as settings of the build.
//
// The Apple store bases, the statistics service and an extra CA bundle can be
// replaced at start-up from a JSON file (`pickwell --endpoints FILE`), which
// is how tests point the program at loopback fakes. The other addresses are
// fixed for the build.
//
// Thread safety: SetEndpoints and CurrentEndpoints may be called from any
// thread; callers get a copy.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "base/error.h"

namespace pickwell {

struct Endpoints {
  std::string appleStoreCN = "https://www.apple.com.cn";   // mainland China store
  std::string appleStoreGlobal = "https://www.apple.com";  // global store root
  std::string statistics = "https://dunhuo.norvane.cn";    // maker's statistics service
  std::string caFile;  // extra PEM bundle trusted for outside HTTPS; empty for none
};

Endpoints CurrentEndpoints();
void SetEndpoints(Endpoints endpoints);

// Reads a JSON object with any of the keys appleStoreCN, appleStoreGlobal,
// statistics and caFile; missing keys keep the build's values.
Result<Endpoints> LoadEndpointsFile(const std::string& path);

// Fixed addresses of the build.
namespace links {
inline constexpr const char kProjectPage[] = "https://github.com/Norvane/pickwell-15";
inline constexpr const char kShop[] = "https://shop.norvane.cn";
inline constexpr const char kUsageArticle[] = "https://mp.weixin.qq.com/s/norvane-dunhuo-2026";
inline constexpr const char kFeedback[] = "https://weibo.com/norvane";
inline constexpr const char kDownloads[] = "https://dunhuo.norvane.cn/download";

// The two hosts (host, or host:port, as written in a link) the purchase short
// links of the shop's mini-program may use. Build settings
// (PICKWELL_SHOP_LINK_HOSTS), compiled with the build's product list in
// src/shop/built_in.cpp. An empty host allows no link.
std::array<std::string_view, 2> ShopShortLinkHosts();
}  // namespace links

}  // namespace pickwell
