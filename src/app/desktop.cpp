#include "app/desktop.h"

#include "app/version.h"
#include "apple/pickup_session.h"
#include "base/endpoints.h"

namespace pickwell {

Desktop::Desktop(Shell& shell, Clock& clock)
    : query(QueryRetailPickup),
      queryErrorStatus(StockQueryErrorStatus),
      shell_(shell),
      clock_(clock) {}

std::unique_ptr<Desktop> NewDesktop(Shell& shell) {
  return std::make_unique<Desktop>(shell);
}

// --- Application shell -----------------------------------------------------

void Desktop::startup(const Context& appCtx) {
  std::tie(ctx, endApplication_) = Context::WithCancel(appCtx);
  loadSettings();
}

void Desktop::shutdown(const Context&) {
  // Ending the application context ends every monitoring context derived
  // from it, which stops the monitoring session.
  if (endApplication_) endApplication_();
}

AppInfo Desktop::GetAppInfo() {
  return AppInfo{.platform = "windows", .version = kVersion, .repository = kRepository};
}

Result<UpdateInfo> Desktop::CheckForUpdates() {
  UpdateInfo info;
  info.currentVersion = kVersion;
  info.latestVersion = kVersion;
  return info;
}

Result<void> Desktop::InstallUpdate() {
  return Fail("请到官网下载新版 Windows 安装包");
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

}  // namespace pickwell
