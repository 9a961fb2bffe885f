// An in-process fake web service on loopback, for tests that drive the real
// HTTP client against a real (HTTPS) server: the Apple store, the statistics
// service, Bark, catalogue pages.
//
//   FakeServer apple;                          // HTTPS on 127.0.0.1, free port
//   UseTestAuthority();                        // the client trusts its certificate
//   apple.On("/shop", {.status = 302, .headers = {{"Location", "/shop/home"}}});
//   apple.On("/shop/home", {.headers = {{"Set-Cookie", "s=1; Path=/"}}, .body = "ok"});
//   ... run the code under test against apple.BaseURL() ...
//   EXPECT_EQ(apple.RequestsTo("/shop").size(), 1);
//
// Every request is recorded (method, path, raw query, headers, body) and
// answered by the script of its path (exact match on the path, query
// ignored). A path scripted with several answers gives them in turn and then
// keeps repeating the last; a handler may compute the answer instead. Paths
// without a script answer 404.
//
// The certificate is made once per test program with the `openssl` command:
// a throw-away authority and a server certificate for 127.0.0.1 and
// localhost, in a temporary folder.
//
// Thread safety: all members may be called from any thread while the server
// runs; handlers run on the server's threads.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/thread_annotations.h"

namespace httplib {
class Server;
}

namespace pickwell::testing {

using FakeHeaders = std::vector<std::pair<std::string, std::string>>;

struct RecordedRequest {
  std::string method;
  std::string path;     // without the query
  std::string query;    // raw, without "?"
  FakeHeaders headers;  // as received; names of one kind keep their order
  std::string body;

  // First value of a header (name compared without regard to case).
  std::string Header(const std::string& name) const;
  bool HasHeader(const std::string& name) const;
  // The cookies of the Cookie header(s): name → value.
  std::map<std::string, std::string> Cookies() const;
};

struct FakeResponse {
  int status = 200;
  FakeHeaders headers = {};  // e.g. Set-Cookie, Location, Content-Type (repeatable)
  std::string body = {};
  // Wait before answering; cut short when the server stops.
  std::chrono::milliseconds delay{0};
};

using FakeHandler = std::function<FakeResponse(const RecordedRequest&)>;

// Files of the throw-away authority and the server certificate.
struct TestCertificates {
  std::string caFile;    // PEM of the authority, to be trusted by the client
  std::string certFile;  // server certificate (127.0.0.1, localhost)
  std::string keyFile;
};
// Made on first use, kept until the test program ends.
const TestCertificates& SharedTestCertificates();

// Makes the program's HTTP client trust the test authority: sets
// Endpoints::caFile and leaves the other endpoints as they are.
void UseTestAuthority();

class FakeServer {
 public:
  enum class Scheme { kHttps, kHttp };
  explicit FakeServer(Scheme scheme = Scheme::kHttps);
  ~FakeServer();
  FakeServer(const FakeServer&) = delete;
  FakeServer& operator=(const FakeServer&) = delete;

  int port() const { return port_; }
  // "https://127.0.0.1:PORT" (or with the host given, e.g. "localhost").
  std::string BaseURL(const std::string& host = "127.0.0.1") const;

  void On(const std::string& path, FakeResponse response);
  void On(const std::string& path, std::vector<FakeResponse> responses);
  void On(const std::string& path, FakeHandler handler);

  std::vector<RecordedRequest> Requests() const;
  std::vector<RecordedRequest> RequestsTo(const std::string& path) const;
  void ClearRequests();
  // Blocks until at least `count` requests arrived (real time, bounded).
  bool WaitForRequests(size_t count,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

 private:
  struct Script {
    std::vector<FakeResponse> responses;
    size_t next = 0;
    FakeHandler handler;
  };
  FakeResponse Answer(const RecordedRequest& request);

  const Scheme scheme_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;

  mutable CondVar changed_;  // a request came, or the server stops

  // State below is guarded by mu_.
  mutable Mutex mu_;
  bool stopping_ GUARDED_BY(mu_) = false;
  std::map<std::string, Script> scripts_ GUARDED_BY(mu_);
  std::vector<RecordedRequest> requests_ GUARDED_BY(mu_);
};

}  // namespace pickwell::testing
