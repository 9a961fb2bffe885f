// Catalogue assembly from the built-in data, and the colour mapping.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include "app/desktop.h"
#include "catalog/areas.h"
#include "catalog/builtin_data.h"
#include "catalog/colors.h"
#include "support/fake_shell.h"

namespace pickwell {
namespace {

// All seven catalogues from nothing: loaders, store lists, sorting.
void BM_GetCatalogColdAllAreas(benchmark::State& state) {
  testing::FakeShell shell;
  size_t products = 0;
  for (auto _ : state) {
    Desktop desktop(shell);
    desktop.dataFolders = DataFolders{"/nonexistent/exe", "/nonexistent/cwd"};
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

// Every colour of the built-in products (Chinese, passed through) plus the
// English names the importers feed in.
void BM_TranslateColor(benchmark::State& state) {
  std::vector<std::string> colors = {"Black Titanium", "Space Black Titanium", "Deep Rose Gold",
                                     "gold", "Lavender"};
  for (const EmbeddedFile& file : BuiltinDataFiles()) {
    if (!file.path.starts_with("products/")) continue;
    auto data = DecodeJson<ProductData>(file.data, "ProductData");
    for (const auto& [group, entries] : data->Products) {
      for (const ProductInfo& p : entries) colors.push_back(p.Color);
    }
  }
  for (auto _ : state) {
    for (const std::string& color : colors) benchmark::DoNotOptimize(translateColor(color));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(colors.size()));
}
BENCHMARK(BM_TranslateColor)->Unit(benchmark::kMicrosecond);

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
