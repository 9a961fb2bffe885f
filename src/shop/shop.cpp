#include "shop/shop.h"

#include <algorithm>

#include "base/endpoints.h"
#include "base/url.h"

namespace pickwell {

constexpr FieldTable kShopProductFields("shopProduct", Field("id", &ShopProduct::id),
                                        Field("name", &ShopProduct::name),
                                        Field("url", &ShopProduct::url),
                                        Field("source", &ShopProduct::source));

Result<void> FromJson(const Json& value, ShopProduct& out) {
  return ReadFields(value, kShopProductFields, out);
}

namespace {

// The authority is compared as written (the text between "//" and the path),
// so user information of any form, even an empty "@", or a port the allowed
// host does not carry, never matches.
bool UsableLink(const std::string& link, const ShopLinkHosts& hosts) {
  auto url = ParseURL(link);
  if (!url || url->scheme != "https") return false;
  size_t start = link.find("://");
  if (start == std::string::npos) return false;
  start += 3;
  std::string_view authority =
      std::string_view(link).substr(start, link.find_first_of("/?#", start) - start);
  return std::ranges::any_of(
      hosts, [&](std::string_view host) { return !host.empty() && host == authority; });
}

}  // namespace

Result<std::string> shopProductURL(std::string_view listText, const ShopLinkHosts& hosts,
                                   std::string_view id) {
  auto list = DecodeJson<std::vector<ShopProduct>>(listText, "shopProducts");
  if (!list) return Fail(list.error());
  auto entry = std::ranges::find(*list, id, &ShopProduct::id);
  if (entry == list->end()) return Fail(kShopProductUnknown);
  if (!UsableLink(entry->url, hosts)) return Fail(kShopLinkUnusable);
  return entry->url;
}

Result<std::string> shopProductURL(std::string_view id) {
  return shopProductURL(BuiltinShopList(), links::ShopShortLinkHosts(), id);
}

}  // namespace pickwell
