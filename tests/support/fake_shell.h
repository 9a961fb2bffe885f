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
  Result<std::string> OpenFileDialog(const std::string& title,
                                     const std::vector<FileFilter>& filters) override {
    std::lock_guard<std::mutex> lock(mu_);
    dialogs_.push_back({title, filters});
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
  // The path the next file dialogs answer; "" means cancelled.
  void SetChosenFile(std::string path) {
    std::lock_guard<std::mutex> lock(mu_);
    chosenFile_ = std::move(path);
  }
  // Makes the next file dialogs fail with `message`.
  void FailFileDialog(std::string message) {
    std::lock_guard<std::mutex> lock(mu_);
    chosenFile_ = Fail(std::move(message));
  }
  struct Dialog {
    std::string title;
    std::vector<FileFilter> filters;
  };
  std::vector<Dialog> dialogs() {
    std::lock_guard<std::mutex> lock(mu_);
    return dialogs_;
  }

 private:
  std::mutex mu_;
  std::vector<std::string> opened_;
  std::string clipboard_;
  std::vector<Notification> notifications_;
  Result<std::string> chosenFile_ = std::string();
  std::vector<Dialog> dialogs_;
};

}  // namespace pickwell::testing
