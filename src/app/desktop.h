// Desktop: the application's one backend object. The page reaches the program
// only through its public operations (bound by the shell's dispatcher); the
// monitoring loop, the alert step and background uploads use it too.
//
// Thread safety: public operations may be called concurrently from any
// thread. `mu` guards the monitoring state, the Bark address, the session
// number and the upload marker, and is held only for short in-memory work and
// the settings write, never across a request or a wait. `catalogMu` guards the
// catalogue cache; the two locks are never held together (take the catalogue
// first, release it, then take `mu`). `ctx` and `settingsPath` are written
// once by startup(), before any page call is let through, and read without a
// lock afterwards.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/shell.h"
#include "app/state.h"
#include "apple/store_urls.h"
#include "base/clock.h"
#include "base/context.h"
#include "base/thread_annotations.h"
#include "catalog/catalog.h"
#include "catalog/data_files.h"
#include "catalog/store_service.h"

namespace pickwell {

using StockQuery = std::function<Result<PickupAvailability>(
    const Context&, const Area&, const Store&, const std::vector<Product>&)>;
using StockFoundHook = std::function<void(const Context&, uint64_t generation, const Target&)>;

class Desktop {
 public:
  // The platform shell and the clock are borrowed and must outlive Desktop.
  explicit Desktop(Shell& shell, Clock& clock = Clock::Real());
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  // Set before start, then read only. When set, replaces the built-in
  // stock-found step.
  StockFoundHook onStock;
  // The pickup query and the mapping of its failures to status texts.
  StockQuery query;
  std::function<std::string(const Error&)> queryErrorStatus;
  // Set before startup: the user's configuration directory to use instead of
  // the platform's (command-line option --config-dir). Empty: the platform's.
  std::string configDirOverride;
  // Set before startup: where the optional store and product data files are
  // looked for. Empty fields: the executable's folder and the working
  // directory.
  DataFolders dataFolders;

  // Test seam: the settings path startup() would derive from the
  // configuration directory. Call before any other operation, never together
  // with startup().
  void SetSettingsPathForTesting(std::string path) { settingsPath = std::move(path); }

  // ---- Catalogue ----

  // The catalogue of an area: all areas, the area's stores and its sorted
  // products. Assembled on the first call per area from the product data
  // (a product cache beside the settings wins), the area's stores (merged
  // with the store cache), then kept for the life of the process.
  // Fails with "不支持的地区" for an unknown area code, or with the product
  // loader's error when no product data can be had.
  Result<Catalog> GetCatalog(const std::string& areaCode);

  // Brings the area's catalogue up to date from Apple's store-list page and
  // its six product series pages, adding and updating but never dropping a
  // store or product, files it and rewrites the area's cache files (even
  // when both imports fail). Refused with "请先暂停监控，再更新目录" while
  // monitoring runs. Fails when an import failed ("产品：..." and/or
  // "门店：...", one line each), after filing what the other side brought.
  Result<Catalog> RefreshCatalog(const std::string& areaCode) EXCLUDES(mu, catalogMu);

 private:
  // What a refresh gives: the filed catalogue, an error, or both.
  struct CatalogRefresh {
    std::optional<Catalog> catalog = {};
    std::optional<Error> error = {};
  };
  CatalogRefresh refreshCatalog(const std::string& areaCode) EXCLUDES(mu, catalogMu);

  Shell& shell_;
  Clock& clock_;

  Mutex mu;
  // The application context from startup(): parent of every monitoring context.
  Context ctx = Context::Background();
  CancelFunc cancel GUARDED_BY(mu);        // ends the current monitoring context
  uint64_t generation GUARDED_BY(mu) = 0;  // number of the current monitoring session
  State state GUARDED_BY(mu);
  std::string bark GUARDED_BY(mu);      // Bark push address; empty when none
  std::string settingsPath;             // full path of settings.json; empty when unknown
  std::string reported GUARDED_BY(mu);  // alert key of the last uploaded observation
  Mutex catalogMu;
  std::unordered_map<std::string, Catalog> catalog GUARDED_BY(catalogMu);  // area code → catalogue
  StoreService storeService GUARDED_BY(catalogMu);  // the process's store lists by locale
};

}  // namespace pickwell
