// Desktop: the application's one backend object. The page reaches the program
// only through its public operations (bound by the shell's dispatcher); the
// monitoring loop, the alert step and background uploads use it too.
//
// Thread safety: public operations may be called concurrently from any
// thread. `mu` guards the monitoring state, the Bark address, the session
// number and the upload marker, and is held only for short in-memory work and
// the settings write, never across a request or a wait. `catalogMu` guards the
// catalogue cache; the two locks are never held together (take the catalogue
// first, release it, then take `mu`). `stateTextMu` guards the page's state
// text and is taken before `mu`, which is then held only to take the changes.
// `ctx` and `settingsPath` are written once by startup(), before any page call
// is let through, and read without a lock afterwards.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/app_info.h"
#include "app/shell.h"
#include "app/state.h"
#include "apple/pickup_query.h"
#include "base/clock.h"
#include "base/context.h"
#include "base/endpoints.h"
#include "base/files.h"
#include "base/http.h"
#include "base/thread_annotations.h"
#include "base/thread_group.h"
#include "catalog/catalog.h"
#include "catalog/data_files.h"
#include "catalog/store_service.h"
#include "stats/statistics.h"

namespace pickwell {

class Desktop {
 public:
  // The platform shell and the clock are borrowed and must outlive Desktop.
  // Every outside address comes from `endpoints`. The pickup questions go to
  // `pickup`; when none is given, to Apple's store through a client on `clock`.
  Desktop(Shell& shell, Clock& clock, Endpoints endpoints,
          std::unique_ptr<PickupQuery> pickup = nullptr);
  // The same with the process's endpoints (base/endpoints.h), read here once.
  explicit Desktop(Shell& shell, Clock& clock = Clock::Real());
  // Ends the monitoring session and the background pushes and uploads, and
  // waits for their threads, so none of them outlives the object.
  ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  // Set before startup: the user's configuration directory to use instead of
  // the platform's (command-line option --config-dir). Empty: the platform's.
  std::string configDirOverride;
  // Set before startup: where the optional store and product data files are
  // looked for. Empty fields: the executable's folder and the working
  // directory.
  DataFolders dataFolders;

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

  // --- Application shell ---------------------------------------------------
  // Lifecycle hooks called by the window shell (and browser mode); never
  // reachable from the page.

  // Runs once before any page call is let through: keeps the application
  // context (the parent of every monitoring context) and loads the settings.
  void startup(const Context& appCtx);
  // Runs when the window closes: ends the monitoring session. Writes nothing.
  void shutdown(const Context& appCtx);

  AppInfo GetAppInfo();
  // Answers at once from the build's version; contacts nothing.
  Result<UpdateInfo> CheckForUpdates();
  // Updates are installed by hand from the maker's site: always fails.
  Result<void> InstallUpdate();
  // Open one fixed page of the maker in the default browser.
  void OpenShop();
  void OpenUsageArticle();
  void OpenFeedback();
  void OpenDownloads();

  // --- Recommended shop products (page asks by id only) --------------------

  // Opens, or puts on the clipboard, the purchase link of the built-in list's
  // product `id`, once it passed the link check (shop/shop.h); fails with
  // "商品不在推荐列表中" or "商品购买链接不可用", or with the clipboard's failure.
  Result<void> OpenShopProduct(const std::string& id);
  Result<void> CopyShopProductLink(const std::string& id);

  // --- Targets and state (targets.cpp) -------------------------------------

  // A deep copy of the state: shares nothing with the live state. Holds `mu`
  // only for the copy; callers encode it after the lock is released.
  State GetState() EXCLUDES(mu);
  // The page's "GetState": WriteJson of GetState(), writing only the targets
  // that changed since the previous call; `mu` is held only to take them.
  JsonText GetStateJson() EXCLUDES(mu, stateTextMu);
  // Adds one target per store for the part number in the area; answers how
  // many were new. All or nothing: a failure adds none.
  Result<int> AddTargets(const std::string& areaCode, const std::vector<std::string>& storeNumbers,
                         const std::string& partNumber) EXCLUDES(mu, catalogMu);
  // The same for a part number the person typed instead of picking it: the
  // code must be one of the area's (ParsePartNumber); a part the catalogue
  // does not know gets a product record with the code as its title and no
  // type, which a later refresh replaces once it finds the part.
  Result<int> AddTargetsByPartNumber(const std::string& areaCode,
                                     const std::vector<std::string>& storeNumbers,
                                     const std::string& partNumber) EXCLUDES(mu, catalogMu);
  // Removes every target with the id; an unknown id is no failure.
  Result<void> RemoveTarget(const std::string& id) EXCLUDES(mu);
  Result<void> ClearTargets() EXCLUDES(mu);

  // --- Monitoring (monitor.cpp) -------------------------------------------

  // Starts a monitoring session: a new context and generation, the phase
  // "正在查询", the alert cleared, and the loop on a thread of its own. Does
  // nothing while a session runs; fails with "请先添加要监控的产品和门店"
  // when the list is empty.
  Result<void> Start() EXCLUDES(mu);
  // Ends the session, if any, without waiting for its loop: the context is
  // cancelled, the generation moves on (so the old loop's late writes are
  // dropped) and targets being queried go back to "等待". Writes no log line
  // and leaves the alert.
  void Pause() EXCLUDES(mu);

  // --- Alerts (alerts.cpp) -------------------------------------------------

  // The page shows the alert of target `id`: uploads its stock observation
  // in the background, once per alert however often it is called.
  void AlertShown(const std::string& id) EXCLUDES(mu);
  // Removes the alert; monitoring stays paused.
  void DismissAlert() EXCLUDES(mu);
  // Opens the shopping bag of the target's area in the default browser;
  // fails with the address failure (also for an unknown id).
  Result<void> OpenBag(const std::string& id) EXCLUDES(mu);
  // Opens the target's product page; fails with "监控项不存在" for an
  // unknown id, or with the address failure.
  Result<void> OpenPurchase(const std::string& id) EXCLUDES(mu);
  // Whether system notifications are authorised, as the platform says.
  Result<bool> GetSystemNotificationStatus();
  // Initialises notifications and asks the user to authorise them.
  Result<bool> EnableSystemNotifications();

  // --- Shared statistics -----------------------------------------------------

  // The statistics service's answer for the panel's filters, unchanged.
  // Touches no state and takes no lock, so it runs while monitoring runs.
  Result<OrderedJson> GetStockStatistics(const StatsFilters& filters);

  // --- Settings (settings.cpp) ---------------------------------------------

  // Sets (or, when blank, removes) the Bark push address and saves it.
  Result<void> SaveBark(const std::string& address) EXCLUDES(mu);
  // Imports the targets and Bark address of a previous-generation settings
  // file the user picks; answers how many targets were new (0 on cancel).
  Result<int> ImportLegacy() EXCLUDES(mu);
  // The same import from the file's text, for shells without a file dialog
  // (browser mode hands over what the browser's file chooser read). Refuses a
  // text over 4 MiB and changes nothing then.
  Result<int> ImportLegacyText(const std::string& text) EXCLUDES(mu);

 private:
  friend class DesktopTestPeer;  // tests reach the internal steps through it

  // Targets and state.
  void addLog(const std::string& message) EXCLUDES(mu);
  void logLocked(const std::string& message) REQUIRES(mu);
  // Appends the candidates whose ids are not in the list yet (nor earlier
  // among the candidates); answers how many.
  int appendNewTargetsLocked(std::vector<Target> candidates) REQUIRES(mu);
  // The common end of AddTargets and AddTargetsByPartNumber: one target of
  // `product` per store number of the catalogue, appended and saved.
  Result<int> addTargets(const Catalog& catalog, const std::string& areaCode,
                         const std::vector<std::string>& storeNumbers, const Product& product)
      EXCLUDES(mu);
  // Gives targets of the area that carry only their part number the
  // catalogue's record of that part, and saves; skipped while monitoring runs.
  void adoptCatalogProducts(const std::string& areaCode, const std::vector<ProductInfo>& products)
      EXCLUDES(mu);

  // Monitoring.
  // The monitoring loop of session `session`; ends with the context.
  void run(const Context& monitorCtx, uint64_t session) EXCLUDES(mu);
  // Sets the status and detail of target `id` if `session` is still the
  // current, running one; true when applied.
  bool update(uint64_t session, const std::string& id, const std::string& status,
              const std::string& detail) EXCLUDES(mu);
  // The same for the target at `position` of the list, which must carry `id`;
  // takes no walk through the list.
  bool updateAt(uint64_t session, size_t position, const std::string& id, const std::string& status,
                const std::string& detail) EXCLUDES(mu);
  // Waits `duration` on the clock; false when the context ended first.
  bool sleepContext(const Context& ctx, std::chrono::nanoseconds duration);
  // Whether writes of session `session` still count.
  bool currentLocked(uint64_t session) REQUIRES(mu);
  void pauseLocked() REQUIRES(mu);

  // Alerts.
  // Stock found by session `session`: stops monitoring and tells the user
  // (alert, bag page, notification, Bark push).
  void stockFound(const Context& monitorCtx, uint64_t session, const Target& target) EXCLUDES(mu);

  // Settings.
  void loadSettings() EXCLUDES(mu);
  Result<void> setSettingsAsideLocked(const char* keptLogPrefix) REQUIRES(mu);
  Result<void> saveLocked() REQUIRES(mu);
  // Merges a previous-generation settings text into the list and the Bark
  // address and saves, or changes nothing and fails.
  Result<int> importLegacy(std::string_view text) EXCLUDES(mu);

  // Catalogue refresh.
  // What a refresh gives: the filed catalogue, an error, or both.
  struct CatalogRefresh {
    std::optional<Catalog> catalog = {};
    std::optional<Error> error = {};
  };
  CatalogRefresh refreshCatalog(const std::string& areaCode) EXCLUDES(mu, catalogMu);

  Shell& shell_;
  Clock& clock_;
  const Endpoints endpoints_;
  const std::unique_ptr<PickupQuery> pickup_;
  // One client for every push: a push reuses the connection (and its TLS
  // session) of the one before.
  HttpClient barkClient_;

  Mutex stateTextMu ACQUIRED_BEFORE(mu);
  StateText stateText GUARDED_BY(stateTextMu);

  Mutex mu;
  // The application context from startup(): parent of every monitoring context.
  Context ctx = Context::Background();
  CancelFunc cancel GUARDED_BY(mu);        // ends the current monitoring context
  uint64_t generation GUARDED_BY(mu) = 0;  // number of the current monitoring session
  State state GUARDED_BY(mu);
  std::string bark GUARDED_BY(mu);  // Bark push address; empty when none
  std::string settingsPath;         // full path of settings.json; empty when unknown
  // The settings file was there but could not be read at start-up: the
  // next save moves it aside before replacing it.
  bool settingsUnread GUARDED_BY(mu) = false;
  std::string reported GUARDED_BY(mu);  // alert key of the last uploaded observation
  Mutex catalogMu;
  std::unordered_map<std::string, Catalog> catalog GUARDED_BY(catalogMu);  // area code → catalogue
  StoreService storeService GUARDED_BY(catalogMu);  // the process's store lists by locale

  // Bark pushes and observation uploads run under this context, which the
  // destructor ends; written once by the constructor.
  Context backgroundCtx_ = Context::Background();
  CancelFunc endBackground_;
  // Monitoring loops, Bark pushes and observation uploads.
  ThreadGroup threads_;
};

// The Bark client's options: at most 8 s a push on `clock`, no redirect.
HttpClientOptions BarkClientOptions(Clock& clock);

// Sends one Bark push through `client` (made with BarkClientOptions) to
// `address` (https only) with the title "有货提醒", `body` and the link `url`,
// replacing those query parameters and keeping the others. Reads nothing
// back and reports nothing.
void sendBark(const Context& ctx, HttpClient& client, const std::string& address,
              const std::string& body, const std::string& url);

// The application's Desktop, wired to the real services.
std::unique_ptr<Desktop> NewDesktop(Shell& shell);

// One process per settings folder: takes the lock of the folder that the
// configuration directory `configDirOverride` (empty: the platform's) gives,
// creating the folder (0700) when needed. The process holds the answer for
// its life. Fails, with a sentence for the user, only when another process
// holds the lock; a folder that cannot be made or locked otherwise gives no
// lock, and the program then runs as it would without one.
Result<FileLock> LockSettingsFolder(const std::string& configDirOverride);

}  // namespace pickwell
