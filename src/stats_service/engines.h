// The two engines behind ObservationStore (see store.h); OpenStore picks one.
#pragma once

#include <memory>
#include <string>

#include "stats_service/store.h"

namespace pickwell::stats_service {

// A SQLite file, created when missing.
Result<std::unique_ptr<ObservationStore>> OpenSqliteStore(const std::string& path);

// A PostgreSQL database reached with a libpq connection string.
Result<std::unique_ptr<ObservationStore>> OpenPostgresStore(const std::string& connInfo);

}  // namespace pickwell::stats_service
