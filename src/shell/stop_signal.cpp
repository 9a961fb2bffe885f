/*
 * Turns SIGINT and SIGTERM into one byte written to a pipe: the handler only writes, and
 * WaitForStopRequest blocks until it can read a byte. RequestStop writes the same byte.
 * InstallStopSignals must run first, because it creates the pipe.
 */
#include "shell/stop_signal.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pickwell {

namespace {

int stopPipe[2] = {-1, -1};

void OnStopSignal(int) {
  char byte = 1;
  (void)!write(stopPipe[1], &byte, 1);
}

}  // namespace

Result<void> InstallStopSignals() {
  if (pipe2(stopPipe, O_CLOEXEC) != 0) {
    return Fail(Errorf("cannot set up signal handling: %s", std::strerror(errno)));
  }
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  return {};
}

void WaitForStopRequest() {
  char byte = 0;
  while (read(stopPipe[0], &byte, 1) < 0 && errno == EINTR) {
  }
}

void RequestStop() {
  OnStopSignal(0);
}

}  // namespace pickwell
