// Shell: what Desktop needs from the platform it runs on.
//
// The window shell implements it with wx, browser mode with the terminal and
// the desktop's services, tests with a fake. Desktop never reaches the
// platform any other way.
//
// Thread safety: implementations must accept calls from any thread.
#pragma once

#include <string>
#include <vector>

#include "base/error.h"

namespace pickwell {

class Shell {
 public:
  struct FileFilter {
    std::string displayName;  // e.g. "旧版监控配置"
    std::string pattern;      // e.g. "*.json"
  };
  struct Notification {
    std::string id;
    std::string title;
    std::string subtitle;
    std::string body;
    std::string category;
  };

  virtual ~Shell() = default;

  // Opens an address in the user's default browser; failures are not reported.
  virtual void OpenURL(const std::string& url) = 0;
  // Puts text on the system clipboard.
  virtual Result<void> SetClipboard(const std::string& text) = 0;
  // Shows an open-file dialog; the chosen path, or "" when the user cancels.
  virtual Result<std::string> OpenFileDialog(const std::string& title,
                                             const std::vector<FileFilter>& filters) = 0;

  // System notifications.
  virtual Result<bool> NotificationsAuthorized() = 0;
  virtual Result<void> InitializeNotifications() = 0;
  virtual Result<bool> RequestNotificationAuthorization() = 0;
  virtual Result<void> SendNotification(const Notification& notification) = 0;
};

}  // namespace pickwell
