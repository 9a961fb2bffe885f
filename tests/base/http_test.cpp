/*
 * Tests for HttpClient and the URL helpers. Most tests run against FakeServer, which records each
 * request by path. RawServer is a one-connection loopback socket used to check the raw wire bytes
 * and odd status lines. HttpClientTest calls UseTestAuthority in SetUp and restores default
 * Endpoints in TearDown, so TLS settings do not leak between tests. The cases cover redirects and
 * the cookie jar, body size caps, whole-request timeouts, cancellation, certificate checks, header
 * order, status text, and the proxy taken from the environment.
 */
#include "base/http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "base/endpoints.h"
#include "base/url.h"
#include "support/fake_server.h"

namespace pickwell {
namespace {

using namespace std::chrono_literals;
using testing::FakeResponse;
using testing::FakeServer;

// Plain TCP on loopback that captures the raw request bytes of each
// connection and answers with canned bytes, for what a server library would
// hide: header order on the wire, odd status lines, proxy-form requests.
class RawServer {
 public:
  // Binding with a zeroed port lets the kernel pick a free one, which getsockname then reads back.
  // The serving thread starts at once and handles a single connection.
  explicit RawServer(std::string reply) : reply_(std::move(reply)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&addr), len), 0);
    EXPECT_EQ(::listen(fd_, 4), 0);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  // Shutting down the listening socket lets a Serve still blocked in accept return, so the join
  // cannot hang when no client ever connected.
  ~RawServer() {
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // The head of the first request received.
  std::string head() {
    // Joining first waits for Serve to finish, so head_ is complete and no longer being written. A
    // no-op thread takes its place so the destructor still has a thread to join.
    thread_.join();
    thread_ = std::thread([] {});
    return head_;
  }

 private:
  void Serve() {
    // Only one connection is accepted, so a second request to the same RawServer gets no answer.
    int conn = ::accept(fd_, nullptr, nullptr);
    if (conn < 0) return;
    char buffer[4096];
    // Reads until the blank line that ends the headers. A request body is not waited for, and the
    // canned reply is written whatever was read.
    while (head_.find("\r\n\r\n") == std::string::npos) {
      ssize_t n = ::read(conn, buffer, sizeof buffer);
      if (n <= 0) break;
      head_.append(buffer, n);
    }
    (void)!::write(conn, reply_.data(), reply_.size());
    ::close(conn);
  }
  std::string reply_;
  int fd_ = -1;
  int port_ = 0;
  std::string head_;
  std::thread thread_;
};

class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::UseTestAuthority(); }
  void TearDown() override { SetEndpoints(Endpoints{}); }
  FakeServer server;
};

// Two redirects in a row. The cookie set by /start must reach /end, while the cookie /end sets
// shows up only on the next request, to /again.
TEST_F(HttpClientTest, FollowsRedirectsKeepingCookiesAndReportsTheFinalAnswer) {
  server.On("/start",
            FakeResponse{.status = 302,
                         .headers = {{"Location", "/hop"}, {"Set-Cookie", "a=1; Path=/"}}});
  server.On("/hop", FakeResponse{.status = 301, .headers = {{"Location", "/end?x=1"}}});
  server.On("/end", FakeResponse{.headers = {{"Set-Cookie", "b=2; Path=/"}, {"X-Kind", "final"}},
                                 .body = "hello"});
  server.On("/again", FakeResponse{.body = "again"});

  HttpClient client({.timeout = 10s, .cookieJar = true});
  auto response = client.Get(Context::Background(), server.BaseURL() + "/start",
                             {{"X-One", "1"}, {"User-Agent", "test/1"}});
  ASSERT_TRUE(response) << response.error().message();
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(response->statusText, "200 OK");
  EXPECT_EQ(response->finalURL, server.BaseURL() + "/end?x=1");
  EXPECT_EQ(HeaderValue(response->headers, "x-kind"), "final");
  EXPECT_EQ(response->body, "hello");
  ASSERT_EQ(server.RequestsTo("/end").size(), 1u);
  EXPECT_EQ(server.RequestsTo("/end")[0].Cookies(),
            (std::map<std::string, std::string>{{"a", "1"}}));
  EXPECT_EQ(server.RequestsTo("/end")[0].Header("X-One"), "1") << "headers travel on redirects";

  ASSERT_TRUE(client.Get(Context::Background(), server.BaseURL() + "/again"));
  EXPECT_EQ(server.RequestsTo("/again")[0].Cookies(),
            (std::map<std::string, std::string>{{"a", "1"}, {"b", "2"}}))
      << "the jar lasts across requests of one client";

  HttpClient noJar({.timeout = 10s});
  ASSERT_TRUE(noJar.Get(Context::Background(), server.BaseURL() + "/start"));
  // Without cookieJar, the redirected request carries no Cookie header even though /start set one.
  EXPECT_FALSE(server.RequestsTo("/end").back().HasHeader("Cookie"));
}

TEST_F(HttpClientTest, WithoutFollowingTheFirstAnswerIsFinal) {
  server.On("/start", FakeResponse{.status = 302, .headers = {{"Location", "/end"}}});
  HttpClient client({.timeout = 10s, .followRedirects = false});
  auto response = client.Get(Context::Background(), server.BaseURL() + "/start");
  ASSERT_TRUE(response) << response.error().message();
  EXPECT_EQ(response->status, 302);
  EXPECT_EQ(response->statusText, "302 Found");
  EXPECT_EQ(HeaderValue(response->headers, "Location"), "/end");
  EXPECT_EQ(response->finalURL, server.BaseURL() + "/start");
  EXPECT_TRUE(server.RequestsTo("/end").empty());
}

TEST_F(HttpClientTest, StopsAfterTenRedirects) {
  server.On("/loop", FakeResponse{.status = 302, .headers = {{"Location", "/loop"}}});
  HttpClient client({.timeout = 10s});
  auto response = client.Get(Context::Background(), server.BaseURL() + "/loop");
  ASSERT_FALSE(response);
  // Eleven requests reach the server: the first one plus ten followed redirects. The next redirect
  // makes Get fail instead of being followed.
  EXPECT_EQ(server.RequestsTo("/loop").size(), 11u);
}

// One request object is reused with different settings, always against a 100000-byte body and a
// 1000-byte cap at first.
TEST_F(HttpClientTest, BodyCapCutsOrFailsAsAsked) {
  server.On("/big", FakeResponse{.body = std::string(100000, 'x')});
  HttpClient client({.timeout = 10s});
  HttpRequest request{.url = server.BaseURL() + "/big", .maxBodyBytes = 1000};

  // kCut keeps the first 1000 bytes and sets bodyCut instead of failing.
  request.overflow = BodyOverflow::kCut;
  auto cut = client.Do(Context::Background(), request);
  ASSERT_TRUE(cut) << cut.error().message();
  EXPECT_EQ(cut->body, std::string(1000, 'x'));
  EXPECT_TRUE(cut->bodyCut);

  // discardBody drops the body but still succeeds and reports the status.
  request.discardBody = true;
  auto discarded = client.Do(Context::Background(), request);
  ASSERT_TRUE(discarded);
  EXPECT_EQ(discarded->status, 200);
  EXPECT_TRUE(discarded->body.empty());

  request.discardBody = false;
  // kFail turns the overflow into ErrBodyTooLarge, with a message naming the method, URL and
  // limit. onHead still fires because the head arrives before the body.
  request.overflow = BodyOverflow::kFail;
  int headStatus = 0;
  request.onHead = [&](const HttpResponse& head) { headStatus = head.status; };
  auto failed = client.Do(Context::Background(), request);
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().Is(ErrBodyTooLarge));
  EXPECT_EQ(failed.error().message(),
            "Get \"" + request.url + "\": response body too large: more than 1000 bytes");
  EXPECT_EQ(headStatus, 200) << "the head is reported before the body fails";

  // A cap equal to the body size is not an overflow: exactly 100000 bytes fit and bodyCut stays
  // false.
  request.maxBodyBytes = 100000;
  auto exact = client.Do(Context::Background(), request);
  ASSERT_TRUE(exact) << exact.error().message();
  EXPECT_EQ(exact->body.size(), 100000u);
  EXPECT_FALSE(exact->bodyCut);
}

TEST_F(HttpClientTest, PostSendsBodyAndContentTypeOnly) {
  server.On("/submit", FakeResponse{.status = 201, .body = "{}"});
  HttpClient client({.timeout = 10s});
  std::string payload(5000, 'p');  // large enough for a client to want Expect: 100-continue
  auto response =
      client.Post(Context::Background(), server.BaseURL() + "/submit", "application/json", payload);
  ASSERT_TRUE(response) << response.error().message();
  EXPECT_EQ(response->statusText, "201 Created");
  auto recorded = server.RequestsTo("/submit").at(0);
  EXPECT_EQ(recorded.method, "POST");
  EXPECT_EQ(recorded.body, payload);
  EXPECT_EQ(recorded.Header("Content-Type"), "application/json");
  // The client must not add an Expect or Accept header of its own, even for a large body.
  EXPECT_FALSE(recorded.HasHeader("Expect"));
  EXPECT_FALSE(recorded.HasHeader("Accept"));
}

// The limit is 300ms against a 30s server delay. Failing with ErrHttpTimeout shows the time limit
// covers waiting for the answer, not just connecting.
TEST_F(HttpClientTest, TimeLimitCoversTheWholeRequest) {
  server.On("/slow", FakeResponse{.body = "late", .delay = 30s});
  HttpClient client({.timeout = 300ms});
  auto response = client.Get(Context::Background(), server.BaseURL() + "/slow");
  ASSERT_FALSE(response);
  EXPECT_TRUE(response.error().Is(ErrHttpTimeout)) << response.error().message();
}

TEST_F(HttpClientTest, CancellationEndsATransferInFlight) {
  server.On("/slow", FakeResponse{.body = "late", .delay = 30s});
  HttpClient client({.timeout = 60s});
  auto [ctx, cancel] = Context::WithCancel(Context::Background());
  // The canceller waits until the server has seen the request, so the cancel hits a transfer
  // already in flight rather than one not yet sent.
  std::thread canceller([&, cancel = cancel] {
    server.WaitForRequests(1);
    cancel();
  });
  auto started = std::chrono::steady_clock::now();
  auto response = client.Get(ctx, server.BaseURL() + "/slow");
  canceller.join();
  ASSERT_FALSE(response);
  EXPECT_TRUE(response.error().Is(ErrCanceled)) << response.error().message();
  EXPECT_LT(std::chrono::steady_clock::now() - started, 20s) << "well before the answer";

  // An ended context sends nothing at all.
  server.ClearRequests();
  // The context is already cancelled, so Get fails before connecting. The message is the context
  // error prefixed with the method and the quoted URL.
  auto again = client.Get(ctx, server.BaseURL() + "/slow");
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message(), "Get \"" + server.BaseURL() + "/slow\": context canceled");
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(HttpClientTest, RefusesACertificateOfAnUnknownAuthority) {
  server.On("/", FakeResponse{.body = "secret"});
  // With default endpoints the FakeServer certificate does not chain to a known authority, so the
  // connection fails and the message mentions the certificate.
  SetEndpoints(Endpoints{});  // the system's authorities only
  HttpClient client({.timeout = 10s});
  auto response = client.Get(Context::Background(), server.BaseURL() + "/");
  ASSERT_FALSE(response);
  EXPECT_NE(response.error().message().find("certificate"), std::string::npos)
      << response.error().message();

  // A caFile that does not exist is reported by its path, and no request ever reaches the server.
  Endpoints missing;
  missing.caFile = "/nonexistent/ca.pem";
  SetEndpoints(missing);
  response = client.Get(Context::Background(), server.BaseURL() + "/");
  ASSERT_FALSE(response);
  EXPECT_NE(response.error().message().find("/nonexistent/ca.pem"), std::string::npos)
      << response.error().message();
  EXPECT_TRUE(server.Requests().empty());
}

// RawServer captures the bytes on the wire. Caller headers must keep their given order, and no
// default Accept header may be added.
TEST(HttpClientWireTest, SendsHeadersInOrderWithoutDefaultsItWasNotAskedFor) {
  RawServer raw("HTTP/1.1 200 Fine\r\nContent-Length: 2\r\n\r\nok");
  HttpClient client({.timeout = 10s});
  auto response = client.Get(Context::Background(), raw.url() + "/p",
                             {{"User-Agent", "a"}, {"Accept-Language", "b"}, {"Referer", "c"}});
  ASSERT_TRUE(response) << response.error().message();
  EXPECT_EQ(response->statusText, "200 Fine") << "the server's own reason phrase";
  std::string head = raw.head();
  size_t ua = head.find("User-Agent: a"), al = head.find("Accept-Language: b"),
         ref = head.find("Referer: c");
  ASSERT_NE(ref, std::string::npos) << head;
  EXPECT_LT(ua, al);
  EXPECT_LT(al, ref);
  // Searching for the CRLF before Accept: avoids matching the Accept-Language line.
  EXPECT_EQ(head.find("\r\nAccept:"), std::string::npos) << head;
}

TEST(HttpClientWireTest, StatusWithoutReasonGetsTheStandardOne) {
  struct Case {
    std::string statusLine;
    std::string statusText;
  };
  // A missing reason gets the standard phrase for a known code. 541 has none, so only the number
  // remains, and a server's own multiword phrase is kept as sent.
  for (const Case& c : {Case{"HTTP/1.1 404", "404 Not Found"}, Case{"HTTP/1.1 541 ", "541"},
                        Case{"HTTP/1.0 503 Busy Now", "503 Busy Now"}}) {
    // Each case needs a new RawServer, since each one serves a single connection.
    RawServer raw(c.statusLine + "\r\nContent-Length: 0\r\n\r\n");
    HttpClient client({.timeout = 10s});
    auto response = client.Get(Context::Background(), raw.url() + "/");
    ASSERT_TRUE(response) << response.error().message();
    EXPECT_EQ(response->statusText, c.statusText);
  }
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  // Saves the old value, if there is one, so the destructor can restore it or unset the variable
  // when none existed.
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  // Points at the caller's string, which must outlive this object; the tests pass string literals.
  const char* name_;
  std::optional<std::string> old_;
};

// Through the proxy, the request line carries the full absolute URL. The direct client has to
// reach the .test host itself, and that request is expected to fail.
TEST(HttpClientProxyTest, EnvironmentProxyIsUsedUnlessDirectIsAsked) {
  RawServer proxy("HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\nproxied");
  ScopedEnv env("http_proxy", proxy.url());
  // no_proxy is set to empty so that no inherited exclusion list can bypass the proxy.
  ScopedEnv noProxy("no_proxy", "");
  HttpClient viaEnvironment({.timeout = 10s});
  auto response = viaEnvironment.Get(Context::Background(), "http://pickwell.test/page");
  ASSERT_TRUE(response) << response.error().message();
  EXPECT_EQ(response->body, "proxied");
  // rfind with position 0 acts as a starts-with check on the captured head.
  EXPECT_EQ(proxy.head().rfind("GET http://pickwell.test/page HTTP/1.1\r\n", 0), 0u);

  HttpClient direct({.timeout = 5s, .environmentProxy = false});
  EXPECT_FALSE(direct.Get(Context::Background(), "http://pickwell.test/page"));
}

TEST(HttpClientProxyTest, LoopbackIsNeverProxied) {
  RawServer target("HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\ndirect");
  // The request can succeed only if loopback targets bypass http_proxy.
  ScopedEnv env("http_proxy", "http://127.0.0.1:9");  // nothing listens there
  HttpClient client({.timeout = 10s});
  auto response = client.Get(Context::Background(), target.url() + "/");
  ASSERT_TRUE(response) << response.error().message();
  EXPECT_EQ(response->body, "direct");
}

TEST(UrlTest, ParsesPartsAndReadsQueryParameters) {
  // The scheme is lowercased while the host keeps its case. The path is unescaped, so %2F becomes
  // /, but rawQuery keeps its escapes and the fragment is split off.
  auto url = ParseURL("HTTPS://user@Host.example:8443/hk/shop%2Fx?store=R%2F1&a=b#frag");
  ASSERT_TRUE(url) << url.error().message();
  EXPECT_EQ(url->scheme, "https");
  EXPECT_EQ(url->user, "user");
  EXPECT_EQ(url->HostPort(), "Host.example:8443");
  EXPECT_EQ(url->path, "/hk/shop/x");
  EXPECT_EQ(url->rawQuery, "store=R%2F1&a=b");
  EXPECT_EQ(url->fragment, "frag");
  // An empty path becomes /, and text with no scheme fails to parse.
  EXPECT_EQ(ParseURL("https://h")->path, "/");
  EXPECT_FALSE(ParseURL("not an address"));

  // A repeated key yields its first value, and an absent key yields an empty string.
  EXPECT_EQ(QueryParam("a=1&store=R100&store=R200", "store"), "R100");
  // The first pair is passed over because of its bad escape, so the second pair decides, with +
  // read as a space.
  EXPECT_EQ(QueryParam("store=%ZZ&store=a+b%21", "store"), "a b!") << "bad escapes are skipped";
  EXPECT_EQ(QueryParam("location=104-0061", "store"), "");
  // A pair containing a semicolon is skipped in the same way, so z is returned.
  EXPECT_EQ(QueryParam("store=x;y&store=z", "store"), "z");
}

}  // namespace
}  // namespace pickwell
