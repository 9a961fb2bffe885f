/*
 * Stands in for the platform shell by recording each request from Desktop under one mutex and
 * answering from values the test sets. Opened URLs, clipboard texts, dialog calls and
 * notifications are appended to lists that the getters return as copies. Both authorisation
 * queries return the same stored flag, and initialising notifications always succeeds.
 */
#include "support/fake_shell.h"

namespace pickwell::testing {

void FakeShell::SetDialogAnswer(Result<std::string> answer) {
  MutexLock lock(mu_);
  dialogAnswer_ = std::move(answer);
}

void FakeShell::SetNotificationsAuthorized(bool authorized) {
  MutexLock lock(mu_);
  authorized_ = authorized;
}

std::vector<std::string> FakeShell::OpenedURLs() {
  MutexLock lock(mu_);
  return openedURLs_;
}

std::vector<std::string> FakeShell::ClipboardTexts() {
  MutexLock lock(mu_);
  return clipboard_;
}

std::vector<FakeShell::DialogCall> FakeShell::DialogCalls() {
  MutexLock lock(mu_);
  return dialogCalls_;
}

std::vector<Shell::Notification> FakeShell::SentNotifications() {
  MutexLock lock(mu_);
  return notifications_;
}

void FakeShell::OpenURL(const std::string& url) {
  MutexLock lock(mu_);
  openedURLs_.push_back(url);
}

Result<void> FakeShell::SetClipboard(const std::string& text) {
  MutexLock lock(mu_);
  // Each text is kept as history rather than overwritten.
  clipboard_.push_back(text);
  return {};
}

Result<std::string> FakeShell::OpenFileDialog(const std::string& title,
                                              const std::vector<FileFilter>& filters) {
  MutexLock lock(mu_);
  dialogCalls_.push_back({title, filters});
  // Every dialog call gets the same stored answer, which may be an error, until it is changed.
  return dialogAnswer_;
}

Result<bool> FakeShell::NotificationsAuthorized() {
  MutexLock lock(mu_);
  return authorized_;
}

Result<void> FakeShell::InitializeNotifications() {
  return {};
}

Result<bool> FakeShell::RequestNotificationAuthorization() {
  MutexLock lock(mu_);
  return authorized_;
}

Result<void> FakeShell::SendNotification(const Notification& notification) {
  MutexLock lock(mu_);
  notifications_.push_back(notification);
  return {};
}

}  // namespace pickwell::testing
