// The recommended-product list of the maker's shop and the check of its
// purchase links.
//
// The list is one JSON file chosen at build time (PICKWELL_SHOP_DIR); the page
// shows it and the backend reads it here, so both always carry the same
// entries. The page asks for a link only by product id: the link always comes
// from this list and is checked before it is opened or copied.
//
// Thread safety: all functions are pure (the built-in list is read-only
// data) and may be called from any thread.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/json.h"

namespace pickwell {

inline constexpr char kShopProductUnknown[] = "商品不在推荐列表中";
inline constexpr char kShopLinkUnusable[] = "商品购买链接不可用";

// What the backend keeps of one entry (the page also reads price and image).
struct ShopProduct {
  std::string id;  // the shop's product number
  std::string name;
  std::string url;     // purchase short link
  std::string source;  // "dunhuo_2026_" + id; a tag, read by nothing
};

Result<void> FromJson(const Json& value, ShopProduct& out);

// The two hosts a purchase link may name: host, or host ":" port, exactly as
// written in the link. An empty host allows nothing.
using ShopLinkHosts = std::array<std::string_view, 2>;

// The purchase link of product `id` in the list `listText`: the first entry
// with exactly that id decides. Its link is returned as stored when it is an
// https address (any letter case) on one of `hosts`, with no user
// information; otherwise kShopLinkUnusable. kShopProductUnknown when no entry
// has the id; the reader's error when the list does not parse.
Result<std::string> shopProductURL(std::string_view listText, const ShopLinkHosts& hosts,
                                   std::string_view id);

// The same against the build's list (parsed on every call) and its hosts
// (links::ShopShortLinkHosts).
Result<std::string> shopProductURL(std::string_view id);

// The build's list text (src/shop/built_in.cpp, compiled once per list: the
// shipped one, or the tests' fixture).
std::string_view BuiltinShopList();

}  // namespace pickwell
