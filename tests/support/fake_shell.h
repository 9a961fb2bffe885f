// FakeShell: a Shell that records what Desktop asked of the platform and
// reports notification rights as granted. Header-only and free of test
// framework code, so benchmarks use it too.
//
// Thread safety: every method may be called from any thread.
#pragma once

#include <string>
#include <vector>

#include "app/shell.h"
#include "base/thread_annotations.h"

namespace pickwell::testing {

class FakeShell : public Shell {
 public:
  void OpenURL(const std::string& url) override {
    MutexLock lock(mu_);
    opened_.push_back(url);
  }
  Result<void> SetClipboard(const std::string& text) override {
    MutexLock lock(mu_);
    clipboard_ = text;
    return {};
  }
  Result<std::string> OpenFileDialog(const std::string& title,
                                     const std::vector<FileFilter>& filters) override {
    MutexLock lock(mu_);
    dialogs_.push_back({title, filters});
    return chosenFile_;
  }
  Result<bool> NotificationsAuthorized() override {
    MutexLock lock(mu_);
    return authorized_;
  }
  Result<void> InitializeNotifications() override {
    MutexLock lock(mu_);
    if (!initFailure_.empty()) return Fail(initFailure_);
    return {};
  }
  Result<bool> RequestNotificationAuthorization() override {
    MutexLock lock(mu_);
    return authorized_;
  }
  Result<void> SendNotification(const Notification& notification) override {
    MutexLock lock(mu_);
    notifications_.push_back(notification);
    return {};
  }

  std::vector<std::string> opened() {
    MutexLock lock(mu_);
    return opened_;
  }
  std::string clipboard() {
    MutexLock lock(mu_);
    return clipboard_;
  }
  std::vector<Notification> notifications() {
    MutexLock lock(mu_);
    return notifications_;
  }
  // The path the next file dialogs answer; "" means cancelled.
  void SetChosenFile(std::string path) {
    MutexLock lock(mu_);
    chosenFile_ = std::move(path);
  }
  // Makes the next file dialogs fail with `message`.
  void FailFileDialog(std::string message) {
    MutexLock lock(mu_);
    chosenFile_ = Fail(std::move(message));
  }
  // Whether notifications are authorised (they are unless told otherwise).
  void SetNotificationsAuthorized(bool authorized) {
    MutexLock lock(mu_);
    authorized_ = authorized;
  }
  // Makes initialising notifications fail with `message` ("" succeeds).
  void FailNotificationInit(std::string message) {
    MutexLock lock(mu_);
    initFailure_ = std::move(message);
  }
  struct Dialog {
    std::string title;
    std::vector<FileFilter> filters;
  };
  std::vector<Dialog> dialogs() {
    MutexLock lock(mu_);
    return dialogs_;
  }

 private:
  Mutex mu_;
  // State below is guarded by mu_.
  std::vector<std::string> opened_ GUARDED_BY(mu_);
  std::string clipboard_ GUARDED_BY(mu_);
  std::vector<Notification> notifications_ GUARDED_BY(mu_);
  Result<std::string> chosenFile_ GUARDED_BY(mu_) = std::string();
  std::vector<Dialog> dialogs_ GUARDED_BY(mu_);
  bool authorized_ GUARDED_BY(mu_) = true;
  std::string initFailure_ GUARDED_BY(mu_);
};

}  // namespace pickwell::testing
