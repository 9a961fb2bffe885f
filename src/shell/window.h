// The window: a wxWidgets frame holding a web view (WebKitGTK on Linux) that
// shows the built-in page and publishes Desktop's bound operations to it.
//
// Thread safety: RunWindow runs on the main thread, once per process.
#pragma once

#include <string>

namespace pickwell {

struct WindowOptions {
  std::string configDir;     // --config-dir; empty: the platform's
  bool traceBridge = false;  // report the page load and each answered call on stderr
};

// Runs the window until it is closed; the result is the process exit status
// (1 when the window cannot be created, its error written on stderr).
int RunWindow(int argc, char** argv, const WindowOptions& options);

// The window is built as a module of its own (GTK and WebKit load with it,
// only when a window opens): its file name and its entry, RunWindow under a
// plain name.
inline constexpr char kWindowModuleFile[] = "pickwell-window.so";
inline constexpr char kWindowEntry[] = "pickwell_run_window";
using WindowEntry = int (*)(int argc, char** argv, const WindowOptions* options);

}  // namespace pickwell
