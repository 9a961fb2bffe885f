// Shared stock statistics: the query the statistics panel sends through the
// program to the maker's statistics service.
//
// The program computes and keeps nothing here: the page's filters go out as
// a GET query and the service's JSON object comes back to the page unchanged.
// Only three failure texts ever reach the page, so the panel can show them as
// they stand.
//
// Thread safety: every function may be called from any thread at any time;
// each query has its own HTTP client and shares nothing.
#pragma once

#include <chrono>
#include <map>
#include <string>

#include "base/context.h"
#include "base/endpoints.h"
#include "base/error.h"
#include "base/json.h"

namespace pickwell {

// The page's filter record: date, area, model, capacity, color, city, recent.
using StatsFilters = std::map<std::string, std::string>;

// The whole limit of one query: connecting, redirects and the body.
inline constexpr std::chrono::milliseconds kStatisticsTimeout{12000};
// Only this much of an answer is read and decoded.
inline constexpr size_t kMaxStatisticsBytes = 2 << 20;

// The query text of the filters: the seven known keys with a non-empty
// value, in form encoding with the keys sorted ("" when there are none).
std::string statisticsQuery(const StatsFilters& filters);

// The statistics address with the query, always ending in "?" when the
// query is empty.
std::string statisticsURL(const Endpoints& endpoints, const StatsFilters& filters);

// Asks the statistics service for the filters' statistics. Fails with
// "统计暂时无法连接，请稍后刷新" when no answer came within `timeout` (or
// `ctx` ended), "统计服务返回 HTTP %d" for a status other than 200, and
// "统计数据格式无效" unless the first 2 MiB start with one JSON object.
Result<OrderedJson> FetchStockStatistics(const Context& ctx, const Endpoints& endpoints,
                                         const StatsFilters& filters,
                                         std::chrono::milliseconds timeout = kStatisticsTimeout);

}  // namespace pickwell
