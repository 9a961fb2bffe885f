// pickwell-stats: the statistics service the program uploads its stock finds
// to and reads the statistics panel from.
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <thread>

#include "stats_service/command_line.h"
#include "stats_service/server.h"

using namespace pickwell;
using namespace pickwell::stats_service;

int main(int argc, char** argv) {
  auto line = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (!line) {
    std::fprintf(stderr, "pickwell-stats: %s\n", line.error().message().c_str());
    return 2;
  }
  if (line->showHelp) {
    std::fputs(kUsage, stdout);
    return 0;
  }

  // SIGINT and SIGTERM are taken by sigwait below, so they are blocked before
  // any thread starts (threads inherit the mask).
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  auto store = OpenStore(line->store);
  if (!store) {
    std::fprintf(stderr, "pickwell-stats: %s\n", store.error().message().c_str());
    return 1;
  }
  StatsServer server(**store, Clock::Real());
  auto port = server.Bind(line->listenHost, line->listenPort);
  if (!port) {
    std::fprintf(stderr, "pickwell-stats: %s\n", port.error().message().c_str());
    return 1;
  }
  const bool ipv6 = line->listenHost.find(':') != std::string::npos;
  std::printf("listening on http://%s%s%s:%d\n", ipv6 ? "[" : "", line->listenHost.c_str(),
              ipv6 ? "]" : "", *port);
  std::fflush(stdout);

  std::thread serving([&] { server.Run(); });
  int signal = 0;
  sigwait(&stopSignals, &signal);
  server.Stop();  // finishes the requests under way
  serving.join();
  return 0;  // the store closes with its destructor
}
