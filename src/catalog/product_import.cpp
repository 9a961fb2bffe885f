/*
 * Turns Apple buying pages into catalogue entries. fetchProductPage downloads a page with a client
 * of its own. parseMetricsProducts cuts the metrics script out with kMetrics, decodes it through
 * the Metrics structs and hands each product name to parseProductInfo. That function splits the
 * name into model, capacity and colour and may replace the caller's type code from kModelTypes.
 * Entries lacking a code, model, capacity or colour are dropped.
 */
#include "catalog/product_import.h"

#include "base/http.h"
#include "base/json.h"
#include "base/log.h"
#include "base/regex.h"
#include "base/text.h"
#include "base/version.h"
#include "catalog/colors.h"

namespace pickwell {
namespace {

struct MetricsProduct {
  std::string partNumber;
  std::string name;
  std::string sku;
};

struct MetricsData {
  std::vector<MetricsProduct> products;
};

struct MetricsDocument {
  MetricsData data;
};

Result<void> FromJson(const Json& value, MetricsProduct& out) {
  return FieldReader(value, "product")
      .Field("partNumber", out.partNumber)
      .Field("name", out.name)
      .Field("sku", out.sku)
      .Finish();
}

Result<void> FromJson(const Json& value, MetricsData& out) {
  return FieldReader(value, "data").Field("products", out.products).Finish();
}

Result<void> FromJson(const Json& value, MetricsDocument& out) {
  return FieldReader(value, "metrics").Field("data", out.data).Finish();
}

// The start is a script tag whose id is metrics in single or double quotes; the content runs to
// the next closing script tag.
const ElementPattern kMetrics("<script[^>]*id=[\"']metrics[\"'][^>]*>", "</script>",
                              ElementPattern::kAnyCase);

struct ModelType {
  std::string_view model;
  std::string_view type;
};

// Matched against the whole model text exactly; a model not listed keeps the type code the caller
// passed.
constexpr ModelType kModelTypes[] = {
    {"iPhone Duo", "iphoneduo"},
    {"iPhone 18 Pro", "iphone18pro"},
    {"iPhone 18 Pro Max", "iphone18promax"},
    {"iPhone 16 Pro", "iphone16pro"},
    {"iPhone 16 Pro Max", "iphone16promax"},
    {"iPhone 16 Plus", "iphone16plus"},
};

bool IsCapacityWord(std::string_view word) {
  return word.ends_with("GB") || word.ends_with("TB");
}

// The trimmed, non-empty words of words[first, last) joined by single spaces.
std::string JoinTrimmed(const std::vector<std::string_view>& words, size_t first, size_t last) {
  std::string joined;
  for (size_t i = first; i < last; ++i) {
    std::string_view word = TrimSpace(words[i]);
    if (word.empty()) continue;
    if (!joined.empty()) joined += ' ';
    joined += word;
  }
  return joined;
}

// Splits at every single space and keeps empty words between doubled spaces: "a  b" gives "a", "",
// "b". On the last word the length from npos runs past the end and substr clamps it.
std::vector<std::string_view> SplitAtSpaces(std::string_view text) {
  std::vector<std::string_view> words;
  size_t start = 0;
  while (true) {
    size_t space = text.find(' ', start);
    words.push_back(text.substr(start, space - start));
    if (space == std::string_view::npos) return words;
    start = space + 1;
  }
}

}  // namespace

Result<std::string> fetchProductPage(const Context& ctx, const std::string& url, Clock& clock) {
  // A client per page: no cookies or connections carried from one page to
  // the next, and never through a proxy.
  HttpClient client(HttpClientOptions{.timeout = std::chrono::seconds(10),
                                      .clock = &clock,
                                      .cookieJar = true,
                                      .environmentProxy = false});
  HttpRequest request{
      .url = url,
      .headers = {{"User-Agent", ProgramUserAgent()},
                  {"Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"},
                  {"Accept-Language", "zh-CN,zh;q=0.9"}},
      .maxBodyBytes = kProductPageLimit,
      .overflow = BodyOverflow::kCut};
  auto response = client.Do(ctx, request);
  if (!response) return Fail(Errorf("request failed: %v", response.error()));
  if (response->status != 200) return Fail(Errorf("status code: %d", response->status));
  // A page cut at kProductPageLimit is refused rather than parsed in part. The limit is reported
  // in MiB, 16 for the current value.
  if (response->bodyCut) {
    return Fail(Errorf("product page larger than %d MiB", kProductPageLimit >> 20));
  }
  return std::move(response->body);
}

Result<std::vector<ProductInfo>> fetchSeriesProducts(const Context& ctx, const std::string& url,
                                                     std::string_view typeCode, Clock& clock) {
  auto page = fetchProductPage(ctx, url, clock);
  if (!page) return Fail(page.error());
  return parseMetricsProducts(*page, typeCode);
}

std::string_view productTypeForModel(std::string_view model) {
  for (const ModelType& row : kModelTypes) {
    if (row.model == model) return row.type;
  }
  return {};
}

ProductInfo parseProductInfo(std::string_view name, std::string_view partNumber,
                             std::string_view typeCode) {
  ProductInfo info{.Code = std::string(partNumber), .Type = std::string(typeCode)};
  if (name.empty()) return info;
  std::string normalized = NormalizeSpaces(name);
  std::vector<std::string_view> words = SplitAtSpaces(normalized);
  // A name needs a model word, a capacity and a colour word; with fewer words only Code and Type
  // are filled.
  if (words.size() < 3) return info;

  size_t capacity = 0;
  while (capacity < words.size() && !IsCapacityWord(TrimSpace(words[capacity]))) ++capacity;
  // A name that starts with the capacity, or has no capacity word at all, yields no model.
  if (capacity == 0 || capacity == words.size()) return info;
  std::string model = JoinTrimmed(words, 0, capacity);
  if (model.empty()) return info;

  // For "iPhone 18 Pro Max" the table gives "iphone18promax", which overrides typeCode.
  if (std::string_view type = productTypeForModel(model); !type.empty()) info.Type = type;
  info.Model = std::move(model);
  info.Capacity = TrimSpace(words[capacity]);
  if (std::string color = JoinTrimmed(words, capacity + 1, words.size()); !color.empty()) {
    info.Color = translateColor(color);
  }
  return info;
}

Result<std::vector<ProductInfo>> parseMetricsProducts(std::string_view page,
                                                      std::string_view typeCode) {
  std::optional<std::string_view> script = kMetrics.Content(page);
  if (!script) return Fail("metrics data not found in HTML");
  auto metrics = DecodeJson<MetricsDocument>(*script, "metrics");
  if (!metrics) return Fail(Errorf("failed to parse metrics data: %v", metrics.error()));

  std::vector<ProductInfo> products;
  for (const MetricsProduct& product : metrics->data.products) {
    Logf("Found product: SKU=%s, PartNumber=%s, Name=%s", product.sku, product.partNumber,
         product.name);
    ProductInfo info = parseProductInfo(product.name, product.partNumber, typeCode);
    // An incomplete entry is skipped after the log line above. The call fails only when no entry
    // remains.
    if (info.Code.empty() || info.Model.empty() || info.Capacity.empty() || info.Color.empty()) {
      continue;
    }
    products.push_back(std::move(info));
  }
  if (products.empty()) return Fail("no products found in metrics data");
  return products;
}

}  // namespace pickwell
