// FakeShell: a Shell that records what Desktop asked of the platform.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "app/shell.h"

namespace pickwell::testing {

class FakeShell : public Shell {
 public:
  void OpenURL(const std::string& url) override {
    std::lock_guard<std::mutex> lock(mu_);
    opened_.push_back(url);
  }
  Result<void> SetClipboard(const std::string& text) override {
    std::lock_guard<std::mutex> lock(mu_);
    clipboard_ = text;
    return {};
  }
  Result<std::string> OpenFileDialog(const std::string&, const std::vector<FileFilter>&) override {
    std::lock_guard<std::mutex> lock(mu_);
    return chosenFile_;
  }
  Result<bool> NotificationsAuthorized() override { return true; }
  Result<void> InitializeNotifications() override { return {}; }
  Result<bool> RequestNotificationAuthorization() override { return true; }
  Result<void> SendNotification(const Notification& notification) override {
    std::lock_guard<std::mutex> lock(mu_);
    notifications_.push_back(notification);
    return {};
  }

  std::vector<std::string> opened() {
    std::lock_guard<std::mutex> lock(mu_);
    return opened_;
  }
  std::string clipboard() {
    std::lock_guard<std::mutex> lock(mu_);
    return clipboard_;
  }
  std::vector<Notification> notifications() {
    std::lock_guard<std::mutex> lock(mu_);
    return notifications_;
  }
  // The path the next file dialog answers; "" means cancelled.
  void SetChosenFile(std::string path) {
    std::lock_guard<std::mutex> lock(mu_);
    chosenFile_ = std::move(path);
  }

 private:
  std::mutex mu_;
  std::vector<std::string> opened_;
  std::string clipboard_;
  std::vector<Notification> notifications_;
  std::string chosenFile_;
};

}  // namespace pickwell::testing
