// Starting without a window loads none of the window's libraries: GTK,
// WebKit and wxWidgets stay out of --version, --help and --serve.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/pickwell_process.h"

extern char** environ;

namespace pickwell {
namespace {

constexpr const char* kWindowLibraries[] = {"libwebkit", "libgtk-", "libwx_", "pickwell-window"};

std::string MapsOf(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::stringstream text;
  text << maps.rdbuf();
  return text.str();
}

void ExpectNoWindowLibraries(const std::string& maps) {
  ASSERT_NE(maps.find("libc.so"), std::string::npos) << "maps not read";
  for (const char* library : kWindowLibraries) {
    EXPECT_EQ(maps.find(library), std::string::npos) << library << " is mapped";
  }
}

// The libraries `pickwell ARG` has mapped when it writes its answer: its
// standard output is a pipe filled to the brim, so the process stops in that
// write, after everything it loads is loaded, until the pipe is drained.
std::string MapsWhileAnswering(const char* arg) {
  int pipeFds[2];
  EXPECT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
  int flags = fcntl(pipeFds[1], F_GETFL);
  fcntl(pipeFds[1], F_SETFL, flags | O_NONBLOCK);
  std::string filler(4096, 'x');
  while (write(pipeFds[1], filler.data(), filler.size()) > 0) {
  }
  while (write(pipeFds[1], filler.data(), 1) > 0) {
  }
  fcntl(pipeFds[1], F_SETFL, flags);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  char* argv[] = {const_cast<char*>(PICKWELL_BINARY), const_cast<char*>(arg), nullptr};
  pid_t pid = 0;
  EXPECT_EQ(posix_spawn(&pid, PICKWELL_BINARY, &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);

  // Blocked in its write once its wait channel says so (or, at the latest,
  // after a while: the maps are read either way, and it cannot exit first).
  for (int i = 0; i < 500; ++i) {
    std::ifstream wchan("/proc/" + std::to_string(pid) + "/wchan");
    std::string channel;
    wchan >> channel;
    if (channel.find("pipe_write") != std::string::npos) break;
    usleep(10000);
  }
  std::string maps = MapsOf(pid);
  char buffer[65536];
  while (read(pipeFds[0], buffer, sizeof buffer) > 0) {
  }
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << arg;
  return maps;
}

TEST(StartupTest, VersionAndHelpLoadNoWindowLibraries) {
  for (const char* arg : {"--version", "--help"}) {
    SCOPED_TRACE(arg);
    ExpectNoWindowLibraries(MapsWhileAnswering(arg));
  }
}

TEST(StartupTest, BrowserModeLoadsNoWindowLibraries) {
  testing::ServedPickwell served(PICKWELL_BINARY);
  ExpectNoWindowLibraries(MapsOf(served.pid()));
}

}  // namespace
}  // namespace pickwell
