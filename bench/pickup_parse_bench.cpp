// Parsing of pickup answers (the store-list shape) of three sizes: one store
// with two parts, 50 stores with ten parts each, and about 1 MiB.
//
// The parser writes one diagnostic line per entry, as in production; the
// benchmark sends standard error to /dev/null while it runs so the terminal
// does not dominate the figure.
//
// --dump_inputs=DIR writes the three answers to DIR/<case>.json for the
// Python reference (bench/compare.py).
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "apple/stock_response.h"
#include "dump_inputs.h"

namespace pickwell {
namespace {

const char kRequestURL[] =
    "https://www.apple.com.cn/shop/retail/pickup-message?pl=true&mts.0=regular&parts.0="
    "MG0A4CH%2FA&store=R389";

const char* const kDisplays[] = {"available", "unavailable", "ineligible"};

// One store as the pickup service describes it, with the store's details
// around the availability the program reads.
std::string StoreObject(int store, int parts) {
  std::string availability;
  for (int p = 0; p < parts; ++p) {
    if (p > 0) availability += ",";
    availability += fmt::format(
        R"("M{0:04}CH/A":{{"storePickEligible":true,"pickupSearchQuote":"今天可取货",)"
        R"("partNumber":"M{0:04}CH/A","purchaseOption":"","ctoOptions":"",)"
        R"("pickupDisplay":"{1}","pickupType":"店内取货","messageTypes":{{"regular":{{)"
        R"("storeSearchEnabled":true,"storePickupLabel":"取货：","storeSelectionEnabled":true,)"
        R"("storePickupQuote":"今天可取货","storePickupLinkText":"查看其他零售店",)"
        R"("storePickupProductTitle":"iPhone 256GB 深蓝色"}},"compact":{{)"
        R"("storePickupLabel":"取货","storePickupQuote":"今天"}}}}}})",
        p, kDisplays[(store + p) % 3]);
  }
  return fmt::format(
      R"({{"storeEmail":"store{0}@example.com","storeName":"零售店 {0}",)"
      R"("reservationUrl":"https://www.example.com/retail/r{0}","country":"CN","city":"上海",)"
      R"("storeNumber":"R{0:03}","partsAvailability":{{{1}}},"phoneNumber":"400-000-0000",)"
      R"("address":{{"address":"零售店 {0}","address2":"南京东路 300 号","postalCode":"200001"}},)"
      R"("storeHours":{{"storeHoursText":"营业时间","hours":[{{"storeTimings":"10:00 - 22:00",)"
      R"("storeDays":"周一至周日:"}}]}},"storelatitude":31.2345,"storelongitude":121.4789,)"
      R"("storedistance":1.5,"storeDistanceVoText":"1.5 公里","retailStore":{{)"
      R"("storeNumber":"R{0:03}","name":"南京东路","storeType":"APPLESTORE_DEFAULT",)"
      R"("carrierCode":null,"latitude":31.2,"longitude":121.4,"address":{{"city":"上海",)"
      R"("countryCode":"CN","district":"黄浦区","postalCode":"200001","street":"南京东路 300 号",)"
      R"("street2":"","businessAddress":false,"verificationState":"UNVERIFIED",)"
      R"("twoLineAddress":"南京东路 300 号\n上海 200001"}}}},"storelistnumber":{0},)"
      R"("pickupOptionsDetails":{{"whatToExpectAtPickup":"<h4>取货须知</h4>",)"
      R"("pickupOptions":[{{"pickupOptionTitle":"店内取货","index":1}}]}},"rank":{0}}})",
      store, availability);
}

std::string Answer(int stores, int parts) {
  std::string list;
  for (int s = 0; s < stores; ++s) {
    if (s > 0) list += ",";
    list += StoreObject(s, parts);
  }
  return R"({"head":{"status":"200","data":{}},"body":{"stores":[)" + list +
         R"(],"overlayInitiatedFromWarmStart":true,"storesCount":")" + std::to_string(stores) +
         R"(","pickupLocationLabel":"你的 Apple Store 零售店：","notAvailableNearby":""}})";
}

// The smallest answer with ten parts per store that reaches 1 MiB.
std::string LargeAnswer() {
  int stores = 50;
  std::string answer = Answer(stores, 10);
  while (answer.size() < (1u << 20)) answer = Answer(++stores, 10);
  return answer;
}

struct Case {
  std::string name;
  std::string body;
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"small", Answer(1, 2)}, {"mid", Answer(50, 10)}, {"large", LargeAnswer()}};
  return cases;
}

// Sends standard error to /dev/null for the life of the object.
class QuietStderr {
 public:
  QuietStderr() : saved_(::dup(STDERR_FILENO)) {
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDERR_FILENO);
    ::close(null);
  }
  ~QuietStderr() {
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }

 private:
  int saved_;
};

void ParseAnswer(benchmark::State& state, const std::string& body) {
  QuietStderr quiet;
  size_t entries = 0;
  for (auto _ : state) {
    auto parsed = parseStockResponse(body, kRequestURL);
    if (!parsed) {
      state.SkipWithError(parsed.error().message().c_str());
      return;
    }
    entries = parsed->size();
    benchmark::DoNotOptimize(parsed);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
  state.counters["entries"] = static_cast<double>(entries);
  state.counters["bytes"] = static_cast<double>(body.size());
}

}  // namespace
}  // namespace pickwell

int main(int argc, char** argv) {
  bool dumped = pickwell::DumpInputsIfAsked(argc, argv, [] {
    std::vector<pickwell::BenchInput> inputs;
    for (const auto& c : pickwell::Cases()) inputs.push_back({c.name + ".json", c.body});
    return inputs;
  });
  if (!dumped) return 2;
  for (const auto& c : pickwell::Cases()) {
    benchmark::RegisterBenchmark(
        ("BM_PickupParse/" + c.name).c_str(),
        [&c](benchmark::State& state) { pickwell::ParseAnswer(state, c.body); });
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
