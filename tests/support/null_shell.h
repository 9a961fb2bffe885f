// A Shell that does nothing and reports no notification rights, for tests and
// benchmarks that need a Desktop but no platform.
#pragma once

#include "app/shell.h"

namespace pickwell::testing {

class NullShell : public Shell {
 public:
  void OpenURL(const std::string&) override {}
  Result<void> SetClipboard(const std::string&) override { return {}; }
  Result<std::string> OpenFileDialog(const std::string&, const std::vector<FileFilter>&) override {
    return std::string();
  }
  Result<bool> NotificationsAuthorized() override { return false; }
  Result<void> InitializeNotifications() override { return {}; }
  Result<bool> RequestNotificationAuthorization() override { return false; }
  Result<void> SendNotification(const Notification&) override { return {}; }
};

}  // namespace pickwell::testing
