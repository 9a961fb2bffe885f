// The command line of pickwell-stats: parsing only, no effects.
//
//   pickwell-stats [--listen HOST:PORT] [--db FILE | --postgres CONNINFO]
#pragma once

#include <string>
#include <vector>

#include "base/error.h"
#include "stats_service/store.h"

namespace pickwell::stats_service {

struct CommandLine {
  bool showHelp = false;
  std::string listenHost = "127.0.0.1";
  int listenPort = 8787;  // 0: any free port
  StoreConfig store;
};

extern const char kUsage[];

// Parses the arguments after the program name; the error is one line for the user.
Result<CommandLine> ParseCommandLine(const std::vector<std::string>& args);

}  // namespace pickwell::stats_service
