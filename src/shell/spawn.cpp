#include "shell/spawn.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace pickwell {

namespace {

// A file in memory holding `input`, read from its start; -1 on failure. A
// file rather than a pipe: the child reads it at its own pace, and a child
// that stops reading early cannot make a write fail (or raise SIGPIPE).
int InputFile(std::string_view input) {
  int fd = memfd_create("pickwell-input", MFD_CLOEXEC);
  if (fd < 0) return -1;
  size_t done = 0;
  bool ok = true;
  while (ok && done < input.size()) {
    ssize_t n = write(fd, input.data() + done, input.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  if (ok && lseek(fd, 0, SEEK_SET) == 0) return fd;
  int why = errno;  // close must not replace the reason
  close(fd);
  errno = why;
  return -1;
}

// Starts argv[0] with `input` (when not empty) on its standard input, or
// /dev/null.
Result<pid_t> Spawn(const std::vector<std::string>& argv, std::string_view input = {}) {
  if (argv.empty()) return Fail("no program to start");
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  int inputFd = -1;
  if (!input.empty()) {
    inputFd = InputFile(input);
    if (inputFd < 0)
      return Fail(Errorf("cannot hand text to %s: %s", argv[0], std::strerror(errno)));
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (inputFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, inputFd, STDIN_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // The helper must not inherit the signals browser mode blocks for itself.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);

  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (inputFd >= 0) close(inputFd);
  if (rc != 0) return Fail(Errorf("cannot start %s: %s", argv[0], std::strerror(rc)));
  return pid;
}

// Sleeps until child `pid` has ended (true; it is left to be reaped) or
// `timeout` has passed (false): one poll() on a descriptor of the process,
// so the wait costs no wake-ups. Kernels without process descriptors (before
// Linux 5.3) wait without the limit.
bool ExitsWithin(pid_t pid, std::chrono::milliseconds timeout) {
  int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0) return true;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  bool ended = false;
  for (;;) {
    auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd wait{fd, POLLIN, 0};
    int ready = poll(&wait, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    ended = ready != 0;  // ended, or the wait failed and waitpid will tell
    break;
  }
  close(fd);
  return ended;
}

}  // namespace

std::string FindProgram(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    if (!dir.empty()) {
      std::string candidate = dir + "/" + program;
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    start = end + 1;
  }
  return "";
}

Result<int> RunProgram(const std::vector<std::string>& argv, int timeoutSeconds,
                       std::string_view input) {
  auto pid = Spawn(argv, input);
  if (!pid) return Fail(pid.error());
  if (!ExitsWithin(*pid, std::chrono::seconds(timeoutSeconds))) {
    kill(*pid, SIGKILL);
    int status = 0;
    waitpid(*pid, &status, 0);
    return Fail(Errorf("%s did not finish within %d s", argv[0], timeoutSeconds));
  }
  int status = 0;
  pid_t done;
  while ((done = waitpid(*pid, &status, 0)) < 0 && errno == EINTR) {
  }
  if (done < 0) return Fail(Errorf("waiting for %s: %s", argv[0], std::strerror(errno)));
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return Fail(Errorf("%s ended by a signal", argv[0]));
}

Result<void> StartProgram(const std::vector<std::string>& argv) {
  auto pid = Spawn(argv);
  if (!pid) return Fail(pid.error());
  std::thread([child = *pid] {
    int status = 0;
    waitpid(child, &status, 0);
  }).detach();
  return {};
}

}  // namespace pickwell
