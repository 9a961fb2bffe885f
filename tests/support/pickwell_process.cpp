/*
 * Runs the test binary with posix_spawn inside a scratch folder, with standard input from
 * /dev/null, standard error in a file, and PATH replaced by that folder's bin subfolder.
 * RunProgramToEnd also sends standard output to a file, waits with a timeout, then reads both
 * files. ServedProgram pipes standard output instead, reads until a newline appears, matches the
 * text against a regex and keeps the groups. ServedPickwell builds the --serve arguments around
 * its configuration folder and takes the URL, port and token from those groups. Stop and the
 * destructor signal the child and reap it, killing it after a timeout.
 */
#include "support/pickwell_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace pickwell::testing {

namespace {

// Copies the parent's environment into a map so that later writes replace entries by key; entries
// without '=' are dropped. PATH is set before `changes` apply, so an entry for PATH still wins:
// {"PATH": nullopt} removes it entirely.
std::vector<std::string> ChildEnvironment(const EnvChanges& changes, const std::string& pathDir) {
  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    size_t eq = entry.find('=');
    if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  env["PATH"] = pathDir;
  for (const auto& [key, value] : changes) {
    if (value) {
      env[key] = *value;
    } else {
      env.erase(key);
    }
  }
  std::vector<std::string> out;
  for (const auto& [key, value] : env) out.push_back(key + "=" + value);
  return out;
}

// The pointers point into the strings of `items`, so `items` must stay alive and unchanged while
// they are used; the trailing nullptr ends the array, as spawn's argv and envp require.
std::vector<char*> Pointers(std::vector<std::string>& items) {
  std::vector<char*> out;
  for (std::string& s : items) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// Starts the child with stdout to `outFd` (or a file) and stderr to a file.
pid_t Start(const std::string& binary, const std::vector<std::string>& args,
            const EnvChanges& changes, const TempDir& dir, int stdoutFd) {
  std::vector<std::string> argv{binary};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string pathDir = dir.Sub("bin");
  std::filesystem::create_directories(pathDir);
  std::vector<std::string> env = ChildEnvironment(changes, pathDir);
  std::vector<char*> argvp = Pointers(argv);
  std::vector<char*> envp = Pointers(env);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (stdoutFd >= 0) {
    // dup2 onto descriptor 1 clears close-on-exec on the copy, so the O_CLOEXEC pipe end survives
    // exec only as the child's standard output.
    posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, dir.Sub("stdout").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, dir.Sub("stderr").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  // posix_spawn does not search PATH, so `binary` must be a usable path; it returns an error
  // number rather than setting errno, hence strerror(rc).
  int rc = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argvp.data(), envp.data());
  // Destroyed before the possible throw so the actions are released on both paths.
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + binary + ": " + std::strerror(rc));
  return pid;
}

// Waits for the child; its exit status, or -1 when it had to be killed.
int Wait(pid_t pid, std::chrono::seconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    // Polled every 10 ms; death by a signal also gives -1, the same as a timeout.
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid, SIGKILL);
      // The blocking wait reaps the killed child so it does not stay a zombie.
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

ProgramRun RunProgramToEnd(const std::string& binary, const std::vector<std::string>& args,
                           const EnvChanges& env, std::chrono::seconds timeout) {
  TempDir dir;
  pid_t pid = Start(binary, args, env, dir, -1);
  ProgramRun run;
  run.status = Wait(pid, timeout);
  // Read only after the child ended or was reaped, so the files are complete; they vanish with
  // `dir` when this returns.
  run.out = ReadAll(dir.Sub("stdout"));
  run.err = ReadAll(dir.Sub("stderr"));
  return run;
}

ServedProgram::ServedProgram(const std::string& binary, const std::vector<std::string>& args,
                             const std::regex& expectedLine, const EnvChanges& env) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  pid_ = Start(binary, args, env, dir_, pipeFds[1]);
  // The parent drops its copy of the write end so that read returns 0 once the child closes
  // standard output or exits.
  close(pipeFds[1]);

  // The first line of standard output says the program is ready; wait for it generously.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (firstLine_.find('\n') == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    pollfd p{pipeFds[0], POLLIN, 0};
    // The 100 ms poll lets the loop recheck the deadline while the child stays silent.
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[256];
    ssize_t n = read(pipeFds[0], buf, sizeof buf);
    // 0 means end of file, negative a read error; either way no more text is coming.
    if (n <= 0) break;
    firstLine_.append(buf, static_cast<size_t>(n));
  }
  close(pipeFds[0]);
  // The whole collected text is matched, including any bytes read after the newline; line_ points
  // into firstLine_, which must not change afterwards.
  if (!std::regex_match(firstLine_, line_, expectedLine)) {
    // A throwing constructor runs no destructor, so the child is stopped here explicitly.
    Stop();
    throw std::runtime_error("unexpected first line from " + binary + ": '" + firstLine_ +
                             "', stderr: " + Stderr());
  }
}

ServedProgram::~ServedProgram() {
  Stop();
}

std::string ServedProgram::Stderr() const {
  return ReadAll(dir_.Sub("stderr"));
}

int ServedProgram::Stop(int signal) {
  // pid_ becomes -1 after the first Stop, so later calls and the destructor return -1 without
  // signalling.
  if (pid_ < 0) return -1;
  kill(pid_, signal);
  int status = Wait(pid_, std::chrono::seconds(30));
  pid_ = -1;
  return status;
}

ServedPickwell::ServedPickwell(const std::string& binary, const std::vector<std::string>& extraArgs,
                               const std::function<void(const std::string&)>& arrange,
                               const EnvChanges& env)
    : program_(
          binary,
          [&] {
            // Runs while program_'s arguments are built, after configDir_ (declared first) exists
            // but before the child starts, so `arrange` prepares the folder the program will read.
            if (arrange) arrange(configDir());
            std::vector<std::string> args{"--serve", "--config-dir", configDir()};
            args.insert(args.end(), extraArgs.begin(), extraArgs.end());
            return args;
          }(),
          std::regex(R"(^(http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]+))\n$)"), env) {
  url_ = program_.line()[1];
  port_ = std::stoi(program_.line()[2]);
  token_ = program_.line()[3];
}

}  // namespace pickwell::testing
