/*
 * Turns the arguments of pickwell-stats into a CommandLine without touching files or sockets.
 * ParseCommandLine walks the options pairwise, passes --listen values to ParseListen and records
 * the store choice. The first error it meets comes back as one line for the user.
 */
#include "stats_service/command_line.h"

#include <charconv>

namespace pickwell::stats_service {

const char kUsage[] =
    "usage: pickwell-stats [--listen HOST:PORT] [--db FILE | --postgres CONNINFO]\n"
    "\n"
    "Collects the stock finds pickwell uploads and serves their statistics over\n"
    "plain HTTP (put a TLS reverse proxy in front of it).\n"
    "\n"
    "  --listen HOST:PORT   address to serve on (default 127.0.0.1:8787; port 0: any free port)\n"
    "  --db FILE            SQLite file, created when missing (default pickwell-stats.db)\n"
    "  --postgres CONNINFO  PostgreSQL instead, e.g. \"host=db dbname=stats user=stats\";\n"
    "                       keep the password in PGPASSWORD or ~/.pgpass, not here\n"
    "  --help               this text\n";

namespace {

// "HOST:PORT", the host possibly an IPv6 address in brackets.
Result<void> ParseListen(const std::string& value, CommandLine& out) {
  // The last colon splits host from port, so "[::1]:8787" gives host "::1" and port 8787; ":8787",
  // with no host, is refused here.
  size_t colon = value.rfind(':');
  if (colon == std::string::npos || colon == 0) {
    return Fail(Errorf("--listen wants HOST:PORT, got %s", value));
  }
  std::string host = value.substr(0, colon);
  if (host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  const std::string port = value.substr(colon + 1);
  int number = -1;
  // An empty or non-numeric port fails in from_chars. "80x" stops early and fails the end check,
  // "-1" parses but fails the range, and "99999" fails the range too.
  auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), number);
  if (host.empty() || ec != std::errc() || end != port.data() + port.size() || number < 0 ||
      number > 65535) {
    return Fail(Errorf("--listen wants HOST:PORT with a port from 0 to 65535, got %s", value));
  }
  out.listenHost = host;
  out.listenPort = number;
  return {};
}

}  // namespace

Result<CommandLine> ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  bool sawDb = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Help only sets a flag, so an unknown option after it still fails the whole parse.
    if (arg == "--help" || arg == "-h") {
      line.showHelp = true;
      continue;
    }
    if (arg != "--listen" && arg != "--db" && arg != "--postgres") {
      return Fail(Errorf("unknown option %s (see --help)", arg));
    }
    if (i + 1 >= args.size()) return Fail(Errorf("%s wants a value", arg));
    const std::string& value = args[++i];
    if (arg == "--listen") {
      if (auto r = ParseListen(value, line); !r) return Fail(r.error());
    } else if (arg == "--db") {
      if (value.empty()) return Fail("--db wants a file name");
      line.store.sqliteFile = value;
      sawDb = true;
    } else {
      line.store.usePostgres = true;
      line.store.postgresConnInfo = value;
    }
  }
  // This is checked after the loop, so the order of the two options does not matter; a repeated
  // option simply overwrites its earlier value.
  if (sawDb && line.store.usePostgres) return Fail("--db and --postgres exclude each other");
  return line;
}

}  // namespace pickwell::stats_service
