// SQLite engine: one writer connection behind a lock, and a pool of reader
// connections. In WAL mode readers see the last committed state and never
// block the writer, so panel queries and upload bursts do not wait for each
// other.
//
// synchronous=NORMAL: commits do not wait for the disk, only checkpoints do.
// A crash of the service loses nothing; a power cut or a crash of the machine
// may lose the last commits (never the file's integrity). That is the right
// trade for this data: each find is one anonymous count among many, and a
// find and its running totals are in one transaction, so whatever survives
// still adds up.
#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/thread_annotations.h"
#include "stats_service/engines.h"
#include "stats_service/sql.h"

namespace pickwell::stats_service {

namespace {

constexpr int kBusyTimeoutMs = 10000;

struct CloseDb {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct Finalize {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Db = std::unique_ptr<sqlite3, CloseDb>;
using Statement = std::unique_ptr<sqlite3_stmt, Finalize>;

Error SqliteError(sqlite3* db, std::string_view doing) {
  return Errorf("sqlite: %s: %s", std::string(doing), sqlite3_errmsg(db));
}

Result<void> Exec(sqlite3* db, const std::string& statement) {
  if (sqlite3_exec(db, statement.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
    return Fail(SqliteError(db, "exec"));
  }
  return {};
}

Result<Db> Connect(const std::string& path, int flags) {
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &raw, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  Db db(raw);
  if (rc != SQLITE_OK) {
    return Fail(
        Errorf("sqlite: cannot open %s: %s", path, raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)));
  }
  sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
  return db;
}

Result<Statement> Prepare(sqlite3* db, const char* statement) {
  std::string text = sql::SqliteParameters(statement);
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v3(db, text.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr) !=
      SQLITE_OK) {
    return Fail(SqliteError(db, "prepare"));
  }
  return Statement(raw);
}

// Binds texts (kept alive by the caller until the statement is reset) and
// whole numbers in order, starting at parameter 1.
class Binder {
 public:
  explicit Binder(sqlite3_stmt* statement) : statement_(statement) {}
  Binder& Text(const std::string& value) {
    ok_ &= sqlite3_bind_text(statement_, ++index_, value.data(), static_cast<int>(value.size()),
                             SQLITE_STATIC) == SQLITE_OK;
    return *this;
  }
  Binder& Int(int64_t value) {
    ok_ &= sqlite3_bind_int64(statement_, ++index_, value) == SQLITE_OK;
    return *this;
  }
  bool ok() const { return ok_; }

 private:
  sqlite3_stmt* statement_;
  int index_ = 0;
  bool ok_ = true;
};

std::string Column(sqlite3_stmt* statement, int column) {
  auto text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  return text ? std::string(text, sqlite3_column_bytes(statement, column)) : std::string();
}

// Binds the range and filters of a query, in the order of the statements that
// count (kHourTallies, kScan).
bool BindQuery(sqlite3_stmt* statement, const TallyQuery& q) {
  Binder bind(statement);
  bind.Int(q.range.from).Int(q.range.to);
  bind.Text(q.area).Text(q.model).Text(q.capacity).Text(q.color).Text(q.city);
  return bind.ok();
}

// The group of a counting row: columns 1 to 7 are area, city, store number,
// store name, model, capacity and color.
Tally GroupOf(sqlite3_stmt* row, int hour) {
  return Tally{.hour = hour,
               .area = Column(row, 1),
               .city = Column(row, 2),
               .storeNumber = Column(row, 3),
               .storeName = Column(row, 4),
               .model = Column(row, 5),
               .capacity = Column(row, 6),
               .color = Column(row, 7)};
}

// Steps a bound query to its end, calling `row` for every row; always resets
// the statement so it can be used again.
template <typename Row>
Result<void> RunQuery(sqlite3* db, sqlite3_stmt* statement, Row row) {
  int rc;
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) row(statement);
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
  if (rc != SQLITE_DONE) return Fail(SqliteError(db, "query"));
  return {};
}

Result<void> CreateSchema(sqlite3* db) {
  if (auto r = Exec(db, "BEGIN IMMEDIATE"); !r) return r;
  auto migrate = [&]() -> Result<void> {
    if (auto r = Exec(db, sql::kCreateVersionTable); !r) return r;
    auto read = Prepare(db, sql::kReadVersion);
    if (!read) return Fail(read.error());
    int current = 0;
    if (auto r =
            RunQuery(db, read->get(), [&](sqlite3_stmt* s) { current = sqlite3_column_int(s, 0); });
        !r) {
      return r;
    }
    auto latest = sql::MigrateSchema(current, sql::Dialect::kSqlite,
                                     [&](const std::string& s) { return Exec(db, s); });
    if (!latest) return Fail(latest.error());
    if (*latest == current) return {};
    auto write = Prepare(db, sql::kWriteVersion);
    if (!write) return Fail(write.error());
    Binder(write->get()).Int(*latest);
    if (auto r = Exec(db, sql::kClearVersion); !r) return r;
    return RunQuery(db, write->get(), [](sqlite3_stmt*) {});
  }();
  if (!migrate) {
    (void)Exec(db, "ROLLBACK");
    return migrate;
  }
  return Exec(db, "COMMIT");
}

// A read-only connection with its statements prepared once.
struct Reader {
  Db db;
  Statement hourTallies;
  Statement scan;
  Statement productsSeen;
};

class SqliteStore : public ObservationStore {
 public:
  static Result<std::unique_ptr<ObservationStore>> Open(const std::string& path) {
    auto db = Connect(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!db) return Fail(db.error());
    for (const char* pragma : {"PRAGMA journal_mode = WAL", "PRAGMA synchronous = NORMAL"}) {
      if (auto r = Exec(db->get(), pragma); !r) return Fail(r.error());
    }
    if (auto r = CreateSchema(db->get()); !r) return Fail(r.error());
    auto insert = Prepare(db->get(), sql::kInsert);
    if (!insert) return Fail(insert.error());
    auto addToTally = Prepare(db->get(), sql::kAddToTally);
    if (!addToTally) return Fail(addToTally.error());
    return std::unique_ptr<ObservationStore>(
        new SqliteStore(path, std::move(*db), std::move(*insert), std::move(*addToTally)));
  }

  ~SqliteStore() override {
    std::lock_guard lock(readersMu_);
    idleReaders_.clear();
  }

  Result<std::vector<AddOutcome>> AddAll(std::span<const Observation> observations) override {
    std::lock_guard lock(writerMu_);
    sqlite3* db = writer_.get();
    if (auto r = Exec(db, "BEGIN IMMEDIATE"); !r) return Fail(r.error());
    std::vector<AddOutcome> outcomes;
    for (const Observation& o : observations) {
      auto outcome = AddOne(o);
      if (!outcome) {
        (void)Exec(db, "ROLLBACK");
        return Fail(outcome.error());
      }
      outcomes.push_back(*outcome);
    }
    if (auto r = Exec(db, "COMMIT"); !r) {
      (void)Exec(db, "ROLLBACK");
      return Fail(r.error());
    }
    return outcomes;
  }

  Result<std::vector<Tally>> Count(const TallyQuery& q) override {
    return WithReader([&](Reader& reader) -> Result<std::vector<Tally>> {
      if (OnWholeHours(q.range)) return ReadHourTallies(reader, q);
      sqlite3_stmt* s = reader.scan.get();
      if (!BindQuery(s, q)) return Fail(SqliteError(reader.db.get(), "bind"));
      std::vector<Tally> tallies;
      std::unordered_map<std::string, size_t> index;  // group key → position in tallies
      std::string key;
      auto r = RunQuery(reader.db.get(), s, [&](sqlite3_stmt* row) {
        const int64_t at = sqlite3_column_int64(row, 0);
        key.assign(1, static_cast<char>(BeijingHour(at)));
        for (int column = 1; column <= 7; ++column) {
          key.append(reinterpret_cast<const char*>(sqlite3_column_text(row, column)),
                     sqlite3_column_bytes(row, column));
          key.push_back('\0');
        }
        auto [it, added] = index.try_emplace(key, tallies.size());
        if (added) tallies.push_back(GroupOf(row, BeijingHour(at)));
        Tally& t = tallies[it->second];
        ++t.count;
        t.lastAt = std::max(t.lastAt, at);
      });
      if (!r) return Fail(r.error());
      return tallies;
    });
  }

  Result<std::vector<ProductSeen>> ProductsSeen(const TimeRange& range) override {
    return WithReader([&](Reader& reader) -> Result<std::vector<ProductSeen>> {
      sqlite3_stmt* s = reader.productsSeen.get();
      if (!Binder(s).Int(range.from).Int(range.to).ok()) {
        return Fail(SqliteError(reader.db.get(), "bind"));
      }
      std::vector<ProductSeen> products;
      auto r = RunQuery(reader.db.get(), s, [&](sqlite3_stmt* row) {
        products.push_back(ProductSeen{.area = Column(row, 0),
                                       .model = Column(row, 1),
                                       .capacity = Column(row, 2),
                                       .color = Column(row, 3)});
      });
      if (!r) return Fail(r.error());
      return products;
    });
  }

 private:
  SqliteStore(std::string path, Db writer, Statement insert, Statement addToTally)
      : path_(std::move(path)),
        writer_(std::move(writer)),
        insert_(std::move(insert)),
        addToTally_(std::move(addToTally)) {}

  // Inside the writer's transaction.
  Result<AddOutcome> AddOne(const Observation& o) REQUIRES(writerMu_) {
    sqlite3* db = writer_.get();
    Binder insert(insert_.get());
    insert.Text(o.area).Text(o.province).Text(o.city).Text(o.storeNumber).Text(o.storeName);
    insert.Text(o.model).Text(o.capacity).Text(o.color).Text(o.sku);
    insert.Int(o.detectedAt).Int(DedupeMinute(o));
    if (!insert.ok()) return Fail(SqliteError(db, "bind"));
    if (auto r = RunQuery(db, insert_.get(), [](sqlite3_stmt*) {}); !r) return Fail(r.error());
    if (sqlite3_changes(db) == 0) return AddOutcome::kDuplicate;

    Binder tally(addToTally_.get());
    tally.Int(HourStart(o.detectedAt)).Text(o.area).Text(o.city).Text(o.storeNumber);
    tally.Text(o.storeName).Text(o.model).Text(o.capacity).Text(o.color).Int(o.detectedAt);
    if (!tally.ok()) return Fail(SqliteError(db, "bind"));
    if (auto r = RunQuery(db, addToTally_.get(), [](sqlite3_stmt*) {}); !r) {
      return Fail(r.error());
    }
    return AddOutcome::kStored;
  }

  static Result<std::vector<Tally>> ReadHourTallies(Reader& reader, const TallyQuery& q) {
    sqlite3_stmt* s = reader.hourTallies.get();
    if (!BindQuery(s, q)) return Fail(SqliteError(reader.db.get(), "bind"));
    std::vector<Tally> tallies;
    auto r = RunQuery(reader.db.get(), s, [&](sqlite3_stmt* row) {
      Tally& t = tallies.emplace_back(GroupOf(row, BeijingHour(sqlite3_column_int64(row, 0))));
      t.count = sqlite3_column_int64(row, 8);
      t.lastAt = sqlite3_column_int64(row, 9);
    });
    if (!r) return Fail(r.error());
    return tallies;
  }

  // Runs `use` with an idle reader, opening one when none is idle.
  template <typename Use>
  auto WithReader(Use use) -> decltype(use(std::declval<Reader&>())) {
    std::unique_ptr<Reader> reader;
    {
      std::lock_guard lock(readersMu_);
      if (!idleReaders_.empty()) {
        reader = std::move(idleReaders_.back());
        idleReaders_.pop_back();
      }
    }
    if (!reader) {
      auto opened = OpenReader();
      if (!opened) return Fail(opened.error());
      reader = std::move(*opened);
    }
    auto result = use(*reader);
    std::lock_guard lock(readersMu_);
    idleReaders_.push_back(std::move(reader));
    return result;
  }

  Result<std::unique_ptr<Reader>> OpenReader() {
    auto db = Connect(path_, SQLITE_OPEN_READONLY);
    if (!db) return Fail(db.error());
    auto hourTallies = Prepare(db->get(), sql::kHourTallies);
    if (!hourTallies) return Fail(hourTallies.error());
    auto scan = Prepare(db->get(), sql::kScan);
    if (!scan) return Fail(scan.error());
    auto products = Prepare(db->get(), sql::kProductsSeen);
    if (!products) return Fail(products.error());
    return std::make_unique<Reader>(
        Reader{std::move(*db), std::move(*hourTallies), std::move(*scan), std::move(*products)});
  }

  const std::string path_;

  // State below is guarded by writerMu_.
  Mutex writerMu_;
  Db writer_ GUARDED_BY(writerMu_);
  Statement insert_ GUARDED_BY(writerMu_);
  Statement addToTally_ GUARDED_BY(writerMu_);

  // State below is guarded by readersMu_.
  Mutex readersMu_;
  std::vector<std::unique_ptr<Reader>> idleReaders_ GUARDED_BY(readersMu_);
};

}  // namespace

Result<std::unique_ptr<ObservationStore>> OpenSqliteStore(const std::string& path) {
  return SqliteStore::Open(path);
}

}  // namespace pickwell::stats_service
