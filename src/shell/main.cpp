// Entry of the pickwell executable: reads the command line, builds Desktop
// and runs it in the window or in browser mode.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/desktop.h"
#include "base/endpoints.h"
#include "base/version.h"
#include "shell/bindings.h"
#include "shell/browser_mode.h"
#include "shell/command_line.h"
#include "shell/terminal_shell.h"
#include "shell/window.h"

using namespace pickwell;

namespace {

// The folder of the running executable; empty when unknown.
std::string ExecutableDir() {
  std::error_code error;
  // /proc/self/exe is the Linux link to the running binary; a failed read sets error, and the
  // function then returns the empty string.
  auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? "" : exe.parent_path().string();
}

// Loads the window module (beside the executable in the build tree, in its
// installed folder otherwise) and runs the window.
int OpenWindow(int argc, char** argv, const WindowOptions& options) {
  std::string dir = ExecutableDir();
  void* module = nullptr;
  std::string why;
  // Two places are tried in order: beside the executable, then the folder
  // PICKWELL_WINDOW_MODULE_FROM_BIN gives relative to it; the first one that loads ends the loop.
  for (std::string path : {dir + "/" + kWindowModuleFile,
                           dir + "/" PICKWELL_WINDOW_MODULE_FROM_BIN "/" + kWindowModuleFile}) {
    module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module != nullptr) break;
    // The first failure is kept, and a later path's failure replaces it only when that file
    // exists, so a module that is present but broken is reported over one that is simply missing.
    if (why.empty() || std::filesystem::exists(path)) why = dlerror();
  }
  auto entry = module ? reinterpret_cast<WindowEntry>(dlsym(module, kWindowEntry)) : nullptr;
  if (entry == nullptr) {
    // When the module loaded but kWindowEntry was not found, dlerror describes the failed lookup;
    // otherwise the kept load message is shown.
    std::fprintf(stderr, "pickwell: cannot load the window: %s\n",
                 module ? dlerror() : why.c_str());
    return 1;
  }
  return entry(argc, argv, &options);
}

}  // namespace

int main(int argc, char** argv) {
  // argv[0] is skipped, so the parser sees only the arguments.
  auto options = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (!options) {
    std::fprintf(stderr, "pickwell: %s\n", options.error().message().c_str());
    return 2;
  }
  // Help and version return 0 before any endpoints file is read. Bad arguments and a bad endpoints
  // file exit with 2, and runtime failures exit with 1.
  if (options->showHelp) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (options->showVersion) {
    std::printf("%s\n", kVersion);
    return 0;
  }
  if (!options->endpointsFile.empty()) {
    auto endpoints = LoadEndpointsFile(options->endpointsFile);
    if (!endpoints) {
      std::fprintf(stderr, "pickwell: %s\n", endpoints.error().message().c_str());
      return 2;
    }
    SetEndpoints(std::move(*endpoints));
  }

  if (options->serve) {
    // instance holds the settings-folder lock for as long as browser mode runs, because it lives
    // until this block returns.
    auto instance = LockSettingsFolder(options->configDir);
    if (!instance) {
      std::fprintf(stderr, "pickwell: %s\n", instance.error().message().c_str());
      return 1;
    }
    TerminalShell shell;
    auto desktop = NewDesktop(shell);
    desktop->configDirOverride = options->configDir;
    Dispatcher dispatcher;
    RegisterDesktopOperations(dispatcher, *desktop);
    return RunBrowserMode(*desktop, dispatcher, options->listenHost, options->listenPort);
  }

  // This is checked before the module is loaded, so a run without a display gets this hint instead
  // of a toolkit error.
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    std::fputs(
        "pickwell: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are not set); "
        "run pickwell --serve for browser mode\n",
        stderr);
    return 1;
  }
  // Only configDir and traceBridge reach the window; the raw argc and argv are handed on as well.
  WindowOptions window;
  window.configDir = options->configDir;
  window.traceBridge = options->traceBridge;
  return OpenWindow(argc, argv, window);
}
