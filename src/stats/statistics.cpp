#include "stats/statistics.h"

#include <sstream>

#include "base/endpoints.h"
#include "base/http.h"
#include "base/url.h"

namespace pickwell {

namespace {

constexpr const char kStatisticsPath[] = "/iphone-stock/api/stats";
constexpr const char* kFilterKeys[] = {"date",  "area", "model", "capacity",
                                       "color", "city", "recent"};
// Answers are a few levels deep; a deeper one is refused before it is
// decoded, since writing it back out for the page recurses per level.
constexpr int kMaxAnswerDepth = 64;

// Deepest nesting of arrays and objects in `text`, brackets inside strings
// not counted.
int NestingDepth(std::string_view text) {
  int depth = 0, deepest = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

// The one JSON object at the start of `body`; whatever follows it is ignored.
Result<OrderedJson> DecodeAnswer(const std::string& body) {
  Error invalid("统计数据格式无效");
  if (NestingDepth(body) > kMaxAnswerDepth) return Fail(invalid);
  OrderedJson answer;
  try {
    std::istringstream in(body);
    in >> answer;  // reads one value and stops there
  } catch (const nlohmann::json::exception&) {
    return Fail(invalid);
  }
  if (!answer.is_object()) return Fail(invalid);
  return answer;
}

}  // namespace

std::string statisticsQuery(const StatsFilters& filters) {
  QueryValues values;
  for (const char* key : kFilterKeys) {
    auto found = filters.find(key);
    if (found != filters.end() && !found->second.empty()) values[key] = {found->second};
  }
  return EncodeQuery(values);
}

std::string statisticsURL(const Endpoints& endpoints, const StatsFilters& filters) {
  return endpoints.statistics + kStatisticsPath + "?" + statisticsQuery(filters);
}

Result<OrderedJson> FetchStockStatistics(const Context& ctx, const Endpoints& endpoints,
                                         const StatsFilters& filters,
                                         std::chrono::milliseconds timeout) {
  HttpClient client({.timeout = timeout, .followRedirects = true});
  HttpRequest request{
      .url = statisticsURL(endpoints, filters),
      .maxBodyBytes = kMaxStatisticsBytes,
      .overflow = BodyOverflow::kCut,
  };
  auto response = client.Do(ctx, request);
  if (!response) return Fail("统计暂时无法连接，请稍后刷新");
  if (response->status != 200) return Fail(Errorf("统计服务返回 HTTP %d", response->status));
  return DecodeAnswer(response->body);
}

}  // namespace pickwell
