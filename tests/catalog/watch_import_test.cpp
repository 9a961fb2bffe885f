/*
 * Tests the watch catalog import. parseWatchProducts turns a fixture page's product selection data
 * into ProductInfo rows, and watchPurchasePath and localizedWatchPath choose and normalize each
 * row's link. watchDisplayLabel, firstWatchDimensionValue, cleanHTMLText and
 * normalizeWatchComparison turn the page's HTML display values into labels and comparable keys.
 * The expectations fix row order, the skipping of parts without a connection, the fallback to the
 * series path and each error message's prefix.
 */
#include "catalog/watch_import.h"

#include <gtest/gtest.h>

#include "import_fixtures.h"

namespace pickwell {
namespace {

using testing::ImportFixture;

// On an import error this records a non-fatal failure naming the fixture, then returns an empty
// vector so the caller's comparison still runs and prints the expected rows.
std::vector<ProductInfo> Parse(const std::string& fixture, const char* model, const char* type) {
  auto products = parseWatchProducts(ImportFixture(fixture), model, type);
  if (!products) ADD_FAILURE() << fixture << ": " << products.error().message();
  return products.value_or(std::vector<ProductInfo>{});
}

// Each row carries model, size, a label of material, colour and connection joined by " · ", part
// number, type and path. The path is the link whose address carries the row's size, connection,
// colour and material, as in 42mm-gps-space-gray-aluminum.
TEST(ParseWatchProductsTest, EnglishPageMatchesLinksByAddress) {
  const char* model = "Apple Watch Series 12";
  EXPECT_EQ(Parse("apple-watch.html", model, "watchs12"),
            (std::vector<ProductInfo>{
                {model, "42mm", "铝金属 · 深空灰色 · GPS", "MJFN4LS/A", "watchs12",
                 "/shop/buy-watch/apple-watch/42mm-gps-space-gray-aluminum-olive-sport-band"},
                // Unknown colour key: unchanged in the label and in the address;
                // relative link with a trailing "/".
                {model, "46mm", "铝金属 · jetblack · GPS + 蜂窝网络", "MJFP4LS/A", "watchs12",
                 "/shop/buy-watch/apple-watch/46mm-cellular-jetblack-aluminum-black-sport-band"},
                {model, "46mm", "钛金属 · 原色 · GPS + 蜂窝网络", "MJFQ4LS/A", "watchs12",
                 "/shop/buy-watch/apple-watch/46mm-cellular-natural-titanium-milanese-loop"},
                // No connection: MJFR4LS/A is skipped. No matching link: the series path.
                {model, "42mm", "铝金属 · 珍珠白色 · GPS", "MJFS4LS/A", "watchs12",
                 "/shop/buy-watch/apple-watch"},
            }));
}

// Regional pages spell addresses differently (grey, aluminium, 46-mm, jet-black), and the match
// still finds the link. The unknown colour key jet_black passes into the label unchanged.
TEST(ParseWatchProductsTest, LocalSpellingsOfAddresses) {
  auto uk = Parse("apple-watch-uk.html", "Apple Watch Series 12", "watchs12");
  ASSERT_EQ(uk.size(), 1u);
  EXPECT_EQ(uk[0].PurchasePath,
            "/shop/buy-watch/apple-watch/42mm-gps-space-grey-aluminium-burgundy-sport-loop");

  auto au = Parse("apple-watch-au.html", "Apple Watch Series 12", "watchs12");
  ASSERT_EQ(au.size(), 1u);
  EXPECT_EQ(au[0].Color, "铝金属 · jet_black · GPS + 蜂窝网络");
  EXPECT_EQ(au[0].PurchasePath,
            "/shop/buy-watch/apple-watch/46-mm-cellular-jet-black-aluminium-black-sport-band");
}

// Both Ultra rows get titanium and GPS + cellular in their labels, and their links lie under the
// ultra series path.
TEST(ParseWatchProductsTest, UltraIsAlwaysTitaniumWithCellular) {
  const char* model = "Apple Watch Ultra 4";
  EXPECT_EQ(
      Parse("apple-watch-ultra.html", model, "watchultra4"),
      (std::vector<ProductInfo>{
          {model, "49mm", "钛金属 · 黑色 · GPS + 蜂窝网络", "MX4A4LL/A", "watchultra4",
           "/shop/buy-watch/apple-watch-ultra/49mm-cellular-black-titanium-black-trail-loop"},
          {model, "49mm", "钛金属 · 原色 · GPS + 蜂窝网络", "MX4B4LL/A", "watchultra4",
           "/shop/buy-watch/apple-watch-ultra/49mm-cellular-natural-titanium-blue-ocean-band"},
      }));
}

// These addresses use local words instead of the English keys, so the match goes by link text;
// each path keeps the size and connection prefix followed by the percent-encoded local wording.
TEST(ParseWatchProductsTest, LocalLanguageAddressesAreMatchedByLinkText) {
  auto jp = Parse("apple-watch-jp.html", "Apple Watch Series 12", "watchs12");
  ASSERT_EQ(jp.size(), 5u);
  const std::string series = "/shop/buy-watch/apple-watch/";
  const std::string spaceGrayOlive =
      "%E3%82%B9%E3%83%9A%E3%83%BC%E3%82%B9%E3%82%B0%E3%83%AC%E3%82%A4-%E3%82%A2%E3%83%AB%E3%83%9F"
      "%E3%83%8B%E3%82%A6%E3%83%A0-%E3%82%AA%E3%83%AA%E3%83%BC%E3%83%96-%E3%82%B9%E3%83%9D%E3%83%BC"
      "%E3%83%84%E3%83%90%E3%83%B3%E3%83%89";
  EXPECT_EQ(jp[0].PurchasePath, series + "42mm-gps-" + spaceGrayOlive);
  EXPECT_EQ(jp[1].PurchasePath, series + "42mm-cellular-" + spaceGrayOlive)
      << "only the cellular link text holds \"+\"";
  // A link written with raw local words comes back percent-encoded.
  EXPECT_EQ(jp[2].PurchasePath,
            series +
                "46mm-cellular-%E3%83%8A%E3%83%81%E3%83%A5%E3%83%A9%E3%83%AB-%E3%83%81%E3%82%BF"
                "%E3%83%8B%E3%82%A6%E3%83%A0-%E3%83%9F%E3%83%A9%E3%83%8D%E3%83%BC%E3%82%BC%E3%83"
                "%AB%E3%83%BC%E3%83%97");
  // The link naming jet black and space gray belongs to jet black, the colour
  // named first; the space gray 46 mm case finds no link.
  EXPECT_TRUE(jp[3].PurchasePath.starts_with(series + "46mm-gps-%E3%82%B8")) << jp[3].PurchasePath;
  // With no link left for this row, the path falls back to the series path with no trailing slash.
  EXPECT_EQ(jp[4].PurchasePath, "/shop/buy-watch/apple-watch");
}

// Cases cover a missing productSelectionData marker, data that does not parse into the expected
// shape, and data that parses but yields no usable product. Errors are compared by prefix because
// parse failures append the parser's own detail.
TEST(ParseWatchProductsTest, Failures) {
  struct Case {
    std::string page;
    std::string error;
  } cases[] = {
      {"<script>var data = {};</script>", "watch product selection data not found in HTML"},
      {"productSelectionData: {\"products\": [", "failed to parse watch product selection data: "},
      {"productSelectionData: 42", "failed to parse watch product selection data: "},
      {"productSelectionData: {\"products\": {}}",
       "failed to parse watch product selection data: "},
      {"productSelectionData: {\"products\": [{\"part\": \"X\", \"dimensions\": {}}]}",
       "no products found in watch product selection data"},
      {"productSelectionData: null, more", "no products found in watch product selection data"},
  };
  for (const Case& c : cases) {
    auto products = parseWatchProducts(c.page, "Apple Watch Series 12", "watchs12");
    ASSERT_FALSE(products) << c.page;
    EXPECT_TRUE(products.error().message().starts_with(c.error)) << products.error().message();
  }
}

// A type that is not listed gives an empty path, not the series fallback seen in the page tests.
TEST(WatchPurchasePathTest, UnlistedTypeGivesNoPath) {
  std::vector<WatchLink> links = {{"/shop/buy-watch/apple-watch/42mm-gps-black-aluminum-x", ""}};
  EXPECT_EQ(watchPurchasePath(links, {}, "watchs12", "42mm", "aluminum", "black", "gps"),
            "/shop/buy-watch/apple-watch/42mm-gps-black-aluminum-x");
  EXPECT_EQ(watchPurchasePath(links, {}, "watchs99", "42mm", "aluminum", "black", "gps"), "");
}

TEST(WatchPurchasePathTest, FirstLinkInListOrderWinsOverFormOrder) {
  // The second link matches the first size form, the first link only the
  // second one; list order decides.
  std::vector<WatchLink> links = {
      {"/shop/buy-watch/apple-watch/42-mm-gps-black-aluminium-a", ""},
      {"/shop/buy-watch/apple-watch/42mm-gps-black-aluminum-b", ""},
  };
  // The link comes back as written, with 42-mm and aluminium intact.
  EXPECT_EQ(watchPurchasePath(links, {}, "watchs12", "42mm", "aluminum", "black", "gps"),
            "/shop/buy-watch/apple-watch/42-mm-gps-black-aluminium-a");
}

// localizedWatchPath strips scheme, host and a leading region segment, trims whitespace, and drops
// query, fragment and trailing slashes. It keeps letter case and percent-encodes raw non-ASCII
// characters and spaces while leaving existing escapes alone. It returns empty for paths outside
// /shop/buy-watch, for empty input, for control characters and for an unparsable host.
TEST(LocalizedWatchPathTest, Links) {
  const char* series = "/shop/buy-watch/apple-watch";
  struct Case {
    const char* link;
    const char* want;
  } cases[] = {
      {"https://www.apple.com/uk/shop/buy-watch/apple-watch/42mm-gps",
       "/shop/buy-watch/apple-watch/42mm-gps"},
      {"/jp/shop/buy-watch/apple-watch/42mm///", "/shop/buy-watch/apple-watch/42mm"},
      {"  /shop/buy-watch/apple-watch/42mm?x=1#top \n", "/shop/buy-watch/apple-watch/42mm"},
      {"/AU/Shop/Buy-Watch/Apple-Watch/46-MM", "/Shop/Buy-Watch/Apple-Watch/46-MM"},
      {"/jp/shop/buy-watch/apple-watch/ケース 1",
       "/shop/buy-watch/apple-watch/%E3%82%B1%E3%83%BC"
       "%E3%82%B9%201"},
      {"/shop/buy-watch/apple-watch/%E3%82%B1", "/shop/buy-watch/apple-watch/%E3%82%B1"},
      {"/shop/buy-watch/apple-watch-se/40mm", "/shop/buy-watch/apple-watch-se/40mm"},
      {"/shop/buy-iphone/iphone-duo", ""},
      {"/shop/buy-watch/apple-watch/", "/shop/buy-watch/apple-watch"},
      {"", ""},
      {"/shop/buy-watch/apple-watch/42mm\x01", ""},
      {"http://[::1/shop/buy-watch/apple-watch/42mm", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(localizedWatchPath(c.link, series), c.want) << c.link;
}

// Decodes the JSON under the name displayValues; on failure it records a non-fatal failure and
// returns default values.
WatchDisplayValues Values(const char* json) {
  WatchDisplayValues values;
  auto parsed = ParseJson(json);
  EXPECT_TRUE(parsed && DecodeValue(*parsed, values, "displayValues")) << json;
  return values;
}

// A material label is taken from the header's first div (aluminum loses its price div), and a
// non-empty text wins over the header (ceramic) while an empty text does not (titanium).
// Non-object entries, unknown keys and variantOrder all give an empty label.
TEST(WatchLabelsTest, DisplayLabels) {
  WatchDisplayValues values = Values(R"({
    "watch_cases-dimensionCaseMaterial": {
      "aluminum": {"header": "<DIV class=x>Alu&shy;minum</DIV><div>From $399</div>"},
      "titanium": {"header": "<b>Titanium</b>", "text": ""},
      "ceramic": {"header": "<div>Ceramic</div>", "text": "<em>White</em> Ceramic"},
      "steel": "not an object",
      "variantOrder": ["aluminum", "titanium"]},
    "watch_cases-dimensionColor": {
      "space_gray": {"header": "<div>Space Gray</div>"},
      "black": {"header": 5, "text": "Black"}}})");
  const char* material = kWatchMaterialDimension;
  const char* color = kWatchColorDimension;
  EXPECT_EQ(watchDisplayLabel(values, material, "aluminum"), "Alu\u00ADminum");
  EXPECT_EQ(watchDisplayLabel(values, material, "titanium"), "Titanium");
  EXPECT_EQ(watchDisplayLabel(values, material, "ceramic"), "White Ceramic");
  EXPECT_EQ(watchDisplayLabel(values, material, "steel"), "");
  EXPECT_EQ(watchDisplayLabel(values, material, "gold"), "");
  EXPECT_EQ(watchDisplayLabel(values, material, "variantOrder"), "");
  EXPECT_EQ(watchDisplayLabel(values, color, "space_gray"), "Space Gray")
      << "the div rule is for materials only; the header's tags become spaces";
  // The number in header makes the whole entry fail to decode, so its text is not used either.
  EXPECT_EQ(watchDisplayLabel(values, color, "black"), "") << "undecodable entry";
  EXPECT_EQ(watchDisplayLabel(values, "watch_cases-dimensionCaseSize", "42mm"), "");
}

// The key whose text starts earliest in the description wins, ignoring case. "Jet Black" starts at
// index 5 and "Black" only at 9, so jetblack wins. An empty text never matches.
TEST(WatchLabelsTest, FirstDimensionValue) {
  WatchDisplayValues values = Values(R"({"watch_cases-dimensionColor": {
      "black": {"text": "Black"}, "jetblack": {"text": "Jet Black"},
      "gray": {"text": "Space Gray"}, "empty": {"text": ""},
      "variantOrder": {"text": "Jet"}}})");
  const char* color = kWatchColorDimension;
  EXPECT_EQ(firstWatchDimensionValue("46mm JET BLACK case, space gray band", values, color),
            "jetblack");
  EXPECT_EQ(firstWatchDimensionValue("Space Gray case, Black band", values, color), "gray");
  EXPECT_EQ(firstWatchDimensionValue("Silver case", values, color), "");
  EXPECT_EQ(firstWatchDimensionValue("Jet", values, color), "") << "variantOrder is not a value";
  EXPECT_EQ(firstWatchDimensionValue("Black", values, "watch_cases-dimensionCaseMaterial"), "");
}

// Tags, including one that spans a newline, become spaces, and whitespace runs collapse and are
// trimmed; a lone "<" stays. Comparison keys are lowercased with spaces, hyphens and dashes
// removed, but full-width characters are not folded.
TEST(WatchLabelsTest, TextCleaning) {
  EXPECT_EQ(cleanHTMLText("  <p>42mm&nbsp;Space&#160;Gray</p>\n<br/>Case&amp;Band "),
            "42mm Space Gray Case&Band");
  EXPECT_EQ(cleanHTMLText("&lt;b&gt;Bold&lt;/b&gt; text"), "Bold text")
      << "references are decoded before tags are removed";
  EXPECT_EQ(cleanHTMLText("a <span\nclass=x>b</span> 1 < 2"), "a b 1 < 2");
  EXPECT_EQ(normalizeWatchComparison("42 MM \u2011 GPS\u2013Cell\u2014ular-x"), "42mmgpscellularx");
  EXPECT_EQ(normalizeWatchComparison("４２ ｍｍ"), "４２ｍｍ");
}

}  // namespace
}  // namespace pickwell
