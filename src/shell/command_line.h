// The command line of pickwell: parsing only, no effects.
//
//   pickwell                      the window
//   pickwell --serve [--listen HOST:PORT]   browser mode
//   --config-dir DIR, --endpoints FILE      for both
//   --trace-bridge                          window: report page load and calls on stderr
#pragma once

#include <string>
#include <vector>

#include "base/error.h"

namespace pickwell {

struct CommandLine {
  bool showVersion = false;
  bool showHelp = false;
  bool serve = false;
  std::string listenHost = "127.0.0.1";
  int listenPort = 0;  // 0: any free port
  std::string configDir;
  std::string endpointsFile;
  bool traceBridge = false;
};

extern const char kUsage[];

// Parses the arguments after the program name; the error is one line for the user.
Result<CommandLine> ParseCommandLine(const std::vector<std::string>& args);

// True for host names and addresses that can only be reached from this machine.
bool IsLoopbackHost(const std::string& host);

}  // namespace pickwell
