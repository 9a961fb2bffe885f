/*
 * Reads an upload body into an Observation. The body is parsed as JSON, then a table of text
 * members is walked: each is read through ReadText, which refuses a missing member, a non-text
 * value, an oversized value, a control character, or a blank required member, and is stored
 * through its pointer to member. The area is then matched against the supported area codes. Last,
 * detected_at is parsed, floored to whole seconds and bounded on both sides, and the first failure
 * returns at once.
 */
#include "stats_service/record.h"

#include <chrono>

#include "base/json.h"
#include "base/text.h"
#include "catalog/areas.h"

namespace pickwell::stats_service {

namespace {

using namespace std::chrono_literals;

// Finds from before this (2000-01-01T00:00:00Z) are not real uploads.
constexpr int64_t kEarliestDetection = 946684800;
// A find up to this far ahead of now is accepted, to absorb a client clock running fast.
constexpr auto kClockSkewAllowed = 1h;

// One text member of an upload: its JSON key, the Observation field it fills, its byte limit, and
// whether a blank value is refused.
struct Member {
  const char* key;
  std::string Observation::*field;
  size_t maxBytes;
  bool required;
};

// Store numbers and part numbers are short codes ("R320", "MPQP4CH/A"); names
// are a few words.
constexpr Member kTextMembers[] = {
    {"area", &Observation::area, 8, true},
    {"province", &Observation::province, 128, false},
    {"city", &Observation::city, 128, false},
    {"store_number", &Observation::storeNumber, 32, true},
    {"store_name", &Observation::storeName, 128, false},
    {"model", &Observation::model, 128, true},
    {"capacity", &Observation::capacity, 32, true},
    {"color", &Observation::color, 128, true},
    {"sku", &Observation::sku, 32, true},
};

bool HasControlCharacter(std::string_view text) {
  for (unsigned char c : text) {
    // Tab and newline count too; every byte of a multi-byte UTF-8 character is 0x80 or above, so
    // those pass.
    if (c < 0x20 || c == 0x7f) return true;
  }
  return false;
}

Result<std::string> ReadText(const Json& object, const char* key, size_t maxBytes, bool required) {
  const Json* value = FindMember(object, key);
  if (!value) return Fail(Errorf("%s: missing", key));
  if (!value->is_string()) return Fail(Errorf("%s: not a text", key));
  std::string text = value->get<std::string>();
  // The limit is in bytes: a 128-byte name holds at most 42 three-byte CJK characters.
  if (text.size() > maxBytes) return Fail(Errorf("%s: longer than %d bytes", key, maxBytes));
  if (HasControlCharacter(text)) return Fail(Errorf("%s: holds a control character", key));
  // Optional members may be empty or all blanks, and the stored value is never trimmed.
  if (required && TrimSpace(text).empty()) return Fail(Errorf("%s: empty", key));
  return text;
}

bool IsAreaCode(std::string_view code) {
  for (const Area& area : SupportedAreas()) {
    if (area.ShortCode == code) return true;
  }
  return false;
}

}  // namespace

Result<Observation> ParseUpload(std::string_view body, SystemTime now) {
  auto parsed = ParseJson(body);
  if (!parsed || !parsed->is_object()) return Fail("body is not a JSON object");
  Observation o;
  for (const Member& m : kTextMembers) {
    auto text = ReadText(*parsed, m.key, m.maxBytes, m.required);
    if (!text) return Fail(text.error());
    o.*m.field = std::move(*text);
  }
  // This runs after the loop, so a missing later member is reported before a wrong area code.
  if (!IsAreaCode(o.area)) return Fail("area: not one of cn, hk, jp, sg, us, uk, au");

  auto detectedText = ReadText(*parsed, "detected_at", 64, true);
  if (!detectedText) return Fail(detectedText.error());
  auto detected = ParseRFC3339(*detectedText);
  if (!detected) return Fail("detected_at: not an RFC 3339 time");
  // Flooring keeps 12:00:59.9 at 12:00:59, so the find stays in minute 12:00 for DedupeMinute.
  o.detectedAt = std::chrono::floor<std::chrono::seconds>(*detected).time_since_epoch().count();
  if (o.detectedAt < kEarliestDetection) return Fail("detected_at: too long ago");
  if (*detected > now + kClockSkewAllowed) return Fail("detected_at: in the future");
  return o;
}

}  // namespace pickwell::stats_service
