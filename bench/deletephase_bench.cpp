// The load's delete phase removing 10,000 and 100,000 listed rows from a
// table of 1,000,000 rows with one unique index (REPLACE loads of a file
// whose listed lines repeat the key of the line before; the rows go into
// an exception table with the time stamp and the violation text), beside
// PostgreSQL deleting the same rows by their primary key with DELETE ...
// RETURNING into an exception table in one transaction, and beside SQLite
// doing the same with INSERT ... SELECT and DELETE ... WHERE rowid IN, in
// one transaction with synchronous=FULL; alternating rounds, the ratios.
// Goal: at least 0.5 of PostgreSQL. And LOAD QUERY draining the message
// file of a load stopped in its delete phase (10,000 rejected rows, twenty
// messages a call through sqluqagt) beside a sequential read of the same
// file; goal: at least 0.5.
//
// Both sides get the same cache memory, 128 MiB: BUFFPAGE of 32,768 pages
// of 4 KiB, PostgreSQL's default shared_buffers (the database default of
// BUFFPAGE would measure the engine's direct reads from disk against
// PostgreSQL's reads from its buffers and the operating system's cache).
//
// The phase is timed alone (the driver's delete step: the lists read and
// sorted, each row fetched, copied, deleted with its keys); the load
// around it is untimed, and its commit, which makes the load and the
// phase durable together, is the load's. The references commit durably:
//
//   ZQ_PG_SERVER_OPTIONS="fsync=on synchronous_commit=on" scripts/pg build/release/bench/bench_deletephase
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "benchloadkit.h"
#include "benchratio.h"
#include "cfgfile.h"
#include "forkedchildren.h"
#include "kvtfault.h"
#include "loadqueryrequest.h"

namespace {

constexpr int kRows = 1000000;
constexpr int32_t kCachePages = 32768;  // of 4 KiB: the cache memory of each side

// Line i of the file with `listed` repeats: key i, except every
// (kRows / listed)-th line, which repeats the key of the line before it.
bool listedLine(int line, int listed) { return line % (kRows / listed) == kRows / listed - 1; }
int keyOf(int line, int listed) { return listedLine(line, listed) ? line - 1 : line; }

// The delete step, timed: the driver's own step inside.
SQLU_DELETE_PHASE_STEP realStep = nullptr;
double stepSeconds = 0;
int timedStep(SQLU_LOAD_DRIVER_REQ* r, sqle_agent_privatecb* agent, sqlu_loadapi_load_cb* lb) {
    const auto start = std::chrono::steady_clock::now();
    const int rc = realStep(r, agent, lb);
    stepSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return rc;
}

class Engine {
public:
    Engine() {
        using namespace kvt::inst;
        const std::string cfg = kit_.scratch().folder("db") + "/NODE0000/db.cfg";
        ConfigBlock config(ConfigScope::Database);
        kit_.close();
        // A new database has no db.cfg yet: the defaults, then.
        if (std::filesystem::exists(cfg) && readConfig(cfg, ConfigScope::Database, config) != 0)
            zqbench::die("db.cfg");
        if (config.setBinary(SQLF_DBTN_BUFFPAGE, &kCachePages, sizeof kCachePages) != 0 || writeConfig(cfg, config) != 0)
            zqbench::die("BUFFPAGE");
        kit_.reopen();
        kit_.ddl("CREATE TABLESPACE TS MANAGED BY SYSTEM USING ('ts')");
        kit_.ddl("CREATE TABLE T (C1 INTEGER NOT NULL, C2 VARCHAR(20)) IN TS");
        kit_.ddl("CREATE UNIQUE INDEX TX ON T (C1)");
        kit_.ddl("CREATE TABLE E (C1 INTEGER NOT NULL, C2 VARCHAR(20), TS TIMESTAMP, MSG VARCHAR(100)) IN TS");
        realStep = sqluDeletePhaseStep;
        sqluDeletePhaseStep = timedStep;
    }
    ~Engine() { sqluDeletePhaseStep = realStep; }
    // Table M with a load stopped in its delete phase: its message file
    // holds a message for each of `rejected` rows, read back by LOAD QUERY.
    // The load runs in a child process that the phase's kill point ends.
    std::string stoppedLoad(int rejected) {
        kit_.ddl("CREATE TABLE M (C1 INTEGER NOT NULL, C2 VARCHAR(20)) IN TS");
        kit_.ddl("CREATE UNIQUE INDEX MX ON M (C1)");
        const std::string file = kit_.scratch().file("rejected.del");
        {
            std::ofstream out(file);
            for (int i = 0; i < rejected; ++i) out << "x" << i << ",\"r" << i << "\"\n";  // not a number: rejected
            for (int i = 0; i < 100; ++i) out << i % 50 << ",\"k" << i << "\"\n";       // 50 repeated keys
        }
        kit_.close();
        const int status = zqtest::inChild([&] {
            kit_.reopen();
            kvtKillPointSet("deletephase.row", 1);
            kit_.driverLoad({.table = "M", .file = file, .action = 'R'});
            return 4;
        });
        if (status != KVT_KILLPOINT_STATUS) zqbench::die("the stopped load ended otherwise: " + std::to_string(status));
        kit_.reopen();
        for (const auto& f : std::filesystem::recursive_directory_iterator(kit_.scratch().folder("db")))
            if (f.path().extension() == ".msg") return f.path().string();
        zqbench::die("the stopped load left no message file");
    }
    // One drain of the stopped load's messages, twenty a call: the records read.
    size_t drain() {
        size_t records = 0;
        kit_.harness().run([&](sqle_agent_privatecb*) {
            for (uint16_t flags = 0x01;; flags = 0) {
                loadquerytest::QueryRequest q("KVTOWNER.M");
                q.flags = flags;
                q.wanted = 20;
                if (q.run() != 0) zqbench::die("LOAD QUERY: " + std::to_string(q.ca.sqlcode));
                if (q.wanted == 0) break;
                records += q.wanted;
            }
        });
        return records;
    }
    // The seconds of the phase of one REPLACE load with `listed` repeats.
    double round(int listed) {
        std::string& file = files_[listed];
        if (file.empty()) {
            file = kit_.scratch().file("rows" + std::to_string(listed) + ".del");
            std::ofstream out(file);
            for (int i = 0; i < kRows; ++i) out << keyOf(i, listed) << ",\"r" << i << "\"\n";
        }
        stepSeconds = 0;
        kit_.driverLoad({.table = "T", .file = file, .action = 'R', .exceptionTable = "E"});
        if (stepSeconds <= 0) zqbench::die("the load ran no delete phase");
        return stepSeconds;
    }

private:
    zqbench::LoadBenchEngine kit_{"deletephase"};
    std::map<int, std::string> files_;
};

Engine& engine() {
    static Engine e;
    return e;
}

// The rows of the reference tables: line, key, text; the listed lines in
// a list table of their own.
std::string fillStatement(const std::string& table, int listed, bool postgres) {
    const std::string n = std::to_string(kRows - 1), step = std::to_string(kRows / listed);
    const std::string key = "CASE WHEN i % " + step + " = " + step + " - 1 THEN i - 1 ELSE i END";
    if (postgres)
        return "INSERT INTO " + table + " SELECT i, " + key + ", 'r' || i FROM generate_series(0, " + n + ") AS g(i)";
    return "INSERT INTO " + table + " WITH RECURSIVE g(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM g WHERE i < " + n +
           ") SELECT i, " + key + ", 'r' || i FROM g";
}
std::string listStatement(const std::string& table, const std::string& list, int listed) {
    const std::string step = std::to_string(kRows / listed);
    return "INSERT INTO " + list + " SELECT line FROM " + table + " WHERE line % " + step + " = " + step + " - 1";
}
constexpr const char* kText = "'00001I0000500001'";

class Postgres {
public:
    bool ready() { return pg_.ready(); }
    void prepare(int listed) {
        if (listed_ == listed) return;
        for (const char* t : {"dp_t", "dp_e", "dp_list"}) pg_.exec(std::string("DROP TABLE IF EXISTS ") + t);
        pg_.exec("CREATE TABLE dp_t (line INTEGER PRIMARY KEY, c1 INTEGER NOT NULL, c2 VARCHAR(20))");
        pg_.exec("CREATE TABLE dp_e (line INTEGER, c1 INTEGER NOT NULL, c2 VARCHAR(20), ts TIMESTAMP, msg VARCHAR(100))");
        pg_.exec("CREATE TABLE dp_list (line INTEGER PRIMARY KEY)");
        pg_.exec(fillStatement("dp_t", listed, true));
        pg_.exec(listStatement("dp_t", "dp_list", listed));
        pg_.exec("VACUUM ANALYZE dp_t");
        pg_.exec("ANALYZE dp_list");
        listed_ = listed;
    }
    void remove() {
        pg_.exec(std::string("WITH d AS (DELETE FROM dp_t WHERE line IN (SELECT line FROM dp_list) RETURNING *) "
                             "INSERT INTO dp_e SELECT line, c1, c2, now(), ") + kText + " FROM d");
    }
    void restore() {
        pg_.exec("INSERT INTO dp_t SELECT line, c1, c2 FROM dp_e");
        pg_.exec("TRUNCATE dp_e");
    }

private:
    zqbench::PgConnection pg_;
    int listed_ = 0;
};

Postgres& postgres() {
    static Postgres p;
    return p;
}

class Sqlite {
public:
    Sqlite() {
        if (sqlite3_open(folder_.file("deletephase.db").c_str(), &db_) != SQLITE_OK) zqbench::die("the SQLite database");
        exec("PRAGMA synchronous=FULL");
    }
    ~Sqlite() { sqlite3_close(db_); }
    void prepare(int listed) {
        if (listed_ == listed) return;
        for (const char* t : {"t", "e", "list"}) exec(std::string("DROP TABLE IF EXISTS ") + t);
        exec("CREATE TABLE t (line INTEGER PRIMARY KEY, c1 INTEGER NOT NULL, c2 VARCHAR(20))");
        exec("CREATE TABLE e (line INTEGER, c1 INTEGER NOT NULL, c2 VARCHAR(20), ts TEXT, msg VARCHAR(100))");
        exec("CREATE TABLE list (line INTEGER PRIMARY KEY)");
        exec(fillStatement("t", listed, false));
        exec(listStatement("t", "list", listed));
        listed_ = listed;
    }
    void remove() {
        exec("BEGIN");
        exec(std::string("INSERT INTO e SELECT line, c1, c2, datetime('now'), ") + kText +
             " FROM t WHERE rowid IN (SELECT line FROM list)");
        exec("DELETE FROM t WHERE rowid IN (SELECT line FROM list)");
        exec("COMMIT");
    }
    void restore() {
        exec("INSERT INTO t SELECT line, c1, c2 FROM e");
        exec("DELETE FROM e");
    }

private:
    void exec(const std::string& sql) {
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            zqbench::die("SQLite: " + sql.substr(0, 60) + ": " + sqlite3_errmsg(db_));
    }
    zqtest::ScratchFolder folder_{"deletephasesqlite"};
    sqlite3* db_ = nullptr;
    int listed_ = 0;
};

Sqlite& sqlite() {
    static Sqlite s;
    return s;
}

double timed(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void againstPostgres(benchmark::State& state, int listed) {
    if (!postgres().ready()) {
        state.SkipWithError("no PostgreSQL server: run under scripts/pg");
        return;
    }
    postgres().prepare(listed);
    zqtest::alternateMeasuredRounds(
        state, listed, [&] { return engine().round(listed); }, [] { return timed([] { postgres().remove(); }); },
        [] { postgres().restore(); });
}

void againstSqlite(benchmark::State& state, int listed) {
    sqlite().prepare(listed);
    zqtest::alternateMeasuredRounds(
        state, listed, [&] { return engine().round(listed); }, [] { return timed([] { sqlite().remove(); }); },
        [] { sqlite().restore(); });
}

// The file read whole in 64 KB reads, as a sequential reader takes it.
size_t readWhole(const std::string& name) {
    static std::vector<char> buffer(1 << 16);
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) zqbench::die("the message file");
    size_t bytes = 0;
    for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) bytes += size_t(n);
    ::close(fd);
    return bytes;
}

void BM_MessageFileDrain(benchmark::State& state) {
    constexpr int kRejected = 10000;
    static const std::string file = engine().stoppedLoad(kRejected);
    const size_t records = engine().drain();
    if (records < size_t(kRejected)) zqbench::die("the drain read " + std::to_string(records) + " records");
    zqtest::alternateRounds(state, double(records), [] { benchmark::DoNotOptimize(engine().drain()); },
                            [] { benchmark::DoNotOptimize(readWhole(file)); });
}
BENCHMARK(BM_MessageFileDrain)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_DeletePhase10kVsPostgres(benchmark::State& s) { againstPostgres(s, 10000); }
void BM_DeletePhase100kVsPostgres(benchmark::State& s) { againstPostgres(s, 100000); }
void BM_DeletePhase10kVsSqlite(benchmark::State& s) { againstSqlite(s, 10000); }
void BM_DeletePhase100kVsSqlite(benchmark::State& s) { againstSqlite(s, 100000); }
BENCHMARK(BM_DeletePhase10kVsPostgres)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeletePhase100kVsPostgres)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeletePhase10kVsSqlite)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeletePhase100kVsSqlite)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    const auto rate = [](const char* run, const char* counter) { return zqtest::Rate{run, counter}; };
    return zqtest::runWithRatios(
        argc, argv,
        {{"The delete phase removing 10,000 of 1,000,000 rows beside PostgreSQL's DELETE ... RETURNING into its "
          "exception table (goal: at least 0.5)",
          rate("BM_DeletePhase10kVsPostgres/iterations:3/real_time", "class_per_s"),
          rate("BM_DeletePhase10kVsPostgres/iterations:3/real_time", "raw_per_s"), 0.5},
         {"The delete phase removing 100,000 of 1,000,000 rows beside PostgreSQL's DELETE ... RETURNING into its "
          "exception table (goal: at least 0.5)",
          rate("BM_DeletePhase100kVsPostgres/iterations:3/real_time", "class_per_s"),
          rate("BM_DeletePhase100kVsPostgres/iterations:3/real_time", "raw_per_s"), 0.5},
         {"The delete phase removing 10,000 of 1,000,000 rows beside SQLite's INSERT ... SELECT and DELETE ... WHERE "
          "rowid IN",
          rate("BM_DeletePhase10kVsSqlite/iterations:3/real_time", "class_per_s"),
          rate("BM_DeletePhase10kVsSqlite/iterations:3/real_time", "raw_per_s"), 0},
         {"The delete phase removing 100,000 of 1,000,000 rows beside SQLite's INSERT ... SELECT and DELETE ... WHERE "
          "rowid IN",
          rate("BM_DeletePhase100kVsSqlite/iterations:3/real_time", "class_per_s"),
          rate("BM_DeletePhase100kVsSqlite/iterations:3/real_time", "raw_per_s"), 0},
         {"LOAD QUERY draining a message file of 10,000 records, twenty a call, beside a sequential read of the file "
          "(goal: at least 0.5)",
          rate("BM_MessageFileDrain/iterations:10/real_time", "class_per_s"),
          rate("BM_MessageFileDrain/iterations:10/real_time", "raw_per_s"), 0.5}});
}
