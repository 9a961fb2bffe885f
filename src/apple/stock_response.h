// Reading one pickup answer: is it a refusal (and of which kind), and if not,
// which parts can be picked up at which stores.
//
// Three answer shapes are understood, tried in this order:
//   A  body.stores                                   list of store objects
//   B  body.content.pickupMessage.stores             list of store objects
//   C  body.content.pickupMessage.pickupEligibility  part number → eligibility
// Store objects carry storeNumber and partsAvailability (part number → object
// with pickupDisplay). Shape C has no store numbers; they come from the
// request address's "store" parameter. Only the pickup display values
// "available" (true), "unavailable" and "ineligible" (false) give an entry.
// Every entry is logged as a diagnostic line.
//
// Thread safety: both functions are pure apart from the diagnostic lines and
// may be called from any thread.
#pragma once

#include <optional>
#include <string_view>

#include "apple/store_urls.h"
#include "base/error.h"

namespace pickwell {

// errStockRestricted for 403, 429, 503 and for a 541 not-found page;
// errBrowserVerification for any other 541; nothing for other statuses.
std::optional<Error> classifyStockHTTPResponse(int status, std::string_view body);

// The availability in an answer of status 200. Fails with "stock endpoint
// returned invalid JSON" or "unknown stock response format: <first 200 bytes>".
Result<PickupAvailability> parseStockResponse(std::string_view body, std::string_view requestURL);

}  // namespace pickwell
