// The pickup question to Apple's store, sent through a per-area visitor
// session.
//
// Each area has one session: an HTTP client with a 15 s limit and its own
// cookie jar, the time of its last warm-up, and the warm-up page's final
// address (sent as Referer). Before a pickup request the session is warmed
// up (a GET of the store's "/shop" page, which sets the cookies) when it never
// was, when the last warm-up is more than 20 minutes old, or after a pickup
// answer of 403 or 541. Every question waits a random 100–499 ms first.
//
// Addresses that are not the area's own pickup endpoint take a plain path:
// a fresh client (10 s, no cookies) with the older agent text.
//
// Answer bodies are read up to 8 MiB; a longer answer fails the question
// (ErrBodyTooLarge), as any unreadable answer does.
//
// Thread safety: PickupClient may be used from any thread. The table lock
// guards only the map of sessions and is never held while a session's lock
// is taken. A session's lock serialises every request of its area, warm-up
// included, so queries of one area never warm up twice or mix their cookies;
// areas run side by side. All waiting and every time limit go through the
// Clock given.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "apple/pickup_query.h"
#include "apple/store_urls.h"
#include "base/clock.h"
#include "base/context.h"
#include "base/http.h"
#include "base/thread_annotations.h"
#include "catalog/records.h"

namespace pickwell {

// One area's visitor session.
struct pickupSession {
  explicit pickupSession(Clock& clock);

  HttpClient client;  // 15 s limit on the client's clock, own cookie jar

  // State below is guarded by mu.
  Mutex mu;
  std::optional<SystemTime> warmedAt GUARDED_BY(mu);  // empty: never warmed, or invalidated
  std::string referer GUARDED_BY(mu);                 // final address of the last warm-up
};

class PickupClient : public PickupQuery {
 public:
  // `clock` is borrowed and must outlive the client; the store addresses
  // come from `endpoints`.
  PickupClient(Clock& clock, Endpoints endpoints);
  PickupClient(const PickupClient&) = delete;
  PickupClient& operator=(const PickupClient&) = delete;

  // The area's session, made on first use; never fails.
  pickupSession& sessionForArea(const std::string& areaCode) EXCLUDES(tableMu_);

  // Warms the session up when due, then sends one GET for `url` with the
  // session's headers and cookies. `onHead` sees the answer's status line
  // before its body is read.
  Result<HttpResponse> doRequest(pickupSession& session, const Context& ctx,
                                 std::string_view areaCode, const std::string& url,
                                 std::function<void(const HttpResponse&)> onHead = {});

  // Fetches one stock address for the area after the random pause and reads
  // the answer. The map is empty on every failure.
  Result<PickupAvailability> getSkuByLinkContext(const Context& ctx, std::string_view areaCode,
                                                 const std::string& url);

  // One pickup question for one store and all listed parts.
  Result<PickupAvailability> QueryRetailPickup(const Context& ctx, const Area& area,
                                               const Store& store,
                                               const std::vector<Product>& products);
  // QueryRetailPickup with its failure typed.
  PickupOutcome Ask(const Context& ctx, const Area& area, const Store& store,
                    const std::vector<Product>& products) override;

 private:
  std::chrono::milliseconds RandomPause() EXCLUDES(randomMu_);
  Result<void> warmUpLocked(pickupSession& session, const Context& ctx, std::string_view areaCode,
                            const std::string& baseURL) REQUIRES(session.mu);

  Clock& clock_;
  const Endpoints endpoints_;

  // State below is guarded by tableMu_.
  Mutex tableMu_;
  std::map<std::string, std::unique_ptr<pickupSession>> sessions_ GUARDED_BY(tableMu_);

  // State below is guarded by randomMu_.
  Mutex randomMu_;
  std::mt19937 random_ GUARDED_BY(randomMu_);
};

// Accept-Language of the area's requests ("en-US,en;q=0.9" for "us" and any
// unknown text).
std::string getAcceptLanguage(std::string_view areaCode);

// Whether `url` is the area's own pickup endpoint: https, the base address's
// host and port, and the base path + "/shop/retail/pickup-message".
bool isApplePickupURL(const Endpoints& endpoints, std::string_view areaCode, std::string_view url);

// Agent texts: session requests, and stock requests on the plain path.
std::string sessionUserAgent();
std::string plainUserAgent();

}  // namespace pickwell
