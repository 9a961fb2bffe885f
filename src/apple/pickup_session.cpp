/*
 * Asks the store's pickup endpoint about one store's parts, either through a per-area cookie
 * session or, for any other address, through a one-off client, and turns the answer into
 * availability or an error. Ask calls QueryRetailPickup, which builds the address and calls
 * getSkuByLinkContext; that pauses at random, picks the path with isApplePickupURL, classifies
 * risk-control statuses and parses a 200 body. On the session path doRequest holds the session
 * lock across the optional warm-up and the request, and clears warmedAt after a 403 or 541 so the
 * next question warms up again.
 */
#include "apple/pickup_session.h"

#include "apple/stock_response.h"
#include "base/log.h"
#include "base/text.h"
#include "base/url.h"

namespace pickwell {
namespace {

using namespace std::chrono_literals;

constexpr auto kSessionTimeout = 15s;
constexpr auto kPlainTimeout = 10s;
// A session whose last successful warm-up is older than this is warmed up again before its next
// request.
constexpr auto kWarmUpMaxAge = 20min;
// Paired with kCut and discardBody below, so a long warm-up page is cut short rather than failing
// the warm-up.
constexpr size_t kWarmUpBodyBytes = 4 << 20;
// Far beyond any real pickup answer; a longer one is refused, not buffered.
constexpr size_t kPickupBodyBytes = 8 << 20;

bool IsRestrictedWarmUpStatus(int status) {
  // These warm-up statuses are reported as risk control, wrapping errStockRestricted.
  return status == 541 || status == 403 || status == 429 || status == 503;
}

// Statuses after which Apple wants a fresh session.
bool InvalidatesSession(int status) {
  // 429 and 503 count as restricted elsewhere but keep the session and its cookies.
  return status == 541 || status == 403;
}

// A stock address outside the area's session: fresh client, no cookies.
Result<HttpResponse> FetchPlain(const Context& ctx, Clock& clock, std::string_view areaCode,
                                const std::string& url,
                                std::function<void(const HttpResponse&)> onHead) {
  // A new client per call, so nothing carries over from one plain request to the next.
  HttpClient plain(HttpClientOptions{.timeout = kPlainTimeout, .clock = &clock});
  HttpRequest request{
      .url = url,
      .headers = {{"Accept", "application/json, text/javascript, */*; q=0.01"},
                  {"Accept-Language", getAcceptLanguage(areaCode)},
                  {"User-Agent", plainUserAgent()},
                  {"X-Requested-With", "XMLHttpRequest"}},
      .maxBodyBytes = kPickupBodyBytes,
      .overflow = BodyOverflow::kFail,
      .onHead = std::move(onHead),
  };
  return plain.Do(ctx, request);
}

}  // namespace

pickupSession::pickupSession(Clock& clock)
    : client(HttpClientOptions{.timeout = kSessionTimeout, .clock = &clock, .cookieJar = true}) {}

std::string sessionUserAgent() {
  return Sprintf("Pickwell/2.0 (+%s)", links::kProjectPage);
}

std::string plainUserAgent() {
  return Sprintf("Pickwell/1.8 (+%s)", links::kProjectPage);
}

std::string getAcceptLanguage(std::string_view areaCode) {
  // Matches exact lower-case codes only, so "CN" gets the en-US text.
  if (areaCode == "cn") return "zh-CN,zh;q=0.9,en;q=0.8";
  if (areaCode == "hk") return "zh-HK,zh;q=0.9,en;q=0.8";
  if (areaCode == "jp") return "ja-JP,ja;q=0.9,en;q=0.8";
  if (areaCode == "sg") return "en-SG,en;q=0.9,zh;q=0.8";
  if (areaCode == "uk") return "en-GB,en;q=0.9";
  if (areaCode == "au") return "en-AU,en;q=0.9";
  return "en-US,en;q=0.9";
}

bool isApplePickupURL(const Endpoints& endpoints, std::string_view areaCode, std::string_view url) {
  auto base = appleStoreBaseURL(endpoints, areaCode);
  if (!base) return false;
  auto baseURL = ParseURL(*base);
  auto target = ParseURL(url);
  if (!baseURL || !target) return false;
  std::string_view basePath = baseURL->path;
  while (basePath.ends_with('/')) basePath.remove_suffix(1);
  // The scheme is compared without regard to case; host, port and path must match exactly, and the
  // query is ignored.
  return EqualFold(target->scheme, "https") && target->HostPort() == baseURL->HostPort() &&
         target->path == std::string(basePath) + "/shop/retail/pickup-message";
}

PickupClient::PickupClient(Clock& clock, Endpoints endpoints)
    : clock_(clock), endpoints_(std::move(endpoints)), random_(std::random_device{}()) {}

pickupSession& PickupClient::sessionForArea(const std::string& areaCode) {
  MutexLock lock(tableMu_);
  // operator[] inserts an empty pointer on first use; the unique_ptr keeps the session's address
  // fixed, so the returned reference outlives the lock and later insertions.
  std::unique_ptr<pickupSession>& session = sessions_[areaCode];
  if (!session) session = std::make_unique<pickupSession>(clock_);
  return *session;
}

std::chrono::milliseconds PickupClient::RandomPause() {
  MutexLock lock(randomMu_);
  // 100 ms plus 0 to 399 gives a pause of 100 to 499 ms.
  return 100ms + std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 399)(random_));
}

Result<void> PickupClient::warmUpLocked(pickupSession& session, const Context& ctx,
                                        std::string_view areaCode, const std::string& baseURL) {
  // Set as soon as a status line arrives, which tells a failed body read from no answer at all.
  bool answered = false;
  HttpRequest request{
      .url = baseURL + "/shop",
      .headers = {{"User-Agent", sessionUserAgent()},
                  {"Accept-Language", getAcceptLanguage(areaCode)}},
      .maxBodyBytes = kWarmUpBodyBytes,
      .overflow = BodyOverflow::kCut,
      .discardBody = true,
      .onHead = [&](const HttpResponse&) { answered = true; },
  };
  auto response = session.client.Do(ctx, request);
  if (!response) {
    // A failure while reading the body is not a missing answer.
    if (answered) return Fail(response.error());
    // %w keeps the cause, so Is can still find it through this wrapper.
    return Fail(Errorf("建立 Apple 商店会话失败：%w", response.error()));
  }
  int status = response->status;
  if (IsRestrictedWarmUpStatus(status)) {
    return Fail(Errorf("建立 Apple 商店会话 HTTP %d：%w", status, errStockRestricted));
  }
  if (status != 200) return Fail(Errorf("建立 Apple 商店会话：HTTP %d", status));
  // The address after any redirects becomes the Referer of later pickup requests.
  session.referer = response->finalURL;
  // Only a successful warm-up sets this, so after a failed one the next request tries again.
  session.warmedAt = clock_.Now();
  return {};
}

Result<HttpResponse> PickupClient::doRequest(pickupSession& session, const Context& ctx,
                                             std::string_view areaCode, const std::string& url,
                                             std::function<void(const HttpResponse&)> onHead) {
  // Held across warm-up and request, so one area's questions run one at a time.
  MutexLock lock(session.mu);
  auto base = appleStoreBaseURL(endpoints_, areaCode);
  if (!base) return Fail(base.error());
  // For example, a session warmed up 21 minutes ago is warmed up again here.
  if (!session.warmedAt || clock_.Now() - *session.warmedAt > kWarmUpMaxAge) {
    if (auto warmed = warmUpLocked(session, ctx, areaCode, *base); !warmed) {
      // The pickup request is not sent when the warm-up fails.
      return Fail(warmed.error());
    }
  }
  // Stays 0 when no status line arrives, so a transport failure never invalidates the session.
  int answeredStatus = 0;
  HttpRequest request{
      .url = url,
      .headers = {{"User-Agent", sessionUserAgent()},
                  {"Accept", "application/json"},
                  {"Accept-Language", getAcceptLanguage(areaCode)},
                  {"Referer", session.referer},
                  {"X-Requested-With", "XMLHttpRequest"}},
      .maxBodyBytes = kPickupBodyBytes,
      .overflow = BodyOverflow::kFail,
      .onHead =
          [&](const HttpResponse& head) {
            answeredStatus = head.status;
            if (onHead) onHead(head);
          },
  };
  auto response = session.client.Do(ctx, request);
  // Decided by the status alone, even when the body could not be read.
  if (InvalidatesSession(answeredStatus)) session.warmedAt.reset();
  return response;
}

Result<PickupAvailability> PickupClient::getSkuByLinkContext(const Context& ctx,
                                                             std::string_view areaCode,
                                                             const std::string& url) {
  if (!clock_.Sleep(ctx, RandomPause())) {
    // Sleep reports false when the context ends; its error is returned, or ErrCanceled when it has
    // none.
    return Fail(ctx.Err().value_or(ErrCanceled));
  }
  // A malformed address fails before any pause-free request is made, on either path.
  if (auto parsed = ParseURL(url); !parsed) return Fail(parsed.error());

  auto logStatus = [&](const HttpResponse& head) { Logf("%s %s", head.statusText, url); };
  Result<HttpResponse> response =
      isApplePickupURL(endpoints_, areaCode, url)
          ? doRequest(sessionForArea(std::string(areaCode)), ctx, areaCode, url, logStatus)
          : FetchPlain(ctx, clock_, areaCode, url, logStatus);
  if (!response) return Fail(response.error());

  // Classification comes before the 200 check; a 429, for example, becomes "HTTP 429: …" wrapping
  // errStockRestricted, which PickupFailureOf reports as restricted.
  if (auto cause = classifyStockHTTPResponse(response->status, response->body)) {
    return Fail(Errorf("HTTP %d: %w", response->status, *cause));
  }
  if (response->status == 200) return parseStockResponse(response->body, url);
  // Any other status, such as 404, fails without a typed cause and so counts as a plain failure.
  return Fail(Errorf("stock endpoint returned HTTP %d", response->status));
}

Result<PickupAvailability> PickupClient::QueryRetailPickup(const Context& ctx, const Area& area,
                                                           const Store& store,
                                                           const std::vector<Product>& products) {
  // One question covers every listed product for this store.
  std::string query = pickupQuery(area.ShortCode, store, products);
  auto url = pickupMessagesURL(endpoints_, area.ShortCode, query);
  if (!url) return Fail(url.error());
  return getSkuByLinkContext(ctx, area.ShortCode, *url);
}

PickupOutcome PickupClient::Ask(const Context& ctx, const Area& area, const Store& store,
                                const std::vector<Product>& products) {
  auto availability = QueryRetailPickup(ctx, area, store, products);
  // Every error, address building and pausing included, becomes a typed failure here.
  if (!availability) return std::unexpected(PickupFailureOf(availability.error()));
  return std::move(*availability);
}

}  // namespace pickwell
