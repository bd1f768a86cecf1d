// The LOB manager beside the raw system calls and SQLite: LOBs of 1 MiB and
// 64 MiB written with sqldxCreateLob and sqldxAppendLob in pieces of
// 131072 bytes and the unit committed (sqlrr_commit: the data synced, then
// the log with the allocation pages' images), against pwrite of the same
// pieces and fdatasync, and
// against SQLite inserting the same bytes as a BLOB in one transaction with
// synchronous=FULL; and the values read back whole (sqldxReadLob) against
// pread and SQLite's SELECT. Each pair alternates round by round; the
// previous value is deleted untimed before each round. The ratios are printed
// at the end (goal: writes at least 0.8 of pwrite and fdatasync).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "benchratio.h"
#include "kvtnumbers.h"
#include "sqlb.h"
#include "sqld.h"
#include "sqldlob.h"
#include "sqlp.h"

namespace {

// Measures one LOB value at a time on two sides: Engine, which owns a fresh database with a
// one-column table, and either Raw or Sqlite, which move the same bytes by other means. Each
// benchmark builds a Value and both sides, then hands their write or read calls to
// zqtest::alternateRounds as lambdas. A call that fails its check ends the process, so it can't
// turn into a rate. main finds the rates by full run name, so the arguments and iteration counts
// at registration must agree with the names built there.
constexpr uint32_t kPiece = 131072;

// Aborts rather than returns, so no caller needs an error path. std::abort runs no destructors:
// after a failure neither the closing calls nor the scratch folders' destructors run.
void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "bench_kvtlob: %s failed\n", what);
        std::abort();
    }
}

// The address of a static byte serves as the agent's handle. It is the same on each call, so the
// agent set up by sqldInitAgent is the one that the later work area, commits and deletes name.
// Nothing here reads through the pointer.
sqle_agent_privatecb* agent() {
    static char token;
    return reinterpret_cast<sqle_agent_privatecb*>(&token);
}

// The value's bytes, aligned as direct I/O wants them.
struct Value {
    // aligned_alloc expects a size that is a multiple of the alignment; whole MiB meet this, 1 MiB
    // being 256 blocks of 4096. The memory must go back through std::free, hence the deleter.
    explicit Value(size_t n) : size(n), bytes(static_cast<uint8_t*>(std::aligned_alloc(4096, n)), &std::free) {
        // The i / 4096 term makes neighbouring 4096-byte blocks differ: i * 31 alone repeats every
        // 256 bytes, so each block would start with 0, while with the term block 0 starts with 0
        // and block 1 with 1.
        for (size_t i = 0; i < n; ++i) bytes.get()[i] = uint8_t(i * 31 + i / 4096);
    }
    size_t size;
    std::unique_ptr<uint8_t, decltype(&std::free)> bytes{nullptr, &std::free};
};

// A database with its log, a pool and a table whose LOB space the values use.
class Engine {
public:
    // Each step uses what the one before it produced: globals_ from the page store, pool_ from the
    // pool, dm_ from the data manager, then the table and its work area. The && chains keep that
    // order too, as an open runs only after its create succeeded.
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
        column_ = {SQLV_TYPE_BLOB, 24, SQLD_COLUMN_NULLABLE, 0};
        check(sqldLayoutColumns(&column_, 1, &table_.fixedLength) == 0, "the layout");
        table_.poolId = int16_t(pool_);
        table_.tableId = 4;
        table_.columnCount = 1;
        // The table points at this object's own column_, and area_ is set up from table_, so an
        // Engine has to stay at one address for its whole life.
        table_.columns = &column_;
        table_.maxRecordLength = 100;
        check(sqldTableInit(dm_, &table_) == 0, "the table");
        check(sqldxInitWorkArea(agent(), &table_, 0, &area_) == 0, "the LOB work area");
    }
    // Closes in the reverse of the constructor's order, so that each layer goes while the ones it
    // was built on are still open.
    ~Engine() {
        sqldxTermWorkArea(&area_);
        sqldTableClose(&table_);
        kvtLogClose(dm_);
        sqldCloseDatabase(dm_);
        kvtStorageClose(globals_);
    }
    // Stores the value as one create followed by appends, then commits. 1 MiB takes a create and 7
    // appends, 64 MiB a create and 511; a value of at most kPiece bytes takes the create alone.
    // The total is passed as uint32_t, so a value has to stay below 4 GiB.
    void write(const Value& v) {
        const uint32_t first = uint32_t(std::min<size_t>(kPiece, v.size));
        check(sqldxCreateLob(&area_, SQLD_STORE_NEW, 0, first, uint32_t(v.size), v.bytes.get(), SQLD_LOB_COMPACT,
                             descriptor_) == 0,
              "a create");
        for (size_t at = first; at < v.size; at += kPiece) {
            const uint32_t n = uint32_t(std::min<size_t>(kPiece, v.size - at));
            check(sqldxAppendLob(&area_, SQLD_STORE_NEW, 0, n, v.bytes.get() + at, descriptor_) == 0, "an append");
        }
        check(sqlrr_commit(agent(), nullptr) == 0, "a commit");
        stored_ = true;
    }
    void read(const Value& v, uint8_t* into) {
        check(sqldxReadLob(&area_, descriptor_, 0, uint32_t(v.size), into) == 0, "a read");
    }
    // The flag makes this a no-op before the first write, when descriptor_ names no value yet. The
    // delete is committed here, so that the next timed write does not commit it along with its own
    // work.
    void drop() {
        if (!stored_) return;
        check(sqldxLobDelete(&area_, descriptor_) == 0 && sqlrr_commit(agent(), nullptr) == 0, "a delete");
        stored_ = false;
    }

private:
    zqtest::ScratchFolder folder_{"kvtlobbench"};
    SQLB_GLOBALS* globals_ = nullptr;
    SQLD_DATABASE* dm_ = nullptr;
    uint16_t pool_ = 0;
    SQLD_COLUMN column_{};
    SQLD_TCB table_{};
    SQLDX_LOB_WORKAREA area_{};
    // Names the one stored value: write fills it, and read and drop pass it on. A new write should
    // therefore follow a drop.
    uint8_t descriptor_[SQLD_LOB_DESCRIPTOR_SIZE] = {};
    bool stored_ = false;
};

// The same pieces through pwrite into a file of their own, then fdatasync.
class Raw {
public:
    // folder_ is declared before fd_ and so is built first, which this initializer relies on for
    // the path.
    Raw() : fd_(::open(folder_.file("raw.lob").c_str(), O_CREAT | O_RDWR | O_TRUNC | O_CLOEXEC, 0600)) {
        check(fd_ >= 0, "the raw file");
    }
    ~Raw() { ::close(fd_); }
    // Starts at offset 0 each time, so a repeated write covers the same range and the file needs
    // no drop between rounds.
    void write(const Value& v) {
        for (size_t at = 0; at < v.size; at += kPiece) {
            const size_t n = std::min<size_t>(kPiece, v.size - at);
            check(::pwrite(fd_, v.bytes.get() + at, n, off_t(at)) == ssize_t(n), "pwrite");
        }
        check(::fdatasync(fd_) == 0, "fdatasync");
    }
    // A single pread has to deliver the whole value; a short count fails the check instead of
    // being continued.
    void read(const Value& v, uint8_t* into) { check(::pread(fd_, into, v.size, 0) == ssize_t(v.size), "pread"); }

private:
    zqtest::ScratchFolder folder_{"kvtlobraw"};
    int fd_;
};

// Keeps the value as row 1 of a table, under the database's default journal mode, with a full sync
// at each commit.
class Sqlite {
public:
    Sqlite() {
        check(sqlite3_open(folder_.file("lobs.db").c_str(), &db_) == SQLITE_OK, "sqlite3_open");
        exec("PRAGMA synchronous=FULL");
        exec("CREATE TABLE t (id INTEGER PRIMARY KEY, value BLOB)");
    }
    ~Sqlite() { sqlite3_close(db_); }
    // The id is fixed at 1 and is the primary key, so a second write without a drop in between
    // fails at the insert. SQLITE_STATIC tells SQLite not to copy the bytes, so v must stay alive
    // until the statement is finalized.
    void write(const Value& v) {
        exec("BEGIN");
        sqlite3_stmt* insert = nullptr;
        check(sqlite3_prepare_v2(db_, "INSERT INTO t VALUES (1, ?)", -1, &insert, nullptr) == SQLITE_OK, "prepare");
        sqlite3_bind_blob64(insert, 1, v.bytes.get(), v.size, SQLITE_STATIC);
        check(sqlite3_step(insert) == SQLITE_DONE, "an insert");
        sqlite3_finalize(insert);
        exec("COMMIT");
    }
    void read(const Value& v, uint8_t* into) {
        sqlite3_stmt* select = nullptr;
        check(sqlite3_prepare_v2(db_, "SELECT value FROM t WHERE id = 1", -1, &select, nullptr) == SQLITE_OK, "prepare");
        check(sqlite3_step(select) == SQLITE_ROW && size_t(sqlite3_column_bytes(select, 0)) == v.size, "a select");
        // The column's pointer is valid only until the statement is stepped, reset or finalized,
        // so the copy comes first.
        std::memcpy(into, sqlite3_column_blob(select, 0), v.size);
        sqlite3_finalize(select);
    }
    // Runs in a transaction of its own, outside the timed write, and succeeds on an empty table
    // too, as before the first round.
    void drop() { exec("DELETE FROM t"); }

private:
    void exec(const char* sql) { check(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK, sql); }
    zqtest::ScratchFolder folder_{"kvtlobsqlite"};
    sqlite3* db_ = nullptr;
};

void BM_WriteRaw(benchmark::State& state) {
    // The argument counts MiB: 64 << 20 is 67108864 bytes. That size is also the work passed for a
    // round, so the rates are bytes per second.
    const Value v(size_t(state.range(0)) << 20);
    Engine engine;
    Raw raw;
    zqtest::alternateRounds(state, double(v.size), [&] { engine.write(v); }, [&] { raw.write(v); },
                            [&] { engine.drop(); });
}
// Real time is used because waiting for the disk takes hardly any CPU time. The six iterations
// become part of the run's name, which comparison() spells out.
BENCHMARK(BM_WriteRaw)->Arg(1)->Arg(64)->Iterations(6)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_WriteSqlite(benchmark::State& state) {
    const Value v(size_t(state.range(0)) << 20);
    Engine engine;
    Sqlite sqlite;
    zqtest::alternateRounds(state, double(v.size), [&] { engine.write(v); }, [&] { sqlite.write(v); },
                            [&] {
                                engine.drop();
                                sqlite.drop();
                            });
}
BENCHMARK(BM_WriteSqlite)->Arg(1)->Arg(64)->Iterations(6)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ReadRaw(benchmark::State& state) {
    const Value v(size_t(state.range(0)) << 20);
    std::vector<uint8_t> into(v.size);
    Engine engine;
    Raw raw;
    // Both sides store the value once, before the rounds, so only reads are timed. They share one
    // buffer, already zero-filled by the vector, so neither side pays for its first touch.
    engine.write(v);
    raw.write(v);
    zqtest::alternateRounds(state, double(v.size), [&] { engine.read(v, into.data()); },
                            [&] { raw.read(v, into.data()); });
}
BENCHMARK(BM_ReadRaw)->Arg(1)->Arg(64)->Iterations(6)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ReadSqlite(benchmark::State& state) {
    const Value v(size_t(state.range(0)) << 20);
    std::vector<uint8_t> into(v.size);
    Engine engine;
    Sqlite sqlite;
    engine.write(v);
    sqlite.write(v);
    zqtest::alternateRounds(state, double(v.size), [&] { engine.read(v, into.data()); },
                            [&] { sqlite.read(v, into.data()); });
}
BENCHMARK(BM_ReadSqlite)->Arg(1)->Arg(64)->Iterations(6)->UseRealTime()->Unit(benchmark::kMillisecond);

// Rebuilds the name Google Benchmark gives the run, such as BM_WriteRaw/64/iterations:6/real_time.
// Both rates come from that one run: class_per_s is the first lambda's side, raw_per_s the
// second's.
zqtest::Comparison comparison(const char* bench, const char* mib, const std::string& text, double goal) {
    const std::string name = std::string(bench) + "/" + mib + "/iterations:6/real_time";
    return {text, {name, "class_per_s"}, {name, "raw_per_s"}, goal};
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<zqtest::Comparison> comparisons;
    for (const char* mib : {"1", "64"}) {
        const std::string size = std::string(mib) + " MiB LOB";
        comparisons.push_back(comparison("BM_WriteRaw", mib,
                                         size + " written and committed beside pwrite and fdatasync (goal: at least 0.8)",
                                         0.8));
        // A goal of 0 goes with the comparisons whose text names none.
        comparisons.push_back(
            comparison("BM_WriteSqlite", mib, size + " written beside SQLite's BLOB insert, synchronous=FULL", 0));
        comparisons.push_back(comparison("BM_ReadRaw", mib, size + " read back beside pread", 0));
        comparisons.push_back(comparison("BM_ReadSqlite", mib, size + " read back beside SQLite's SELECT", 0));
    }
    return zqtest::runWithRatios(argc, argv, comparisons);
}
