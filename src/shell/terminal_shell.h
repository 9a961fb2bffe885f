// TerminalShell: the platform as browser mode sees it. There is no window, so
// the terminal and the desktop's helper programs stand in:
//   - opening an address writes "open-url <address>" on standard error and
//     tries xdg-open (its failure is ignored);
//   - putting text on the clipboard writes "clipboard <text>" on standard
//     error, where the user copies it from, and hands the text to wl-copy
//     (Wayland) or xclip (X) when the session and the tool are there;
//   - notifications go through notify-send when it is installed, and are
//     "not authorised" otherwise;
//   - there is no file dialog: choosing a file fails.
//
// Thread safety: all members may be called from any thread.
#pragma once

#include "app/shell.h"

namespace pickwell {

class TerminalShell : public Shell {
 public:
  void OpenURL(const std::string& url) override;
  Result<void> SetClipboard(const std::string& text) override;
  Result<std::string> OpenFileDialog(const std::string& title,
                                     const std::vector<FileFilter>& filters) override;
  Result<bool> NotificationsAuthorized() override;
  Result<void> InitializeNotifications() override;
  Result<bool> RequestNotificationAuthorization() override;
  Result<void> SendNotification(const Notification& notification) override;
};

}  // namespace pickwell
