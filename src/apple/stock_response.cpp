#include "apple/stock_response.h"

#include <initializer_list>
#include <string>
#include <vector>

#include <simdjson.h>

#include "base/log.h"
#include "base/text.h"
#include "base/url.h"

namespace pickwell {
namespace {

using simdjson::SUCCESS;
using simdjson::dom::element;
using simdjson::dom::element_type;
using simdjson::dom::object;

constexpr size_t kQuotedBodyBytes = 200;

std::optional<element> Member(element value, std::string_view key) {
  object members;
  if (value.get_object().get(members) != SUCCESS) return std::nullopt;
  element member;
  if (members.at_key(key).get(member) != SUCCESS) return std::nullopt;
  return member;
}

// The value at a dotted member path; nothing when a step is missing.
std::optional<element> AtPath(element root, std::initializer_list<std::string_view> path) {
  std::optional<element> current = root;
  for (std::string_view key : path) {
    current = Member(*current, key);
    if (!current) return std::nullopt;
  }
  return current;
}

// A value read as text: strings as they are, numbers in decimal, booleans as
// true/false, objects and lists as compact JSON; missing or null is empty.
std::string TextOf(std::optional<element> value) {
  if (!value) return "";
  switch (value->type()) {
    case element_type::STRING:
      return std::string(std::string_view(*value));
    case element_type::INT64:
      return std::to_string(int64_t(*value));
    case element_type::UINT64:
      return std::to_string(uint64_t(*value));
    case element_type::DOUBLE:
      return Sprintf("%v", double(*value));
    case element_type::BOOL:
      return bool(*value) ? "true" : "false";
    case element_type::NULL_VALUE:
      return "";
    default:
      return simdjson::minify(*value);
  }
}

// A list as the path reader sees it: missing or null is empty, a list gives
// its items, any other value is a list of that one value.
std::vector<element> ListAt(element root, std::initializer_list<std::string_view> path) {
  std::optional<element> value = AtPath(root, path);
  if (!value || value->is_null()) return {};
  if (!value->is_array()) return {*value};
  std::vector<element> items;
  for (element item : simdjson::dom::array(*value)) items.push_back(item);
  return items;
}

void Record(PickupAvailability& out, LogBatch& log, std::string_view storeNumber,
            std::string_view partNumber, std::string_view display) {
  bool available = display == "available";
  if (!available && display != "unavailable" && display != "ineligible") return;
  out[stockResultKey(storeNumber, partNumber)] = available;
  // Assembled piece by piece rather than through a format pattern: this runs
  // for every entry of every answer.
  std::string line = available ? "✅ Store " : "❌ Store ";
  line.append(storeNumber).append(" Product ").append(partNumber);
  line += available ? ": IN STOCK (pickupDisplay=" : ": OUT OF STOCK (pickupDisplay=";
  line.append(display).append(")");
  log.Add(line);
}

void TakeStores(const std::vector<element>& stores, PickupAvailability& out, LogBatch& log) {
  for (element store : stores) {
    std::string storeNumber = TextOf(Member(store, "storeNumber"));
    std::optional<element> parts = Member(store, "partsAvailability");
    if (!parts || !parts->is_object()) continue;
    for (auto [partNumber, part] : object(*parts)) {
      Record(out, log, storeNumber, partNumber, TextOf(Member(part, "pickupDisplay")));
    }
  }
}

// Shape C gives the display in one of three places, the first non-empty wins.
std::string EligibilityDisplay(element eligibility) {
  for (auto path :
       {std::initializer_list<std::string_view>{"messageTypes", "regular", "pickupDisplay"},
        std::initializer_list<std::string_view>{"pickupDisplay"},
        std::initializer_list<std::string_view>{"messageTypes", "compact", "pickupDisplay"}}) {
    std::string display = TextOf(AtPath(eligibility, path));
    if (!display.empty()) return display;
  }
  return "";
}

}  // namespace

std::optional<Error> classifyStockHTTPResponse(int status, std::string_view body) {
  switch (status) {
    case 541: {
      // Lower-casing matters only here, so other answers skip it.
      std::string lowered = ToLower(body);
      bool notFoundPage = lowered.find("page not found") != std::string::npos ||
                          lowered.find("page you\u2019re looking for") != std::string::npos ||
                          lowered.find("page you're looking for") != std::string::npos;
      return notFoundPage ? errStockRestricted : errBrowserVerification;
    }
    case 403:
    case 429:
    case 503:
      return errStockRestricted;
    default:
      return std::nullopt;
  }
}

Result<PickupAvailability> parseStockResponse(std::string_view body, std::string_view requestURL) {
  PickupAvailability out;
  LogBatch log;  // one line per entry, written together
  simdjson::dom::parser parser;
  element root;
  if (parser.parse(body.data(), body.size()).get(root) != SUCCESS) {
    return Fail("stock endpoint returned invalid JSON");
  }

  if (auto stores = ListAt(root, {"body", "stores"}); !stores.empty()) {
    TakeStores(stores, out, log);
    return out;
  }
  if (auto stores = ListAt(root, {"body", "content", "pickupMessage", "stores"}); !stores.empty()) {
    TakeStores(stores, out, log);
    return out;
  }
  if (auto eligibility = AtPath(root, {"body", "content", "pickupMessage", "pickupEligibility"})) {
    auto url = ParseURL(requestURL);
    std::string storeNumber = url ? QueryParam(url->rawQuery, "store") : "";
    if (eligibility->is_object()) {
      for (auto [partNumber, value] : object(*eligibility)) {
        Record(out, log, storeNumber, partNumber, EligibilityDisplay(value));
      }
    }
    return out;
  }
  return Fail(Errorf("unknown stock response format: %s",
                     body.substr(0, std::min(body.size(), kQuotedBodyBytes))));
}

}  // namespace pickwell
