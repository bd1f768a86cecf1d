// The page store's DDL beside SQLite's: CREATE TABLE of 20 columns and its
// DROP TABLE through the executor over a database with its log open, as the
// engine and kvteng open it (each statement a unit of work: its object's
// record flushed before the object, page 0, the catalog rows journaled and
// forced, the commit record flushed, the snapshot published), against SQLite running the same
// CREATE and DROP TABLE each in its own transaction with synchronous=FULL;
// and sqldFixTCB with sqldUnfixTCB of a cached table against a lookup in an
// std::unordered_map of as many entries as the catalog has tables. In
// alternating rounds; the ratios are printed at the end (goal: DDL at
// least 0.5 of SQLite's rate).
// Usage: bench_kvtddl [benchmark flags].
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>

#include "ScratchFolder.h"
#include "benchratio.h"
#include "kvtcatalog.h"
#include "kvtnumbers.h"
#include "sqlp.h"

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "bench_kvtddl: %s failed\n", what);
        std::abort();
    }
}

// Twenty columns of the common types.
std::string columns() {
    static const char* types[] = {"INTEGER", "VARCHAR(40)", "DECIMAL(12,2)", "DATE", "BIGINT"};
    std::string text = "(";
    for (int i = 0; i < 20; ++i) text += (i ? ", C" : "C") + std::to_string(i) + " " + types[i % 5];
    return text + ")";
}

class Engine {
public:
    Engine() {
        const std::string db = folder_.folder("db");
        check(kvtCatalogCreateDatabase(db.c_str(), "BENCH") == 0, "the database");
        check(kvtStorageOpen(db.c_str(), &globals_) == 0 && sqldOpenDatabase(db.c_str(), globals_, &dm_) == 0 &&
                  sqldInitAgent(agent(), dm_) == 0 && kvtLogOpen(dm_) == 0 && kvtCatalogOpen(dm_, &catalog_) == 0,
              "the open");
    }
    ~Engine() {
        kvtCatalogClose(catalog_);
        kvtLogClose(dm_);
        sqldTermAgent(agent());
        sqldCloseDatabase(dm_);
        kvtStorageClose(globals_);
    }
    void run(const std::string& statement) {
        sqlca ca{};
        check(kvtCatalogExecute(catalog_, "bench", statement.c_str(), &ca) == 0, statement.c_str());
    }
    bool find(const char* name, uint16_t* pool, uint16_t* table) {
        KVT_CATALOG_SNAPSHOT* s = nullptr;
        kvtCatalogSnapshotTake(catalog_, &s);
        const bool found = kvtCatalogSnapshotFind(s, "BENCH", name, pool, table) == 0;
        kvtCatalogSnapshotRelease(s);
        return found;
    }
    sqle_agent_privatecb* agent() { return reinterpret_cast<sqle_agent_privatecb*>(&token_); }

private:
    zqtest::ScratchFolder folder_{"bench_kvtddl"};
    char token_ = 0;
    SQLB_GLOBALS* globals_ = nullptr;
    SQLD_DATABASE* dm_ = nullptr;
    KVT_CATALOG* catalog_ = nullptr;
};

class Sqlite {
public:
    Sqlite() {
        check(sqlite3_open(folder_.file("ddl.db").c_str(), &db_) == SQLITE_OK, "the SQLite database");
        exec("PRAGMA synchronous=FULL");
    }
    ~Sqlite() { sqlite3_close(db_); }
    void exec(const std::string& sql) { check(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK, sql.c_str()); }

private:
    zqtest::ScratchFolder folder_{"bench_kvtddl_sqlite"};
    sqlite3* db_ = nullptr;
};

void BM_CreateDropTable(benchmark::State& state) {
    Engine engine;
    Sqlite sqlite;
    const std::string body = columns();
    // A round of five pairs: one pair's few milliseconds of syncs are at the mercy of one busy moment.
    constexpr int kPairs = 5;
    auto system = [&] {
        for (int i = 0; i < kPairs; ++i) {
            engine.run("CREATE TABLE T " + body);
            engine.run("DROP TABLE T");
        }
    };
    auto baseline = [&] {
        for (int i = 0; i < kPairs; ++i) {
            sqlite.exec("CREATE TABLE T " + body);
            sqlite.exec("DROP TABLE T");
        }
    };
    zqtest::warmUp(std::chrono::milliseconds(200), system, baseline);
    zqtest::alternateRounds(state, kPairs, system, baseline);
}
BENCHMARK(BM_CreateDropTable)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_FixCachedTable(benchmark::State& state) {
    Engine engine;
    constexpr int kTables = 50, kFixes = 100000;
    for (int i = 0; i < kTables; ++i) engine.run("CREATE TABLE T" + std::to_string(i) + " (A INTEGER, B VARCHAR(10))");
    uint16_t pool = 0, table = 0;
    check(engine.find("T25", &pool, &table), "the table");
    std::unordered_map<uint32_t, SQLD_TCB*> map;
    SQLD_TCB* tcb = nullptr;
    check(sqldFixTCB(engine.agent(), pool, table, 0, 8, &tcb) == 0, "the first fix");
    for (int i = 0; i < kTables; ++i) map[uint32_t(pool) << 16 | uint32_t(table + i)] = tcb;
    int64_t sink = 0;
    auto system = [&] {
        for (int i = 0; i < kFixes; ++i) {
            SQLD_TCB* t = nullptr;
            sqldFixTCB(engine.agent(), pool, table, 0, 8, &t);
            sink += t->columnCount;
            sqldUnfixTCB(engine.agent(), t);
        }
    };
    auto baseline = [&] {
        for (int i = 0; i < kFixes; ++i) {
            auto it = map.find(uint32_t(pool) << 16 | uint32_t(table + (i & 31)));
            sink += it->second->columnCount;
            benchmark::DoNotOptimize(it);
        }
    };
    zqtest::warmUp(std::chrono::milliseconds(200), system, baseline);
    zqtest::alternateRounds(state, kFixes, system, baseline);
    benchmark::DoNotOptimize(sink);
    sqldUnfixTCB(engine.agent(), tcb);
}
BENCHMARK(BM_FixCachedTable)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return zqtest::runWithRatios(
        argc, argv,
        {{"CREATE TABLE of 20 columns and DROP TABLE, durable, beside SQLite's with synchronous=FULL (goal: at least 0.5)",
          {"BM_CreateDropTable/iterations:20/real_time", "class_per_s"},
          {"BM_CreateDropTable/iterations:20/real_time", "raw_per_s"},
          0.5},
         {"sqldFixTCB and sqldUnfixTCB of a cached table beside an std::unordered_map lookup",
          {"BM_FixCachedTable/iterations:20/real_time", "class_per_s"},
          {"BM_FixCachedTable/iterations:20/real_time", "raw_per_s"},
          0}});
}
