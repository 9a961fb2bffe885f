/*
 * Starts a private PostgreSQL server for tests. It finds the newest installed version's programs,
 * runs initdb into a temporary folder, then starts postgres on a free loopback port, trying up to
 * five ports, until PQping succeeds. Both children are forked with output appended to one log
 * file, switched to the postgres user when running as root, and given a parent-death signal.
 * Shared keeps one non-durable instance in a function-local static. NewDatabase hands out numbered
 * databases from a counter guarded by a mutex. The destructor asks for a fast shutdown with SIGINT
 * and waits.
 */
#include "support/postgres_server.h"

#include <fcntl.h>
#include <grp.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace pickwell::testing {

namespace {

constexpr const char kUser[] = "pickwell";

// The newest installed PostgreSQL's program folder (/usr/lib/postgresql/15/bin).
std::string BinDir() {
  // atoi gives 0 for non-numeric names, so only numbered folders with bin/initdb count; with 13
  // and 15 present the result is ".../15/bin".
  int newest = 0;
  // With an error code, a missing /usr/lib/postgresql yields no entries and ends in the throw
  // below rather than a filesystem exception.
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ignored)) {
    int version = std::atoi(entry.path().filename().c_str());
    if (version > newest && std::filesystem::exists(entry.path() / "bin" / "initdb")) {
      newest = version;
    }
  }
  if (!newest) throw std::runtime_error("PostgreSQL is not installed (/usr/lib/postgresql)");
  return "/usr/lib/postgresql/" + std::to_string(newest) + "/bin";
}

int FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The zeroed address leaves sin_port 0, so bind lets the kernel pick a free loopback port, which
  // getsockname then reads back.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    close(fd);
    throw std::runtime_error("no free port");
  }
  close(fd);
  return ntohs(address.sin_port);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Who runs the server: ourselves, or "postgres" when we are root.
struct RunAs {
  bool switchUser = false;
  uid_t uid = 0;
  gid_t gid = 0;
};

RunAs ServerUser() {
  // Not root: switchUser stays false and the server runs as the current user.
  if (geteuid() != 0) return {};
  passwd* user = getpwnam("postgres");
  if (!user) throw std::runtime_error("running as root needs the postgres user to run PostgreSQL");
  return {true, user->pw_uid, user->pw_gid};
}

// Starts `argv` as the server user, output to `logFile`; the child gets
// `parentDeathSignal` when this process ends.
pid_t Spawn(const std::vector<std::string>& argv, const RunAs& as, const std::string& logFile,
            int parentDeathSignal) {
  std::vector<char*> args;
  // The pointer array is built before fork because the child may only make async-signal-safe
  // calls; execv does not change the strings.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // Taken before fork so the child can tell whether its parent already went away.
  const pid_t parent = getpid();
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid > 0) return pid;
  // Child: only async-signal-safe calls from here to exec.
  int log = open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  int null = open("/dev/null", O_RDONLY);
  // Exit codes 127, 126 and 125 mark the child's setup failures; WaitFor returns them as a nonzero
  // status.
  if (log < 0 || null < 0) _exit(127);
  dup2(null, STDIN_FILENO);
  dup2(log, STDOUT_FILENO);
  dup2(log, STDERR_FILENO);
  // Groups and gid are dropped before setuid because, once no longer root, the process could not
  // change them.
  if (as.switchUser && (setgroups(0, nullptr) != 0 || setgid(as.gid) != 0 || setuid(as.uid) != 0)) {
    _exit(126);
  }
  // Set after the user switch, which clears it.
  if (parentDeathSignal) {
    prctl(PR_SET_PDEATHSIG, parentDeathSignal);
    // A parent that died before prctl took effect would never send the signal, so the child exits
    // itself instead.
    if (getppid() != parent) _exit(125);
  }
  execv(args[0], args.data());
  _exit(127);
}

int WaitFor(pid_t pid, std::chrono::seconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  // Polled every 20 ms; gives -1 on timeout, after SIGKILL and reaping, or when a signal ended the
  // process.
  while (waitpid(pid, &status, WNOHANG) != pid) {
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

PostgresServer::PostgresServer(bool durable) {
  const std::string bin = BinDir();
  const RunAs as = ServerUser();
  // initdb, running as postgres, must create the data folder and the socket inside this folder.
  if (as.switchUser && chown(dir_.path().c_str(), as.uid, as.gid) != 0) {
    throw std::runtime_error("cannot hand " + dir_.path() + " to the postgres user");
  }
  const std::string data = dir_.Sub("data"), log = dir_.Sub("server.log");
  // Trust authentication for user kUser lets ConnInfo connect without a password; --no-sync skips
  // flushing to disk.
  pid_t initdb = Spawn({bin + "/initdb", "-D", data, "-U", kUser, "-A", "trust", "-E", "UTF8",
                        "--no-instructions", "--no-sync"},
                       as, log, SIGKILL);
  // initdb failure includes the shared log in the exception text.
  if (WaitFor(initdb, std::chrono::seconds(120)) != 0) {
    throw std::runtime_error("initdb failed: " + ReadFile(log));
  }

  std::vector<std::string> server = {
      bin + "/postgres", "-D", data, "-k", dir_.path(), "-c", "listen_addresses=127.0.0.1"};
  if (!durable) {
    for (const char* setting : {"fsync=off", "synchronous_commit=off", "full_page_writes=off"}) {
      server.insert(server.end(), {"-c", setting});
    }
  }
  // A port taken between FreePort and the server's bind fails the start: try again.
  for (int attempt = 0; attempt < 5 && pid_ < 0; ++attempt) {
    port_ = FreePort();
    std::vector<std::string> argv = server;
    argv.insert(argv.end(), {"-p", std::to_string(port_)});
    // SIGINT is PostgreSQL's fast shutdown: a crashed test run leaves no server behind.
    pid_t pid = Spawn(argv, as, log, SIGINT);
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         std::chrono::steady_clock::now() < until;
         std::this_thread::sleep_for(std::chrono::milliseconds(50))) {
      // waitpid also reaps the server that exited, typically after failing to bind.
      if (waitpid(pid, nullptr, WNOHANG) == pid) break;  // exited: try another port
      // ConnInfo uses port_, which this attempt has just set.
      if (PQping(ConnInfo("postgres").c_str()) == PQPING_OK) {
        pid_ = pid;
        break;
      }
    }
    // kill fails for a process already reaped above; only a live server is killed and reaped.
    if (pid_ < 0 && kill(pid, SIGKILL) == 0) waitpid(pid, nullptr, 0);
  }
  if (pid_ < 0) throw std::runtime_error("PostgreSQL did not start: " + ReadFile(log));
}

PostgresServer::~PostgresServer() {
  if (pid_ > 0) {
    // SIGINT requests fast shutdown; WaitFor kills after 30 seconds.
    kill(pid_, SIGINT);
    WaitFor(pid_, std::chrono::seconds(30));
  }
}

PostgresServer& PostgresServer::Shared() {
  // A function-local static is built once even with concurrent first calls and destroyed at normal
  // process exit, which stops the server.
  static PostgresServer server(false);
  return server;
}

std::string PostgresServer::ConnInfo(const std::string& database) const {
  return "host=127.0.0.1 port=" + std::to_string(port_) + " user=" + kUser + " dbname=" + database +
         " connect_timeout=10";
}

std::string PostgresServer::NewDatabase() {
  std::string name;
  {
    MutexLock lock(mu_);
    // Only the counter is locked, giving names test1, test2 and so on, so the slow CREATE DATABASE
    // calls run in parallel.
    name = "test" + std::to_string(++databases_);
  }
  PGconn* conn = PQconnectdb(ConnInfo("postgres").c_str());
  PGresult* result = PQexec(conn, ("CREATE DATABASE " + name).c_str());
  bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
  // Copied before PQfinish frees the connection that owns the message.
  std::string error = PQerrorMessage(conn);
  PQclear(result);
  PQfinish(conn);
  if (!ok) throw std::runtime_error("CREATE DATABASE failed: " + error);
  return ConnInfo(name);
}

}  // namespace pickwell::testing
