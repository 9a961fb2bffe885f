// Entry of the pickwell executable: parses the command line.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/version.h"

namespace {

constexpr const char kUsage[] =
    "Usage: pickwell [options]\n"
    "\n"
    "Watches Apple Store in-store pickup availability.\n"
    "\n"
    "Options:\n"
    "  --version   print the version and exit\n"
    "  --help      print this help and exit\n";

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--version") {
      std::printf("%s\n", pickwell::kVersion);
      return 0;
    }
    if (arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    std::fprintf(stderr, "pickwell: unknown option %s (see pickwell --help)\n", arg.c_str());
    return 2;
  }
  std::fputs("pickwell: the window is not available in this build yet\n", stderr);
  return 1;
}
