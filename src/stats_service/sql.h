// The SQL of both engines, written once with PostgreSQL's numbered
// parameters ($1, $2, ...); SQLite reads them after SqliteParameters. Where
// one engine has its own statement the comment says so: SQLite stores a burst
// of finds one statement at a time in one transaction, PostgreSQL in one
// statement, saving a round trip per find.
//
// Every outside value travels as a bound parameter: the filters of a query are
// "($n = '' OR column = $n)", so one prepared statement serves every filter
// combination.
//
// Thread safety: constants and pure functions.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace pickwell::stats_service::sql {

inline constexpr const char kCreateVersionTable[] =
    "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)";
inline constexpr const char kReadVersion[] = "SELECT coalesce(max(version), 0) FROM schema_version";
inline constexpr const char kClearVersion[] = "DELETE FROM schema_version";
inline constexpr const char kWriteVersion[] = "INSERT INTO schema_version (version) VALUES ($1)";

// SQLite, one find at a time inside the writer's transaction. Parameters: the
// ten members of the record, then the dedupe minute. Changes one row when
// stored, none for a duplicate.
inline constexpr const char kInsert[] =
    "INSERT INTO observations (area, province, city, store_number, store_name, model, capacity, "
    "color, sku, detected_at, detected_minute) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, "
    "$11) ON CONFLICT DO NOTHING";

// SQLite: counts a stored find into its hour's running total, in the
// transaction that stored it. Parameters: the hour's start, area, city, store number, store
// name, model, capacity, color, detected_at.
inline constexpr const char kAddToTally[] =
    "INSERT INTO hour_tallies (hour_start, area, city, store_number, store_name, model, capacity, "
    "color, count, last_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, 1, $9) "
    "ON CONFLICT (hour_start, area, city, store_number, store_name, model, capacity, color) "
    "DO UPDATE SET count = hour_tallies.count + 1, last_at = CASE WHEN excluded.last_at > "
    "hour_tallies.last_at THEN excluded.last_at ELSE hour_tallies.last_at END";

// PostgreSQL: a whole batch of finds in one statement (one round trip, one
// transaction), the members as arrays in the order of the finds. Stores what is
// new, adds it to the running totals, and returns the keys of the stored finds.
// Parameters: area, province, city, store number, store name, model, capacity,
// color, sku (text arrays), detected_at, dedupe minute (bigint arrays).
inline constexpr const char kAddBatchPostgres[] =
    "WITH batch AS (SELECT * FROM unnest($1::text[], $2::text[], $3::text[], $4::text[], "
    "$5::text[], $6::text[], $7::text[], $8::text[], $9::text[], $10::bigint[], $11::bigint[]) "
    "AS b(area, province, city, store_number, store_name, model, capacity, color, sku, "
    "detected_at, detected_minute)), "
    "stored AS (INSERT INTO observations (area, province, city, store_number, store_name, model, "
    "capacity, color, sku, detected_at, detected_minute) SELECT * FROM batch ON CONFLICT DO "
    "NOTHING "
    "RETURNING area, city, store_number, store_name, model, capacity, color, sku, detected_at, "
    "detected_minute), "
    "tallied AS (INSERT INTO hour_tallies (hour_start, area, city, store_number, store_name, "
    "model, "
    "capacity, color, count, last_at) SELECT detected_at / 3600 * 3600, area, city, store_number, "
    "store_name, model, capacity, color, count(*), max(detected_at) FROM stored "
    "GROUP BY 1, 2, 3, 4, 5, 6, 7, 8 "
    "ON CONFLICT (hour_start, area, city, store_number, store_name, model, capacity, color) "
    "DO UPDATE SET count = hour_tallies.count + excluded.count, "
    "last_at = greatest(hour_tallies.last_at, excluded.last_at)) "
    "SELECT area, store_number, sku, detected_minute FROM stored";

#define PICKWELL_STATS_FILTERS                                                             \
  " AND ($3 = '' OR area = $3) AND ($4 = '' OR model = $4) AND ($5 = '' OR capacity = $5)" \
  " AND ($6 = '' OR color = $6) AND ($7 = '' OR city = $7)"

// The running totals of whole hours: a day's question reads these instead of
// the finds themselves. Parameters: from, to (both on the hour), area, model,
// capacity, color, city.
inline constexpr const char kHourTallies[] =
    "SELECT hour_start, area, city, store_number, store_name, model, capacity, color, count, "
    "last_at FROM hour_tallies WHERE hour_start >= $1 AND hour_start < $2" PICKWELL_STATS_FILTERS;

// The finds of a range that pass the filters, for ranges that do not fall on
// whole hours (the last hour before now). Parameters: from, to, area, model,
// capacity, color, city.
#define PICKWELL_STATS_MATCHING \
  " FROM observations WHERE detected_at >= $1 AND detected_at < $2" PICKWELL_STATS_FILTERS

// Grouped by the server, columns as in Tally (PostgreSQL).
inline constexpr const char kCount[] =
    "SELECT (detected_at + 28800) / 3600 % 24, area, city, store_number, store_name, model, "
    "capacity, color, count(*), max(detected_at)" PICKWELL_STATS_MATCHING
    " GROUP BY 1, 2, 3, 4, 5, 6, 7, 8";

// The rows themselves, grouped by the caller (SQLite: a hash table in the
// process beats SQLite's sorting GROUP BY several times over on a day's rows).
inline constexpr const char kScan[] =
    "SELECT detected_at, area, city, store_number, store_name, model, capacity, "
    "color" PICKWELL_STATS_MATCHING;

#undef PICKWELL_STATS_MATCHING
#undef PICKWELL_STATS_FILTERS

// Parameters: from, to (both on the hour).
inline constexpr const char kProductsSeen[] =
    "SELECT DISTINCT area, model, capacity, color FROM hour_tallies "
    "WHERE hour_start >= $1 AND hour_start < $2";

// Brings a schema at version `current` (0: none yet) to the latest by running
// the missing steps through `exec`; the new version is returned for the caller
// to record in the same transaction. A newer schema than this build knows is
// refused, so an old service never writes into a database it does not
// understand.
enum class Dialect { kSqlite, kPostgres };
Result<int> MigrateSchema(int current, Dialect dialect,
                          const std::function<Result<void>(const std::string&)>& exec);

// "$1" → "?1": the same numbered parameters in SQLite's spelling.
std::string SqliteParameters(std::string_view statement);

}  // namespace pickwell::stats_service::sql
