// The engine's log beside the raw system calls and SQLite: 100-byte records
// appended with sqlpWriteLR and a commit (sqlrr_commit: its record, the
// flush) every 1, 10 and 100 records, against pwrite of the same bytes
// (each record with its 20-byte header, a 24-byte commit record) and
// fdatasync at each commit; and commits of one-row units (sqldRowInsert and
// sqlrr_commit: the journal, the page, the log) against SQLite's one-row
// INSERTs with synchronous=FULL on the same file system, in alternating
// rounds. The ratios are printed at the end (goal: appends at least 0.8 of
// pwrite and fdatasync, commits at least 1.0 of SQLite's).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "benchratio.h"
#include "kvtnumbers.h"
#include "sqlb.h"
#include "sqld.h"
#include "sqlp.h"

namespace {

// Runs two contests, each with a fresh Engine on one side: bare log records against RawLog, and
// one-row inserts against Sqlite. Each side offers a round method that does a fixed amount of
// work, and zqtest::alternateRounds calls the two by turns. Log offsets and row ids carry on from
// round to round, so later rounds add to what earlier ones left. main looks the rates up by full
// run name, which has to match the registrations.
constexpr int kRecords = 1000;  // a round's records
constexpr int kUnits = 200;     // a round's one-row units

// Ends the process at the first failure, with the step's name on stderr. Being an abort, it skips
// the destructors of both sides.
void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "bench_kvtlog: %s failed\n", what);
        std::abort();
    }
}

// Only the address matters here: one static byte gives the same handle on each call, tying the
// records, inserts and commits to the agent that sqldInitAgent set up.
sqle_agent_privatecb* agent() {
    static char token;
    return reinterpret_cast<sqle_agent_privatecb*>(&token);
}

// A database with its log, a pool and a table of (INTEGER, VARCHAR(40)).
class Engine {
public:
    // Builds from the bottom up: page store, pool, data manager, log, table. Each call fills the
    // member that the next ones need, and the log is open before the table is set up and the first
    // record is written.
    Engine() {
        const std::string db = folder_.folder("db");
        check(kvtStorageCreate(db.c_str()) == 0 && kvtStorageOpen(db.c_str(), &globals_) == 0, "the page store");
        SQLB_POOL_DEF d{};
        d.poolId = SQLB_NO_POOL_ID;
        std::strcpy(d.name, "BENCH");
        d.kind = SQLB_POOL_SMS;
        d.pageSize = 4096;
        d.containerCount = 1;
        std::strcpy(d.containers[0].path, "bench");
        check(kvtStorageCreatePool(globals_, &d, &pool_) == 0, "the pool");
        check(sqldOpenDatabase(db.c_str(), globals_, &dm_) == 0 && sqldInitAgent(agent(), dm_) == 0, "the data manager");
        check(kvtLogOpen(dm_) == 0, "the log");
        columns_[0] = {SQLV_TYPE_INTEGER, 4, SQLD_COLUMN_NOT_NULL, 0};
        columns_[1] = {SQLV_TYPE_VARCHAR, 40, SQLD_COLUMN_NULLABLE, 0};
        check(sqldLayoutColumns(columns_, 2, &table_.fixedLength) == 0, "the layout");
        table_.poolId = int16_t(pool_);
        table_.tableId = 4;
        table_.columnCount = 2;
        // The table refers to columns_ inside this object, so an Engine must not be moved or
        // copied while table_ is in use.
        table_.columns = columns_;
        table_.maxRecordLength = 100;
        check(sqldTableInit(dm_, &table_) == 0, "the table");
    }
    // Takes the layers down in reverse, the table first and the page store last.
    ~Engine() {
        sqldTableClose(&table_);
        kvtLogClose(dm_);
        sqldCloseDatabase(dm_);
        kvtStorageClose(globals_);
    }
    // Counting from 1 puts a commit after the last record whenever commitEvery divides kRecords.
    // With 1, 10 and 100 a round makes 1000, 100 and 10 commits; another value, such as 300, would
    // leave the last 100 records for the next round's first commit.
    void appendRound(int commitEvery) {
        static const std::string body(100, 'r');
        // The part points at the static body, and its length of 100 has to agree with the total
        // length passed to sqlpWriteLR.
        const SQLP_LR_PART part{0, 0, 100, body.data()};
        for (int i = 1; i <= kRecords; ++i) {
            check(sqlpWriteLR(agent(), 1, 0, SQLP_LR_LOAD_START_COMPENSATION, 2, 100, &part, 0, nullptr) == 0, "a record");
            if (i % commitEvery == 0) check(sqlrr_commit(agent(), nullptr) == 0, "a commit");
        }
    }
    // Inserts and commits kUnits rows one by one. The two values are in column order, 0 for the
    // integer and 1 for the name.
    void commitRound() {
        SQLD_VALUE v[2]{};
        SQLD_VALUE* p[2] = {&v[0], &v[1]};
        static const char name[] = "a one-row unit";
        for (int i = 0; i < kUnits; ++i) {
            const int32_t id = next_++;
            v[0].column = 0;
            // The value holds a pointer to id, not the number, so id has to live until the insert
            // returns. The const_cast is there because the field takes a pointer to non-const
            // data.
            v[0].value = {SQLV_TYPE_INTEGER, 4, 0, 0, const_cast<int32_t*>(&id)};
            v[1].column = 1;
            // The length leaves out the terminating null: 14 bytes, well within the column's 40.
            v[1].value = {SQLV_TYPE_VARCHAR, int16_t(sizeof name - 1), 0, 0, const_cast<char*>(name)};
            uint32_t rid = 0;
            check(sqldRowInsert(agent(), &table_, p, 2, &rid) == 0, "an insert");
            check(sqlrr_commit(agent(), nullptr) == 0, "a commit");
        }
    }

private:
    zqtest::ScratchFolder folder_{"kvtlogbench"};
    SQLB_GLOBALS* globals_ = nullptr;
    SQLD_DATABASE* dm_ = nullptr;
    uint16_t pool_ = 0;
    SQLD_COLUMN columns_[2]{};
    SQLD_TCB table_{};
    int32_t next_ = 0;
};

// The same bytes through pwrite, synced at each commit.
class RawLog {
public:
    // The path comes from folder_, which is declared first and is therefore already built.
    RawLog() : fd_(::open(folder_.file("raw.log").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600)) {
        check(fd_ >= 0, "the raw file");
    }
    ~RawLog() { ::close(fd_); }
    // Writes each record on its own and syncs only after a commit record. A round adds 144000
    // bytes with a commit each time (1000 * 120 + 1000 * 24), 122400 with one every 10 and 120240
    // with one every 100.
    void appendRound(int commitEvery) {
        static const std::vector<char> record(120, 'r'), commit(24, 'c');
        for (int i = 1; i <= kRecords; ++i) {
            check(::pwrite(fd_, record.data(), record.size(), off_t(offset_)) == ssize_t(record.size()), "pwrite");
            offset_ += record.size();
            if (i % commitEvery) continue;
            check(::pwrite(fd_, commit.data(), commit.size(), off_t(offset_)) == ssize_t(commit.size()), "pwrite");
            offset_ += commit.size();
            check(::fdatasync(fd_) == 0, "fdatasync");
        }
    }

private:
    zqtest::ScratchFolder folder_{"kvtlograw"};
    int fd_;
    // Never goes back to 0, so each round extends the file, and fdatasync has to make the new file
    // size durable along with the data.
    uint64_t offset_ = 0;
};

class Sqlite {
public:
    Sqlite() {
        check(sqlite3_open(folder_.file("units.db").c_str(), &db_) == SQLITE_OK, "sqlite3_open");
        exec("PRAGMA synchronous=FULL");
        exec("CREATE TABLE t (id INTEGER NOT NULL, name VARCHAR(40))");
        // The table must exist before this, since preparing resolves its name. Preparing once
        // keeps SQL parsing out of the timed rounds.
        check(sqlite3_prepare_v2(db_, "INSERT INTO t VALUES (?, 'a one-row unit')", -1, &insert_, nullptr) == SQLITE_OK,
              "prepare");
    }
    // The statement goes first: sqlite3_close refuses to close a connection that still has one.
    ~Sqlite() {
        sqlite3_finalize(insert_);
        sqlite3_close(db_);
    }
    // There is no BEGIN, so each step is a transaction of its own and returns SQLITE_DONE only
    // after its commit.
    void commitRound() {
        for (int i = 0; i < kUnits; ++i) {
            sqlite3_bind_int(insert_, 1, next_++);
            check(sqlite3_step(insert_) == SQLITE_DONE, "an insert");
            // Without the reset the next bind would be refused and the id would stay as it was.
            sqlite3_reset(insert_);
        }
    }

private:
    void exec(const char* sql) { check(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK, sql); }
    zqtest::ScratchFolder folder_{"kvtlogsqlite"};
    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    int next_ = 0;
};

// The work per round is counted in records; commits add to the time but not to the count.
void BM_Append(benchmark::State& state) {
    const int every = int(state.range(0));
    Engine engine;
    RawLog raw;
    zqtest::alternateRounds(state, kRecords, [&] { engine.appendRound(every); }, [&] { raw.appendRound(every); });
}
BENCHMARK(BM_Append)->Arg(1)->Arg(10)->Arg(100)->Iterations(6)->UseRealTime()->Unit(benchmark::kMillisecond);

// A unit is an insert with its commit, so the rates are committed units per second. Both sides
// number their rows from 0.
void BM_Commit(benchmark::State& state) {
    Engine engine;
    Sqlite sqlite;
    zqtest::alternateRounds(state, kUnits, [&] { engine.commitRound(); }, [&] { sqlite.commitRound(); });
}
BENCHMARK(BM_Commit)->Iterations(6)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The argument is part of the run's name, as in BM_Append/10/iterations:6/real_time. BM_Commit
    // is registered without one, so its name below goes straight on to the iterations.
    auto append = [](const char* every, const char* text) {
        const std::string name = std::string("BM_Append/") + every + "/iterations:6/real_time";
        return zqtest::Comparison{text, {name, "class_per_s"}, {name, "raw_per_s"}, 0.8};
    };
    return zqtest::runWithRatios(
        argc, argv,
        {append("1", "Log appends of 100-byte records, a commit each, beside pwrite and fdatasync (goal: at least 0.8)"),
         append("10", "Log appends, a commit every 10 records, beside pwrite and fdatasync (goal: at least 0.8)"),
         append("100", "Log appends, a commit every 100 records, beside pwrite and fdatasync (goal: at least 0.8)"),
         {"Commits of one-row units beside SQLite's with synchronous=FULL (goal: at least 1.0)",
          {"BM_Commit/iterations:6/real_time", "class_per_s"},
          {"BM_Commit/iterations:6/real_time", "raw_per_s"},
          1.0}});
}
