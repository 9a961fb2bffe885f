/*
 * Maps a pickup error to a failure kind; restriction is checked first, so an error wrapping both
 * causes counts as restricted.
 */
#include "apple/pickup_query.h"

namespace pickwell {

PickupFailure PickupFailureOf(const Error& error) {
  PickupFailure failure{.kind = PickupFailure::Kind::kFailed, .detail = error.message()};
  if (error.Is(errStockRestricted)) {
    failure.kind = PickupFailure::Kind::kRestricted;
  } else if (error.Is(errBrowserVerification)) {
    failure.kind = PickupFailure::Kind::kBrowserVerification;
  }
  return failure;
}

}  // namespace pickwell
