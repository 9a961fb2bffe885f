// Where the statistics service keeps its finds: one interface, two engines.
//
//   SQLite      one file, the default; WAL so queries never wait for uploads
//   PostgreSQL  a server, for deployments that outgrow one file
//
// Both keep the same table (one row per find, unique per minute, area, store
// number and SKU) and create it on first start; the schema carries a version
// number, and a store refuses to open a schema newer than it knows. Every
// statement binds its values as parameters.
//
// Thread safety: every member may be called from any thread at the same time;
// the engines hold their connections behind their own locks.
#pragma once

#include <memory>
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
  // Stores the find unless one of the same minute, area, store and SKU is there.
  virtual Result<AddOutcome> Add(const Observation& observation) = 0;
  // The finds matching `query`, grouped by Beijing hour, city, store and product.
  virtual Result<std::vector<Tally>> Count(const TallyQuery& query) = 0;
  // The distinct products (with their areas) found in `range`.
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
