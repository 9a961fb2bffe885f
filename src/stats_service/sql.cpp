#include "stats_service/sql.h"

#include <vector>

namespace pickwell::stats_service::sql {

namespace {

// Step n brings the schema from version n to n + 1. Steps are never edited once
// released; a change is a new step.
std::vector<std::string> Steps(Dialect dialect) {
  // SQLite keeps a table without rowid in the order of its key, so the rows
  // of a range are read in one pass instead of a key lookup each.
  const std::string keyOrdered = dialect == Dialect::kSqlite ? " WITHOUT ROWID" : "";
  return {
      // 1: one row per find; the key is the dedupe rule, the index serves the
      // day and hour ranges of every query.
      "CREATE TABLE observations ("
      " area TEXT NOT NULL, province TEXT NOT NULL, city TEXT NOT NULL,"
      " store_number TEXT NOT NULL, store_name TEXT NOT NULL, model TEXT NOT NULL,"
      " capacity TEXT NOT NULL, color TEXT NOT NULL, sku TEXT NOT NULL,"
      " detected_at BIGINT NOT NULL, detected_minute BIGINT NOT NULL,"
      " PRIMARY KEY (area, store_number, sku, detected_minute));"
      "CREATE INDEX observations_by_time ON observations (detected_at)",
      // 2: running totals per hour, city, store and product, kept in step with
      // the finds by every insert, so a day's statistics read a few rows per
      // store and hour instead of every find. Filled from the finds already there.
      "CREATE TABLE hour_tallies ("
      " hour_start BIGINT NOT NULL, area TEXT NOT NULL, city TEXT NOT NULL,"
      " store_number TEXT NOT NULL, store_name TEXT NOT NULL, model TEXT NOT NULL,"
      " capacity TEXT NOT NULL, color TEXT NOT NULL, count BIGINT NOT NULL,"
      " last_at BIGINT NOT NULL,"
      " PRIMARY KEY (hour_start, area, city, store_number, store_name, model, capacity, color))" +
          keyOrdered +
          ";"
          "INSERT INTO hour_tallies SELECT detected_at / 3600 * 3600, area, city, store_number,"
          " store_name, model, capacity, color, count(*), max(detected_at) FROM observations"
          " GROUP BY 1, 2, 3, 4, 5, 6, 7, 8",
  };
}

}  // namespace

Result<int> MigrateSchema(int current, Dialect dialect,
                          const std::function<Result<void>(const std::string&)>& exec) {
  const std::vector<std::string> steps = Steps(dialect);
  const int latest = static_cast<int>(steps.size());
  if (current > latest) {
    return Fail(Errorf("the database has schema version %d; this pickwell-stats knows up to %d",
                       current, latest));
  }
  for (int version = current; version < latest; ++version) {
    if (auto r = exec(steps[version]); !r) {
      return Fail(Errorf("creating schema version %d: %w", version + 1, r.error()));
    }
  }
  return latest;
}

std::string SqliteParameters(std::string_view statement) {
  std::string out(statement);
  for (char& c : out) {
    if (c == '$') c = '?';
  }
  return out;
}

}  // namespace pickwell::stats_service::sql
