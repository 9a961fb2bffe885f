// Where the statistics service keeps its finds: one interface, two engines.
//
//   SQLite      one file, the default; WAL so queries never wait for uploads
//   PostgreSQL  a server, for deployments that outgrow one file
//
// Both keep the same tables and create them on first start: one row per find
// (unique per minute, area, store number and SKU), and running totals per
// hour, city, store and product that every insert updates in its own
// transaction, so a day's statistics read the totals rather than every find.
// The schema carries a version number, and a store refuses to open a schema
// newer than it knows. Every statement binds its values as parameters.
//
// Thread safety: every member may be called from any thread at the same time;
// the engines hold their connections behind their own locks.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"
#include "stats_service/record.h"
#include "stats_service/stats.h"

namespace pickwell::stats_service {

enum class AddOutcome { kStored, kDuplicate };

class ObservationStore {
 public:
  virtual ~ObservationStore() = default;
  // Stores each find unless one of the same minute, area, store and SKU is
  // there (or earlier in the list), in one transaction: on failure none is
  // stored. The outcomes are in the order of the finds.
  virtual Result<std::vector<AddOutcome>> AddAll(std::span<const Observation> observations) = 0;
  // The finds matching `query`, grouped by hour, city, store and product.
  // A range on whole hours is read from the running totals (one Tally per
  // hour and group); any other range from the finds themselves.
  virtual Result<std::vector<Tally>> Count(const TallyQuery& query) = 0;
  // The distinct products (with their areas) found in `range`, which must be
  // on whole hours.
  virtual Result<std::vector<ProductSeen>> ProductsSeen(const TimeRange& range) = 0;
};

// Which engine, and where.
struct StoreConfig {
  std::string sqliteFile = "pickwell-stats.db";
  bool usePostgres = false;
  std::string postgresConnInfo;  // libpq connection string; "" uses the PG* variables
};

Result<std::unique_ptr<ObservationStore>> OpenStore(const StoreConfig& config);

}  // namespace pickwell::stats_service
