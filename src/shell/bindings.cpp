#include "shell/bindings.h"

namespace pickwell {

void RegisterDesktopOperations(Dispatcher& d, Desktop& desktop) {
  d.Bind("GetCatalog", desktop, &Desktop::GetCatalog);
  d.Bind("GetAppInfo", desktop, &Desktop::GetAppInfo);
  d.Bind("CheckForUpdates", desktop, &Desktop::CheckForUpdates);
  d.Bind("InstallUpdate", desktop, &Desktop::InstallUpdate);
  d.Bind("OpenShop", desktop, &Desktop::OpenShop);
  d.Bind("OpenUsageArticle", desktop, &Desktop::OpenUsageArticle);
  d.Bind("OpenFeedback", desktop, &Desktop::OpenFeedback);
  d.Bind("OpenDownloads", desktop, &Desktop::OpenDownloads);
}

}  // namespace pickwell
