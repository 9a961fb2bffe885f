// The purchase-link check of the recommended-product list.
#include <gtest/gtest.h>

#include "app/desktop.h"
#include "shop/shop.h"
#include "support/fake_shell.h"

namespace pickwell {
namespace {

// The second host carries a port, and a link must then match host and port together.
constexpr ShopLinkHosts kHosts = {"links-a.example", "links-b.example:8443"};

// Entries on the test hosts; the link of each is the case under test.
std::string ListWith(const std::vector<std::pair<std::string, std::string>>& entries) {
  // Every entry gets all six members, so only the id and the url vary between cases.
  OrderedJson list = OrderedJson::array();
  for (const auto& [id, url] : entries) {
    list.push_back({{"id", id},
                    {"name", "测试商品 " + id},
                    {"price", "10.00"},
                    {"url", url},
                    {"source", "dunhuo_2026_" + id},
                    {"image", id + ".webp"}});
  }
  return DumpJson(list);
}

TEST(ShopProductURLTest, LinksAreCheckedByTheFirstEntryWithTheId) {
  struct Case {
    const char* what;
    // From the cases below, a link passes only with an https scheme in either case, a host equal
    // to an allowed entry including its port, and no user information; a missing scheme or an
    // empty link fails as unavailable.
    std::vector<std::pair<std::string, std::string>> entries;
    std::string id;
    std::string want;  // the link, or the error text
  } cases[] = {
      {"the stored text comes back unchanged",
       {{"900001", "https://links-a.example/s/t900001?from=rack#x"}},
       "900001",
       "https://links-a.example/s/t900001?from=rack#x"},
      {"HTTPS in capitals",
       {{"900001", "HTTPS://links-a.example/s/1"}},
       "900001",
       "HTTPS://links-a.example/s/1"},
      {"a port that is part of the allowed host",
       {{"900001", "https://links-b.example:8443/s/1"}},
       "900001",
       "https://links-b.example:8443/s/1"},
      {"unknown id", {{"900001", "https://links-a.example/s/1"}}, "900002", "商品不在推荐列表中"},
      {"ids match exactly",
       {{"900001", "https://links-a.example/s/1"}},
       "90000",
       "商品不在推荐列表中"},
      {"a link in place of an id",
       {{"900001", "https://links-a.example/s/1"}},
       "https://links-a.example/s/1",
       "商品不在推荐列表中"},
      {"duplicate ids: the first decides",
       {{"900001", "https://links-a.example/first"}, {"900001", "https://links-a.example/second"}},
       "900001",
       "https://links-a.example/first"},
      {"duplicate ids: a failing first decides",
       {{"900001", "http://links-a.example/first"}, {"900001", "https://links-a.example/second"}},
       "900001",
       "商品购买链接不可用"},
      {"http", {{"900001", "http://links-a.example/s/1"}}, "900001", "商品购买链接不可用"},
      {"another host", {{"900001", "https://links-c.example/s/1"}}, "900001", "商品购买链接不可用"},
      {"an allowed host as a suffix",
       {{"900001", "https://evil.links-a.example/s/1"}},
       "900001",
       "商品购买链接不可用"},
      {"a port the host does not carry",
       {{"900001", "https://links-a.example:443/s/1"}},
       "900001",
       "商品购买链接不可用"},
      {"the allowed host without its port",
       {{"900001", "https://links-b.example/s/1"}},
       "900001",
       "商品购买链接不可用"},
      {"user information",
       {{"900001", "https://user@links-a.example/s/1"}},
       "900001",
       "商品购买链接不可用"},
      {"a password only",
       {{"900001", "https://:pw@links-a.example/s/1"}},
       "900001",
       "商品购买链接不可用"},
      {"an allowed host as user name",
       {{"900001", "https://links-a.example@evil.example/s/1"}},
       "900001",
       "商品购买链接不可用"},
      {"not an address", {{"900001", "links-a.example/s/1"}}, "900001", "商品购买链接不可用"},
      {"an empty link", {{"900001", ""}}, "900001", "商品购买链接不可用"},
  };
  // The id is compared as an exact string, and the first entry with that id decides, even when its
  // link fails and a later duplicate would pass.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto got = shopProductURL(ListWith(c.entries), kHosts, c.id);
    // A success returns the stored text unchanged, including the query, fragment and capitalised
    // scheme, so the link or the error message can be compared with want.
    EXPECT_EQ(got ? *got : got.error().message(), c.want);
  }
}

TEST(ShopProductURLTest, EmptyHostsAllowNothingAndABadListIsTheError) {
  const std::string list = ListWith({{"900001", "https://links-a.example/s/1"}});
  // With both hosts empty, even a well-formed HTTPS link on a test host is refused.
  auto none = shopProductURL(list, ShopLinkHosts{"", ""}, "900001");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message(), "商品购买链接不可用");

  // An empty text, an object instead of an array and a numeric id are all errors, and none of them
  // is reported as an unknown id.
  for (const char* bad : {"", "{\"id\":\"900001\"}", "[{\"id\": 900001}]"}) {
    SCOPED_TRACE(bad);
    auto got = shopProductURL(bad, kHosts, "900001");
    ASSERT_FALSE(got);
    EXPECT_NE(got.error().message(), "商品不在推荐列表中");
  }
}

// The page's operations read the build's list: ids it does not hold are
// refused and nothing is opened or copied.
TEST(ShopOperationsTest, IdsOutsideTheBuiltInListAreRefused) {
  testing::FakeShell shell;
  Desktop desktop(shell);
  // The operations consult the list built into the program, so neither a made-up id nor a link
  // given as an id is found.
  for (const char* id : {"no-such-product", "https://links-a.example/s/t900001"}) {
    auto opened = desktop.OpenShopProduct(id);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().message(), "商品不在推荐列表中");
    auto copied = desktop.CopyShopProductLink(id);
    ASSERT_FALSE(copied);
    EXPECT_EQ(copied.error().message(), "商品不在推荐列表中");
  }
  // The fake shell recorded nothing: no page was opened and the clipboard stayed empty.
  EXPECT_TRUE(shell.opened().empty());
  EXPECT_EQ(shell.clipboard(), "");
}

}  // namespace
}  // namespace pickwell
