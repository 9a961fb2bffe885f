#include "shell/browser_mode.h"

#include <sys/random.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <set>
#include <thread>

#include <httplib.h>

#include "shell/page_files.h"
#include "shell/stop_signal.h"

namespace pickwell {

namespace {

// The largest argument is a legacy settings text (up to 4 MiB) that JSON
// escaping can grow up to six times (a control byte becomes \u00XX).
constexpr size_t kMaxBodyBytes = (size_t(4) << 20) * 6 + 4096;

// The fetch-backed transport of the bound object. The token comes from the
// address the user opened; it is never written into the served document.
constexpr const char kFetchTransport[] = R"JS((function () {
  const token = new URLSearchParams(window.location.search).get("token") || "";
  const settle = )JS"
                                         "%SETTLE%"
                                         R"JS(;
  return (name, args) =>
    fetch("/bridge/" + encodeURIComponent(name), {
      method: "POST",
      headers: { Authorization: "Bearer " + token, "Content-Type": "application/json" },
      body: JSON.stringify(args),
    }).then(async (response) => {
      let answer;
      try {
        answer = await response.json();
      } catch {
        answer = { error: "HTTP " + response.status };
      }
      return new Promise((resolve, reject) => settle(answer, resolve, reject));
    });
})())JS";

Result<std::string> NewToken() {
  unsigned char bytes[32];
  size_t got = 0;
  while (got < sizeof bytes) {
    ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(Errorf("no random source: %s", std::strerror(errno)));
    }
    got += static_cast<size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (unsigned char b : bytes) {
    token += kHex[b >> 4];
    token += kHex[b & 15];
  }
  return token;
}

// Compares without stopping at the first difference.
bool SameSecret(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

bool IsOperationName(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  }
  return true;
}

std::string TransportScript() {
  std::string transport = kFetchTransport;
  transport.replace(transport.find("%SETTLE%"), 8, kSettleAnswerJs);
  return transport;
}

class BrowserServer {
 public:
  BrowserServer(Dispatcher& dispatcher, std::string token)
      : dispatcher_(dispatcher),
        token_(std::move(token)),
        document_(DocumentWithScript(
            FindPageFile("/")->data,
            BoundObjectScript(dispatcher.Names(), PageShell::kBrowser, TransportScript()))) {
    server_.set_payload_max_length(kMaxBodyBytes);
    auto handle = [this](const httplib::Request& req, httplib::Response& res) { Handle(req, res); };
    server_.Get(".*", handle);
    server_.Post(".*", handle);
    server_.Put(".*", handle);
    server_.Patch(".*", handle);
    server_.Delete(".*", handle);
    server_.Options(".*", handle);
  }

  // Binds; the port bound, or a failure.
  Result<int> Bind(const std::string& host, int port) {
    int bound =
        port == 0 ? server_.bind_to_any_port(host) : (server_.bind_to_port(host, port) ? port : -1);
    if (bound <= 0) return Fail(Errorf("cannot listen on %s:%d", host, port));
    std::string shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    origin_ = shown + ":" + std::to_string(bound);
    allowedHosts_ = {origin_, "localhost:" + std::to_string(bound)};
    return bound;
  }
  const std::string& origin() const { return origin_; }
  void Serve() { server_.listen_after_bind(); }
  void Stop() { server_.stop(); }

 private:
  static void Answer(httplib::Response& res, int status, const OrderedJson& body) {
    res.status = status;
    res.set_content(DumpJson(body), "application/json; charset=utf-8");
  }
  static void Refuse(httplib::Response& res, int status, const std::string& why) {
    Answer(res, status, OrderedJson{{"error", why}});
  }

  void Handle(const httplib::Request& req, httplib::Response& res) {
    res.set_header("Cache-Control", "no-store");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Referrer-Policy", "no-referrer");
    if (!allowedHosts_.contains(req.get_header_value("Host"))) {
      return Refuse(res, 403, "forbidden host");
    }
    // Paths are matched as sent: no decoding, so no spelling reaches past
    // the built-in names.
    std::string_view path = req.target;
    path = path.substr(0, path.find('?'));
    constexpr std::string_view kBridge = "/bridge/";
    if (path.starts_with(kBridge)) return Bridge(req, res, path.substr(kBridge.size()));
    if (req.method != "GET" && req.method != "HEAD") return Refuse(res, 405, "method not allowed");
    if (path == "/" || path == "/index.html") {
      res.set_content(document_, "text/html; charset=utf-8");
      return;
    }
    auto file = FindPageFile(path);
    if (!file) return Refuse(res, 404, "not found");
    res.set_content(std::string(file->data), file->contentType);
  }

  void Bridge(const httplib::Request& req, httplib::Response& res, std::string_view name) {
    if (req.method != "POST") return Refuse(res, 405, "method not allowed");
    constexpr std::string_view kScheme = "Bearer ";
    std::string authorization = req.get_header_value("Authorization");
    if (!authorization.starts_with(kScheme) ||
        !SameSecret(std::string_view(authorization).substr(kScheme.size()), token_)) {
      return Refuse(res, 401, "missing or wrong token");
    }
    if (!IsOperationName(name)) return Refuse(res, 404, "unknown operation");
    CallOutcome outcome = dispatcher_.Call(name, req.body);
    switch (outcome.kind) {
      case CallOutcome::Kind::kResult:
        return Answer(res, 200, OrderedJson{{"result", std::move(outcome.result)}});
      case CallOutcome::Kind::kFailure:
        return Answer(res, 200, OrderedJson{{"error", outcome.text}});
      case CallOutcome::Kind::kBadArguments:
        return Refuse(res, 400, "bad arguments: " + outcome.text);
      case CallOutcome::Kind::kUnknown:
        return Refuse(res, 404, "unknown operation");
    }
  }

  Dispatcher& dispatcher_;
  const std::string token_;
  const std::string document_;
  std::string origin_;                  // host:port as printed; set by Bind
  std::set<std::string> allowedHosts_;  // set by Bind
  httplib::Server server_;
};

}  // namespace

int RunBrowserMode(Desktop& desktop, Dispatcher& dispatcher, const std::string& host, int port) {
  if (auto installed = InstallStopSignals(); !installed) {
    std::fprintf(stderr, "pickwell: %s\n", installed.error().message().c_str());
    return 1;
  }

  auto token = NewToken();
  if (!token) {
    std::fprintf(stderr, "pickwell: %s\n", token.error().message().c_str());
    return 1;
  }
  auto [appCtx, endApplication] = Context::WithCancel(Context::Background());
  desktop.startup(appCtx);
  dispatcher.Open();

  BrowserServer server(dispatcher, *token);
  auto bound = server.Bind(host, port);
  if (!bound) {
    std::fprintf(stderr, "pickwell: %s\n", bound.error().message().c_str());
    return 1;
  }

  std::atomic<bool> served{false};
  std::thread waiter([&] {
    WaitForStopRequest();
    desktop.shutdown(appCtx);
    // Ends downloads still running for the page (a catalogue refresh), so
    // the server's in-flight calls return and stopping it does not wait.
    endApplication();
    // A signal can come before the server has started listening, when
    // stopping it has no effect yet: repeat until it has stopped.
    while (!served) {
      server.Stop();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  std::printf("http://%s/?token=%s\n", server.origin().c_str(), token->c_str());
  std::fflush(stdout);
  server.Serve();
  served = true;
  // Serve ends through the waiter; should it end on its own, wake the waiter
  // so shutdown still runs.
  RequestStop();
  waiter.join();
  endApplication();
  return 0;
}

}  // namespace pickwell
