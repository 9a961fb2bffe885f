// PostgreSQL engine: a small pool of libpq connections (one per request under
// way, up to kMaxConnections), each used by one thread at a time. A connection
// that breaks is dropped and the next request opens a new one, so a database
// restart costs the requests under way, not the service.
#include <libpq-fe.h>

#include <memory>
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

Result<Connection> Connect(const std::string& connInfo) {
  Connection conn(PQconnectdb(connInfo.c_str()));
  if (!conn) return Fail("postgres: out of memory");
  if (PQstatus(conn.get()) != CONNECTION_OK) return Fail(PostgresError(conn.get(), "connect"));
  // Notices ("relation already exists, skipping") are not for the service's log.
  PQsetNoticeProcessor(
      conn.get(), [](void*, const char*) {}, nullptr);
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

// Statements without parameters; may hold several, separated by ";".
Result<void> Exec(PGconn* conn, const std::string& statements) {
  Rows rows(PQexec(conn, statements.c_str()));
  ExecStatusType status = rows ? PQresultStatus(rows.get()) : PGRES_FATAL_ERROR;
  if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
    return Fail(PostgresError(conn, "exec"));
  }
  return {};
}

std::string Text(PGresult* rows, int row, int column) {
  return std::string(PQgetvalue(rows, row, column), PQgetlength(rows, row, column));
}

int64_t Int(PGresult* rows, int row, int column) {
  return std::strtoll(PQgetvalue(rows, row, column), nullptr, 10);
}

Result<void> CreateSchema(PGconn* conn) {
  if (auto r = Exec(conn, "BEGIN"); !r) return r;
  auto migrate = [&]() -> Result<void> {
    if (auto r = Exec(conn, kSchemaLock); !r) return r;
    if (auto r = Exec(conn, sql::kCreateVersionTable); !r) return r;
    auto read = Run(conn, sql::kReadVersion, {});
    if (!read) return Fail(read.error());
    int current = static_cast<int>(Int(read->get(), 0, 0));
    auto latest = sql::MigrateSchema(current, [&](const std::string& s) { return Exec(conn, s); });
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

  Result<AddOutcome> Add(const Observation& o) override {
    return WithConnection([&](PGconn* conn) -> Result<AddOutcome> {
      auto rows =
          Run(conn, sql::kInsert,
              {o.area, o.province, o.city, o.storeNumber, o.storeName, o.model, o.capacity, o.color,
               o.sku, std::to_string(o.detectedAt), std::to_string(DedupeMinute(o))});
      if (!rows) return Fail(rows.error());
      return std::string_view(PQcmdTuples(rows->get())) == "1" ? AddOutcome::kStored
                                                               : AddOutcome::kDuplicate;
    });
  }

  Result<std::vector<Tally>> Count(const TallyQuery& q) override {
    return WithConnection([&](PGconn* conn) -> Result<std::vector<Tally>> {
      auto rows = Run(conn, sql::kCount,
                      {std::to_string(q.range.from), std::to_string(q.range.to), q.area, q.model,
                       q.capacity, q.color, q.city});
      if (!rows) return Fail(rows.error());
      PGresult* r = rows->get();
      std::vector<Tally> tallies;
      tallies.reserve(PQntuples(r));
      for (int i = 0; i < PQntuples(r); ++i) {
        tallies.push_back(Tally{.hour = static_cast<int>(Int(r, i, 0)),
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
