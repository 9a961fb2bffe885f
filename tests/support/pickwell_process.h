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
#include <regex>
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

// A server program that announces itself with one line on standard output,
// running until Stop or destruction.
class ServedProgram {
 public:
  // Starts `binary` with `args` and waits for its first line; throws when the
  // line does not come or does not match `expectedLine`.
  ServedProgram(const std::string& binary, const std::vector<std::string>& args,
                const std::regex& expectedLine, const EnvChanges& env = {});
  ~ServedProgram();
  ServedProgram(const ServedProgram&) = delete;
  ServedProgram& operator=(const ServedProgram&) = delete;

  // The groups of `expectedLine` in the first line (0: the whole line).
  const std::smatch& line() const { return line_; }
  pid_t pid() const { return pid_; }
  // Everything written on standard error so far.
  std::string Stderr() const;
  // Sends `signal` and waits; the exit status (-1 when killed after a timeout).
  int Stop(int signal = SIGTERM);

 private:
  TempDir dir_;
  pid_t pid_ = -1;
  std::string firstLine_;
  std::smatch line_;  // points into firstLine_
};

// `binary --serve ...` running until Stop or destruction.
class ServedPickwell {
 public:
  // `arrange` runs on the configuration folder before the program starts.
  ServedPickwell(const std::string& binary, const std::vector<std::string>& extraArgs = {},
                 const std::function<void(const std::string& configDir)>& arrange = {},
                 const EnvChanges& env = {});
  ServedPickwell(const ServedPickwell&) = delete;
  ServedPickwell& operator=(const ServedPickwell&) = delete;

  const std::string& url() const { return url_; }  // the printed line
  int port() const { return port_; }
  const std::string& token() const { return token_; }
  pid_t pid() const { return program_.pid(); }
  // The --config-dir it was given.
  std::string configDir() const { return configDir_.Sub("config"); }
  // Everything written on standard error so far.
  std::string Stderr() const { return program_.Stderr(); }
  // Sends `signal` and waits; the exit status (-1 when killed after a timeout).
  int Stop(int signal = SIGTERM) { return program_.Stop(signal); }

 private:
  TempDir configDir_;
  ServedProgram program_;
  std::string url_;
  int port_ = 0;
  std::string token_;
};

}  // namespace pickwell::testing
