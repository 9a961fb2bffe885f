/*
 * Reads a statistics request from query parameters and turns the store's grouped tallies into the
 * answer JSON. ParseStatsRequest fixes the Beijing day and the counted range, which is either that
 * day or the last hour. The tallies for that range, and the day's products from ProductsOf, go
 * into BuildStatsAnswer. It counts in hash tables keyed by string_views into the tallies, then
 * ranks and truncates every list and adds the filter options. StatsAnswerText dumps that JSON and
 * rebuilds it with halved list limits until it fits in maxBytes. The tallies must outlive each
 * build because the keys are views into them.
 */
#include "stats_service/stats.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "catalog/areas.h"

namespace pickwell::stats_service {

namespace {

using namespace std::chrono;

// Beijing is a fixed UTC+8, so this is added to Unix seconds before dividing into days or hours.
constexpr int64_t kBeijingOffset = 8 * 3600;
constexpr int64_t kDay = 86400;
constexpr int64_t kHour = 3600;
// Cap on each filter parameter's length; a longer value fails the request and is not cut.
constexpr size_t kMaxFilterBytes = 128;

// Rounds toward negative infinity, which plain integer division does not do. Example: FloorDiv(-1,
// 3600) gives -1/3600 = 0, the remainder -1 is nonzero and the signs differ, so the result is -1.
// For 7/2 the result stays 3.
int64_t FloorDiv(int64_t a, int64_t b) {
  return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

// Days since 1970-01-01 of a YYYY-MM-DD text, or nothing when it is not one.
std::optional<int64_t> ParseDay(const std::string& text) {
  // Checks the shape and the digits first, so the stoi calls below always get digits and cannot
  // throw.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  }
  year_month_day ymd{year{std::stoi(text.substr(0, 4))},
                     month{static_cast<unsigned>(std::stoi(text.substr(5, 2)))},
                     day{static_cast<unsigned>(std::stoi(text.substr(8, 2)))}};
  // Rejects dates that parse but do not exist. Example: "2024-02-30" has month 2 and day 30, which
  // is not ok, so nothing is returned.
  if (!ymd.ok()) return std::nullopt;
  // Example: "1970-01-02" gives 1.
  return sys_days(ymd).time_since_epoch().count();
}

std::string FormatTime(int64_t unixSeconds) {
  return FormatRFC3339UTC(SystemTime(seconds(unixSeconds)));
}

// Keys and names point into the tallies, which outlive the counting. Counting
// is in hash tables (a day has tens of thousands of tallies); only the lists
// sent are sorted.
struct ProductKey {
  // Views into a Tally's strings, valid only while that tally lives.
  std::string_view model, capacity, color;
  // The defaulted comparison orders by model, then capacity, then color; Ranked uses it to break
  // ties.
  auto operator<=>(const ProductKey&) const = default;
};

// Folds each text's hash into the running hash by multiplying by 1000003 and xoring. The order of
// the texts matters, so ("a","b") and ("b","a") are hashed in different orders.
size_t HashOf(std::initializer_list<std::string_view> texts) {
  size_t hash = 0;
  for (std::string_view text : texts) {
    hash = hash * 1000003 ^ std::hash<std::string_view>()(text);
  }
  return hash;
}

struct ProductKeyHash {
  size_t operator()(const ProductKey& k) const { return HashOf({k.model, k.capacity, k.color}); }
};

using CityKey = std::pair<std::string_view, std::string_view>;  // area, city

struct CityKeyHash {
  size_t operator()(const CityKey& k) const { return HashOf({k.first, k.second}); }
};

ProductKey KeyOf(const Tally& t) {
  return {t.model, t.capacity, t.color};
}

struct ProductCount {
  int64_t count = 0;
  int64_t lastAt = 0;
  // Only BuildStatsAnswer fills this, for a city's products; the global and hourly counts leave it
  // empty.
  std::unordered_set<std::string_view> storeNames;  // kept for the products of a city only
};

using ProductCounts = std::unordered_map<ProductKey, ProductCount, ProductKeyHash>;

// operator[] creates a zeroed entry the first time a product is seen. The entry is returned so the
// caller can add store names to it.
ProductCount& CountProduct(ProductCounts& counts, const Tally& t) {
  ProductCount& c = counts[KeyOf(t)];
  c.count += t.count;
  c.lastAt = std::max(c.lastAt, t.lastAt);
  return c;
}

// The first `limit` entries of a list.
template <typename List>
void Truncate(List& list, size_t limit) {
  // Uses std::next rather than index arithmetic, so it also works on std::set, which Options
  // truncates.
  if (list.size() > limit) list.erase(std::next(list.begin(), limit), list.end());
}

// Largest count first; equal counts in name order.
std::vector<std::pair<const ProductKey*, const ProductCount*>> Ranked(const ProductCounts& counts,
                                                                      size_t limit) {
  std::vector<std::pair<const ProductKey*, const ProductCount*>> ranked;
  for (const auto& [key, count] : counts) ranked.emplace_back(&key, &count);
  // The pointers point into `counts`, so that map must not change while the result is in use.
  // Equal counts fall back to ProductKey order.
  std::ranges::sort(ranked, [](const auto& a, const auto& b) {
    return a.second->count != b.second->count ? a.second->count > b.second->count
                                              : *a.first < *b.first;
  });
  Truncate(ranked, limit);
  return ranked;
}

OrderedJson ProductItem(const ProductKey& key, int64_t count) {
  return {{"model", key.model}, {"color", key.color}, {"capacity", key.capacity}, {"count", count}};
}

OrderedJson ProductItems(const ProductCounts& counts, size_t limit) {
  OrderedJson items = OrderedJson::array();
  for (const auto& [key, count] : Ranked(counts, limit)) {
    items.push_back(ProductItem(*key, count->count));
  }
  return items;
}

struct CityCount {
  int64_t count = 0;
  int64_t lastAt = 0;
  std::unordered_set<std::string_view> storeNumbers;
  // This city's products with the store names seen for each.
  ProductCounts products;
};

// Sizes in order of size: "64GB" < "256GB" < "1TB"; other texts after, by name.
std::tuple<int, double, std::string> CapacityOrder(const std::string& capacity) {
  // Gives the position of the first character that is neither a digit nor a dot. Example: "256GB"
  // gives 3, unit "GB", group 0 with size 256. "1TB" becomes size 1024, so it sorts after "256GB".
  size_t digits = capacity.find_first_not_of("0123456789.");
  // Texts with no leading number, such as "Large", and texts that are only a number, such as
  // "128", go into group 3 and are ordered by text.
  if (digits == 0 || digits == std::string::npos) return {3, 0, capacity};
  double size = std::strtod(capacity.c_str(), nullptr);
  std::string unit = capacity.substr(digits);
  if (unit == "GB") return {0, size, capacity};
  if (unit == "TB") return {0, size * 1024, capacity};
  if (unit == "mm") return {1, size, capacity};
  return {2, size, capacity};
}

OrderedJson Options(const std::vector<ProductSeen>& dayProducts, size_t limit) {
  std::set<std::string> models, areas, colors, capacities;
  for (const ProductSeen& p : dayProducts) {
    models.insert(p.model);
    areas.insert(p.area);
    colors.insert(p.color);
    capacities.insert(p.capacity);
  }
  OrderedJson areaList = OrderedJson::array();
  // Listed in SupportedAreas order; an area text that is not a supported short code is left out.
  for (const Area& area : SupportedAreas()) {
    if (areas.contains(area.ShortCode)) areaList.push_back(area.ShortCode);
  }
  std::vector<std::string> capacityList(capacities.begin(), capacities.end());
  // Sorts by the tuple from CapacityOrder: group, then numeric size, then text.
  std::ranges::sort(capacityList, {}, CapacityOrder);
  // The sets are already in name order, so truncating keeps the alphabetically first entries.
  Truncate(models, limit);
  Truncate(colors, limit);
  Truncate(capacityList, limit);
  return {{"model", models}, {"area", areaList}, {"color", colors}, {"capacity", capacityList}};
}

}  // namespace

std::vector<ProductSeen> ProductsOf(const std::vector<Tally>& tallies) {
  // The set both removes duplicates and orders by area, model, capacity and color. Its views are
  // copied into strings before the tallies can go.
  std::set<std::tuple<std::string_view, std::string_view, std::string_view, std::string_view>> seen;
  for (const Tally& t : tallies) seen.emplace(t.area, t.model, t.capacity, t.color);
  std::vector<ProductSeen> products;
  for (const auto& [area, model, capacity, color] : seen) {
    products.push_back(
        {std::string(area), std::string(model), std::string(capacity), std::string(color)});
  }
  return products;
}

int BeijingHour(int64_t unixSeconds) {
  // Example: 17:00 UTC on 1970-01-01 is 61200 s. Adding 8 h gives 90000, which floors to hour 25,
  // and 25 % 24 is 1. Adding 24 before the second % keeps the result between 0 and 23.
  return static_cast<int>(FloorDiv(unixSeconds + kBeijingOffset, kHour) % 24 + 24) % 24;
}

Result<StatsRequest> ParseStatsRequest(const QueryValues& params, SystemTime now) {
  // A missing parameter, or one with no values, reads as "", which matches everything. Only the
  // first value is used.
  auto param = [&](const char* key) -> Result<std::string> {
    auto it = params.find(key);
    if (it == params.end() || it->second.empty()) return std::string();
    const std::string& value = it->second.front();
    if (value.size() > kMaxFilterBytes) {
      return Fail(Errorf("%s: longer than %d bytes", key, kMaxFilterBytes));
    }
    return value;
  };
  StatsRequest request;
  TallyQuery& q = request.query;
  // Each pair points at a field of q, so the loop fills the filters in place. The first error
  // stops the request.
  for (auto [key, field] : {std::pair{"area", &q.area}, std::pair{"model", &q.model},
                            std::pair{"capacity", &q.capacity}, std::pair{"color", &q.color},
                            std::pair{"city", &q.city}}) {
    auto value = param(key);
    if (!value) return Fail(value.error());
    *field = std::move(*value);
  }

  const int64_t nowSeconds = floor<seconds>(now).time_since_epoch().count();
  auto date = param("date");
  if (!date) return Fail(date.error());
  // Today's Beijing day number, used when no date is given.
  int64_t day = FloorDiv(nowSeconds + kBeijingOffset, kDay);
  if (!date->empty()) {
    auto parsed = ParseDay(*date);
    if (!parsed) return Fail("date: want a day as YYYY-MM-DD");
    day = *parsed;
  }
  // Beijing midnight in UTC seconds. Example: day 0 starts at -28800 (16:00 UTC the day before)
  // and ends at 57600.
  request.day.from = day * kDay - kBeijingOffset;
  request.day.to = request.day.from + kDay;

  auto recent = param("recent");
  if (!recent) return Fail(recent.error());
  if (*recent == "1") {
    // Covers the hour up to and including the current second. request.day stays the chosen day, so
    // the options still come from the whole day.
    q.range = {nowSeconds - kHour, nowSeconds + 1};
  } else if (recent->empty() || *recent == "0") {
    q.range = request.day;
  } else {
    return Fail("recent: want 1 or nothing");
  }
  return request;
}

OrderedJson BuildStatsAnswer(const std::vector<Tally>& tallies,
                             const std::vector<ProductSeen>& dayProducts, size_t listLimit) {
  int64_t total = 0;
  int64_t latest = 0;
  // t.hour indexes these 24-entry arrays unchecked, so each tally's hour must be 0-23.
  std::array<int64_t, 24> hourly{};
  std::array<ProductCounts, 24> hourlyProducts;
  ProductCounts products;
  std::unordered_map<CityKey, CityCount, CityKeyHash> cities;
  for (const Tally& t : tallies) {
    total += t.count;
    latest = std::max(latest, t.lastAt);
    hourly[t.hour] += t.count;
    CountProduct(hourlyProducts[t.hour], t);
    CountProduct(products, t);
    // Keyed by area and city together, so a city name that occurs in two areas is counted twice,
    // once per area.
    CityCount& city = cities[{t.area, t.city}];
    city.count += t.count;
    city.lastAt = std::max(city.lastAt, t.lastAt);
    // A set of store numbers; its size is the "stores" count, which the list limit does not cut.
    city.storeNumbers.insert(t.storeNumber);
    CountProduct(city.products, t).storeNames.insert(t.storeName);
  }

  std::vector<const decltype(cities)::value_type*> rankedCities;
  for (const auto& entry : cities) rankedCities.push_back(&entry);
  // Largest count first, then the latest, then by area and name.
  std::ranges::sort(rankedCities, [](const auto* a, const auto* b) {
    // Swapping a and b in the first two fields sorts count and lastAt in descending order, while
    // the key stays ascending. Example: (5, t=100) comes before (5, t=90), which comes before (3,
    // any time).
    return std::tie(b->second.count, b->second.lastAt, a->first) <
           std::tie(a->second.count, a->second.lastAt, b->first);
  });
  Truncate(rankedCities, listLimit);
  OrderedJson cityItems = OrderedJson::array();
  for (const auto* entry : rankedCities) {
    const CityCount& city = entry->second;
    OrderedJson cityProducts = OrderedJson::array();
    for (const auto& [key, count] : Ranked(city.products, listLimit)) {
      OrderedJson item = ProductItem(*key, count->count);
      // Store names are sorted by text before they are truncated.
      std::vector<std::string_view> names(count->storeNames.begin(), count->storeNames.end());
      std::ranges::sort(names);
      Truncate(names, listLimit);
      item.emplace("stores", names);
      item.emplace("last_at", FormatTime(count->lastAt));
      cityProducts.push_back(std::move(item));
    }
    cityItems.push_back({{"area", entry->first.first},
                         {"city", entry->first.second},
                         {"stores", city.storeNumbers.size()},
                         {"count", city.count},
                         {"last_at", FormatTime(city.lastAt)},
                         {"products", std::move(cityProducts)}});
  }

  OrderedJson hourlyItems = OrderedJson::array();
  // All 24 hours are emitted, each as an array that is empty when the hour has no finds.
  for (const ProductCounts& counts : hourlyProducts) {
    hourlyItems.push_back(ProductItems(counts, listLimit));
  }
  return {{"total", total},
          {"city_count", cities.size()},
          {"hourly", hourly},
          {"hourly_products", std::move(hourlyItems)},
          {"products", ProductItems(products, listLimit)},
          {"cities", std::move(cityItems)},
          {"latest_at", total ? FormatTime(latest) : ""},
          {"options", Options(dayProducts, listLimit)}};
}

std::string StatsAnswerText(const std::vector<Tally>& tallies,
                            const std::vector<ProductSeen>& dayProducts, size_t maxBytes) {
  // The first build has no limit, because listLimit defaults to SIZE_MAX.
  std::string text = DumpJson(BuildStatsAnswer(tallies, dayProducts));
  // Halving every list until it fits: a few rounds, and only for answers no
  // real day makes. With empty lists any answer fits.
  for (size_t limit = std::max(tallies.size(), dayProducts.size());
       text.size() > maxBytes && limit > 0;) {
    limit /= 2;
    text = DumpJson(BuildStatsAnswer(tallies, dayProducts, limit));
  }
  return text;
}

}  // namespace pickwell::stats_service
