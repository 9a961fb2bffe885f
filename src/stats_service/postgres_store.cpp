// PostgreSQL engine: a small pool of libpq connections (one per request under
// way, up to kMaxConnections), each used by one thread at a time. A connection
// that breaks is dropped and the next request opens a new one, so a database
// restart costs the requests under way, not the service.
//
// synchronous_commit=off, for the reason SQLite runs with synchronous=NORMAL:
// a commit does not wait for the disk, so a burst of uploads is not held to
// one disk flush per commit. A crash of the database server or its machine
// may lose the last fraction of a second of finds, never the database's
// integrity, and a find and its running totals are committed together.
#include <libpq-fe.h>

#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include "base/thread_annotations.h"
#include "stats_service/engines.h"
#include "stats_service/sql.h"

namespace pickwell::stats_service {

namespace {

constexpr size_t kMaxConnections = 16;
// Serialises schema creation between services starting at once on one database.
constexpr const char kSchemaLock[] = "SELECT pg_advisory_xact_lock(8787)";

struct Finish {
  void operator()(PGconn* conn) const { PQfinish(conn); }
};
struct Clear {
  void operator()(PGresult* result) const { PQclear(result); }
};
using Connection = std::unique_ptr<PGconn, Finish>;
using Rows = std::unique_ptr<PGresult, Clear>;

// The first line of libpq's message; the rest is detail for a person at a psql prompt.
Error PostgresError(PGconn* conn, std::string_view doing) {
  std::string message = PQerrorMessage(conn);
  message = message.substr(0, message.find('\n'));
  return Errorf("postgres: %s: %s", std::string(doing), message);
}

// Statements without parameters; may hold several, separated by ";".
Result<void> Exec(PGconn* conn, const std::string& statements) {
  Rows rows(PQexec(conn, statements.c_str()));
  ExecStatusType status = rows ? PQresultStatus(rows.get()) : PGRES_FATAL_ERROR;
  if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
    return Fail(PostgresError(conn, "exec"));
  }
  return {};
}

Result<Connection> Connect(const std::string& connInfo) {
  Connection conn(PQconnectdb(connInfo.c_str()));
  if (!conn) return Fail("postgres: out of memory");
  if (PQstatus(conn.get()) != CONNECTION_OK) return Fail(PostgresError(conn.get(), "connect"));
  // Notices ("relation already exists, skipping") are not for the service's log.
  PQsetNoticeProcessor(
      conn.get(), [](void*, const char*) {}, nullptr);
  // Commits do not wait for the log to reach the disk (see the top of the file).
  if (auto r = Exec(conn.get(), "SET synchronous_commit = off"); !r) return Fail(r.error());
  return conn;
}

// Runs a statement with text parameters; fails unless it returns rows or completes.
Result<Rows> Run(PGconn* conn, const char* statement, const std::vector<std::string>& params) {
  std::vector<const char*> values;
  for (const std::string& p : params) values.push_back(p.c_str());
  Rows rows(PQexecParams(conn, statement, static_cast<int>(values.size()), nullptr, values.data(),
                         nullptr, nullptr, 0));
  ExecStatusType status = rows ? PQresultStatus(rows.get()) : PGRES_FATAL_ERROR;
  if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
    return Fail(PostgresError(conn, "query"));
  }
  return rows;
}

std::string Text(PGresult* rows, int row, int column) {
  return std::string(PQgetvalue(rows, row, column), PQgetlength(rows, row, column));
}

int64_t Int(PGresult* rows, int row, int column) {
  return std::strtoll(PQgetvalue(rows, row, column), nullptr, 10);
}

// An array parameter in PostgreSQL's text form: {"a","b \"c\""}. Numbers
// go as texts too: a quoted element reads as any element type.
std::string ArrayLiteral(const std::vector<std::string>& texts) {
  std::string out = "{";
  for (const std::string& text : texts) {
    if (out.size() > 1) out += ',';
    out += '"';
    for (char c : text) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    out += '"';
  }
  return out + "}";
}

Result<void> CreateSchema(PGconn* conn) {
  if (auto r = Exec(conn, "BEGIN"); !r) return r;
  auto migrate = [&]() -> Result<void> {
    if (auto r = Exec(conn, kSchemaLock); !r) return r;
    if (auto r = Exec(conn, sql::kCreateVersionTable); !r) return r;
    auto read = Run(conn, sql::kReadVersion, {});
    if (!read) return Fail(read.error());
    int current = static_cast<int>(Int(read->get(), 0, 0));
    auto latest = sql::MigrateSchema(current, sql::Dialect::kPostgres,
                                     [&](const std::string& s) { return Exec(conn, s); });
    if (!latest) return Fail(latest.error());
    if (*latest == current) return {};
    if (auto r = Exec(conn, sql::kClearVersion); !r) return r;
    auto write = Run(conn, sql::kWriteVersion, {std::to_string(*latest)});
    if (!write) return Fail(write.error());
    return {};
  }();
  if (!migrate) {
    (void)Exec(conn, "ROLLBACK");
    return migrate;
  }
  return Exec(conn, "COMMIT");
}

class PostgresStore : public ObservationStore {
 public:
  static Result<std::unique_ptr<ObservationStore>> Open(const std::string& connInfo) {
    auto conn = Connect(connInfo);
    if (!conn) return Fail(conn.error());
    if (auto r = CreateSchema(conn->get()); !r) return Fail(r.error());
    auto store = std::unique_ptr<PostgresStore>(new PostgresStore(connInfo));
    {
      MutexLock lock(store->mu_);
      store->idle_.push_back(std::move(*conn));
      store->open_ = 1;
    }
    return std::unique_ptr<ObservationStore>(std::move(store));
  }

  Result<std::vector<AddOutcome>> AddAll(std::span<const Observation> observations) override {
    // One array per parameter of the statement, in its order.
    std::vector<std::vector<std::string>> members(11);
    for (const Observation& o : observations) {
      size_t m = 0;
      for (std::string text :
           {o.area, o.province, o.city, o.storeNumber, o.storeName, o.model, o.capacity, o.color,
            o.sku, std::to_string(o.detectedAt), std::to_string(DedupeMinute(o))}) {
        members[m++].push_back(std::move(text));
      }
    }
    std::vector<std::string> params;
    for (const auto& texts : members) params.push_back(ArrayLiteral(texts));
    return WithConnection([&](PGconn* conn) -> Result<std::vector<AddOutcome>> {
      auto rows = Run(conn, sql::kAddBatchPostgres, params);
      if (!rows) return Fail(rows.error());
      // The first find of each stored key is the stored one; the rest repeat it.
      PGresult* r = rows->get();
      std::set<std::tuple<std::string, std::string, std::string, int64_t>> stored;
      for (int i = 0; i < PQntuples(r); ++i) {
        stored.emplace(Text(r, i, 0), Text(r, i, 1), Text(r, i, 2), Int(r, i, 3));
      }
      std::vector<AddOutcome> outcomes;
      for (const Observation& o : observations) {
        const bool first = stored.erase({o.area, o.storeNumber, o.sku, DedupeMinute(o)}) == 1;
        outcomes.push_back(first ? AddOutcome::kStored : AddOutcome::kDuplicate);
      }
      return outcomes;
    });
  }

  Result<std::vector<Tally>> Count(const TallyQuery& q) override {
    return WithConnection([&](PGconn* conn) -> Result<std::vector<Tally>> {
      // Both statements give the same columns; the totals give an hour's start
      // where the grouping of the finds gives the hour of the day.
      const bool wholeHours = OnWholeHours(q.range);
      auto rows = Run(conn, wholeHours ? sql::kHourTallies : sql::kCount,
                      {std::to_string(q.range.from), std::to_string(q.range.to), q.area, q.model,
                       q.capacity, q.color, q.city});
      if (!rows) return Fail(rows.error());
      PGresult* r = rows->get();
      std::vector<Tally> tallies;
      tallies.reserve(PQntuples(r));
      for (int i = 0; i < PQntuples(r); ++i) {
        const int64_t hour = Int(r, i, 0);
        tallies.push_back(Tally{.hour = wholeHours ? BeijingHour(hour) : static_cast<int>(hour),
                                .area = Text(r, i, 1),
                                .city = Text(r, i, 2),
                                .storeNumber = Text(r, i, 3),
                                .storeName = Text(r, i, 4),
                                .model = Text(r, i, 5),
                                .capacity = Text(r, i, 6),
                                .color = Text(r, i, 7),
                                .count = Int(r, i, 8),
                                .lastAt = Int(r, i, 9)});
      }
      return tallies;
    });
  }

  Result<std::vector<ProductSeen>> ProductsSeen(const TimeRange& range) override {
    return WithConnection([&](PGconn* conn) -> Result<std::vector<ProductSeen>> {
      auto rows =
          Run(conn, sql::kProductsSeen, {std::to_string(range.from), std::to_string(range.to)});
      if (!rows) return Fail(rows.error());
      PGresult* r = rows->get();
      std::vector<ProductSeen> products;
      for (int i = 0; i < PQntuples(r); ++i) {
        products.push_back(ProductSeen{.area = Text(r, i, 0),
                                       .model = Text(r, i, 1),
                                       .capacity = Text(r, i, 2),
                                       .color = Text(r, i, 3)});
      }
      return products;
    });
  }

 private:
  explicit PostgresStore(std::string connInfo) : connInfo_(std::move(connInfo)) {}

  // Runs `use` on a pooled connection; waits while all kMaxConnections are busy.
  template <typename Use>
  auto WithConnection(Use use) -> decltype(use(nullptr)) {
    Connection conn;
    {
      MutexLock lock(mu_);
      while (idle_.empty() && open_ >= kMaxConnections) available_.Wait(mu_);
      if (!idle_.empty()) {
        conn = std::move(idle_.back());
        idle_.pop_back();
      } else {
        ++open_;
      }
    }
    if (!conn) {
      auto opened = Connect(connInfo_);
      if (!opened) {
        GiveBack(nullptr);
        return Fail(opened.error());
      }
      conn = std::move(*opened);
    }
    auto result = use(conn.get());
    GiveBack(std::move(conn));
    return result;
  }

  // Returns a connection to the pool; a broken one (or none) frees its place.
  void GiveBack(Connection conn) {
    MutexLock lock(mu_);
    if (conn && PQstatus(conn.get()) == CONNECTION_OK) {
      idle_.push_back(std::move(conn));
    } else {
      --open_;
    }
    available_.NotifyOne();
  }

  const std::string connInfo_;
  CondVar available_;

  // State below is guarded by mu_.
  Mutex mu_;
  std::vector<Connection> idle_ GUARDED_BY(mu_);
  size_t open_ GUARDED_BY(mu_) = 0;  // idle and in use
};

}  // namespace

Result<std::unique_ptr<ObservationStore>> OpenPostgresStore(const std::string& connInfo) {
  return PostgresStore::Open(connInfo);
}

}  // namespace pickwell::stats_service
