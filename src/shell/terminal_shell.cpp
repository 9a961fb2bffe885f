/*
 * Implements Shell for browser mode by echoing requests on standard error and handing them to
 * desktop helper programs. The clipboard tool and notify-send are looked up on PATH on each call,
 * so a tool installed while running is picked up without a restart.
 */
#include "shell/terminal_shell.h"

#include <cstdio>
#include <cstdlib>

#include "shell/spawn.h"

namespace pickwell {

namespace {

// One line on standard error, never interleaved with another thread's.
void TerminalLine(const std::string& line) {
  std::string out = line + "\n";
  std::fwrite(out.data(), 1, out.size(), stderr);
  std::fflush(stderr);
}

// A leading "-" would be read as an option by the helper programs.
bool SafeArgument(const std::string& value) {
  return !value.empty() && value.front() != '-';
}

}  // namespace

void TerminalShell::OpenURL(const std::string& url) {
  TerminalLine("open-url " + url);
  // The line is always printed. xdg-open runs only for a non-empty address that does not start
  // with a dash, and its result is discarded.
  if (SafeArgument(url)) (void)StartProgram({"xdg-open", url});
}

Result<void> TerminalShell::SetClipboard(const std::string& text) {
  TerminalLine("clipboard " + text);
  // The desktop's clipboard too, when a session and its tool are there.
  std::vector<std::string> tool;
  // Wayland wins when both variables are set. With no session or no tool, the call succeeds with
  // only the printed line.
  if (std::getenv("WAYLAND_DISPLAY") && !FindProgram("wl-copy").empty()) {
    tool = {"wl-copy"};
  } else if (std::getenv("DISPLAY") && !FindProgram("xclip").empty()) {
    tool = {"xclip", "-selection", "clipboard"};
  }
  if (tool.empty()) return {};
  // The text goes in on standard input with a 10-second limit, so a tool that hangs is killed and
  // reported as a failure.
  auto status = RunProgram(tool, 10, text);
  if (!status) return Fail(status.error());
  if (*status != 0) return Fail(Errorf("%s exited with status %d", tool[0], *status));
  return {};
}

Result<std::string> TerminalShell::OpenFileDialog(const std::string&,
                                                  const std::vector<FileFilter>&) {
  return Fail("浏览器模式无法打开文件选择对话框，请在桌面窗口中操作");
}

Result<bool> TerminalShell::NotificationsAuthorized() {
  return !FindProgram("notify-send").empty();
}

Result<void> TerminalShell::InitializeNotifications() {
  return {};
}

Result<bool> TerminalShell::RequestNotificationAuthorization() {
  return NotificationsAuthorized();
}

Result<void> TerminalShell::SendNotification(const Notification& n) {
  if (FindProgram("notify-send").empty()) return Fail("notifications are not authorised");
  // A subtitle becomes the first line of the body. "--" stops notify-send from reading a title
  // that starts with a dash as an option.
  std::string body = n.subtitle.empty() ? n.body : n.subtitle + "\n" + n.body;
  auto status = RunProgram({"notify-send", "--app-name=阿岚蹲货 2026", "--", n.title, body}, 10);
  if (!status) return Fail(status.error());
  if (*status != 0) return Fail(Errorf("notify-send exited with status %d", *status));
  return {};
}

}  // namespace pickwell
