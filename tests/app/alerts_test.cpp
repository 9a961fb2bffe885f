// The stock alert and what goes with it: bag page, notification, Bark push,
// observation upload, and the page's operations around the alert.
#include <thread>

#include "app/monitor_fixture.h"
#include "base/text.h"
#include "support/fake_server.h"
#include "support/scoped_endpoints.h"

namespace pickwell {
namespace {

using namespace std::chrono_literals;
using testing::FakeResponse;
using testing::FakeServer;

// The path on the statistics fake that observation uploads go to.
constexpr const char kEvents[] = "/api/iphone-stock/events";

// Bark and the statistics service as HTTPS fakes on loopback.
class AlertTest : public MonitorFixture {
 protected:
  void SetUp() override {
    // Uploads are answered 201. Bark answers with a redirect, so a test can show that the redirect
    // is not followed.
    statistics.On(kEvents, FakeResponse{.status = 201});
    bark.On("/push/KEY", FakeResponse{.status = 302, .headers = {{"Location", "/moved"}}});
  }
  // Before the fakes go: the Desktop waits for its pushes and uploads.
  void TearDown() override { desktop.reset(); }

  // Runs monitoring until `target` is found in stock (the loop then ends).
  void FindInStock(const Target& target) {
    // Only this target's key, store number "." product code, is in stock, so the first check ends
    // monitoring.
    answer = [key = target.store.StoreNumber + "." + target.product.Code](
                 const QueryCall&, const Context&) -> Result<PickupAvailability> {
      return PickupAvailability{{key, true}};
    };
    // JoinThreads returns only because finding stock ends the loop by itself.
    ASSERT_TRUE(desktop->Start());
    JoinThreads();
  }

  static std::string Bag(const std::string& area) {
    return ShoppingBagURL(CurrentEndpoints(), area).value();
  }

  FakeServer statistics;
  FakeServer bark;
  // Points the statistics endpoint at the fake for the test; `statistics` is declared above, so
  // its address exists by then.
  testing::ScopedEndpoints endpoints{[&](Endpoints& e) { e.statistics = statistics.BaseURL(); }};
};

TEST_F(AlertTest, StockFoundStopsMonitoringAndTellsTheUser) {
  // The shell and the clock outlive each round, so opened pages and notifications add up; hence
  // openedBefore and the count of one in the second round.
  for (bool authorized : {true, false}) {
    SCOPED_TRACE(authorized ? "notifications authorised" : "not authorised");
    shell.SetNotificationsAuthorized(authorized);
    Target sold = MakeTarget("cn", "R320", "PA"), found = MakeTarget("cn", "R320", "PB");
    answer = [](const QueryCall&, const Context&) -> Result<PickupAvailability> {
      // PA is sold out and PB is in stock, so one round both marks the first target and alerts on
      // the second.
      return PickupAvailability{{"R320.PA", false}, {"R320.PB", true}};
    };
    Open({sold, found});
    size_t openedBefore = shell.opened().size();
    ASSERT_TRUE(desktop->Start());
    JoinThreads();  // returns: the loop has ended by itself

    State state = Snapshot();
    EXPECT_FALSE(state.running);
    EXPECT_EQ(state.phase, phase::kStockFound);
    // No further check is scheduled once stock is found.
    EXPECT_EQ(state.nextAt, 0);
    ASSERT_TRUE(state.alert);
    EXPECT_EQ(state.alert->id, found.id);
    EXPECT_EQ(state.alert->status, status::kInStock);
    EXPECT_EQ(state.alert->checkedAt, FormatRFC3339Local(clock.Now()));
    EXPECT_EQ(state.alert->store, found.store);
    EXPECT_EQ(state.items[0].status, status::kOutOfStock);
    EXPECT_EQ(state.items[1].status, status::kInStock);
    EXPECT_EQ(state.logs.back().message, "上海-R320 iPhone 16 Pro 256GB 白色钛金属 有货");

    auto opened = shell.opened();
    ASSERT_EQ(opened.size(), openedBefore + 1);
    EXPECT_EQ(opened.back(), Bag("cn"));
    auto notifications = shell.notifications();
    if (authorized) {
      ASSERT_EQ(notifications.size(), 1u);
      EXPECT_EQ(notifications[0].id, found.id);
      EXPECT_EQ(notifications[0].title, "有货提醒");
      EXPECT_EQ(notifications[0].body, "上海-R320 iPhone 16 Pro 256GB 白色钛金属");
      EXPECT_EQ(notifications[0].subtitle, "");
    } else {
      EXPECT_EQ(notifications.size(), 1u) << "nothing more than the first round's";
    }
    // Open was given no Bark address, so nothing is pushed.
    EXPECT_TRUE(bark.Requests().empty()) << "no Bark address set";
    desktop.reset();
  }
}

TEST_F(AlertTest, AreaWithoutStoreAddressFailsTheTargetAndPauses) {
  // The product is reported in stock, but "tw" has no store address, so the target fails and
  // monitoring pauses without an alert or an opened page.
  Target target = MakeTarget("tw", "R999", "PA");
  Open({target});
  FindInStock(target);
  State state = Snapshot();
  EXPECT_FALSE(state.alert);
  EXPECT_FALSE(state.running);
  EXPECT_EQ(state.phase, phase::kPaused);
  EXPECT_EQ(state.items[0].status, status::kFailed);
  EXPECT_EQ(state.items[0].detail, "unsupported area code: tw");
  EXPECT_EQ(state.logs.back().message, "unsupported area code: tw");
  EXPECT_TRUE(shell.opened().empty());
}

TEST_F(AlertTest, BarkGetsOnePushWithItsOwnParametersKept) {
  Target target = MakeTarget("cn", "R320", "PA");
  // The address's own parameters are kept and merged. The expected query is sorted by key, the
  // caller's title is replaced, and "%26" stays escaped.
  Open({target}, bark.BaseURL() + "/push/KEY?sound=bell&title=old+title&a=1%262");
  FindInStock(target);
  // Waits for the push to arrive before joining, then checks that nothing more is sent.
  ASSERT_TRUE(bark.WaitForRequests(1));
  JoinThreads();

  auto requests = bark.Requests();
  ASSERT_EQ(requests.size(), 1u) << "one GET, and the redirect is not followed";
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].path, "/push/KEY");
  EXPECT_EQ(requests[0].query,
            "a=1%262&body=" + QueryEscape("上海-R320 iPhone 16 Pro 256GB 白色钛金属") +
                "&sound=bell&title=" + QueryEscape("有货提醒") + "&url=" + QueryEscape(Bag("cn")));
  EXPECT_NE(requests[0].query.find("iPhone+16+Pro"), std::string::npos) << "blanks as +";
}

// SaveBark takes blanks in the path, query and fragment; the push must then
// reach the address too rather than be dropped as unparsable.
TEST_F(AlertTest, BarkAddressWithBlanksStillGetsThePush) {
  Target target = MakeTarget("cn", "R320", "PA");
  Open({target});
  // The fragment is dropped, the blank in the path is kept, and the blank in the query is sent as
  // +.
  ASSERT_TRUE(desktop->SaveBark(bark.BaseURL() + "/push/my key?group=new phone#top note"));
  FindInStock(target);
  JoinThreads();  // the push included

  auto requests = bark.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/push/my key");
  EXPECT_EQ(requests[0].query, "body=" + QueryEscape("上海-R320 iPhone 16 Pro 256GB 白色钛金属") +
                                   "&group=new+phone&title=" + QueryEscape("有货提醒") +
                                   "&url=" + QueryEscape(Bag("cn")));
}

TEST_F(AlertTest, BarkAddressesThatAreNotHttpsSendNothing) {
  // Three addresses that must send nothing: a plain HTTP one, https with no host, and text that is
  // not an address.
  FakeServer plain(FakeServer::Scheme::kHttp);
  plain.On("/push", FakeResponse{});
  HttpClient client(BarkClientOptions(Clock::Real()));
  sendBark(Context::Background(), client, plain.BaseURL() + "/push", "body", "https://bag");
  sendBark(Context::Background(), client, "https:///push", "body", "https://bag");
  sendBark(Context::Background(), client, "not an address", "body", "https://bag");
  EXPECT_TRUE(plain.Requests().empty());

  // The scheme's letter case does not matter.
  std::string upper = "HTTPS" + bark.BaseURL().substr(5) + "/push/KEY";
  sendBark(Context::Background(), client, upper, "body", "https://bag");
  EXPECT_EQ(bark.Requests().size(), 1u);
}

TEST_F(AlertTest, AlertShownUploadsEachAlertOnce) {
  Target target = MakeTarget("cn", "R320", "PA");
  Open({target});
  FindInStock(target);

  // An id that is not the alert's uploads nothing.
  desktop->AlertShown("cn:R320:OTHER");
  std::vector<std::thread> pages;
  // Eight pages report the same alert at once, and exactly one upload must result.
  for (int i = 0; i < 8; ++i) pages.emplace_back([&] { desktop->AlertShown(target.id); });
  for (std::thread& page : pages) page.join();
  JoinThreads();
  auto uploads = statistics.RequestsTo(kEvents);
  ASSERT_EQ(uploads.size(), 1u);
  auto body = ParseJson(uploads[0].body).value();
  EXPECT_EQ(body["sku"], "PA");
  EXPECT_EQ(body["store_number"], "R320");
  EXPECT_EQ(body["detected_at"], FormatRFC3339UTC(clock.Now()));

  // Reporting the same alert again later does not upload again.
  desktop->AlertShown(target.id);
  JoinThreads();
  EXPECT_EQ(statistics.RequestsTo(kEvents).size(), 1u);

  // Dismissed, started again and found again: a new alert, a new upload.
  desktop->DismissAlert();
  State state = Snapshot();
  EXPECT_FALSE(state.alert);
  EXPECT_FALSE(state.running);
  EXPECT_EQ(state.items.size(), 1u);
  FindInStock(target);
  desktop->AlertShown(target.id);
  JoinThreads();
  EXPECT_EQ(statistics.RequestsTo(kEvents).size(), 2u);
}

TEST_F(AlertTest, StartClearsTheAlert) {
  Target target = MakeTarget("cn", "R320", "PA");
  Open({target});
  FindInStock(target);
  ASSERT_TRUE(Snapshot().alert);
  // With no answer the loop keeps waiting. Start clears the old alert before the first 30 s wait.
  answer = NoAnswer;
  ASSERT_TRUE(desktop->Start());
  EXPECT_FALSE(Snapshot().alert);
  EXPECT_EQ(clock.AwaitNextWait(), 30s);
  PauseAndJoin();
}

TEST_F(AlertTest, OpenBagAndOpenPurchase) {
  Target phone = MakeTarget("hk", "R428", "MYW33ZA/A");
  Target odd = MakeTarget("cn", "R320", "PX");
  // A product type the purchase page does not support.
  odd.product.Type = "ipad";
  Open({phone, odd});

  ASSERT_TRUE(desktop->OpenBag(phone.id));
  ASSERT_TRUE(desktop->OpenPurchase(phone.id));
  EXPECT_EQ(
      shell.opened(),
      (std::vector<std::string>{
          Bag("hk"),
          ProductPurchaseURL(CurrentEndpoints(), "hk", "iphone16pro", "MYW33ZA/A", "").value()}));

  // An unknown id fails OpenBag on an empty area code and fails OpenPurchase with its own
  // not-found message.
  auto bag = desktop->OpenBag("cn:R000:NONE");
  ASSERT_FALSE(bag);
  EXPECT_EQ(bag.error().message(), "unsupported area code: ");
  auto purchase = desktop->OpenPurchase("cn:R000:NONE");
  ASSERT_FALSE(purchase);
  EXPECT_EQ(purchase.error().message(), "监控项不存在");
  purchase = desktop->OpenPurchase(odd.id);
  ASSERT_FALSE(purchase);
  EXPECT_EQ(purchase.error().message(), "unsupported product type: ipad");
  // Failed opens open nothing, so only the two pages from above are there.
  EXPECT_EQ(shell.opened().size(), 2u);
}

TEST_F(AlertTest, NotificationPermission) {
  Open({});
  shell.SetNotificationsAuthorized(false);
  // Both calls follow the shell's authorisation.
  EXPECT_EQ(desktop->GetSystemNotificationStatus(), false);
  EXPECT_EQ(desktop->EnableSystemNotifications(), false);
  shell.SetNotificationsAuthorized(true);
  EXPECT_EQ(desktop->GetSystemNotificationStatus(), true);
  EXPECT_EQ(desktop->EnableSystemNotifications(), true);

  // A failure to start the notification service comes back as the error.
  shell.FailNotificationInit("no notification service");
  auto enabled = desktop->EnableSystemNotifications();
  ASSERT_FALSE(enabled);
  EXPECT_EQ(enabled.error().message(), "no notification service");
}

}  // namespace
}  // namespace pickwell
