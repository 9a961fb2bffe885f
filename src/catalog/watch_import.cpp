/*
 * Turns a watch series page into one ProductInfo per orderable part. parseWatchProducts finds the
 * JSON after the selection marker and decodes it into parts, display labels and plain links. It
 * then builds each entry's Chinese label from the translation tables. One WatchLinkMatcher is
 * built per page over the links; for each part it tries an address-prefix match, then a match on
 * link text, and otherwise falls back to the series path. The text pass reads labels through
 * watchDisplayLabel, cleanHTMLText and normalizeWatchComparison, which are also offered on their
 * own.
 */
#include "catalog/watch_import.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "base/html.h"
#include "base/json_view.h"
#include "base/regex.h"
#include "base/text.h"
#include "base/url.h"
#include "catalog/areas.h"
#include "catalog/product_import.h"

namespace pickwell {

// Outside the anonymous namespace, where the JSON decoder looks for it.
Result<void> FromJson(const JsonView& value, WatchLink& out) {
  return FieldReader(value, "link").Field("url", out.url).Field("text", out.text).Finish();
}

namespace {

// The selection document is parsed from the first occurrence of this text in the page; anything
// before it is ignored.
constexpr std::string_view kSelectionMarker = "productSelectionData:";
// Sits beside the value keys inside a dimension's display entries; DimensionLabels skips it so it
// is never taken for a value.
constexpr std::string_view kVariantOrder = "variantOrder";

// `dimensions` maps a dimension key (one of the kWatch*Dimension names) to the part's value key
// for it.
struct WatchPart {
  std::string part;
  std::map<std::string, std::string> dimensions;
};

struct SelectionDocument {
  std::vector<WatchPart> products;
  WatchDisplayValues displayValues;
  std::vector<WatchLink> watchProductSelectionDataNoJS;
};

struct DisplayEntry {
  std::string header;
  std::string text;
};

Result<void> FromJson(const JsonView& value, WatchPart& out) {
  return FieldReader(value, "product")
      .Field("part", out.part)
      .Field("dimensions", out.dimensions)
      .Finish();
}

Result<void> FromJson(const JsonView& value, SelectionDocument& out) {
  return FieldReader(value, "productSelectionData")
      .Field("products", out.products)
      .Field("displayValues", out.displayValues)
      .Field("watchProductSelectionDataNoJS", out.watchProductSelectionDataNoJS)
      .Finish();
}

Result<void> FromJson(const Json& value, DisplayEntry& out) {
  return FieldReader(value, "display value")
      .Field("header", out.header)
      .Field("text", out.text)
      .Finish();
}

struct Label {
  std::string_view key;
  std::string_view label;
};

constexpr Label kMaterials[] = {
    {"aluminum", "铝金属"}, {"titanium", "钛金属"}, {"ceramic", "陶瓷"}};

constexpr Label kColors[] = {{"black", "黑色"},          {"darkbronze", "深古铜色"},
                             {"lightgold", "浅金色"},    {"midnight", "午夜色"},
                             {"natural", "原色"},        {"nightblue", "夜蓝色"},
                             {"pearlwhite", "珍珠白色"}, {"radiantgold", "炫金色"},
                             {"space_gray", "深空灰色"}, {"starlight", "星光色"}};

constexpr Label kConnections[] = {{"gps", "GPS"}, {"gpscell", "GPS + 蜂窝网络"}};

// Linear scan, so the first row with the key wins; an unknown key comes back unchanged, so a new
// value shows its raw key rather than nothing.
template <size_t N>
std::string Translate(const Label (&table)[N], std::string_view key) {
  for (const Label& row : table) {
    if (row.key == key) return std::string(row.label);
  }
  return std::string(key);
}

// How a colour key is written in purchase addresses.
std::vector<std::string> ColorForms(std::string_view color) {
  static constexpr Label kForms[] = {{"darkbronze", "dark-bronze"},
                                     {"lightgold", "light-gold"},
                                     {"nightblue", "night-blue"},
                                     {"pearlwhite", "pearl-white"},
                                     {"radiantgold", "radiant-gold"}};
  // Addresses write this colour both ways, so both prefixes are tried.
  if (color == "space_gray") return {"space-gray", "space-grey"};
  for (const Label& row : kForms) {
    if (row.key == color) return {std::string(row.label)};
  }
  // Any other key only has its underscores turned into hyphens, e.g. "some_key" becomes
  // "some-key".
  std::string form(color);
  std::replace(form.begin(), form.end(), '_', '-');
  return {form};
}

// Matches a div element in any letter case; watchDisplayLabel uses its content for material
// headers.
const ElementPattern kDiv("<div[^>]*>", "</div>", ElementPattern::kAnyCase);

// The labels of one dimension's values, lower-cased, empty ones left out.
struct ValueLabel {
  std::string key;
  std::string lowerLabel;
};

std::vector<ValueLabel> DimensionLabels(const WatchDisplayValues& displayValues,
                                        std::string_view dimension) {
  std::vector<ValueLabel> labels;
  auto values = displayValues.find(std::string(dimension));
  // A dimension with no display entries yields no labels.
  if (values == displayValues.end()) return labels;
  for (const auto& [key, entry] : values->second) {
    if (key == kVariantOrder) continue;
    std::string label = watchDisplayLabel(displayValues, dimension, key);
    if (!label.empty()) labels.push_back({key, ToLower(label)});
  }
  return labels;
}

// Picks the value whose label starts earliest in the text. A missing label gives npos, which never
// beats the npos start value, so with no match the result is "". Ties keep the earlier label
// (strict <), i.e. the first key in map order. Example: in "space black and gold", "black" at 6
// beats "gold" at 16.
std::string FirstValue(std::string_view lowerText, const std::vector<ValueLabel>& labels) {
  std::string result;
  size_t best = std::string_view::npos;
  for (const ValueLabel& label : labels) {
    size_t at = lowerText.find(label.lowerLabel);
    if (at < best) {
      best = at;
      result = label.key;
    }
  }
  return result;
}

// Finds purchase paths for the configurations of one page. Everything it
// needs from a link is worked out once, so a page with many parts and many
// links costs little more than reading it.
class WatchLinkMatcher {
 public:
  // paths_ gets one entry per link, empty when localizedWatchPath rejects it, so its indices match
  // links_. Only non-empty paths go into byLowerPath_, which is sorted by lower-cased path, then
  // link index.
  WatchLinkMatcher(const std::vector<WatchLink>& links, const WatchDisplayValues& displayValues,
                   std::string_view seriesPath)
      : links_(links), displayValues_(displayValues), seriesPath_(seriesPath) {
    paths_.reserve(links.size());
    for (size_t i = 0; i < links.size(); ++i) {
      paths_.push_back(localizedWatchPath(links[i].url, seriesPath));
      if (!paths_.back().empty()) byLowerPath_.push_back({ToLower(paths_.back()), i});
    }
    std::sort(byLowerPath_.begin(), byLowerPath_.end());
    // Leaves of a minimum tree over the link numbers in path order, so the
    // first link of any run of paths sharing a prefix is found in
    // logarithmic time however many share it.
    size_t count = byLowerPath_.size();
    // Bottom-up tree: leaves sit at count..2·count−1, node i holds the minimum of nodes 2i and
    // 2i+1, and node 0 is unused. Example: three paths with links 4, 1, 2 give [0, 1, 1, 4, 1, 2].
    firstLinkTree_.assign(2 * count, 0);
    for (size_t i = 0; i < count; ++i) firstLinkTree_[count + i] = byLowerPath_[i].second;
    for (size_t i = count; i-- > 1;) {
      firstLinkTree_[i] = std::min(firstLinkTree_[2 * i], firstLinkTree_[2 * i + 1]);
    }
  }

  std::string PurchasePath(std::string_view size, std::string_view material, std::string_view color,
                           std::string_view connection) const {
    // Without a series path no link can be localized, so the answer is empty.
    if (seriesPath_.empty()) return {};
    std::optional<size_t> link = MatchByAddress(size, material, color, connection);
    if (!link) link = MatchByText(size, material, color, connection);
    // No link matched by address or text, so the series page itself is the purchase path.
    if (!link) return std::string(seriesPath_);
    return paths_[*link];
  }

 private:
  // What the second pass reads from a link's text.
  struct TextFacts {
    std::string comparable;  // normalizeWatchComparison of the cleaned text
    std::string color;       // first colour value named
    std::string material;    // first material value named
    bool plus = false;       // the text holds "+" (cellular)
  };

  // The first link (in list order) whose path starts with one of the
  // configuration's address prefixes.
  std::optional<size_t> MatchByAddress(std::string_view size, std::string_view material,
                                       std::string_view color, std::string_view connection) const {
    // Addresses spell the cellular connection "cellular"; other connection keys are used as they
    // are.
    std::string connectionForm = connection == "gpscell" ? "cellular" : std::string(connection);
    // The size is tried as given and with "mm" split off, e.g. "46mm" and "46-mm". Without "mm"
    // both forms are equal, and the same prefix is just looked up twice.
    std::string sizeForms[] = {std::string(size), std::string(size)};
    if (size_t mm = sizeForms[1].find("mm"); mm != std::string::npos) {
      sizeForms[1].replace(mm, 2, "-mm");
    }
    std::vector<std::string> materialForms = {std::string(material)};
    if (material == "aluminum") materialForms.push_back("aluminium");

    std::vector<std::string> colorForms = ColorForms(color);

    // Up to 2×2×2 = 8 prefixes are looked up. The smallest link index over all of them wins, so
    // list order decides, not which spelling matched.
    std::optional<size_t> first;
    for (const std::string& sizeForm : sizeForms) {
      for (const std::string& colorForm : colorForms) {
        for (const std::string& materialForm : materialForms) {
          // Lower-cased like the keys of byLowerPath_, so letter case is ignored; the trailing "-"
          // makes the material form a whole segment rather than the start of a longer word.
          std::string prefix = ToLower(std::string(seriesPath_)
                                           .append("/")
                                           .append(sizeForm)
                                           .append("-")
                                           .append(connectionForm)
                                           .append("-")
                                           .append(colorForm)
                                           .append("-")
                                           .append(materialForm)
                                           .append("-"));
          auto begin = std::lower_bound(
              byLowerPath_.begin(), byLowerPath_.end(), prefix,
              [](const auto& entry, const std::string& key) { return entry.first < key; });
          // Paths starting with the prefix sort right after it, before the
          // prefix with its last character raised ("-" + 1 = ".").
          std::string beyond = prefix;
          beyond.back() = '-' + 1;
          auto end = std::lower_bound(
              begin, byLowerPath_.end(), beyond,
              [](const auto& entry, const std::string& key) { return entry.first < key; });
          // Iterator offsets become positions in byLowerPath_; an empty range gives nullopt.
          std::optional<size_t> found =
              FirstLinkIn(begin - byLowerPath_.begin(), end - byLowerPath_.begin());
          if (found && (!first || *found < *first)) first = found;
        }
      }
    }
    return first;
  }

  // The smallest link number among byLowerPath_[from, to).
  std::optional<size_t> FirstLinkIn(size_t from, size_t to) const {
    // Walks half-open [from, to) bottom-up. An odd left end is a right child, so it is taken alone
    // and stepped past; an odd right end takes the node to its left; then both move to their
    // parents. Example with count 4 and range [1, 3): from 5, to 7 take nodes 5 and 6, then from =
    // to = 3 ends. With count 0 the loop never runs.
    std::optional<size_t> first;
    size_t count = byLowerPath_.size();
    for (from += count, to += count; from < to; from /= 2, to /= 2) {
      if (from & 1) first = std::min(first.value_or(SIZE_MAX), firstLinkTree_[from++]);
      if (to & 1) first = std::min(first.value_or(SIZE_MAX), firstLinkTree_[--to]);
    }
    return first;
  }

  std::optional<size_t> MatchByText(std::string_view size, std::string_view material,
                                    std::string_view color, std::string_view connection) const {
    const std::vector<TextFacts>& facts = Facts();
    // The size is compared by its display label when there is one, else by its raw key. Both sides
    // are normalized, so "46 mm" equals "46mm".
    std::string needle = watchDisplayLabel(displayValues_, kWatchSizeDimension, size);
    if (needle.empty()) needle = size;
    std::string comparableNeedle = normalizeWatchComparison(needle);
    bool cellular = connection == "gpscell";
    for (size_t i = 0; i < facts.size(); ++i) {
      const TextFacts& link = facts[i];
      // The colour named in the text must equal the value key. A text naming no colour has an
      // empty colour and never matches, since parts without a colour are skipped earlier. The
      // material may be absent from the text. "+" must be present exactly when the part is
      // cellular. A matching link with an empty path does not end the search.
      if (link.color != color) continue;
      if (!link.material.empty() && link.material != material) continue;
      if (link.plus != cellular) continue;
      if (link.comparable.find(comparableNeedle) == std::string::npos) continue;
      if (!paths_[i].empty()) return i;
    }
    return std::nullopt;
  }

  // Worked out on first use: pages whose addresses match never need it.
  const std::vector<TextFacts>& Facts() const {
    // Cached in the mutable facts_, so repeated PurchasePath calls on one page read each link text
    // only once.
    if (facts_) return *facts_;
    std::vector<ValueLabel> colors = DimensionLabels(displayValues_, kWatchColorDimension);
    std::vector<ValueLabel> materials = DimensionLabels(displayValues_, kWatchMaterialDimension);
    facts_.emplace();
    facts_->reserve(links_.size());
    for (const WatchLink& link : links_) {
      // Colour and material are found in the lower-cased text against lower-cased labels;
      // normalizeWatchComparison gets the cleaned text and lower-cases it itself.
      std::string cleaned = cleanHTMLText(link.text);
      std::string lower = ToLower(cleaned);
      facts_->push_back(TextFacts{.comparable = normalizeWatchComparison(cleaned),
                                  .color = FirstValue(lower, colors),
                                  .material = FirstValue(lower, materials),
                                  .plus = cleaned.find('+') != std::string::npos});
    }
    return *facts_;
  }

  // References: the matcher must not outlive the link list and display values it was built from.
  // Both callers use it only while these are alive.
  const std::vector<WatchLink>& links_;
  const WatchDisplayValues& displayValues_;
  std::string_view seriesPath_;
  std::vector<std::string> paths_;                           // localized path per link
  std::vector<std::pair<std::string, size_t>> byLowerPath_;  // (lower-case path, link), sorted
  std::vector<size_t> firstLinkTree_;  // minimum tree over byLowerPath_'s link numbers
  mutable std::optional<std::vector<TextFacts>> facts_;
};

}  // namespace

std::string translateWatchMaterial(std::string_view material) {
  return Translate(kMaterials, material);
}
std::string translateWatchColor(std::string_view color) {
  return Translate(kColors, color);
}
std::string translateWatchConnection(std::string_view connection) {
  return Translate(kConnections, connection);
}

Result<std::vector<ProductInfo>> fetchWatchProducts(const Context& ctx, const std::string& url,
                                                    std::string_view model,
                                                    std::string_view typeCode, Clock& clock) {
  auto page = fetchProductPage(ctx, url, clock);
  if (!page) return Fail(page.error());
  return parseWatchProducts(*page, model, typeCode);
}

Result<std::vector<ProductInfo>> parseWatchProducts(std::string_view page, std::string_view model,
                                                    std::string_view typeCode) {
  size_t marker = page.find(kSelectionMarker);
  if (marker == std::string_view::npos) {
    return Fail("watch product selection data not found in HTML");
  }
  SelectionDocument document;
  // Parsing starts right after the marker. A parse failure and a decoding failure are reported
  // under the same message.
  auto parsed = JsonDocument::ParsePrefix(page.substr(marker + kSelectionMarker.size()));
  Result<void> decoded = parsed ? DecodeValue(parsed->Root(), document, "productSelectionData")
                                : Result<void>(Fail(parsed.error()));
  if (!decoded) {
    return Fail(Errorf("failed to parse watch product selection data: %v", decoded.error()));
  }

  // One matcher per page, so link paths are worked out once and shared by every part.
  WatchLinkMatcher matcher(document.watchProductSelectionDataNoJS, document.displayValues,
                           WatchSeriesPath(typeCode));
  // On this type, material and connection are fixed to titanium and gpscell whatever the
  // dimensions say.
  bool ultra = typeCode == kTypeWatchUltra4;
  std::vector<ProductInfo> products;
  for (const WatchPart& part : document.products) {
    auto dimension = [&](const char* key) {
      auto it = part.dimensions.find(key);
      return it == part.dimensions.end() ? std::string() : it->second;
    };
    std::string size = dimension(kWatchSizeDimension);
    std::string material = ultra ? "titanium" : dimension(kWatchMaterialDimension);
    std::string color = dimension(kWatchColorDimension);
    std::string connection = ultra ? "gpscell" : dimension(kWatchConnectionDimension);
    // A part missing its number or any of the four values is skipped, not failed; only an empty
    // result is an error.
    if (part.part.empty() || size.empty() || material.empty() || color.empty() ||
        connection.empty()) {
      continue;
    }
    products.push_back(
        ProductInfo{.Model = std::string(model),
                    .Capacity = size,
                    .Color = translateWatchMaterial(material) + " · " + translateWatchColor(color) +
                             " · " + translateWatchConnection(connection),
                    .Code = part.part,
                    .Type = std::string(typeCode),
                    .PurchasePath = matcher.PurchasePath(size, material, color, connection)});
  }
  if (products.empty()) return Fail("no products found in watch product selection data");
  return products;
}

std::string watchPurchasePath(const std::vector<WatchLink>& links,
                              const WatchDisplayValues& displayValues, std::string_view typeCode,
                              std::string_view size, std::string_view material,
                              std::string_view color, std::string_view connection) {
  // Builds a throwaway matcher for one configuration, whereas parseWatchProducts reuses one for
  // all parts.
  return WatchLinkMatcher(links, displayValues, WatchSeriesPath(typeCode))
      .PurchasePath(size, material, color, connection);
}

std::string localizedWatchPath(std::string_view link, std::string_view seriesPath) {
  std::optional<std::string> path = EscapedPath(TrimSpace(link));
  if (!path) return {};
  while (!path->empty() && path->back() == '/') path->pop_back();
  // Found ignoring letter case, but the result keeps the link's own case from the series path on,
  // dropping any area prefix before it.
  size_t at = ToLower(*path).find(ToLower(seriesPath));
  if (at == std::string::npos) return {};
  return path->substr(at);
}

std::string watchDisplayLabel(const WatchDisplayValues& displayValues, std::string_view dimension,
                              std::string_view value) {
  auto values = displayValues.find(std::string(dimension));
  if (values == displayValues.end()) return {};
  auto raw = values->second.find(std::string(value));
  if (raw == values->second.end()) return {};
  DisplayEntry entry;
  // Only an object or null entry is read; any other JSON kind gives no label.
  if (!raw->second.is_null() && !raw->second.is_object()) return {};
  if (!FromJson(raw->second, entry)) return {};
  // Non-empty text wins over the header. Material headers may wrap the label in a div, and then
  // only the div's content is used.
  if (!entry.text.empty()) return cleanHTMLText(entry.text);
  if (dimension == kWatchMaterialDimension) {
    if (std::optional<std::string_view> inner = kDiv.Content(entry.header)) {
      return cleanHTMLText(*inner);
    }
  }
  return cleanHTMLText(entry.header);
}

std::string firstWatchDimensionValue(std::string_view text, const WatchDisplayValues& displayValues,
                                     std::string_view dimension) {
  return FirstValue(ToLower(text), DimensionLabels(displayValues, dimension));
}

std::string cleanHTMLText(std::string_view text) {
  std::string decoded = UnescapeHTML(text);
  std::string untagged;
  untagged.reserve(decoded.size());
  size_t pos = 0;
  // Each tag becomes one space so the words on either side stay apart, e.g. "<b>Black</b>Titanium"
  // becomes " Black Titanium" before spaces are normalized. A '<' with no later '>' is kept, with
  // the rest of the text, as it is.
  while (pos < decoded.size()) {
    size_t open = decoded.find('<', pos);
    size_t close = open == std::string::npos ? open : decoded.find('>', open);
    if (close == std::string::npos) {
      untagged.append(decoded, pos);
      break;
    }
    untagged.append(decoded, pos, open - pos);
    untagged.push_back(' ');
    pos = close + 1;
  }
  return NormalizeSpaces(untagged);
}

std::string normalizeWatchComparison(std::string_view text) {
  std::string lower = ToLower(text);
  std::string out;
  out.reserve(lower.size());
  // Lower-cased first, then walked one code point at a time so multi-byte characters are copied
  // whole. Space, hyphen, non-breaking hyphen, en dash and em dash are dropped, e.g. "GPS +
  // Cellular – 46 mm" becomes "gps+cellular46mm".
  for (size_t pos = 0; pos < lower.size();) {
    size_t size;
    char32_t rune = DecodeRune(lower, pos, &size);
    bool dropped =
        rune == U' ' || rune == U'-' || rune == U'\u2011' || rune == U'\u2013' || rune == U'\u2014';
    if (!dropped) out.append(lower, pos, size);
    pos += size;
  }
  return out;
}

}  // namespace pickwell
