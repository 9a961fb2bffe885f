// DesktopTestPeer: lets tests reach Desktop's internal steps and set state
// that other parts of the program drive (such as the running flag).
#pragma once

#include <string>

#include "app/desktop.h"

namespace pickwell {

class DesktopTestPeer {
 public:
  static void AddLog(Desktop& desktop, const std::string& message) { desktop.addLog(message); }
  static void SetRunning(Desktop& desktop, bool running) {
    MutexLock lock(desktop.mu);
    desktop.state.running = running;
  }
  static void SetAlert(Desktop& desktop, const Target& alert) {
    MutexLock lock(desktop.mu);
    desktop.state.alert = alert;
  }
  // Waits for the loops and background threads; end them first (Pause).
  static void JoinThreads(Desktop& desktop) { desktop.threads_.JoinAll(); }
  static const std::string& SettingsPath(Desktop& desktop) { return desktop.settingsPath; }
  // The path startup() would derive from the configuration directory; before
  // any other operation, and instead of startup().
  static void SetSettingsPath(Desktop& desktop, std::string path) {
    desktop.settingsPath = std::move(path);
  }
  // The application context startup() would set; instead of startup().
  static void SetContext(Desktop& desktop, Context ctx) { desktop.ctx = std::move(ctx); }
  static std::string Bark(Desktop& desktop) {
    MutexLock lock(desktop.mu);
    return desktop.bark;
  }
  static Result<void> Save(Desktop& desktop) {
    MutexLock lock(desktop.mu);
    return desktop.saveLocked();
  }
};

}  // namespace pickwell
