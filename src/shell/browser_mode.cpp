#include "shell/browser_mode.h"

#include <sys/random.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>
#include <thread>

#include <httplib.h>

#include "shell/guarded_server.h"
#include "shell/page_files.h"
#include "shell/stop_signal.h"

namespace pickwell {

namespace {

// Arguments are small; the one large argument is the legacy settings text
// the page passes on (up to 4 MiB), which JSON escaping can grow up to six
// times (a control byte becomes \u00XX).
constexpr size_t kMaxBodyBytes = size_t(1) << 20;
constexpr char kLegacyTextOperation[] = "ImportLegacyText";
constexpr size_t kMaxLegacyTextBodyBytes = (size_t(4) << 20) * 6 + 4096;

size_t BodyCap(std::string_view operation) {
  return operation == kLegacyTextOperation ? kMaxLegacyTextBodyBytes : kMaxBodyBytes;
}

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

// The body length a request declares: 0 without one; nothing when it is not
// one plain decimal number (or too long to be one worth reading).
std::optional<size_t> DeclaredLength(const httplib::Request& req) {
  size_t count = req.get_header_value_count("Content-Length");
  if (count == 0) return 0;
  std::string text = req.get_header_value("Content-Length");
  if (count > 1 || text.empty() || text.size() > 12) return std::nullopt;
  size_t length = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    length = length * 10 + static_cast<size_t>(c - '0');
  }
  return length;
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
    server_.set_payload_max_length(kMaxLegacyTextBodyBytes);  // Screen applies each cap
    server_.set_default_headers({{"Cache-Control", "no-store"},
                                 {"X-Content-Type-Options", "nosniff"},
                                 {"Referrer-Policy", "no-referrer"}});
    // Every refusal is decided from the request line and the headers alone,
    // before a byte of a body is read (httplib runs these two handlers before
    // reading one); the body of a refused request is never read, so its
    // connection ends with the answer.
    server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
      return Screen(req, res) ? httplib::Server::HandlerResponse::Handled
                              : httplib::Server::HandlerResponse::Unhandled;
    });
    server_.set_expect_100_continue_handler(
        [this](const httplib::Request& req, httplib::Response& res) {
          return Screen(req, res) ? res.status : 100;
        });
    server_.Get(
        ".*", [this](const httplib::Request& req, httplib::Response& res) { ServeFile(req, res); });
    server_.Post(".*",
                 [this](const httplib::Request& req, httplib::Response& res) { Bridge(req, res); });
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
  void Serve() { server_.Serve(); }
  void Stop() { server_.Stop(); }

 private:
  static void Answer(httplib::Response& res, int status, const OrderedJson& body) {
    res.status = status;
    SetJsonBody(res, DumpJson(body));
  }
  // As set_content, without copying the (possibly large) body.
  static void SetJsonBody(httplib::Response& res, std::string body) {
    res.body = std::move(body);
    res.set_header("Content-Type", "application/json; charset=utf-8");
  }
  // Answers the refusal and reports that there was one.
  static bool Refuse(httplib::Response& res, int status, const std::string& why) {
    Answer(res, status, OrderedJson{{"error", why}});
    return true;
  }
  // A refusal before the body: the connection ends with the answer.
  static bool RefuseAndClose(httplib::Response& res, int status, const std::string& why) {
    res.set_header("Connection", "close");
    GuardedServer::CloseConnectionAfterAnswer();
    return Refuse(res, status, why);
  }

  // Paths are matched as sent: no decoding, so no spelling reaches past the
  // built-in names.
  static std::string_view PathOf(const httplib::Request& req) {
    std::string_view path = req.target;
    return path.substr(0, path.find('?'));
  }

  // The checks every request passes before anything else happens to it:
  // true when it was refused (the answer is in `res`).
  bool Screen(const httplib::Request& req, httplib::Response& res) {
    if (req.get_header_value_count("Host") > 1)
      return RefuseAndClose(res, 400, "more than one Host");
    if (!allowedHosts_.contains(req.get_header_value("Host"))) {
      return RefuseAndClose(res, 403, "forbidden host");
    }
    std::optional<size_t> length = DeclaredLength(req);
    bool hasBody = req.has_header("Transfer-Encoding") || length != 0;
    std::string_view path = PathOf(req);
    if (!path.starts_with(kBridge)) {
      if (req.method != "GET" && req.method != "HEAD")
        return RefuseAndClose(res, 405, "method not allowed");
      // Page requests carry no body; should one come, it is not read, so
      // the connection cannot be used again.
      if (hasBody) GuardedServer::CloseConnectionAfterAnswer();
      return false;
    }
    if (req.method != "POST") return RefuseAndClose(res, 405, "method not allowed");
    constexpr std::string_view kScheme = "Bearer ";
    std::string authorization = req.get_header_value("Authorization");
    if (!authorization.starts_with(kScheme) ||
        !SameSecret(std::string_view(authorization).substr(kScheme.size()), token_)) {
      return RefuseAndClose(res, 401, "missing or wrong token");
    }
    // The page always sends the length; a body of unknown length is refused
    // rather than read piece by piece.
    if (req.has_header("Transfer-Encoding")) return RefuseAndClose(res, 411, "length required");
    if (!length) return RefuseAndClose(res, 400, "bad Content-Length");
    std::string_view operation = path.substr(kBridge.size());
    if (!IsOperationName(operation)) return RefuseAndClose(res, 404, "unknown operation");
    if (*length > BodyCap(operation)) return RefuseAndClose(res, 413, "body too large");
    return false;
  }

  void ServeFile(const httplib::Request& req, httplib::Response& res) {
    std::string_view path = PathOf(req);
    if (path == "/" || path == "/index.html") {
      res.set_content(document_, "text/html; charset=utf-8");
      return;
    }
    auto file = FindPageFile(path);
    if (!file) {
      Refuse(res, 404, "not found");
      return;
    }
    res.set_content(std::string(file->data), file->contentType);
  }

  void Bridge(const httplib::Request& req, httplib::Response& res) {
    CallOutcome outcome = dispatcher_.CallForAnswer(PathOf(req).substr(kBridge.size()), req.body);
    switch (outcome.kind) {
      case CallOutcome::Kind::kResult:
      case CallOutcome::Kind::kFailure:
        res.status = 200;
        SetJsonBody(res, AnswerJson(outcome));
        return;
      case CallOutcome::Kind::kBadArguments:
        Refuse(res, 400, "bad arguments: " + outcome.text);
        return;
      case CallOutcome::Kind::kUnknown:
        Refuse(res, 404, "unknown operation");
        return;
    }
  }

  static constexpr std::string_view kBridge = "/bridge/";

  Dispatcher& dispatcher_;
  const std::string token_;
  const std::string document_;
  std::string origin_;                  // host:port as printed; set by Bind
  std::set<std::string> allowedHosts_;  // set by Bind
  GuardedServer server_;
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
