/*
 * Tests the store directory import. parseStoreDirectory reads the JSON in the page's __NEXT_DATA__
 * script and returns the stores of one locale. fetchStoreDirectory downloads the single store-list
 * page from a base URL, maps the area to its locale and parses it, reading no more than
 * kStoreDirectoryPageLimit bytes. Errors are the Chinese messages for an unsupported format or
 * area and for a locale with no stores, the JSON decoder's message, an HTTP status, or the
 * transport error as it came.
 */
#include "catalog/store_directory.h"

#include <gtest/gtest.h>

#include "import_fixtures.h"

namespace pickwell {
namespace {

using testing::ImportFixture;

// Wraps the JSON in the data script the parser looks for, with the id in double quotes, so each
// case states only its data.
std::string PageWithData(const std::string& json) {
  return "<html><body><script id=\"__NEXT_DATA__\" type=\"application/json\">" + json +
         "</script></body></html>";
}

// Reduces stores to their numbers, so order and duplicates can be checked in one comparison.
std::vector<std::string> Numbers(const std::vector<Store>& stores) {
  std::vector<std::string> numbers;
  for (const Store& s : stores) numbers.push_back(s.StoreNumber);
  return numbers;
}

TEST(ParseStoreDirectoryTest, ReadsEveryEntryOfTheLocaleStatesFirst) {
  std::string page = ImportFixture("storelist.html");

  auto us = parseStoreDirectory(page, "en_US");
  ASSERT_TRUE(us) << us.error().message();
  // States of the first entry, then its State groups (blank name and missing
  // number skipped), then the second en_US entry.
  EXPECT_EQ(Numbers(*us), (std::vector<std::string>{"R095", "R033", "R900", "R095"}));
  EXPECT_EQ((*us)[0], (Store{"R095", "New York-Fifth Avenue", "New York", "New York", "10153"}));
  // CityStoreName joins the trimmed city and the store name with a hyphen, while City keeps its
  // spaces.
  EXPECT_EQ((*us)[1],
            (Store{"R033", "Santa Clara-Valley Fair", "California", "  Santa Clara ", "95050"}))
      << "the city is trimmed in the name only";
  // With no address the city part is empty, leaving a bare hyphen before the name.
  EXPECT_EQ((*us)[2], (Store{"R900", "-Pop-up", "", "", ""})) << "a store without address";
  // The second en_US entry lists R095 again: duplicates across entries are kept, and this copy has
  // no province.
  EXPECT_EQ((*us)[3].Province, "");

  auto cn = parseStoreDirectory(page, "zh_CN");
  ASSERT_TRUE(cn) << cn.error().message();
  EXPECT_EQ(Numbers(*cn), (std::vector<std::string>{"R683", "R705", "R320"}));
  EXPECT_EQ((*cn)[0], (Store{"R683", "上海-环球港", "上海", "上海", "200062"}));
}

// The data script must carry the id exactly as __NEXT_DATA__, in double quotes, and must be
// closed; anything else is an unsupported format. Locales are matched case for case, and a locale
// whose entries hold only blank names counts as having no stores.
TEST(ParseStoreDirectoryTest, Failures) {
  std::string fixture = ImportFixture("storelist.html");
  std::string singleQuoted = fixture;
  // 18 is the length of id="__NEXT_DATA__", and 13 below is the length of __NEXT_DATA__.
  singleQuoted.replace(singleQuoted.find("id=\"__NEXT_DATA__\""), 18, "id='__NEXT_DATA__'");
  std::string otherCase = fixture;
  otherCase.replace(otherCase.find("__NEXT_DATA__"), 13, "__next_data__");

  struct Case {
    std::string name;
    std::string page;
    std::string locale;
    std::string error;
  } cases[] = {
      {"single-quoted identifier", singleQuoted, "en_US", "门店目录格式暂不支持"},
      {"identifier in other letter case", otherCase, "en_US", "门店目录格式暂不支持"},
      {"no data script", "<html><script>{}</script></html>", "en_US", "门店目录格式暂不支持"},
      {"unclosed data script", "<script id=\"__NEXT_DATA__\">{\"props\":{}}", "en_US",
       "门店目录格式暂不支持"},
      {"locale missing", fixture, "en_SG", "官网未返回该地区门店，已保留本地数据"},
      {"locale with blank stores only",
       PageWithData(R"({"props":{"pageProps":{"storeList":[{"locale":"en_SG","states":[
           {"id":"R360","name":" \t"}]}]}}})"),
       "en_SG", "官网未返回该地区门店，已保留本地数据"},
      {"locale matched exactly", fixture, "EN_US", "官网未返回该地区门店，已保留本地数据"},
  };
  for (const Case& c : cases) {
    auto stores = parseStoreDirectory(c.page, c.locale);
    ASSERT_FALSE(stores) << c.name;
    EXPECT_EQ(stores.error().message(), c.error) << c.name;
  }
}

// Text that is not valid JSON, or a store id given as a number, yields the decoder's own error,
// which starts with "json: ".
TEST(ParseStoreDirectoryTest, UndecodableDataGivesTheDecoderMessage) {
  for (const char* json : {R"({"props": )", R"({"props":{"pageProps":{"storeList":[
                              {"locale":"en_US","states":[{"id":320,"name":"x"}]}]}}})"}) {
    auto stores = parseStoreDirectory(PageWithData(json), "en_US");
    ASSERT_FALSE(stores) << json;
    EXPECT_TRUE(stores.error().message().starts_with("json: ")) << stores.error().message();
  }
}

// A key with the exact expected spelling wins, so the Name value is used while NAME and name are
// ignored. The other keys here exist only in other letter cases and still match.
TEST(ParseStoreDirectoryTest, KeysMatchExactlyFirstThenWithoutLetterCase) {
  auto stores = parseStoreDirectory(
      PageWithData(R"({"Props":{"PAGEPROPS":{"StoreList":[{"LOCALE":"en_AU","States":[
          {"Id":"R252","NAME":"Sydney","name":"ignored","Name":"George Street",
           "Address":{"CITY":"Sydney"}}]}]}}})"),
      "en_AU");
  ASSERT_TRUE(stores) << stores.error().message();
  EXPECT_EQ(*stores, (std::vector<Store>{{"R252", "Sydney-George Street", "", "Sydney", ""}}));
}

using testing::FakeAppleSite;
using testing::FakeResponse;

// Each call fetches the same page again, so three calls make three requests. All go to the one
// path with the fixed User-Agent and, unlike the product fetch, no Accept-Language.
TEST(FetchStoreDirectoryTest, ReadsTheAreaFromTheOnePage) {
  FakeAppleSite apple;
  apple.Serve("/retail/storelist/", "storelist.html");

  auto us = fetchStoreDirectory(Context::Background(), apple.server.BaseURL(), "us", apple.clock);
  ASSERT_TRUE(us) << us.error().message();
  EXPECT_EQ(Numbers(*us), (std::vector<std::string>{"R095", "R033", "R900", "R095"}));
  auto cn = fetchStoreDirectory(Context::Background(), apple.server.BaseURL(), "cn", apple.clock);
  ASSERT_TRUE(cn) << cn.error().message();
  EXPECT_EQ(cn->size(), 3u);
  auto sg = fetchStoreDirectory(Context::Background(), apple.server.BaseURL(), "sg", apple.clock);
  ASSERT_FALSE(sg);
  EXPECT_EQ(sg.error().message(), "官网未返回该地区门店，已保留本地数据");

  ASSERT_EQ(apple.server.Requests().size(), 3u);
  for (const auto& request : apple.server.Requests()) {
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.path, "/retail/storelist/");
    EXPECT_FALSE(request.HasHeader("Accept-Language"));
    EXPECT_EQ(request.Header("User-Agent"),
              "Pickwell/2.0.29 (+https://github.com/Norvane/pickwell-15)");
  }
}

// A status other than success gives an error with just the code, and the body is ignored. An area
// in capitals is unsupported and sends nothing, so the count stays at the one request from the
// first call.
TEST(FetchStoreDirectoryTest, Failures) {
  FakeAppleSite apple;
  apple.server.On("/retail/storelist/", FakeResponse{.status = 503, .body = "busy"});

  auto refused =
      fetchStoreDirectory(Context::Background(), apple.server.BaseURL(), "uk", apple.clock);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "门店目录 HTTP 503");

  auto unsupported =
      fetchStoreDirectory(Context::Background(), apple.server.BaseURL(), "CN", apple.clock);
  ASSERT_FALSE(unsupported);
  EXPECT_EQ(unsupported.error().message(), "不支持的地区");
  EXPECT_EQ(apple.server.Requests().size(), 1u) << "an unsupported area sends nothing";
}

// The body is cut at kStoreDirectoryPageLimit bytes before parsing. Padding appended after the
// page leaves the whole data script inside the limit. The same padding inserted before the
// script's closing tag pushes that tag past the limit, so the script looks unclosed.
TEST(FetchStoreDirectoryTest, ReadsOnlyTheFirstEightMiB) {
  FakeAppleSite apple;
  std::string page = ImportFixture("storelist.html");
  std::string padding(kStoreDirectoryPageLimit, ' ');
  size_t scriptEnd = page.find("</script>", page.find("__NEXT_DATA__"));

  // Padding after the data script: the cut body still holds it.
  apple.server.On("/retail/storelist/", FakeResponse{.body = page + padding});
  auto fits = fetchStoreDirectory(Context::Background(), apple.server.BaseURL(), "au", apple.clock);
  ASSERT_TRUE(fits) << fits.error().message();
  // The au locale has one store in the fixture.
  EXPECT_EQ(fits->size(), 1u);

  // Padding inside the data: the script ends beyond the limit.
  std::string spread = page;
  spread.insert(scriptEnd, padding);
  apple.server.On("/retail/storelist/", FakeResponse{.body = spread});
  auto cut = fetchStoreDirectory(Context::Background(), apple.server.BaseURL(), "au", apple.clock);
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error().message(), "门店目录格式暂不支持");
}

// Nothing listens on port 1, so the connection error is returned as produced, starting with the
// request description and with no store-directory prefix.
TEST(FetchStoreDirectoryTest, TransportFailureIsReturnedUnchanged) {
  FakeClock clock;
  // Nothing listens there.
  auto stores = fetchStoreDirectory(Context::Background(), "https://127.0.0.1:1", "cn", clock);
  ASSERT_FALSE(stores);
  EXPECT_TRUE(
      stores.error().message().starts_with("Get \"https://127.0.0.1:1/retail/storelist/\": "))
      << stores.error().message();
}

}  // namespace
}  // namespace pickwell
