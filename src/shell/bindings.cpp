/*
 * Registers, with the dispatcher, each Desktop operation the page may call, under the name the
 * page uses. Browser mode lists these names to the page through Names and routes each
 * "/bridge/<name>" request to one through CallForAnswer.
 */
#include "shell/bindings.h"

namespace pickwell {

void RegisterDesktopOperations(Dispatcher& d, Desktop& desktop) {
  // The page's name need not equal the method's: GetState is served by GetStateJson.
  d.Bind("GetState", desktop, &Desktop::GetStateJson);
  d.Bind("AddTargets", desktop, &Desktop::AddTargets);
  d.Bind("AddTargetsByPartNumber", desktop, &Desktop::AddTargetsByPartNumber);
  d.Bind("RemoveTarget", desktop, &Desktop::RemoveTarget);
  d.Bind("ClearTargets", desktop, &Desktop::ClearTargets);
  d.Bind("Start", desktop, &Desktop::Start);
  d.Bind("Pause", desktop, &Desktop::Pause);
  d.Bind("AlertShown", desktop, &Desktop::AlertShown);
  d.Bind("DismissAlert", desktop, &Desktop::DismissAlert);
  d.Bind("OpenBag", desktop, &Desktop::OpenBag);
  d.Bind("OpenPurchase", desktop, &Desktop::OpenPurchase);
  d.Bind("GetSystemNotificationStatus", desktop, &Desktop::GetSystemNotificationStatus);
  d.Bind("EnableSystemNotifications", desktop, &Desktop::EnableSystemNotifications);
  d.Bind("SaveBark", desktop, &Desktop::SaveBark);
  d.Bind("ImportLegacy", desktop, &Desktop::ImportLegacy);
  // The browser bridge gives only this name a much larger body cap, matched on the exact string,
  // so renaming it here also means renaming it there.
  d.Bind("ImportLegacyText", desktop, &Desktop::ImportLegacyText);
  d.Bind("GetCatalog", desktop, &Desktop::GetCatalog);
  d.Bind("RefreshCatalog", desktop, &Desktop::RefreshCatalog);
  d.Bind("OpenShopProduct", desktop, &Desktop::OpenShopProduct);
  d.Bind("CopyShopProductLink", desktop, &Desktop::CopyShopProductLink);
  d.Bind("GetAppInfo", desktop, &Desktop::GetAppInfo);
  d.Bind("CheckForUpdates", desktop, &Desktop::CheckForUpdates);
  d.Bind("InstallUpdate", desktop, &Desktop::InstallUpdate);
  d.Bind("OpenShop", desktop, &Desktop::OpenShop);
  d.Bind("OpenUsageArticle", desktop, &Desktop::OpenUsageArticle);
  d.Bind("OpenFeedback", desktop, &Desktop::OpenFeedback);
  d.Bind("OpenDownloads", desktop, &Desktop::OpenDownloads);
  d.Bind("GetStockStatistics", desktop, &Desktop::GetStockStatistics);
}

}  // namespace pickwell
