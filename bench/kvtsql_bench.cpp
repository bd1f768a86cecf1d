// SQL over the page store beside SQLite's own tables: on 1,000,000 rows
// (KVT_BENCH_ROWS to change it) of (C1 INTEGER key with a unique index,
// C2 VARCHAR(20), C3 INTEGER) in both, a prepared point SELECT by the
// unique index, a range SELECT of 1,000 rows, a COUNT(*)/SUM full scan, and
// 100,000 single-row INSERTs in one unit of work with its commit, against
// SQLite running the same statements on the same rows in its own tables
// and indexes with synchronous=FULL. Both sides get the same cache memory,
// 128 MiB: BUFFPAGE of 32,768 pages of 4 KiB, SQLite's cache_size of
// 131,072 KiB (the database defaults, 1 MiB and 2 MiB, would measure the
// engine's direct reads from disk against SQLite's reads from the
// operating system's file cache). In alternating rounds; the ratios are
// printed at the end (goal: at least 0.5 for each).
// Usage: bench_kvtsql [benchmark flags].
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "ScratchFolder.h"
#include "benchratio.h"
#include "cfgfile.h"
#include "instlayout.h"
#include "kvtsql.h"
#include "sqlp.h"

namespace {

// The work itself stands in the argument of many calls, so it runs in every build, unlike the
// argument of an assert under NDEBUG. A failure ends the process at once, with no destructors run,
// because a rate measured on a failed statement would mean nothing.
void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "bench_kvtsql: %s failed\n", what);
        std::abort();
    }
}

// Text that atoi reads as zero or less, such as "abc" or "-5", falls back to 1,000,000. The
// environment is read again at each call, so the variable has to stay the same during a run: the
// load, the random keys and the expected counts all rest on it.
int rows() {
    const char* text = std::getenv("KVT_BENCH_ROWS");
    return text && std::atoi(text) > 0 ? std::atoi(text) : 1000000;
}

constexpr int32_t kCachePages = 32768;  // of 4 KiB: the cache memory of each side

// C1 is not declared PRIMARY KEY, which in SQLite would make it the rowid itself. With a separate
// unique index both sides have an index to go through to reach a row.
constexpr const char* kTable = "CREATE TABLE T (C1 INTEGER NOT NULL, C2 VARCHAR(20), C3 INTEGER)";
constexpr const char* kIndex = "CREATE UNIQUE INDEX TI ON T (C1)";

// Owns one database from creation to close: storage, database, agent, log, catalog and session are
// opened in that order, each handle feeding later calls, and closed in reverse. Statements from
// prepare() belong to the caller, who finalizes them while the session is still open.
class Engine {
public:
    Engine() {
        const std::string db = folder_.folder("db");
        check(kvtCatalogCreateDatabase(db.c_str(), "BENCH") == 0, "the database");
        using namespace kvt::inst;
        // The file is written before the storage and the database are opened, so that BUFFPAGE is
        // already in place at the open.
        ConfigBlock config(ConfigScope::Database);  // the defaults: a new database has no db.cfg yet
        check(config.setBinary(SQLF_DBTN_BUFFPAGE, &kCachePages, sizeof kCachePages) == 0 &&
                  writeConfig(db + "/" + kDbCfgFile, config) == 0,
              "BUFFPAGE");
        // The && chain stops at the first failure, so no call gets a handle that an earlier one
        // did not fill.
        check(kvtStorageOpen(db.c_str(), &globals_) == 0 && sqldOpenDatabase(db.c_str(), globals_, &dm_) == 0 &&
                  sqldInitAgent(agent(), dm_) == 0 && kvtLogOpen(dm_) == 0 && kvtCatalogOpen(dm_, &catalog_) == 0,
              "the open");
        check(kvtSqlSessionOpen(catalog_, agent(), "bench", &session_) == 0, "the session");
    }
    ~Engine() {
        kvtSqlSessionClose(session_);
        kvtCatalogClose(catalog_);
        kvtLogClose(dm_);
        sqldTermAgent(agent());
        sqldCloseDatabase(dm_);
        kvtStorageClose(globals_);
    }
    // Does not commit: callers end the unit of work with commit(), also after CREATE TABLE and
    // CREATE INDEX.
    void exec(const std::string& sql) {
        sqlca ca{};
        check(kvtSqlExecute(session_, sql.c_str(), &ca) == 0, sql.c_str());
    }
    KVT_SQL_STMT* prepare(const std::string& sql) {
        sqlca ca{};
        KVT_SQL_STMT* st = nullptr;
        check(kvtSqlPrepare(session_, sql.data(), uint32_t(sql.size()), &st, &ca) == 0, sql.c_str());
        return st;
    }
    // Runs a prepared statement with integer parameters; answers its rows.
    int64_t run(KVT_SQL_STMT* st, std::initializer_list<int64_t> params) {
        // The handle is used again for run after run, so it is put back to its start before new
        // values are bound.
        kvtSqlReset(st);
        // Parameters are numbered from 1, in the order of the list.
        int i = 1;
        for (const int64_t p : params) kvtSqlBindInt64(st, i++, p);
        sqlca ca{};
        int64_t n = 0;
        int rc = 0;
        while ((rc = kvtSqlStep(st, &ca)) == 0) ++n;
        // Step answers 0 for a row and 100 at the end; other codes are failures. An INSERT has no
        // rows, so its first step has to give 100 and run() answers 0.
        check(rc == 100, "a statement");
        return n;
    }
    void commit() {
        sqlca ca{};
        check(kvtSqlCommit(session_, &ca) == 0, "the commit");
    }
    // The address of token_ serves as the agent handle. It has to be the same one at
    // sqldInitAgent, at the session's open and at sqldTermAgent, so an Engine must stay where it
    // was built.
    sqle_agent_privatecb* agent() { return reinterpret_cast<sqle_agent_privatecb*>(&token_); }

private:
    // Declared first and so destroyed last, after the destructor's body has closed the files
    // inside it.
    zqtest::ScratchFolder folder_{"bench_kvtsql"};
    char token_ = 0;
    SQLB_GLOBALS* globals_ = nullptr;
    SQLD_DATABASE* dm_ = nullptr;
    KVT_CATALOG* catalog_ = nullptr;
    KVT_SQL_SESSION* session_ = nullptr;
};

class Sqlite {
public:
    Sqlite() {
        check(sqlite3_open(folder_.file("bench.db").c_str(), &db_) == SQLITE_OK, "the SQLite database");
        exec("PRAGMA synchronous=FULL");
        // A negative cache_size counts KiB instead of pages: 32768 * 4 gives -131072, which is 128
        // MiB.
        exec("PRAGMA cache_size=-" + std::to_string(kCachePages * 4));
    }
    // sqlite3_close refuses with SQLITE_BUSY while a prepared statement is left, so each one is
    // finalized before this runs.
    ~Sqlite() { sqlite3_close(db_); }
    // Outside BEGIN and COMMIT, SQLite commits each statement by itself, which is why the CREATE
    // statements here need no commit.
    void exec(const std::string& sql) {
        check(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK, sql.c_str());
    }
    sqlite3_stmt* prepare(const std::string& sql) {
        sqlite3_stmt* st = nullptr;
        check(sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) == SQLITE_OK, sql.c_str());
        return st;
    }
    int64_t run(sqlite3_stmt* st, std::initializer_list<int64_t> params) {
        // SQLite refuses to bind to a statement that was stepped and not reset, and the values of
        // the run before would stay.
        sqlite3_reset(st);
        int i = 1;
        for (const int64_t p : params) sqlite3_bind_int64(st, i++, p);
        int64_t n = 0;
        int rc = 0;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) ++n;
        check(rc == SQLITE_DONE, "a SQLite statement");
        return n;
    }

private:
    zqtest::ScratchFolder folder_{"bench_kvtsql_sqlite"};
    sqlite3* db_ = nullptr;
};

// Both sides with the same rows, loaded once for the reading benchmarks.
struct Loaded {
    Loaded() {
        engine.exec(kTable);
        engine.exec(kIndex);
        engine.commit();
        sqlite.exec(kTable);
        sqlite.exec(kIndex);
        KVT_SQL_STMT* e = engine.prepare("INSERT INTO T VALUES (?, 'row', ?)");
        sqlite3_stmt* s = sqlite.prepare("INSERT INTO T VALUES (?, 'row', ?)");
        // Without BEGIN each INSERT would be a transaction of its own, with its own sync to disk.
        sqlite.exec("BEGIN");
        // The keys run from 0 to rows() - 1 without gaps, which lets the selects check exact row
        // counts. C3 repeats every 1,000 rows: key 12345 gets 345.
        for (int i = 0; i < rows(); ++i) {
            engine.run(e, {i, i % 1000});
            sqlite.run(s, {i, i % 1000});
        }
        sqlite.exec("COMMIT");
        engine.commit();
        kvtSqlFinalize(e);
        sqlite3_finalize(s);
    }
    Engine engine;
    Sqlite sqlite;
};

// Made at the first benchmark that reads, and ended by main before the
// engine's own statics go.
std::unique_ptr<Loaded> g_loaded;
// The load is paid by the first caller, before its warm-up and rounds; a run filtered to the
// inserts never pays it. There is no lock, so only one thread may call this.
Loaded& loaded() {
    if (!g_loaded) g_loaded = std::make_unique<Loaded>();
    return *g_loaded;
}

void BM_PointSelect(benchmark::State& state) {
    Loaded& l = loaded();
    KVT_SQL_STMT* e = l.engine.prepare("SELECT C2, C3 FROM T WHERE C1 = ?");
    sqlite3_stmt* s = l.sqlite.prepare("SELECT C2, C3 FROM T WHERE C1 = ?");
    constexpr int kLookups = 2000;
    // A fixed seed and keys drawn once give both sides the same lookups in the same order, in each
    // round and each run.
    std::mt19937 random(1);
    std::vector<int64_t> keys(kLookups);
    // The remainder keeps each key within 0 to rows() - 1, so a lookup finds exactly one row.
    for (int64_t& k : keys) k = int64_t(random() % uint32_t(rows()));
    auto system = [&] {
        for (const int64_t k : keys) check(l.engine.run(e, {k}) == 1, "the point select");
    };
    auto baseline = [&] {
        for (const int64_t k : keys) check(l.sqlite.run(s, {k}) == 1, "SQLite's point select");
    };
    zqtest::warmUp(std::chrono::milliseconds(200), system, baseline);
    zqtest::alternateRounds(state, kLookups, system, baseline);
    kvtSqlFinalize(e);
    sqlite3_finalize(s);
}
// Iterations and UseRealTime become part of the reported name, here
// BM_PointSelect/iterations:10/real_time, which main spells out to find the rates. Change the
// count in both places; the same holds for the other benchmarks.
BENCHMARK(BM_PointSelect)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_RangeSelect(benchmark::State& state) {
    Loaded& l = loaded();
    KVT_SQL_STMT* e = l.engine.prepare("SELECT C1, C2, C3 FROM T WHERE C1 >= ? AND C1 < ?");
    sqlite3_stmt* s = l.sqlite.prepare("SELECT C1, C2, C3 FROM T WHERE C1 >= ? AND C1 < ?");
    constexpr int kQueries = 20;
    // With fewer than 1,000 rows the range shrinks to the whole table, so the row count checked
    // below still holds.
    const int64_t span = std::min(1000, rows());
    std::mt19937 random(2);
    // With 1,000,000 rows the start falls in 0 to 998,999, so the range ends inside the table.
    // With 500 rows the difference is 0, and max makes the divisor 1 and the start 0. Both sides
    // draw from this one generator, so their starts differ while the length stays the same.
    auto from = [&] { return int64_t(random() % uint32_t(std::max<int64_t>(1, rows() - span))); };
    auto system = [&] {
        for (int q = 0; q < kQueries; ++q) {
            const int64_t f = from();
            check(l.engine.run(e, {f, f + span}) == span, "the range select");
        }
    };
    auto baseline = [&] {
        for (int q = 0; q < kQueries; ++q) {
            const int64_t f = from();
            check(l.sqlite.run(s, {f, f + span}) == span, "SQLite's range select");
        }
    };
    zqtest::warmUp(std::chrono::milliseconds(200), system, baseline);
    // The work of a round is counted in queries, not in rows.
    zqtest::alternateRounds(state, kQueries, system, baseline);
    kvtSqlFinalize(e);
    sqlite3_finalize(s);
}
BENCHMARK(BM_RangeSelect)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_FullScan(benchmark::State& state) {
    Loaded& l = loaded();
    KVT_SQL_STMT* e = l.engine.prepare("SELECT COUNT(*), SUM(C3) FROM T");
    sqlite3_stmt* s = l.sqlite.prepare("SELECT COUNT(*), SUM(C3) FROM T");
    // An aggregate without GROUP BY answers a single row whatever the table's size.
    auto system = [&] { check(l.engine.run(e, {}) == 1, "the scan"); };
    auto baseline = [&] { check(l.sqlite.run(s, {}) == 1, "SQLite's scan"); };
    zqtest::warmUp(std::chrono::milliseconds(200), system, baseline);
    zqtest::alternateRounds(state, 1, system, baseline);
    kvtSqlFinalize(e);
    sqlite3_finalize(s);
}
BENCHMARK(BM_FullScan)->Iterations(6)->UseRealTime()->Unit(benchmark::kMillisecond);

// Each side times itself and returns its seconds, so that creating the table, preparing and
// finalizing stay out of the measurement. The databases are its own, apart from the loaded ones,
// and grow by one table a round.
void BM_InsertsInOneUnit(benchmark::State& state) {
    Engine engine;
    Sqlite sqlite;
    constexpr int kInserts = 100000;
    int round = 0;
    auto system = [&] {
        const std::string t = "U" + std::to_string(round);
        engine.exec("CREATE TABLE " + t + " (C1 INTEGER NOT NULL, C2 VARCHAR(20), C3 INTEGER)");
        engine.exec("CREATE UNIQUE INDEX " + t + "I ON " + t + " (C1)");
        // Ends the unit that made the table and index, so the timed unit holds the inserts alone.
        engine.commit();
        KVT_SQL_STMT* e = engine.prepare("INSERT INTO " + t + " VALUES (?, 'row', ?)");
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kInserts; ++i) engine.run(e, {i, i % 1000});
        // The commit belongs to the timed part, as does SQLite's COMMIT below.
        engine.commit();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        kvtSqlFinalize(e);
        return seconds;
    };
    auto baseline = [&] {
        const std::string t = "U" + std::to_string(round);
        sqlite.exec("CREATE TABLE " + t + " (C1 INTEGER NOT NULL, C2 VARCHAR(20), C3 INTEGER)");
        sqlite.exec("CREATE UNIQUE INDEX " + t + "I ON " + t + " (C1)");
        sqlite3_stmt* s = sqlite.prepare("INSERT INTO " + t + " VALUES (?, 'row', ?)");
        const auto start = std::chrono::steady_clock::now();
        sqlite.exec("BEGIN");
        for (int i = 0; i < kInserts; ++i) sqlite.run(s, {i, i % 1000});
        sqlite.exec("COMMIT");
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        sqlite3_finalize(s);
        return seconds;
    };
    int sides = 0;
    zqtest::alternateMeasuredRounds(state, kInserts, system, baseline, [&] {
        // Only every second call moves the round on: call 1 leaves it at 0, call 2 makes it 1,
        // call 4 makes it 2. A side must not meet the same number twice, since CREATE TABLE on a
        // name already taken would fail and abort the run.
        if (++sides % 2 == 0) ++round;
    });
}
BENCHMARK(BM_InsertsInOneUnit)->Iterations(4)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    const int rc = zqtest::runWithRatios(
        argc, argv,
        {{"point SELECT by a unique index beside SQLite's (goal: at least 0.5)",
          {"BM_PointSelect/iterations:10/real_time", "class_per_s"},
          {"BM_PointSelect/iterations:10/real_time", "raw_per_s"},
          0.5},
         {"range SELECT of 1,000 rows beside SQLite's (goal: at least 0.5)",
          {"BM_RangeSelect/iterations:10/real_time", "class_per_s"},
          {"BM_RangeSelect/iterations:10/real_time", "raw_per_s"},
          0.5},
         {"COUNT(*) and SUM over every row beside SQLite's (goal: at least 0.5)",
          {"BM_FullScan/iterations:6/real_time", "class_per_s"},
          {"BM_FullScan/iterations:6/real_time", "raw_per_s"},
          0.5},
         {"100,000 single-row INSERTs in one unit and its commit beside SQLite's, synchronous=FULL (goal: at least 0.5)",
          {"BM_InsertsInOneUnit/iterations:4/real_time", "class_per_s"},
          {"BM_InsertsInOneUnit/iterations:4/real_time", "raw_per_s"},
          0.5}});
    // Closes both loaded databases while main is still running; if no reading benchmark ran, the
    // pointer is null and nothing happens.
    g_loaded.reset();
    return rc;
}
