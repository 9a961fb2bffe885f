#include "stats_service/server.h"

#include <chrono>
#include <thread>

#include <httplib.h>

#include "base/json.h"
#include "base/log.h"

namespace pickwell::stats_service {

namespace {

constexpr const char kEventsPath[] = "/api/iphone-stock/events";
constexpr const char kStatsPath[] = "/iphone-stock/api/stats";
constexpr size_t kMaxUploadBytes = 16 * 1024;
// Enough for a burst of uploads and open panels at once; idle keep-alive
// connections hold a thread each for at most the keep-alive timeout.
constexpr size_t kServerThreads = 32;
constexpr time_t kKeepAliveSeconds = 5;
constexpr size_t kKeepAliveRequests = 1000;
constexpr time_t kReadTimeoutSeconds = 10;

constexpr const char kJsonType[] = "application/json; charset=utf-8";

void Answer(httplib::Response& res, int status, const OrderedJson& body) {
  res.status = status;
  res.set_content(DumpJson(body), kJsonType);
}

void Refuse(httplib::Response& res, int status, const std::string& why) {
  Answer(res, status, {{"error", why}});
}

// The store's message stays in the service's log; the client learns only that
// the store failed.
void StoreFailed(httplib::Response& res, const Error& error) {
  Logf("store: %s", error.message());
  Refuse(res, 500, "the store is unavailable");
}

}  // namespace

StatsServer::StatsServer(ObservationStore& store, Clock& clock)
    : store_(store), uploads_(store), clock_(clock), server_(std::make_unique<httplib::Server>()) {
  httplib::Server& s = *server_;
  s.new_task_queue = [] { return new httplib::ThreadPool(kServerThreads); };
  // Headers and body go out in separate writes: without this each answer
  // waits for the client's delayed acknowledgement (about 40 ms).
  s.set_tcp_nodelay(true);
  s.set_payload_max_length(kMaxUploadBytes);
  s.set_keep_alive_timeout(kKeepAliveSeconds);
  s.set_keep_alive_max_count(kKeepAliveRequests);
  s.set_read_timeout(kReadTimeoutSeconds);

  // Known paths with the wrong method are refused before a body is read.
  s.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
    const bool events = req.path == kEventsPath, stats = req.path == kStatsPath;
    if ((events && req.method != "POST") ||
        (stats && req.method != "GET" && req.method != "HEAD")) {
      res.set_header("Allow", events ? "POST" : "GET, HEAD");
      Refuse(res, 405, "method not allowed");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });

  s.Post(kEventsPath, [this](const httplib::Request& req, httplib::Response& res) {
    auto observation = ParseUpload(req.body, clock_.Now());
    if (!observation) return Refuse(res, 400, observation.error().message());
    auto outcome = uploads_.Add(*observation);
    if (!outcome) return StoreFailed(res, outcome.error());
    if (*outcome == AddOutcome::kStored) return Answer(res, 201, {{"result", "stored"}});
    Answer(res, 200, {{"result", "duplicate"}});
  });

  s.Get(kStatsPath, [this](const httplib::Request& req, httplib::Response& res) {
    // Read from the raw query: the program writes blanks as "+", which form
    // decoding turns back into blanks.
    const size_t mark = req.target.find('?');
    auto params = ParseQuery(mark == std::string::npos ? "" : req.target.substr(mark + 1));
    auto request = ParseStatsRequest(params, clock_.Now());
    if (!request) return Refuse(res, 400, request.error().message());
    auto tallies = store_.Count(request->query);
    if (!tallies) return StoreFailed(res, tallies.error());
    // The panel's usual question, a whole day unfiltered, already holds the
    // day's products; other questions ask the store for them.
    const TallyQuery& q = request->query;
    const bool wholeDay = q.range.from == request->day.from && q.range.to == request->day.to &&
                          q.area.empty() && q.model.empty() && q.capacity.empty() &&
                          q.color.empty() && q.city.empty();
    auto products = wholeDay ? ProductsOf(*tallies) : store_.ProductsSeen(request->day);
    if (!products) return StoreFailed(res, products.error());
    res.status = 200;
    res.set_content(StatsAnswerText(*tallies, *products), kJsonType);
  });

  // Answers httplib makes itself (unknown path, oversized or malformed
  // request) get a JSON body too.
  s.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (!res.body.empty()) return;
    switch (res.status) {
      case 404:
        return Refuse(res, 404, "not found");
      case 413:
        return Refuse(res, 413, "body larger than 16 KiB");
      default:
        return Refuse(res, res.status, "bad request");
    }
  });
}

StatsServer::~StatsServer() = default;

Result<int> StatsServer::Bind(const std::string& host, int port) {
  int bound = port == 0                           ? server_->bind_to_any_port(host)
              : server_->bind_to_port(host, port) ? port
                                                  : -1;
  if (bound <= 0) return Fail(Errorf("cannot listen on %s:%d", host, port));
  return bound;
}

void StatsServer::Run() {
  running_ = true;
  server_->listen_after_bind();
  finished_ = true;
}

void StatsServer::Stop() {
  // httplib's stop only acts on a server inside its loop: wait for Run to get there.
  while (running_ && !finished_ && !server_->is_running()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  server_->stop();
}

}  // namespace pickwell::stats_service
