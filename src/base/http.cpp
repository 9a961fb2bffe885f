/*
 * Runs HTTP GET and POST requests through one libcurl easy handle per HttpClient, driven by a
 * multi handle so that waiting can end early. Do validates the request and takes the client's
 * mutex. It points the handle's per-request options and callbacks at a Transfer on its stack, then
 * loops on curl_multi_perform and curl_multi_poll until the transfer finishes, the context ends or
 * the deadline passes. The header and body callbacks fill the Transfer's response, and afterwards
 * every pointer into it is cleared from the handle. TLS trust comes from certificate stores loaded
 * once per CA file and shared across the process.
 */
#include "base/http.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "base/endpoints.h"
#include "base/text.h"

namespace pickwell {

// Both are matched with Is: ErrHttpTimeout is used directly as a cause, and ErrBodyTooLarge starts
// the overflow message through %w.
const Error ErrHttpTimeout = Error::Sentinel("request time limit exceeded");
const Error ErrBodyTooLarge = Error::Sentinel("response body too large");

namespace {

// Given as CURLOPT_MAXREDIRS, so libcurl fails the transfer on one redirect more.
constexpr long kMaxRedirects = 10;
// Loopback hosts are never sent through a proxy.
constexpr const char kLoopbackHosts[] = "localhost,127.0.0.0/8,::1";

// call_once runs curl_global_init exactly once, before the first handle is made, even when several
// threads construct clients at the same time.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Only spaces and tabs are trimmed; OnHeaderLine strips CR and LF before this.
std::string_view TrimAscii(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool IsRedirectStatus(int status) {
  return status >= 300 && status < 400;
}

// Everything one request needs inside libcurl's callbacks.
struct Transfer {
  CURL* easy = nullptr;
  // Points at Do's argument and is valid only while Do runs, which is why Do clears every handle
  // option that refers to this Transfer.
  const HttpRequest* request = nullptr;
  bool followRedirects = true;
  std::string caFile;
  char errorBuffer[CURL_ERROR_SIZE] = {};

  HttpResponse response;
  bool hasLocation = false;  // the current head names a Location
  bool headDone = false;     // the final answer's head is complete
  // Body bytes taken so far. It never exceeds request->maxBodyBytes, which keeps OnBody's room
  // from wrapping.
  size_t received = 0;
  // Set only when the body went over the limit in a mode other than kCut; Do turns it into
  // ErrBodyTooLarge.
  bool overflowed = false;
  // The CA load error from UseAuthorities, kept so that Do reports it instead of libcurl's generic
  // certificate code.
  std::optional<Error> caError;
};

void StartHead(Transfer* t, std::string_view statusLine) {
  // Each status line opens a new head, dropping the headers of an earlier 1xx answer or a followed
  // redirect.
  t->response.headers.clear();
  t->hasLocation = false;
  // "HTTP/1.1 200 OK", "HTTP/2 200 "
  std::string_view rest = statusLine.substr(std::min(statusLine.find(' '), statusLine.size()));
  rest = TrimAscii(rest);
  // For "HTTP/1.1 404 Not Found", rest is "404 Not Found", code is "404" and reason is "Not
  // Found". For "HTTP/2 200 ", rest trims to "200", the reason is empty and StatusReason supplies
  // "OK", giving "200 OK".
  std::string_view code = rest.substr(0, rest.find(' '));
  std::string_view reason = code.size() < rest.size() ? TrimAscii(rest.substr(code.size())) : "";
  // atoi gives 0 for a code that is not a number, and StatusReason then returns nothing, leaving
  // the bare code.
  t->response.status = std::atoi(std::string(code).c_str());
  if (reason.empty()) reason = StatusReason(t->response.status);
  t->response.statusText = std::string(code);
  if (!reason.empty()) t->response.statusText += " " + std::string(reason);
}

// A head is final unless it is informational or a redirect being followed.
void EndHead(Transfer* t) {
  int status = t->response.status;
  // A 1xx head is followed by another head, so it never completes the answer.
  if (status < 200) return;
  // A 3xx without a Location is final even when redirects are followed, because there is nowhere
  // to go.
  if (t->followRedirects && IsRedirectStatus(status) && t->hasLocation) return;
  t->headDone = true;
  char* url = nullptr;
  if (curl_easy_getinfo(t->easy, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url) {
    t->response.finalURL = url;
  }
  if (t->request->onHead) t->request->onHead(t->response);
}

size_t OnHeaderLine(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t length = size * count;
  // Once the final head is complete, later header lines are trailers and are ignored.
  if (t->headDone) return length;  // trailers
  std::string_view line(data, length);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.starts_with("HTTP/")) {
    StartHead(t, line);
  } else if (line.empty()) {
    EndHead(t);
  } else if (line.front() == ' ' || line.front() == '\t') {
    // A folded continuation line joins the previous header's value with one space; one that
    // arrives before any header is dropped.
    if (!t->response.headers.empty()) {
      t->response.headers.back().value += " " + std::string(TrimAscii(line));
    }
  } else if (size_t colon = line.find(':'); colon != std::string_view::npos) {
    HttpHeader header{std::string(TrimAscii(line.substr(0, colon))),
                      std::string(TrimAscii(line.substr(colon + 1)))};
    if (EqualFold(header.name, "Location")) t->hasLocation = true;
    t->response.headers.push_back(std::move(header));
  }
  // Returning the full length tells libcurl the line was taken; a shorter count would abort the
  // transfer.
  return length;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t length = size * count;
  const HttpRequest& request = *t->request;
  // Example: with maxBodyBytes 10, received 8 and a 5-byte chunk, take is 2. The two bytes are
  // kept and 0 is returned, ending the transfer.
  size_t room = request.maxBodyBytes - t->received;
  size_t take = std::min(length, room);
  // With discardBody nothing is stored, but received still counts bytes, so the limit still
  // applies.
  if (!request.discardBody) t->response.body.append(data, take);
  t->received += take;
  if (take == length) return length;
  // kCut marks the body as deliberately shortened, and Do then accepts libcurl's resulting write
  // error as success.
  if (request.overflow == BodyOverflow::kCut) {
    t->response.bodyCut = true;
  } else {
    t->overflowed = true;
  }
  return 0;  // anything short of `length` stops the transfer
}

// The authorities every connection trusts: the system's (the bundle file and
// folder libcurl was built to use) plus the PEM bundle `extraFile` when not
// empty. Loaded once per process and bundle, and shared by reference with
// every TLS context, instead of being read again for each connection.
Result<X509_STORE*> Authorities(const std::string& extraFile) {
  // The mutex serialises loads, so two threads asking for the same bundle at once load it only
  // once.
  static Mutex mu;
  // Never freed, and never destroyed at exit either: connections still open
  // then keep using the stores (and leak checkers see them reachable).
  static auto& loaded = *new std::map<std::string, X509_STORE*, std::less<>>;
  MutexLock lock(mu);
  if (auto found = loaded.find(extraFile); found != loaded.end()) return found->second;

  X509_STORE* store = X509_STORE_new();
  if (store == nullptr) return Fail("cannot create a certificate store");
  // A throwaway handle reports the CA file and folder libcurl was built with, because the client's
  // handles have both set to null.
  CURL* probe = curl_easy_init();
  char* systemFile = nullptr;
  char* systemDir = nullptr;
  if (probe) {
    curl_easy_getinfo(probe, CURLINFO_CAINFO, &systemFile);
    curl_easy_getinfo(probe, CURLINFO_CAPATH, &systemDir);
  }
  // A missing system bundle leaves only the extra authorities, as before.
  if (systemFile && *systemFile) (void)X509_STORE_load_file(store, systemFile);
  if (systemDir && *systemDir) (void)X509_STORE_load_path(store, systemDir);
  if (probe) curl_easy_cleanup(probe);
  // The system loads may leave entries on OpenSSL's error queue; clearing them keeps a later,
  // unrelated call from seeing them.
  ERR_clear_error();
  if (!extraFile.empty() && X509_STORE_load_file(store, extraFile.c_str()) != 1) {
    X509_STORE_free(store);
    ERR_clear_error();
    // A failed extra file is not stored in the map, so the next connection tries to load it again.
    return Fail(Errorf("cannot load CA file %s", extraFile));
  }
  loaded.emplace(extraFile, store);
  return store;
}

// Hands the connection the process's authorities (see Authorities).
CURLcode UseAuthorities(CURL*, void* sslContext, void* user) {
  auto* t = static_cast<Transfer*>(user);
  auto store = Authorities(t->caFile);
  if (!store) {
    t->caError = store.error();
    // caError carries the real cause; this code only makes libcurl abort the connection.
    return CURLE_SSL_CACERT_BADFILE;
  }
  // The set1 call takes its own reference on the store, so destroying the context does not free
  // the shared store.
  SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(sslContext), *store);
  return CURLE_OK;
}

std::string NoProxyList() {
  const char* env = std::getenv("no_proxy");
  // The lower-case variable is read first, and an empty value counts as unset.
  if (env == nullptr || *env == '\0') env = std::getenv("NO_PROXY");
  if (env == nullptr || *env == '\0') return kLoopbackHosts;
  if (std::string_view(env) == "*") return "*";
  return std::string(env) + "," + kLoopbackHosts;
}

// "GET" → "Get", as failures name the operation.
std::string OperationName(std::string_view method) {
  std::string name = ToLower(method);
  // The method is lower-cased first, then only the first byte is raised: "POST" gives "Post".
  if (!name.empty()) name[0] = static_cast<char>(name[0] - 'a' + 'A');
  return name;
}

std::optional<Error> CheckHeaders(const HttpHeaders& headers) {
  for (const HttpHeader& h : headers) {
    // Each header becomes one line handed to libcurl. A name with ':' or whitespace, or a CR or LF
    // anywhere, would change or add header lines, so such requests are refused before sending.
    bool badName = h.name.empty() || h.name.find_first_of(":\r\n \t") != std::string::npos;
    if (badName || h.value.find_first_of("\r\n") != std::string::npos) {
      return Errorf("invalid header field %s", h.name);
    }
  }
  return std::nullopt;
}

// Wakes the transfer loop when the context ends; disarmed before the handle
// goes away, since the context may end on another thread at any time.
class Waker {
 public:
  explicit Waker(CURLM* multi) : multi_(multi) {}
  // The mutex makes Wake and Disarm exclusive, so once Disarm returns no Wake can reach a multi
  // handle that may already be freed.
  void Wake() {
    MutexLock lock(mu_);
    if (multi_) curl_multi_wakeup(multi_);
  }
  void Disarm() {
    MutexLock lock(mu_);
    multi_ = nullptr;
  }

 private:
  Mutex mu_;
  CURLM* multi_ GUARDED_BY(mu_);
};

}  // namespace

struct HttpClient::Handles {
  CURL* easy = nullptr;
  CURLM* multi = nullptr;
  // Either handle may be null if its init failed; both are freed when the client is destroyed.
  ~Handles() {
    if (easy) curl_easy_cleanup(easy);
    if (multi) curl_multi_cleanup(multi);
  }
};

// The name is compared case-insensitively and the first match wins. A missing header reads the
// same as an empty one.
std::string HeaderValue(const HttpHeaders& headers, std::string_view name) {
  for (const HttpHeader& h : headers) {
    if (EqualFold(h.name, name)) return h.value;
  }
  return "";
}

HttpClient::HttpClient(HttpClientOptions options) : options_(options) {
  GlobalInit();
  handles_ = std::make_unique<Handles>();
  handles_->easy = curl_easy_init();
  handles_->multi = curl_multi_init();
  CURL* easy = handles_->easy;
  // Without an easy handle the options are skipped, and every Do then fails with "cannot create
  // transfer handle".
  if (easy == nullptr) return;
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  // Both the first request and every redirect are limited to http and https, so a Location cannot
  // lead to any other scheme.
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, options_.followRedirects ? 1L : 0L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
  // An empty string offers every encoding libcurl supports, and libcurl decodes the body before
  // OnBody sees it.
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy, CURLOPT_SSLVERSION, CURL_SSLVERSION_TLSv1_2);
  // Keeps a proxy's CONNECT answer out of OnHeaderLine, where its status line would otherwise open
  // a head.
  curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &OnHeaderLine);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnBody);
  // Trust comes from the process's shared authorities (UseAuthorities), so
  // libcurl reads no bundle of its own for each connection.
  curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr);
  curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
  // A timeout of 0 turns off libcurl's own store cache, which Authorities takes the place of.
  curl_easy_setopt(easy, CURLOPT_CA_CACHE_TIMEOUT, 0L);
  curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &UseAuthorities);
  // An empty proxy makes this handle ignore the proxy environment variables.
  if (!options_.environmentProxy) curl_easy_setopt(easy, CURLOPT_PROXY, "");
  // An empty file name turns on the cookie engine without reading a file, so cookies live as long
  // as the handle.
  if (options_.cookieJar) curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
}

HttpClient::~HttpClient() = default;

Result<HttpResponse> HttpClient::Get(const Context& ctx, std::string url, HttpHeaders headers) {
  HttpRequest request;
  request.url = std::move(url);
  request.headers = std::move(headers);
  return Do(ctx, request);
}

Result<HttpResponse> HttpClient::Post(const Context& ctx, std::string url, std::string contentType,
                                      std::string body, HttpHeaders headers) {
  HttpRequest request;
  request.method = "POST";
  request.url = std::move(url);
  request.headers = std::move(headers);
  request.headers.push_back({"Content-Type", std::move(contentType)});
  request.body = std::move(body);
  return Do(ctx, request);
}

Result<HttpResponse> HttpClient::Do(const Context& ctx, const HttpRequest& request) {
  std::string operation = OperationName(request.method);
  auto fail = [&](const Error& cause) {
    return Fail(Errorf("%s \"%s\": %w", operation, request.url, cause));
  };
  // Validation and the context check come before the mutex, so a bad or already cancelled request
  // fails without waiting for another transfer on this client.
  bool isPost = request.method == "POST";
  if (!isPost && request.method != "GET")
    return fail(Errorf("unsupported method %s", request.method));
  if (auto bad = CheckHeaders(request.headers)) return fail(*bad);
  if (auto err = ctx.Err()) return fail(*err);

  // There is one easy handle per client, so the mutex serialises requests and the Transfer
  // pointers set below belong to this call alone.
  MutexLock lock(mu_);
  CURL* easy = handles_->easy;
  CURLM* multi = handles_->multi;
  if (easy == nullptr || multi == nullptr) return fail(Error("cannot create transfer handle"));
  Transfer t;
  t.easy = easy;
  t.request = &request;
  t.followRedirects = options_.followRedirects;
  // Read on every request, so the authorities follow the current endpoints; Authorities caches one
  // store per file.
  t.caFile = CurrentEndpoints().caFile;

  // The handle is not reset between requests (that would drop the cookie
  // engine), so every per-request option is set here each time.
  curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t.errorBuffer);
  curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, &t);
  // Recomputed on every request, so a change to no_proxy in the environment takes effect on the
  // next call.
  std::string noProxy = NoProxyList();
  if (options_.environmentProxy) curl_easy_setopt(easy, CURLOPT_NOPROXY, noProxy.c_str());

  // libcurl's own defaults that a caller did not ask for are switched off.
  curl_slist* headerList = nullptr;
  bool hasAccept = false, hasContentType = false;
  for (const HttpHeader& h : request.headers) {
    hasAccept = hasAccept || EqualFold(h.name, "Accept");
    hasContentType = hasContentType || EqualFold(h.name, "Content-Type");
    // An empty value uses libcurl's "Name;" form, which sends the header with nothing after the
    // colon; "Name:" would remove the header instead.
    std::string line = h.value.empty() ? h.name + ";" : h.name + ": " + h.value;
    headerList = curl_slist_append(headerList, line.c_str());
  }
  // A bare "Accept:" removes libcurl's default Accept, "Content-Type:" removes its default form
  // type for POST, and "Expect:" removes the 100-continue wait before large bodies.
  if (!hasAccept) headerList = curl_slist_append(headerList, "Accept:");
  if (isPost && !hasContentType) headerList = curl_slist_append(headerList, "Content-Type:");
  headerList = curl_slist_append(headerList, "Expect:");
  // Frees the list on every return, by which time CURLOPT_HTTPHEADER has been set back to null.
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerGuard(headerList,
                                                                          &curl_slist_free_all);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headerList);
  if (isPost) {
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    // Giving the size first sends a body containing zero bytes whole, instead of stopping at the
    // first zero. POSTFIELDS only points into request.body, which lives for the whole call.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
  } else {
    // Switches a handle left in POST mode by an earlier request back to GET.
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  }
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);

  // Drive the transfer, waking when the context ends or the time is up. A
  // limit on the client's clock ends a context of the transfer's own.
  Context transferCtx = ctx;
  CancelFunc endTransferCtx;
  std::optional<std::chrono::steady_clock::time_point> deadline;
  // With a clock, a derived context ends the transfer after timeout. Without one, a steady
  // deadline does: a timeout of 30 s gives now + 30 s, and each poll waits at most 1000 ms or
  // whatever is left.
  if (options_.timeout.count() > 0 && options_.clock) {
    std::tie(transferCtx, endTransferCtx) =
        Context::WithTimeout(ctx, options_.timeout, *options_.clock);
  } else if (options_.timeout.count() > 0) {
    deadline = std::chrono::steady_clock::now() + options_.timeout;
  }
  auto waker = std::make_shared<Waker>(multi);
  // The callback holds a share of the waker, so it stays valid even if the context ends after Do
  // returns; Wake interrupts curl_multi_poll.
  uint64_t wakeId = transferCtx.OnDone([waker] { waker->Wake(); });
  curl_multi_add_handle(multi, easy);
  std::optional<Error> stopped;
  CURLcode result = CURLE_OK;
  for (bool finished = false; !finished;) {
    int running = 0;
    if (CURLMcode code = curl_multi_perform(multi, &running); code != CURLM_OK) {
      stopped = Error(curl_multi_strerror(code));
      break;
    }
    int queued = 0;
    // Drains every queued message; only the DONE message for this easy handle ends the loop.
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
      if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
        result = message->data.result;
        finished = true;
      }
    }
    if (finished) break;
    if (transferCtx.Done()) {
      // The caller's own error comes first; when only the client's timeout ended transferCtx, ctx
      // has no error and ErrHttpTimeout is reported.
      stopped = ctx.Err().value_or(ErrHttpTimeout);
      break;
    }
    int waitMs = 1000;
    if (deadline) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline -
                                                               std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        stopped = ErrHttpTimeout;
        break;
      }
      // Never waits past the deadline: with 250 ms left the poll waits 250 ms, and ceil keeps a
      // remainder of 0.4 ms from becoming 0.
      waitMs = static_cast<int>(std::min<long long>(waitMs, left.count()));
    }
    curl_multi_poll(multi, nullptr, 0, waitMs, nullptr);
  }
  // Disarmed first, so a late OnDone callback finds no multi handle; then the callback and the
  // derived context's timer are removed.
  waker->Disarm();
  transferCtx.RemoveOnDone(wakeId);
  if (endTransferCtx) endTransferCtx();
  curl_multi_remove_handle(multi, easy);
  // Nothing of this request may be reached through the handle afterwards.
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, nullptr);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, nullptr);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, nullptr);

  // Failures are reported in this order: a stop by context or deadline, body overflow, the CA load
  // error, libcurl's time-out, other libcurl errors, then a transfer without a final head.
  if (stopped) return fail(*stopped);
  if (t.overflowed) {
    return fail(Errorf("%w: more than %d bytes", ErrBodyTooLarge, request.maxBodyBytes));
  }
  if (t.caError) return fail(*t.caError);
  // With kCut, OnBody returns 0, which libcurl reports as CURLE_WRITE_ERROR; with bodyCut set,
  // that outcome counts as success with a shortened body.
  bool cutOnPurpose = t.response.bodyCut && result == CURLE_WRITE_ERROR;
  if (result == CURLE_OPERATION_TIMEDOUT) return fail(ErrHttpTimeout);
  if (result != CURLE_OK && !cutOnPurpose) {
    // errorBuffer holds libcurl's detailed text when it wrote one; otherwise the generic text for
    // the code is used.
    return fail(Error(t.errorBuffer[0] ? t.errorBuffer : curl_easy_strerror(result)));
  }
  // headDone stays false when the transfer ended after only 1xx heads, or only redirect heads with
  // a Location while redirects were followed.
  if (!t.headDone) return fail(Error("no answer"));
  return std::move(t.response);
}

// Returns an empty reason for any code not listed, and StartHead then keeps the bare code as
// statusText.
std::string_view StatusReason(int status) {
  switch (status) {
    case 100:
      return "Continue";
    case 101:
      return "Switching Protocols";
    case 102:
      return "Processing";
    case 103:
      return "Early Hints";
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 202:
      return "Accepted";
    case 203:
      return "Non-Authoritative Information";
    case 204:
      return "No Content";
    case 205:
      return "Reset Content";
    case 206:
      return "Partial Content";
    case 207:
      return "Multi-Status";
    case 208:
      return "Already Reported";
    case 226:
      return "IM Used";
    case 300:
      return "Multiple Choices";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 304:
      return "Not Modified";
    case 305:
      return "Use Proxy";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 402:
      return "Payment Required";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 406:
      return "Not Acceptable";
    case 407:
      return "Proxy Authentication Required";
    case 408:
      return "Request Timeout";
    case 409:
      return "Conflict";
    case 410:
      return "Gone";
    case 411:
      return "Length Required";
    case 412:
      return "Precondition Failed";
    case 413:
      return "Request Entity Too Large";
    case 414:
      return "Request URI Too Long";
    case 415:
      return "Unsupported Media Type";
    case 416:
      return "Requested Range Not Satisfiable";
    case 417:
      return "Expectation Failed";
    case 418:
      return "I'm a teapot";
    case 421:
      return "Misdirected Request";
    case 422:
      return "Unprocessable Entity";
    case 423:
      return "Locked";
    case 424:
      return "Failed Dependency";
    case 425:
      return "Too Early";
    case 426:
      return "Upgrade Required";
    case 428:
      return "Precondition Required";
    case 429:
      return "Too Many Requests";
    case 431:
      return "Request Header Fields Too Large";
    case 451:
      return "Unavailable For Legal Reasons";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    case 505:
      return "HTTP Version Not Supported";
    case 506:
      return "Variant Also Negotiates";
    case 507:
      return "Insufficient Storage";
    case 508:
      return "Loop Detected";
    case 510:
      return "Not Extended";
    case 511:
      return "Network Authentication Required";
    default:
      return "";
  }
}

}  // namespace pickwell
