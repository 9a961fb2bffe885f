// The statistics service's record of one stock find, and the reading of an
// upload into it.
//
// An upload is the JSON object the program posts: ten text members (area,
// province, city, store_number, store_name, model, capacity, color, sku,
// detected_at). Every member is checked before anything is stored, so a bad
// upload is refused whole.
//
// Thread safety: plain values and pure functions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "base/error.h"

namespace pickwell::stats_service {

struct Observation {
  std::string area;  // one of the seven area codes
  std::string province;
  std::string city;
  std::string storeNumber;
  std::string storeName;
  std::string model;
  std::string capacity;
  std::string color;
  std::string sku;
  int64_t detectedAt = 0;  // seconds since 1970-01-01 UTC
  bool operator==(const Observation&) const = default;
};

// Records of one store and SKU detected within the same minute count once.
inline int64_t DedupeMinute(const Observation& o) {
  return o.detectedAt / 60;
}

// Reads and checks an upload body. `now` bounds detected_at: a find more than
// an hour ahead of the service's clock is refused. The error message names the
// member at fault, for the client.
Result<Observation> ParseUpload(std::string_view body, SystemTime now);

}  // namespace pickwell::stats_service
