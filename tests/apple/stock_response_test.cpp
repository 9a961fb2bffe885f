/*
 * Tests two functions on stock answers: classifyStockHTTPResponse, which decides from status and
 * body whether an answer is a refusal and of which kind, and parseStockResponse, which turns a
 * JSON answer into a PickupAvailability map keyed "store.part". The parse tests cover the
 * store-list shapes, the eligibility shape that takes its store from the request address, the
 * format errors, and the one log line written per entry.
 */
#include "apple/stock_response.h"

#include <gtest/gtest.h>

namespace pickwell {
namespace {

TEST(ClassifyStockHTTPResponseTest, RefusalsByStatusAndBody) {
  struct Case {
    int status;
    std::string body;
    const Error* want;  // nullptr: not classified
  };
  // A 541 with not-found text in either apostrophe and any case is restricted, and any other 541,
  // even an empty one, asks for browser verification; 403 and 429 are restricted whatever the
  // body.
  std::vector<Case> cases = {
      {541, "<html><h1>Page Not Found</h1></html>", &errStockRestricted},
      {541, "PAGE NOT FOUND", &errStockRestricted},
      {541, "The page you\u2019re looking for can\u2019t be found.", &errStockRestricted},
      {541, "The page you're looking for can't be found.", &errStockRestricted},
      {541, "THE PAGE YOU\u2019RE LOOKING FOR", &errStockRestricted},
      {541, "", &errBrowserVerification},
      {541, "<html><script>challenge()</script>Verify you are human</html>",
       &errBrowserVerification},
      {403, R"({"head":{"status":"403"}})", &errStockRestricted},
      {429, "", &errStockRestricted},
      {503, "Page Not Found", &errStockRestricted},
      {200, "Page Not Found", nullptr},
      {404, "", nullptr},
      {500, "", nullptr},
  };
  for (const Case& c : cases) {
    auto got = classifyStockHTTPResponse(c.status, c.body);
    if (c.want == nullptr) {
      EXPECT_FALSE(got) << c.status << " " << c.body;
    } else {
      ASSERT_TRUE(got) << c.status << " " << c.body;
      EXPECT_TRUE(got->Is(*c.want)) << c.status << " " << c.body;
    }
  }
}

const char kURL[] = "https://s.example/shop/retail/pickup-message?pl=true&store=R100";

// Records a failure but still returns an empty map, so the calling check runs on.
PickupAvailability MustParse(const std::string& body, const std::string& url = kURL) {
  auto parsed = parseStockResponse(body, url);
  EXPECT_TRUE(parsed) << parsed.error().message();
  return parsed ? *parsed : PickupAvailability{};
}

TEST(ParseStockResponseTest, StoreListShapes) {
  // Shape A: every store's own number, not only the asked one.
  EXPECT_EQ(MustParse(R"({"body":{"stores":[
      {"storeNumber":"R100","partsAvailability":{
          "A/A":{"pickupDisplay":"available"},"B/A":{"pickupDisplay":"unavailable"}}},
      {"storeNumber":"R200","partsAvailability":{
          "A/A":{"pickupDisplay":"ineligible"},"B/A":{"pickupDisplay":"available"}}}]}})"),
            (PickupAvailability{
                {"R100.A/A", true}, {"R100.B/A", false}, {"R200.A/A", false}, {"R200.B/A", true}}));
  // Shape B is used when shape A's list is empty.
  EXPECT_EQ(MustParse(R"({"body":{"stores":[],"content":{"pickupMessage":{"stores":[
      {"storeNumber":"R300","partsAvailability":{"C/A":{"pickupDisplay":"available"}}}]}}}})"),
            (PickupAvailability{{"R300.C/A", true}}));
  // A single store object counts as a list of one; a numeric store number
  // reads as its decimal text; parts that are not an object give nothing.
  EXPECT_EQ(MustParse(R"({"body":{"stores":
      {"storeNumber":412,"partsAvailability":{"D/A":{"pickupDisplay":"unavailable"}}}}})"),
            (PickupAvailability{{"412.D/A", false}}));
  EXPECT_EQ(MustParse(R"({"body":{"stores":[{"storeNumber":"R1","partsAvailability":[1]}]}})"),
            PickupAvailability{});
  // Display values are compared exactly; others give no entry.
  EXPECT_EQ(MustParse(R"({"body":{"stores":[{"storeNumber":"R1","partsAvailability":{
      "E/A":{"pickupDisplay":"Available"},"F/A":{"pickupDisplay":"available today"},
      "G/A":{"pickupType":"x"},"H/A":"available"}}]}})"),
            PickupAvailability{});
}

// The body names no store, so the key's store comes from the address's store= parameter, here
// R100.
TEST(ParseStockResponseTest, EligibilityShapeTakesTheStoreFromTheAddress) {
  // B/A shows a message type reading available beats an unavailable top-level display, C/A that a
  // type other than regular counts, and D/A that empty types give no entry.
  const std::string body = R"({"body":{"content":{"pickupMessage":{"pickupEligibility":{
      "A/A":{"messageTypes":{"regular":{"pickupDisplay":""}},"pickupDisplay":"unavailable"},
      "B/A":{"messageTypes":{"regular":{"pickupDisplay":"available"}},"pickupDisplay":"unavailable"},
      "C/A":{"messageTypes":{"compact":{"pickupDisplay":"available"}}},
      "D/A":{"messageTypes":{}},
      "E/A":{"pickupDisplay":"ineligible"},
      "E/A":{"pickupDisplay":"available"}}}}}})";
  EXPECT_EQ(MustParse(body),
            (PickupAvailability{
                {"R100.A/A", false}, {"R100.B/A", true}, {"R100.C/A", true}, {"R100.E/A", true}}))
      << "document order: the later E/A wins";
  // With location= instead of store= the key has an empty store part, so A/A becomes ".A/A".
  EXPECT_EQ(
      MustParse(body, "https://s.example/shop/retail/pickup-message?pl=true&location=104-0061")
          .count(".A/A"),
      1u);
  EXPECT_EQ(MustParse(R"({"body":{"content":{"pickupMessage":{"pickupEligibility":null}}}})"),
            PickupAvailability{})
      << "present, even as null: no error";
}

TEST(ParseStockResponseTest, FormatErrors) {
  // Invalid JSON gives a fixed message with none of the body, however long.
  std::string html = "<!DOCTYPE html><html>" + std::string(470, 'x') + "</html>";
  EXPECT_EQ(parseStockResponse(html, kURL).error().message(),
            "stock endpoint returned invalid JSON");
  EXPECT_EQ(parseStockResponse("", kURL).error().message(), "stock endpoint returned invalid JSON");
  EXPECT_EQ(parseStockResponse(R"({"head":{}})", kURL).error().message(),
            R"(unknown stock response format: {"head":{}})");
  std::string longBody = R"({"head":")" + std::string(300, 'y') + R"("})";
  // A body in no known shape is quoted in the message, cut to its first 200 characters.
  EXPECT_EQ(parseStockResponse(longBody, kURL).error().message(),
            "unknown stock response format: " + longBody.substr(0, 200));
  // An empty store list with no pickupMessage fallback is also an unknown format.
  EXPECT_EQ(parseStockResponse(R"({"body":{"stores":[]}})", kURL).error().message(),
            R"(unknown stock response format: {"body":{"stores":[]}})");
}

TEST(ParseStockResponseTest, LogsOneLinePerEntry) {
  ::testing::internal::CaptureStderr();
  // "soon" is not a known display, so C/A gets neither an entry nor a log line.
  MustParse(R"({"body":{"stores":[{"storeNumber":"R9","partsAvailability":{
      "A/A":{"pickupDisplay":"available"},"B/A":{"pickupDisplay":"ineligible"},
      "C/A":{"pickupDisplay":"soon"}}}]}})");
  std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find(" ✅ Store R9 Product A/A: IN STOCK (pickupDisplay=available)\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(" ❌ Store R9 Product B/A: OUT OF STOCK (pickupDisplay=ineligible)\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("C/A"), std::string::npos);
}

}  // namespace
}  // namespace pickwell
