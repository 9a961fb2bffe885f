#include "stats_service/sql.h"

#include <vector>

namespace pickwell::stats_service::sql {

namespace {

// Step n brings the schema from version n to n + 1. Steps are never edited once
// released; a change is a new step.
const std::vector<std::string>& Steps() {
  static const std::vector<std::string> steps = {
      // 1: one row per find; the key is the dedupe rule, the index serves the
      // day and hour ranges of every query.
      "CREATE TABLE observations ("
      " area TEXT NOT NULL, province TEXT NOT NULL, city TEXT NOT NULL,"
      " store_number TEXT NOT NULL, store_name TEXT NOT NULL, model TEXT NOT NULL,"
      " capacity TEXT NOT NULL, color TEXT NOT NULL, sku TEXT NOT NULL,"
      " detected_at BIGINT NOT NULL, detected_minute BIGINT NOT NULL,"
      " PRIMARY KEY (area, store_number, sku, detected_minute));"
      "CREATE INDEX observations_by_time ON observations (detected_at)",
  };
  return steps;
}

}  // namespace

Result<int> MigrateSchema(int current,
                          const std::function<Result<void>(const std::string&)>& exec) {
  const int latest = static_cast<int>(Steps().size());
  if (current > latest) {
    return Fail(Errorf("the database has schema version %d; this pickwell-stats knows up to %d",
                       current, latest));
  }
  for (int version = current; version < latest; ++version) {
    if (auto r = exec(Steps()[version]); !r) {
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
