/*
 * Chooses the storage engine: PostgreSQL with the given connection string when usePostgres is set,
 * otherwise the SQLite file. An engine that fails to open comes back as the Result's error.
 */
#include "stats_service/store.h"

#include "stats_service/engines.h"

namespace pickwell::stats_service {

Result<std::unique_ptr<ObservationStore>> OpenStore(const StoreConfig& config) {
  if (config.usePostgres) return OpenPostgresStore(config.postgresConnInfo);
  return OpenSqliteStore(config.sqliteFile);
}

}  // namespace pickwell::stats_service
