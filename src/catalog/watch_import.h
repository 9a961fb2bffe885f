// Watch product import: every orderable configuration of one Apple Watch
// series page (Series 12, SE 3 or Ultra 4) as a ProductInfo with a Chinese
// label and the path of its own purchase page.
//
// The page carries a selection document after "productSelectionData:" with
// every part and its four dimension values (case size, case material, case
// colour, connection), the display labels of the values, and a list of plain
// links, one per configuration; the purchase path is picked from the links,
// first by address, then, for pages whose addresses are in the local
// language, by link text.
//
// Thread safety: the functions share no state and may run on any thread.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/context.h"
#include "base/error.h"
#include "base/json.h"
#include "catalog/records.h"

namespace pickwell {

inline constexpr char kWatchSizeDimension[] = "watch_cases-dimensionCaseSize";
inline constexpr char kWatchMaterialDimension[] = "watch_cases-dimensionCaseMaterial";
inline constexpr char kWatchColorDimension[] = "watch_cases-dimensionColor";
inline constexpr char kWatchConnectionDimension[] = "watch_cases-dimensionConnection";

// One plain link of the page: the configuration's purchase page (absolute or
// relative) and the link's text, which may hold HTML.
struct WatchLink {
  std::string url;
  std::string text;
};

// Dimension key → value key → display entry ({"header", "text"}), kept raw:
// the inner object may also hold "variantOrder", which is not a value.
using WatchDisplayValues = std::map<std::string, std::map<std::string, Json>>;

// fetchProductPage, then parseWatchProducts.
Result<std::vector<ProductInfo>> fetchWatchProducts(const Context& ctx, const std::string& url,
                                                    std::string_view model,
                                                    std::string_view typeCode, Clock& clock);

// One entry per part with all four dimension values, in document order;
// `model` becomes each entry's Model.
Result<std::vector<ProductInfo>> parseWatchProducts(std::string_view page, std::string_view model,
                                                    std::string_view typeCode);

// Chinese labels of value keys; a key not in the table comes back unchanged.
std::string translateWatchMaterial(std::string_view material);
std::string translateWatchColor(std::string_view color);
std::string translateWatchConnection(std::string_view connection);

// The purchase path of one configuration: the first link whose address
// matches, else the first whose text names it, else the series path; empty
// for a type code without a series path.
std::string watchPurchasePath(const std::vector<WatchLink>& links,
                              const WatchDisplayValues& displayValues, std::string_view typeCode,
                              std::string_view size, std::string_view material,
                              std::string_view color, std::string_view connection);

// The link's percent-encoded path from the series path on (dropping an area
// prefix such as "/uk"), without trailing "/"; empty when the link does not
// parse or does not contain the series path.
std::string localizedWatchPath(std::string_view link, std::string_view seriesPath);

// The display label of a value, cleaned of HTML; empty when there is none.
std::string watchDisplayLabel(const WatchDisplayValues& displayValues, std::string_view dimension,
                              std::string_view value);

// The value key of `dimension` whose label occurs first in `text` (letter
// case ignored); empty when no label occurs.
std::string firstWatchDimensionValue(std::string_view text, const WatchDisplayValues& displayValues,
                                     std::string_view dimension);

// Decodes character references, turns tags into spaces and normalises spaces.
std::string cleanHTMLText(std::string_view text);

// Lower case without spaces, hyphens and dashes, for comparing labels.
std::string normalizeWatchComparison(std::string_view text);

}  // namespace pickwell
