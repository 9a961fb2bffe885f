// Catalogue import: reading an 8 MiB store-list page and a large watch page
// (MB/s of page bytes). --dump_inputs=DIR writes the two pages to DIR for the
// Python reference (bench/compare.py).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "catalog/store_directory.h"
#include "catalog/watch_import.h"
#include "dump_inputs.h"

namespace pickwell {
namespace {

// A store-list page of just under 8 MiB: many locales of many stores, the
// one asked for near the end, as the real page lists every locale.
std::string StoreListPage() {
  // The store list is built alone as JSON so that its size can be checked against the budget; head
  // and tail wrap it into the HTML page only at the end.
  std::string json = R"({"props":{"pageProps":{"storeList":[)";
  const std::string head =
      "<!DOCTYPE html><html><head><title>Retail</title></head><body>"
      "<div id=\"__next\"></div><script id=\"__NEXT_DATA__\" "
      "type=\"application/json\">";
  const std::string tail =
      R"(]},"page":"/retail/storelist"},"buildId":"bench"}</script></body></html>)";
  // Stop a little short: a state group of 30 stores is about 16 KiB.
  const size_t budget = kStoreDirectoryPageLimit - head.size() - tail.size() - (64 << 10);
  for (int locale = 0; json.size() < budget; ++locale) {
    // Only the locale with index 60 is named en_US, the locale the benchmark asks for; every other
    // locale gets an xx_ name, so the parser has to pass over them.
    std::string name = locale == 60 ? "en_US" : "xx_" + std::to_string(locale);
    if (locale > 0) json += ",";
    json += R"({"locale":")" + name + R"(","hasStates":true,"state":[)";
    // Once the budget is reached, the current locale stops after fewer than 10 states.
    for (int state = 0; state < 10 && json.size() < budget; ++state) {
      if (state > 0) json += ",";
      json += R"({"name":"State )" + std::to_string(state) + R"(","store":[)";
      for (int store = 0; store < 30; ++store) {
        // Store numbers are unique because state*30+store stays below 300: locale 2, state 3,
        // store 4 gives 2094, used in the id, name, slug, city and postal code.
        std::string n = std::to_string(locale * 1000 + state * 30 + store);
        if (store > 0) json += ",";
        json +=
            R"({"id":"R)" + n + R"(","name":"Store \u00b7 )" + n + R"(","slug":"store-)" + n +
            R"(","telephone":"+1 (555) 010-0000","hours":[{"days":"Mon-Sat","time":"10:00 - 21:00"},{"days":"Sun","time":"11:00 - 19:00"}],)" +
            R"("address":{"address1":")" + n +
            R"( Main Street","address2":"Suite 100","city":"City )" + n +
            R"(","stateName":"State","stateCode":"ST","postalCode":"10)" + n + R"("}})";
      }
      json += "]}";
    }
    json += "]}";
  }
  return head + json + tail;
}

// A watch page with 640 parts and 3200 links (about 660 KB), matched by
// address.
std::string WatchPage() {
  const char* sizes[] = {"42mm", "46mm"};
  const char* materials[] = {"aluminum", "titanium"};
  const char* colors[] = {"space_gray", "silver",   "rosegold", "jetblack",  "natural",
                          "slate",      "gold",     "midnight", "starlight", "stone",
                          "coral",      "lavender", "sage",     "sky",       "black",
                          "blue",       "green",    "pink",     "red",       "purple"};
  const char* connections[] = {"gps", "gpscell"};
  std::string products, links;
  int part = 0;
  // Four batches × 2 sizes × 2 materials × 20 colours × 2 connections make 640 parts, MW10000LL/A
  // to MW10639LL/A.
  for (int batch = 0; batch < 4; ++batch) {
    for (const char* size : sizes) {
      for (const char* material : materials) {
        for (const char* color : colors) {
          for (const char* connection : connections) {
            std::string number = "MW" + std::to_string(10000 + part++) + "LL/A";
            if (!products.empty()) products += ",";
            products += R"({"part":")" + number +
                        R"(","dimensions":{"watch_cases-dimensionCaseSize":")" + size +
                        R"(","watch_cases-dimensionCaseMaterial":")" + material +
                        R"(","watch_cases-dimensionColor":")" + color +
                        R"(","watch_cases-dimensionConnection":")" + connection + R"("}})";
            // Links are made only in batch 0: 160 configurations × 20 bands = 3200. The parts of
            // batches 1 to 3 repeat those configurations under new part numbers.
            for (int band = 0; band < 20 && batch == 0; ++band) {
              std::string colorForm = color;
              // The address uses hyphens, so space_gray appears as space-gray.
              for (char& c : colorForm) c = c == '_' ? '-' : c;
              // strcmp is non-zero for "gpscell", so it becomes "cellular". For example, 42mm,
              // gpscell, space_gray, aluminum and band 3 give
              // /shop/buy-watch/apple-watch/42mm-cellular-space-gray-aluminum-band-3.
              std::string path = std::string("/shop/buy-watch/apple-watch/") + size + "-" +
                                 (std::strcmp(connection, "gps") ? "cellular" : "gps") + "-" +
                                 colorForm + "-" + material + "-band-" + std::to_string(band);
              if (!links.empty()) links += ",";
              links += R"({"url":"https://www.apple.com)" + path + R"(","text":")" + size + " " +
                       color + " " + material + R"( Case with Band )" + std::to_string(band) +
                       R"( &ndash; <span>GPS</span>"})";
            }
          }
        }
      }
    }
  }
  // Display names are given for only two sizes and two of the twenty colours.
  std::string display =
      R"({"watch_cases-dimensionCaseSize":{"42mm":{"header":"","text":"42mm"},"46mm":{"header":"","text":"46mm"}},)"
      R"("watch_cases-dimensionColor":{"space_gray":{"header":"","text":"Space Gray"},"silver":{"header":"","text":"Silver"}}})";
  // After productSelectionData, the script holds a closing brace inside a quoted string.
  return "<html><body><script>window.BOOTSTRAP = {productSelectionData: {\"products\":[" +
         products + "],\"displayValues\":" + display + ",\"watchProductSelectionDataNoJS\":[" +
         links + "]}, other: {\"a\": \"}\"}};</script></body></html>";
}

// The page is built once, on first use. The dump in main and the benchmark share it, so the Python
// reference reads exactly the bytes measured here.
const std::string& StoreListInput() {
  static const std::string page = StoreListPage();
  return page;
}
const std::string& WatchInput() {
  static const std::string page = WatchPage();
  return page;
}

void BM_ParseStoreDirectory(benchmark::State& state) {
  const std::string& page = StoreListInput();
  for (auto _ : state) {
    auto stores = parseStoreDirectory(page, "en_US");
    if (!stores) state.SkipWithError(stores.error().message().c_str());
    benchmark::DoNotOptimize(stores);
  }
  // Counting page bytes makes the report read as MB/s of page.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(page.size()));
}
BENCHMARK(BM_ParseStoreDirectory)->Unit(benchmark::kMillisecond);

void BM_ParseWatchProducts(benchmark::State& state) {
  const std::string& page = WatchInput();
  for (auto _ : state) {
    auto products = parseWatchProducts(page, "Apple Watch Series 12", "watchs12");
    if (!products) state.SkipWithError(products.error().message().c_str());
    benchmark::DoNotOptimize(products);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(page.size()));
}
BENCHMARK(BM_ParseWatchProducts)->Unit(benchmark::kMillisecond);

// `count` parts of one configuration and `count` links that all start with
// that configuration's address prefix: the shape that made matching cost
// parts × links. The time per part should stay flat as the page grows.
std::string SharedPrefixWatchPage(int count) {
  std::string products, links;
  for (int i = 0; i < count; ++i) {
    if (i > 0) {
      products += ",";
      links += ",";
    }
    products += R"({"part":"MW)" + std::to_string(100000 + i) +
                R"(LL/A","dimensions":{"watch_cases-dimensionCaseSize":"42mm",)"
                R"("watch_cases-dimensionCaseMaterial":"aluminum","watch_cases-dimensionColor":)"
                R"("space_gray","watch_cases-dimensionConnection":"gps"}})";
    links += R"({"url":"/shop/buy-watch/apple-watch/42mm-gps-space-gray-aluminum-band-)" +
             std::to_string(i) + R"(","text":"Band"})";
  }
  // This page has no HTML or BOOTSTRAP wrapper; it starts directly at productSelectionData.
  return "productSelectionData: {\"products\":[" + products +
         "],\"displayValues\":{},\"watchProductSelectionDataNoJS\":[" + links + "]}";
}

void BM_ParseWatchProductsSharedPrefix(benchmark::State& state) {
  // The page is built before the timed loop, once for each range value.
  const std::string page = SharedPrefixWatchPage(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto products = parseWatchProducts(page, "Apple Watch Series 12", "watchs12");
    if (!products) state.SkipWithError(products.error().message().c_str());
    benchmark::DoNotOptimize(products);
  }
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(page.size()));
}
// This runs at 1024, 4096, 16384 and 65536 parts. Complexity() fits the time against the N set by
// SetComplexityN, which shows whether the time per part stays flat.
BENCHMARK(BM_ParseWatchProductsSharedPrefix)
    ->RangeMultiplier(4)
    ->Range(1 << 10, 1 << 16)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
}  // namespace pickwell

int main(int argc, char** argv) {
  // This runs before benchmark::Initialize so that --dump_inputs is taken out of argv; left in,
  // ReportUnrecognizedArguments would reject it and main would return 1. The lambda runs only when
  // the flag is present.
  bool dumped = pickwell::DumpInputsIfAsked(argc, argv, [] {
    return std::vector<pickwell::BenchInput>{{"storelist.html", pickwell::StoreListInput()},
                                             {"watch.html", pickwell::WatchInput()}};
  });
  // Exit status 2 means a dump file could not be written; the message is already on standard
  // error.
  if (!dumped) return 2;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
