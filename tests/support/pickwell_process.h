// Running the built pickwell executable from tests: to completion, or in
// browser mode for as long as a test talks to it over HTTP.
//
// The child gets an empty PATH folder, so helper programs (xdg-open,
// notify-send) are never started by tests; its standard error goes to a file
// the test can read.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace pickwell::testing {

struct ProgramRun {
  int status = -1;  // exit status; -1 when it did not exit in time or by a signal
  std::string out;
  std::string err;
};

// Environment changes for the child: a value sets, std::nullopt removes.
using EnvChanges = std::map<std::string, std::optional<std::string>>;

// Runs `binary` with `args` to its end (killed after `timeout`).
ProgramRun RunProgramToEnd(const std::string& binary, const std::vector<std::string>& args,
                           const EnvChanges& env = {},
                           std::chrono::seconds timeout = std::chrono::seconds(60));

// `binary --serve ...` running until Stop or destruction.
class ServedPickwell {
 public:
  // `arrange` runs on the configuration folder before the program starts.
  ServedPickwell(const std::string& binary, const std::vector<std::string>& extraArgs = {},
                 const std::function<void(const std::string& configDir)>& arrange = {});
  ~ServedPickwell();
  ServedPickwell(const ServedPickwell&) = delete;
  ServedPickwell& operator=(const ServedPickwell&) = delete;

  const std::string& url() const { return url_; }  // the printed line
  int port() const { return port_; }
  const std::string& token() const { return token_; }
  pid_t pid() const { return pid_; }
  // The --config-dir it was given.
  std::string configDir() const { return dir_.Sub("config"); }
  // Everything written on standard error so far.
  std::string Stderr() const;
  // Sends `signal` and waits; the exit status (-1 when killed after a timeout).
  int Stop(int signal = SIGTERM);

 private:
  TempDir dir_;
  pid_t pid_ = -1;
  std::string url_;
  int port_ = 0;
  std::string token_;
};

}  // namespace pickwell::testing
