/*
 * Builds one stock-find record from a store, a product and a time, and posts it as JSON to the
 * statistics service. ReportPublicStock builds the record with newStockObservation and hands it to
 * reportStockObservation. That function opens one timeout context and one HTTP client and calls
 * sendStockObservation at most twice. Each attempt checks the record first, so a record whose
 * title did not split is never sent. Nothing is returned, and every failure ends silently.
 */
#include "stats/observation.h"

#include <chrono>

#include "base/endpoints.h"

namespace pickwell {

namespace {

using namespace std::chrono_literals;

// The budget covers both attempts and the pause between them: 3 s, 1 s and 3 s fit inside 8 s.
constexpr auto kUploadBudget = 8s;
constexpr auto kAttemptTimeout = 3s;
constexpr auto kRetryPause = 1s;
// The answer is only drained and discarded; a longer one is cut at this size rather than failing
// the attempt.
constexpr size_t kMaxDrainedBytes = 4096;
constexpr const char kUploadPath[] = "/api/iphone-stock/events";
constexpr const char kUploadUserAgent[] = "VudevIzedaRovorova";

// Stores without a City field are named "City-Store".
std::string CityOf(const Store& store) {
  if (!store.City.empty()) return store.City;
  // Example: "Shanghai-Pudong" gives "Shanghai"; a name without '-' is kept whole, since find
  // gives npos and substr then takes the entire string.
  return store.CityStoreName.substr(0, store.CityStoreName.find('-'));
}

// Only these five members are required; area, province, city, store name and time may be empty and
// are still sent.
bool Complete(const StockObservation& o) {
  return !o.model.empty() && !o.capacity.empty() && !o.color.empty() && !o.sku.empty() &&
         !o.storeNumber.empty();
}

}  // namespace

// The upload's members, in the order they are sent.
constexpr FieldTable kObservationFields(
    "StockObservation", Field("area", &StockObservation::area),
    Field("province", &StockObservation::province), Field("city", &StockObservation::city),
    Field("store_number", &StockObservation::storeNumber),
    Field("store_name", &StockObservation::storeName), Field("model", &StockObservation::model),
    Field("capacity", &StockObservation::capacity), Field("color", &StockObservation::color),
    Field("sku", &StockObservation::sku), Field("detected_at", &StockObservation::detectedAt));

OrderedJson ToJson(const StockObservation& o) {
  return WriteFields(kObservationFields, o);
}

const RE2& observationTitlePattern() {
  // The lazy first group takes the shortest prefix followed by a size. "iPhone 16 Pro 256GB Black"
  // gives "iPhone 16 Pro", "256GB" and "Black"; "16" is passed over as a size because no GB, TB or
  // mm follows it.
  static const RE2 pattern(R"(^(.+?)\s+(\d+(?:\.\d+)?(?:GB|TB|mm))\s+(.+)$)");
  return pattern;
}

StockObservation newStockObservation(const std::string& areaCode, SystemTime detectedAt,
                                     const Store& store, const Product& product) {
  StockObservation o;
  o.area = areaCode;
  o.province = store.Province;
  o.city = CityOf(store);
  o.storeNumber = store.StoreNumber;
  o.storeName = store.CityStoreName;
  // When the title does not match, model, capacity and colour stay empty, and sendStockObservation
  // later refuses the record without sending it.
  RE2::PartialMatch(product.Title, observationTitlePattern(), &o.model, &o.capacity, &o.color);
  o.sku = product.Code;
  o.detectedAt = FormatRFC3339UTC(detectedAt);
  return o;
}

std::string observationUploadURL(const Endpoints& endpoints) {
  return endpoints.statistics + kUploadPath;
}

Result<void> sendStockObservation(const Context& ctx, HttpClient& client,
                                  const std::string& address, const StockObservation& observation) {
  if (!Complete(observation)) return Fail("incomplete inventory observation");
  HttpRequest request{
      .method = "POST",
      .url = address,
      .headers = {{"Content-Type", "application/json"}, {"User-Agent", kUploadUserAgent}},
      .body = DumpJsonHtmlSafe(ToJson(observation)),
      .maxBodyBytes = kMaxDrainedBytes,
      .overflow = BodyOverflow::kCut,
      .discardBody = true,
  };
  auto response = client.Do(ctx, request);
  if (!response) return Fail(response.error());
  // Any 2xx status counts as accepted; a 3xx answer fails, since the client here is built without
  // following redirects.
  if (response->status < 200 || response->status > 299) {
    return Fail(Errorf("inventory endpoint status %d", response->status));
  }
  return {};
}

void reportStockObservation(const Context& parent, const Endpoints& endpoints,
                            const StockObservation& observation, Clock& clock) {
  auto [ctx, cancel] = Context::WithTimeout(parent, kUploadBudget, clock);
  HttpClient client({.timeout = kAttemptTimeout, .clock = &clock, .followRedirects = false});
  const std::string address = observationUploadURL(endpoints);
  // Both attempts share ctx, so the retry is cut short by whatever remains of the 8 s budget. It
  // runs only after a failed first attempt and a pause that Sleep reports as completed, and its
  // outcome is dropped.
  bool sent = sendStockObservation(ctx, client, address, observation).has_value();
  if (!sent && clock.Sleep(ctx, kRetryPause)) {
    (void)sendStockObservation(ctx, client, address, observation);
  }
  cancel();
}

void ReportPublicStock(const Context& parent, const Endpoints& endpoints,
                       const std::string& areaCode, SystemTime detectedAt, const Store& store,
                       const Product& product, Clock& clock) {
  reportStockObservation(parent, endpoints,
                         newStockObservation(areaCode, detectedAt, store, product), clock);
}

}  // namespace pickwell
