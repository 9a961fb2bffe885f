// The statistics answer: what the stored finds of one Beijing day (or of the
// last hour) add up to, with the panel's filters.
//
// Days and hours are Beijing time (UTC+08:00, no daylight saving), so a find
// at 17:00 UTC counts in the next day's hour 1. The store hands back finds
// already grouped (Tally rows); this module turns them into the answer object:
//
//   total, city_count, hourly[24], hourly_products[24][], products[],
//   cities[] (each with products[] that name their stores), latest_at,
//   options {model, area, color, capacity}
//
// Thread safety: plain values and pure functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "base/json.h"
#include "base/url.h"

namespace pickwell::stats_service {

// Seconds since 1970-01-01 UTC, [from, to).
struct TimeRange {
  int64_t from = 0;
  int64_t to = 0;
};

// What to count: a time range and exact-match filters ("" matches all).
struct TallyQuery {
  TimeRange range;
  std::string area, model, capacity, color, city;
};

// The finds of one hour, city, store and product: how many and the latest.
struct Tally {
  int hour = 0;  // Beijing hour of the day, 0-23
  std::string area, city, storeNumber, storeName, model, capacity, color;
  int64_t count = 0;
  int64_t lastAt = 0;
};

// One product seen in a range, for the filter pickers.
struct ProductSeen {
  std::string area, model, capacity, color;
};

// A statistics request read from the query parameters.
struct StatsRequest {
  TallyQuery query;  // the range and filters to count
  TimeRange day;     // the whole Beijing day the options are drawn from
};

// Reads the query parameters date, area, model, capacity, color, city and
// recent (others are ignored; of a repeated one, the first counts). No date means today in Beijing;
// recent=1 counts the hour before `now` instead of the day. The error names the bad parameter.
Result<StatsRequest> ParseStatsRequest(const QueryValues& params, SystemTime now);

// The distinct products (with their areas) of the tallies.
std::vector<ProductSeen> ProductsOf(const std::vector<Tally>& tallies);

// The Beijing hour of the day of a time.
int BeijingHour(int64_t unixSeconds);

// The start of the hour a time falls in. Beijing is a whole number of hours
// ahead of UTC, so its hours start at the same instants.
inline int64_t HourStart(int64_t unixSeconds) {
  return unixSeconds - (unixSeconds % 3600 + 3600) % 3600;
}

// Whether a range starts and ends on the hour (a day does; the last hour
// before now usually does not).
inline bool OnWholeHours(const TimeRange& range) {
  return HourStart(range.from) == range.from && HourStart(range.to) == range.to;
}

// The answer object from the tallies of the request and the products of its
// day (the options). Lists are largest count first, ties in name order.
// `listLimit` keeps only the first that many entries of every list.
OrderedJson BuildStatsAnswer(const std::vector<Tally>& tallies,
                             const std::vector<ProductSeen>& dayProducts,
                             size_t listLimit = SIZE_MAX);

// The program reads at most 2 MiB of an answer and refuses what it cannot
// read whole; a real day's answer is well under half of that.
inline constexpr size_t kMaxAnswerBytes = 1536 * 1024;

// The answer as compact JSON of at most `maxBytes`. An answer that would be
// larger (far more stores or products than any real day has, as made-up
// uploads could make it) keeps only the first entries of its lists, the
// largest counts, as many as fit; the totals still count every find.
std::string StatsAnswerText(const std::vector<Tally>& tallies,
                            const std::vector<ProductSeen>& dayProducts,
                            size_t maxBytes = kMaxAnswerBytes);

}  // namespace pickwell::stats_service
