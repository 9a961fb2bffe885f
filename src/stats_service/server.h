// The statistics service's HTTP API over an ObservationStore:
//
//   POST /api/iphone-stock/events   one find as the program uploads it
//        201 {"result":"stored"}      stored
//        200 {"result":"duplicate"}   same minute, area, store and SKU as a stored one
//        400 {"error":"..."}          invalid; nothing stored
//        413 {"error":"..."}          body over 16 KiB
//   GET  /iphone-stock/api/stats?date=&area=&model=&capacity=&color=&city=&recent=
//        200 the statistics answer (see stats.h); 400 for a bad parameter
//
// Other paths answer 404, other methods 405, a store failure 500; every answer
// is compact UTF-8 JSON. Plain HTTP: meant to sit behind a TLS reverse proxy.
//
// Thread safety: Bind and Run from one thread; Stop from any thread (a signal
// watcher) while Run runs. Requests are served on a pool of threads.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "base/clock.h"
#include "base/error.h"
#include "stats_service/group_commit.h"
#include "stats_service/store.h"

namespace httplib {
class Server;
}

namespace pickwell::stats_service {

class StatsServer {
 public:
  // `store` and `clock` must outlive the server.
  StatsServer(ObservationStore& store, Clock& clock);
  ~StatsServer();
  StatsServer(const StatsServer&) = delete;
  StatsServer& operator=(const StatsServer&) = delete;

  // Binds the listening socket; port 0 picks a free one. Returns the port.
  Result<int> Bind(const std::string& host, int port);
  // Serves until Stop. Requests under way are finished before it returns.
  void Run();
  void Stop();

 private:
  ObservationStore& store_;
  GroupCommit uploads_;  // into store_
  Clock& clock_;
  std::unique_ptr<httplib::Server> server_;
  std::atomic<bool> running_ = false;   // Run has started
  std::atomic<bool> finished_ = false;  // Run has returned
};

}  // namespace pickwell::stats_service
