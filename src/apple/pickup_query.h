// The pickup question as the monitoring loop sees it: an interface that
// answers either the availability or a typed failure, so the loop decides on
// the kind of failure (cool the store down or not) and never on texts.
//
// Thread safety: implementations may be called from several threads at once.
#pragma once

#include <expected>
#include <string>
#include <vector>

#include "apple/store_urls.h"
#include "base/context.h"
#include "base/error.h"
#include "catalog/records.h"

namespace pickwell {

// Why a pickup question brought no availability.
struct PickupFailure {
  enum class Kind {
    kRestricted,           // refused or rate-limited (risk control)
    kBrowserVerification,  // the store wants a human check in a browser
    kFailed,               // anything else
  };
  Kind kind = Kind::kFailed;
  std::string detail;  // the failure's message, for the person
  bool operator==(const PickupFailure&) const = default;
};

using PickupOutcome = std::expected<PickupAvailability, PickupFailure>;

// The failure of a question that failed with `error`: restricted or browser
// verification when any wrapped cause is errStockRestricted or
// errBrowserVerification, else plain; the detail is the error's message.
PickupFailure PickupFailureOf(const Error& error);

class PickupQuery {
 public:
  virtual ~PickupQuery() = default;
  // One pickup question for one store and all listed parts; ends early when
  // `ctx` does.
  virtual PickupOutcome Ask(const Context& ctx, const Area& area, const Store& store,
                            const std::vector<Product>& products) = 0;
};

}  // namespace pickwell
