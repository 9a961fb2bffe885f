/*
 * Turns the arguments after the program name into a CommandLine without acting on them. Each flag
 * sets a field, and --listen, --config-dir and --endpoints take the next argument as their value.
 * The --listen value is split into host and port, and only loopback hosts are accepted. Parsing
 * stops at the first bad argument with a one-line message for the user. Checks between options
 * (--listen needs --serve) run after the loop, so the order of options does not matter.
 */
#include "shell/command_line.h"

#include <arpa/inet.h>

#include <charconv>

namespace pickwell {

const char kUsage[] =
    "Usage: pickwell [options]\n"
    "\n"
    "Watches Apple Store in-store pickup availability. Without options it opens\n"
    "the window.\n"
    "\n"
    "Options:\n"
    "  --version            print the version and exit\n"
    "  --help               print this help and exit\n"
    "  --serve              browser mode: no window; serve the page and the bridge\n"
    "                       on loopback and print the address to open\n"
    "  --listen HOST:PORT   with --serve: loopback address to bind (default\n"
    "                       127.0.0.1:0, a free port)\n"
    "  --config-dir DIR     use DIR as the user's configuration directory\n"
    "  --endpoints FILE     JSON object overriding the outside service addresses\n"
    "                       (appleStoreCN, appleStoreGlobal, statistics, caFile)\n"
    "  --trace-bridge       window: report the page load and each page call on\n"
    "                       standard error (for tests)\n";

bool IsLoopbackHost(const std::string& host) {
  if (host == "localhost") return true;
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  return host == "::1";
}

namespace {

// "HOST:PORT", "[::1]:PORT".
Result<void> ParseListen(const std::string& value, CommandLine& out) {
  // Splitting at the last colon keeps an IPv6 address's own colons in the host: "[::1]:8080" gives
  // host "[::1]" and port "8080", and the brackets are then removed.
  size_t colon = value.rfind(':');
  if (colon == std::string::npos) return Fail(Errorf("--listen %s: expected HOST:PORT", value));
  std::string host = value.substr(0, colon);
  std::string portText = value.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  int port = -1;
  // The whole port text must be digits: "80x" leaves end short and "" sets ec, so both are
  // refused.
  auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
  if (ec != std::errc() || end != portText.data() + portText.size() || port < 0 || port > 65535) {
    return Fail(Errorf("--listen %s: port must be a number from 0 to 65535", value));
  }
  if (!IsLoopbackHost(host)) {
    return Fail(Errorf("--listen %s: only loopback hosts are accepted", value));
  }
  out.listenHost = host == "localhost" ? "127.0.0.1" : host;
  out.listenPort = port;
  return {};
}

}  // namespace

Result<CommandLine> ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine out;
  bool listenGiven = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // An empty next argument counts as missing. On success, i moves past the value, so the loop
    // does not read the value as an option.
    auto value = [&]() -> Result<std::string> {
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        return Fail(Errorf("%s needs a value (see pickwell --help)", arg));
      }
      return args[++i];
    };
    if (arg == "--version") {
      out.showVersion = true;
    } else if (arg == "--help") {
      out.showHelp = true;
    } else if (arg == "--serve") {
      out.serve = true;
    } else if (arg == "--trace-bridge") {
      out.traceBridge = true;
    } else if (arg == "--listen" || arg == "--config-dir" || arg == "--endpoints") {
      auto v = value();
      if (!v) return Fail(v.error());
      if (arg == "--listen") {
        if (auto r = ParseListen(*v, out); !r) return Fail(r.error());
        listenGiven = true;
      } else if (arg == "--config-dir") {
        out.configDir = *v;
      } else {
        out.endpointsFile = *v;
      }
    } else {
      return Fail(Errorf("unknown option %s (see pickwell --help)", arg));
    }
  }
  if (listenGiven && !out.serve) return Fail(Error("--listen needs --serve"));
  return out;
}

}  // namespace pickwell
