// FakeShell: a Shell for tests that records what Desktop asked of the
// platform and answers with what the test set up.
//
// Thread safety: every member may be called from any thread.
#pragma once

#include <string>
#include <vector>

#include "app/shell.h"
#include "base/thread_annotations.h"

namespace pickwell::testing {

class FakeShell : public Shell {
 public:
  struct DialogCall {
    std::string title;
    std::vector<FileFilter> filters;
  };

  // What the next open-file dialogs answer: a path ("" = cancelled) or a failure.
  void SetDialogAnswer(Result<std::string> answer);
  // What the notification operations answer.
  void SetNotificationsAuthorized(bool authorized);

  std::vector<std::string> OpenedURLs();
  std::vector<std::string> ClipboardTexts();
  std::vector<DialogCall> DialogCalls();
  std::vector<Notification> SentNotifications();

  void OpenURL(const std::string& url) override;
  Result<void> SetClipboard(const std::string& text) override;
  Result<std::string> OpenFileDialog(const std::string& title,
                                     const std::vector<FileFilter>& filters) override;
  Result<bool> NotificationsAuthorized() override;
  Result<void> InitializeNotifications() override;
  Result<bool> RequestNotificationAuthorization() override;
  Result<void> SendNotification(const Notification& notification) override;

 private:
  Mutex mu_;
  Result<std::string> dialogAnswer_ GUARDED_BY(mu_) = std::string();
  bool authorized_ GUARDED_BY(mu_) = false;
  std::vector<std::string> openedURLs_ GUARDED_BY(mu_);
  std::vector<std::string> clipboard_ GUARDED_BY(mu_);
  std::vector<DialogCall> dialogCalls_ GUARDED_BY(mu_);
  std::vector<Notification> notifications_ GUARDED_BY(mu_);
};

}  // namespace pickwell::testing
