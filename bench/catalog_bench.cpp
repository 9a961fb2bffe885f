// Catalogue assembly from product data files, and the colour mapping.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "app/desktop.h"
#include "base/files.h"
#include "catalog/areas.h"
#include "catalog/colors.h"
#include "support/fake_shell.h"

namespace pickwell {
namespace {

// Watch labels as the importer leaves them before normalisation: material,
// a raw colour key, connection.
const std::vector<std::string> kWatchLabels = {
    "铝金属 · jetblack · GPS", "铝金属 · jetblack · GPS + 蜂窝网络", "铝金属 · rosegold · GPS",
    "钛金属 · Natural Titanium · GPS + 蜂窝网络", "铝金属 · 深空灰色 · GPS"};
const std::vector<std::string> kPhoneColors = {"Black Titanium", "Deep Rose Gold", "夜空色",
                                               "星光白色",       "Lavender",       "gold"};

// Product data files with made-up test entries (codes "B0000CH/A" and so
// on, not Apple's), about as many per area as a refreshed catalogue holds, so
// the figures do not depend on how few products the build ships.
class BenchProducts {
 public:
  BenchProducts() {
    char folder[] = "/tmp/pickwell-catalog-bench-XXXXXX";
    if (::mkdtemp(folder) == nullptr) return;
    dir_ = folder;
    MakeDirs(dir_ + "/data/product", 0700);
    for (const Area& area : SupportedAreas()) {
      ProductData data{.UpdateTime = "bench", .AreaCode = area.ShortCode, .Products = {}};
      int n = 0;
      for (const char* capacity : {"256GB", "512GB", "1TB", "2TB"}) {
        for (const std::string& color : kPhoneColors) {
          data.Products["Bench Phone"].push_back(
              {"Bench Phone", capacity, color, Sprintf("B%04dXX/A", n++), "iphoneduo", ""});
        }
      }
      for (const char* size : {"42mm", "46mm"}) {
        for (const std::string& label : kWatchLabels) {
          data.Products["Bench Watch"].push_back({"Bench Watch", size, label,
                                                  Sprintf("B%04dXX/A", n++), "watchs12",
                                                  "/shop/buy-watch/apple-watch"});
        }
      }
      WriteFile(dir_ + "/data/product/product_data_" + area.ShortCode + ".json",
                DumpJson(ToJson(data)), 0600);
    }
  }
  ~BenchProducts() {
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
};

// All seven catalogues from nothing: loaders, store lists, sorting.
void BM_GetCatalogColdAllAreas(benchmark::State& state) {
  testing::FakeShell shell;
  BenchProducts files;
  size_t products = 0;
  for (auto _ : state) {
    Desktop desktop(shell);
    desktop.dataFolders = DataFolders{files.dir(), "/nonexistent/cwd"};
    for (const Area& area : SupportedAreas()) {
      auto catalog = desktop.GetCatalog(area.ShortCode);
      if (!catalog) {
        state.SkipWithError(catalog.error().message().c_str());
        return;
      }
      products += catalog->Products.size();
    }
  }
  benchmark::DoNotOptimize(products);
}
BENCHMARK(BM_GetCatalogColdAllAreas)->Unit(benchmark::kMicrosecond);

// The colour forms the catalogue normalises: phone colours and watch labels.
void BM_NormalizeProductColor(benchmark::State& state) {
  std::vector<std::string> colors = kPhoneColors;
  colors.insert(colors.end(), kWatchLabels.begin(), kWatchLabels.end());
  for (auto _ : state) {
    for (const std::string& color : colors) benchmark::DoNotOptimize(NormalizeProductColor(color));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(colors.size()));
}
BENCHMARK(BM_NormalizeProductColor)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pickwell

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // The loaders write a diagnostic line per load; keep them off the figures.
  int null = ::open("/dev/null", O_WRONLY);
  if (null >= 0) ::dup2(null, STDERR_FILENO);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
