// A throw-away PostgreSQL server for the statistics service's tests and
// benchmark: Debian's binaries, initdb in a temporary folder, a free loopback
// port, stopped and removed at the end.
//
//   PostgresServer& server = PostgresServer::Shared();   // started on first use
//   std::string conninfo = server.NewDatabase();         // an empty database
//
// PostgreSQL refuses to run as root, so under root (as in CI) the server runs
// as the "postgres" user that Debian's package creates. The server dies with
// the process that started it, even when that process crashes.
//
// Thread safety: Shared and NewDatabase may be called from any thread.
#pragma once

#include <sys/types.h>

#include <string>

#include "base/thread_annotations.h"
#include "support/temp_dir.h"

namespace pickwell::testing {

class PostgresServer {
 public:
  // `durable`: false turns fsync off, as tests want; true keeps the defaults.
  explicit PostgresServer(bool durable);
  ~PostgresServer();
  PostgresServer(const PostgresServer&) = delete;
  PostgresServer& operator=(const PostgresServer&) = delete;

  // One non-durable server per process, stopped when the process ends.
  static PostgresServer& Shared();

  int port() const { return port_; }
  // Creates a new empty database; its libpq connection string.
  std::string NewDatabase();

 private:
  std::string ConnInfo(const std::string& database) const;

  TempDir dir_;
  pid_t pid_ = -1;
  int port_ = 0;

  Mutex mu_;
  int databases_ GUARDED_BY(mu_) = 0;
};

}  // namespace pickwell::testing
