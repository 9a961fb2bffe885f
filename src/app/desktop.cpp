/*
 * Builds the Desktop and implements its lifecycle hooks and simple page operations: version and
 * update answers, fixed links, shop product links and statistics. The constructor wires in the
 * shell, clock, endpoints and pickup querier, and opens a background context that the destructor
 * cancels. startup keeps the application context and loads the settings, and statistics requests
 * run under that context.
 */
#include "app/desktop.h"

#include "apple/pickup_session.h"
#include "base/endpoints.h"
#include "base/version.h"
#include "shop/shop.h"

namespace pickwell {

Desktop::Desktop(Shell& shell, Clock& clock, Endpoints endpoints,
                 std::unique_ptr<PickupQuery> pickup)
    : shell_(shell),
      clock_(clock),
      endpoints_(std::move(endpoints)),
      pickup_(pickup ? std::move(pickup) : std::make_unique<PickupClient>(clock, endpoints_)),
      barkClient_(BarkClientOptions(clock)) {
  std::tie(backgroundCtx_, endBackground_) = Context::WithCancel(Context::Background());
}

Desktop::Desktop(Shell& shell, Clock& clock) : Desktop(shell, clock, CurrentEndpoints()) {}

std::unique_ptr<Desktop> NewDesktop(Shell& shell) {
  return std::make_unique<Desktop>(shell);
}

// --- Application shell -----------------------------------------------------

Desktop::~Desktop() {
  // Pause first, so the monitoring loop sees its context end. Then cancel the pushes and uploads,
  // and only then join. Joining before cancelling would wait on requests still in flight.
  Pause();
  endBackground_();
  threads_.JoinAll();
}

void Desktop::startup(const Context& appCtx) {
  ctx = appCtx;
  loadSettings();
}

void Desktop::shutdown(const Context&) {
  Pause();
}

AppInfo Desktop::GetAppInfo() {
  return AppInfo{.platform = "windows", .version = kVersion, .repository = kRepository};
}

Result<UpdateInfo> Desktop::CheckForUpdates() {
  UpdateInfo info;
  info.currentVersion = kVersion;
  // Latest equals current and available stays false, so the page is never offered an update.
  info.latestVersion = kVersion;
  return info;
}

Result<void> Desktop::InstallUpdate() {
  return Fail("请到官网下载新版 Windows 安装包");
}

Result<OrderedJson> Desktop::GetStockStatistics(const StatsFilters& filters) {
  return FetchStockStatistics(ctx, endpoints_, filters);
}

void Desktop::OpenShop() {
  shell_.OpenURL(links::kShop);
}
void Desktop::OpenUsageArticle() {
  shell_.OpenURL(links::kUsageArticle);
}
void Desktop::OpenFeedback() {
  shell_.OpenURL(links::kFeedback);
}
void Desktop::OpenDownloads() {
  shell_.OpenURL(links::kDownloads);
}

Result<void> Desktop::OpenShopProduct(const std::string& id) {
  auto link = shopProductURL(id);
  if (!link) return Fail(link.error());
  shell_.OpenURL(*link);
  return {};
}

Result<void> Desktop::CopyShopProductLink(const std::string& id) {
  auto link = shopProductURL(id);
  if (!link) return Fail(link.error());
  return shell_.SetClipboard(*link);
}

}  // namespace pickwell
