// Desktop: the stock alert, the Bark push, the observation upload and the
// page's operations around them.
#include <chrono>

#include "app/desktop.h"
#include "base/http.h"
#include "base/text.h"
#include "base/url.h"
#include "stats/observation.h"

namespace pickwell {

namespace {

using namespace std::chrono_literals;

constexpr auto kBarkTimeout = 8s;
constexpr const char kAlertTitle[] = "有货提醒";
constexpr const char kUnknownTarget[] = "监控项不存在";

// "<store> <product>": the body of the notification and of the Bark push.
std::string AlertText(const Target& target) {
  return target.store.CityStoreName + " " + target.product.Title;
}

// The push address with title, body and url set; empty when the address is
// not an https address with a host.
std::string BarkPushURL(std::string address, const std::string& body, const std::string& url) {
  // SaveBark accepts blanks after the host, which the address parser refuses;
  // they travel as %20.
  for (size_t blank = address.find(' '); blank != std::string::npos;
       blank = address.find(' ', blank)) {
    address.replace(blank, 1, "%20");
  }
  auto parsed = ParseURL(address);
  if (!parsed || !EqualFold(parsed->scheme, "https") || parsed->host.empty()) return "";
  auto values = ParseQuery(parsed->rawQuery);
  values["title"] = {kAlertTitle};
  values["body"] = {body};
  values["url"] = {url};
  std::string push = address.substr(0, address.find_first_of("?#")) + "?" + EncodeQuery(values);
  if (size_t hash = address.find('#'); hash != std::string::npos) push += address.substr(hash);
  return push;
}

}  // namespace

HttpClientOptions BarkClientOptions(Clock& clock) {
  return {.timeout = kBarkTimeout, .clock = &clock, .followRedirects = false};
}

void sendBark(const Context& ctx, HttpClient& client, const std::string& address,
              const std::string& body, const std::string& url) {
  std::string push = BarkPushURL(address, body, url);
  if (push.empty()) return;
  // The answer does not matter: its body is left unread.
  (void)client.Do(
      ctx,
      HttpRequest{
          .url = push, .maxBodyBytes = 0, .overflow = BodyOverflow::kCut, .discardBody = true});
}

void Desktop::stockFound(const Context& monitorCtx, uint64_t session, const Target& target) {
  Target alert = target;
  auto bag = ShoppingBagURL(endpoints_, alert.area.ShortCode);
  if (!bag) {
    const std::string& reason = bag.error().message();
    // A session that has ended meanwhile shows nothing, failure included.
    if (!update(session, target.id, status::kFailed, reason)) return;
    MutexLock lock(mu);
    if (!currentLocked(session)) return;
    logLocked(reason);
    pauseLocked();
    return;
  }

  std::string barkAddress;
  {
    MutexLock lock(mu);
    if (session != generation || monitorCtx.Done()) return;
    alert.status = status::kInStock;
    alert.checkedAt = FormatRFC3339Local(clock_.Now());
    state.alert = alert;
    state.running = false;
    state.nextAt = 0;
    state.phase = phase::kStockFound;
    reported.clear();
    barkAddress = bark;
    logLocked(AlertText(alert) + " 有货");
  }

  // The push to the phone goes first and nothing local waits on another:
  // a slow notifier or browser start must not delay any of the others.
  if (!barkAddress.empty()) {
    threads_.Spawn([this, ctx = backgroundCtx_, barkAddress, body = AlertText(alert), link = *bag] {
      sendBark(ctx, barkClient_, barkAddress, body, link);
    });
  }
  threads_.Spawn([this, id = alert.id, body = AlertText(alert)] {
    auto authorized = shell_.NotificationsAuthorized();
    if (authorized && *authorized && shell_.InitializeNotifications()) {
      (void)shell_.SendNotification(
          Shell::Notification{.id = id, .title = kAlertTitle, .body = body});
    }
  });
  shell_.OpenURL(*bag);
}

void Desktop::AlertShown(const std::string& id) {
  Target shown;
  {
    MutexLock lock(mu);
    if (!state.alert || state.alert->id != id) return;
    std::string key = state.alert->id + state.alert->checkedAt;
    if (reported == key) return;
    reported = key;
    shown = *state.alert;
  }
  auto detectedAt = ParseRFC3339(shown.checkedAt);
  if (!detectedAt) return;  // the alert step always writes a readable time
  threads_.Spawn([this, ctx = backgroundCtx_, shown, at = *detectedAt] {
    ReportPublicStock(ctx, endpoints_, shown.area.ShortCode, at, shown.store, shown.product,
                      clock_);
  });
}

void Desktop::DismissAlert() {
  MutexLock lock(mu);
  state.alert.reset();
}

Result<void> Desktop::OpenBag(const std::string& id) {
  std::string areaCode;
  {
    MutexLock lock(mu);
    for (const Target& target : state.items) {
      if (target.id == id) {
        areaCode = target.area.ShortCode;
        break;
      }
    }
  }
  auto bag = ShoppingBagURL(endpoints_, areaCode);
  if (!bag) return Fail(bag.error());
  shell_.OpenURL(*bag);
  return {};
}

Result<void> Desktop::OpenPurchase(const std::string& id) {
  std::optional<Target> found;
  {
    MutexLock lock(mu);
    for (const Target& target : state.items) {
      if (target.id == id) {
        found = target;
        break;
      }
    }
  }
  if (!found) return Fail(kUnknownTarget);
  auto page = ProductPurchaseURL(endpoints_, found->area.ShortCode, found->product.Type,
                                 found->product.Code, found->product.PurchasePath);
  if (!page) return Fail(page.error());
  shell_.OpenURL(*page);
  return {};
}

Result<bool> Desktop::GetSystemNotificationStatus() {
  return shell_.NotificationsAuthorized();
}

Result<bool> Desktop::EnableSystemNotifications() {
  if (auto initialized = shell_.InitializeNotifications(); !initialized) {
    return Fail(initialized.error());
  }
  return shell_.RequestNotificationAuthorization();
}

}  // namespace pickwell
