// HTTP client for every outside request of the program (libcurl underneath).
//
// One HttpClient keeps one transfer handle, so its connections and, when
// asked for, its in-memory cookie jar are reused by every request it sends.
// Each request:
//   - ends promptly when its Context ends (the error wraps the context's);
//   - has one time limit for everything: connecting, every redirect and the
//     whole body (ErrHttpTimeout), measured by the client's Clock when it
//     has one;
//   - follows up to 10 redirects as browsers do, or none (the first answer is
//     then final);
//   - reads at most maxBodyBytes of the body, either cutting the rest off
//     silently or failing with ErrBodyTooLarge, as the caller chooses;
//   - verifies TLS always, against the system's authorities plus the PEM
//     bundle named by CurrentEndpoints().caFile, both read once per process
//     (not per connection);
//   - goes through the proxy the environment names (https_proxy, no_proxy,
//     ...; loopback addresses always direct), or directly when told so.
// Headers are sent in the order given; the client adds only Host, the
// decoding it accepts (Accept-Encoding), cookies from the jar and, for a
// body, Content-Length.
//
// Failures read like `Get "https://host/path": <cause>`.
//
// Thread safety: an HttpClient may be shared between threads; its requests
// are sent one at a time (a second caller waits for the first to finish).
// Different clients work in parallel.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "base/thread_annotations.h"

namespace pickwell {

class Clock;

extern const Error ErrHttpTimeout;   // "request time limit exceeded"
extern const Error ErrBodyTooLarge;  // "response body too large"

struct HttpHeader {
  std::string name;
  std::string value;
  bool operator==(const HttpHeader&) const = default;
};
using HttpHeaders = std::vector<HttpHeader>;

// The first value of `name` (compared without regard to case); empty if none.
std::string HeaderValue(const HttpHeaders& headers, std::string_view name);

struct HttpClientOptions {
  // Whole-request limit; zero means none (the Context may still end it).
  std::chrono::milliseconds timeout{0};
  // Measures `timeout` (borrowed, must outlive the client); none: the
  // steady clock.
  Clock* clock = nullptr;
  // Keep cookies the servers set and send them back on later requests.
  bool cookieJar = false;
  // Follow redirects (at most 10); false makes the first answer final.
  bool followRedirects = true;
  // Use the proxy the environment names; false always connects directly.
  bool environmentProxy = true;
};

struct HttpResponse;

// What to do with the part of a body beyond maxBodyBytes.
enum class BodyOverflow {
  kCut,   // stop reading; the response keeps the first maxBodyBytes (bodyCut)
  kFail,  // the request fails with ErrBodyTooLarge
};

struct HttpRequest {
  std::string method = "GET";  // "GET" or "POST"
  std::string url = {};
  HttpHeaders headers = {};  // sent in this order
  std::string body = {};     // sent with POST

  // Every body is bounded: 64 MiB unless the caller sets its own cap.
  size_t maxBodyBytes = 64 << 20;
  BodyOverflow overflow = BodyOverflow::kFail;
  // Read (and count against the cap) but do not keep the body.
  bool discardBody = false;
  // Called once the final answer's status and headers are in, before its
  // body is read, on the calling thread; body stays empty there. Lets a
  // caller act on the status even when reading the body fails afterwards.
  std::function<void(const HttpResponse& head)> onHead = {};
};

struct HttpResponse {
  int status = 0;
  std::string statusText;  // code and reason, e.g. "200 OK"
  std::string finalURL;    // the address that gave this answer, after redirects
  HttpHeaders headers;     // of the final answer, in arrival order
  std::string body;
  bool bodyCut = false;  // the body was longer than maxBodyBytes and cut
};

class HttpClient {
 public:
  explicit HttpClient(HttpClientOptions options = {});
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  Result<HttpResponse> Do(const Context& ctx, const HttpRequest& request);

  Result<HttpResponse> Get(const Context& ctx, std::string url, HttpHeaders headers = {});
  Result<HttpResponse> Post(const Context& ctx, std::string url, std::string contentType,
                            std::string body, HttpHeaders headers = {});

 private:
  struct Handles;
  const HttpClientOptions options_;

  // State below is guarded by mu_.
  Mutex mu_;
  std::unique_ptr<Handles> handles_ GUARDED_BY(mu_);
};

// The reason phrase of a status code ("Not Found"); empty when unknown.
std::string_view StatusReason(int status);

}  // namespace pickwell
