// The seven supported sales areas and the product type codes.
//
// The area table is fixed: its order is the order of the area picker, and
// every area code the program accepts is looked up in it.
//
// Thread safety: read-only data; every function may be called from any thread.
#pragma once

#include <string_view>
#include <vector>

#include "base/error.h"
#include "catalog/records.h"

namespace pickwell {

// Product type codes, the vocabulary of Product::Type and ProductInfo::Type.
inline constexpr std::string_view kTypeIPhoneDuo = "iphoneduo";
inline constexpr std::string_view kTypeIPhone18Pro = "iphone18pro";
inline constexpr std::string_view kTypeIPhone18ProMax = "iphone18promax";
inline constexpr std::string_view kTypeIPhone16 = "iphone16";
inline constexpr std::string_view kTypeIPhone16Pro = "iphone16pro";
inline constexpr std::string_view kTypeIPhone16Plus = "iphone16plus";
inline constexpr std::string_view kTypeIPhone16ProMax = "iphone16promax";
inline constexpr std::string_view kTypeWatchS12 = "watchs12";
inline constexpr std::string_view kTypeWatchSE3 = "watchse3";
inline constexpr std::string_view kTypeWatchUltra4 = "watchultra4";

// Whether the type code is one of the seven iPhone types.
bool IsIPhoneType(std::string_view typeCode);
// The path every purchase page of a watch type starts with
// ("/shop/buy-watch/apple-watch" for "watchs12"); empty for other types.
std::string_view WatchSeriesPath(std::string_view typeCode);

// The area table in picker order: cn, hk, jp, sg, us, uk, au.
const std::vector<Area>& SupportedAreas();

// The area whose ShortCode equals `code` exactly (letter case matters), or
// the error "不支持的地区".
Result<Area> areaFor(std::string_view code);

}  // namespace pickwell
