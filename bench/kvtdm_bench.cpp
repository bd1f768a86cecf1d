// The data manager beside SQLite: 1,000,000 rows of (INTEGER, VARCHAR(40),
// DECIMAL(12,2), DATE) inserted with sqldRowInsert into a new table and
// made durable with sqldFlushTable, against the same rows inserted by SQLite
// with one prepared INSERT in one transaction into a new table without an
// index, committed (its default synchronous mode syncs the file); and the
// rows scanned with sqldRowFetch, each read into its values, against
// SELECT * with each column read. Both sides use the database defaults of
// their page caches (BUFFPAGE of 250 pages, SQLite's 2,000 KiB) on one file
// system, in alternating rounds; the ratios are printed at the end (goal:
// inserts and scans at least 1.0 of SQLite's rates).
// Usage: bench_kvtdm [benchmark flags]; BENCH_ROWS=n for another row count.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <array>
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

namespace {

// Times inserts and full scans of one set of rows through two classes of like shape, one over the
// data manager and one over SQLite. The rows are made once per process and shared read-only, so
// neither side pays for making them. Each class makes a table, fills it, scans it and drops it in
// that order, and a call that fails aborts the program. The inserts get a new table in each round,
// while the scans read one table filled before the clock starts. main pairs the counters of each
// run into a ratio.
size_t rowCount() {
    // The environment is read once, so the rows made and the counts checked after a scan agree for
    // the whole run.
    static const size_t rows = [] {
        const char* n = std::getenv("BENCH_ROWS");
        return n ? size_t(std::strtoull(n, nullptr, 10)) : size_t(1000000);
    }();
    return rows;
}

// The rows, made once: the same values for both sides.
struct Rows {
    std::vector<int32_t> ids;
    std::vector<std::string> names;
    std::vector<std::array<uint8_t, 7>> amounts;  // DECIMAL(12,2), packed
    std::vector<double> amountValues;
    std::vector<std::array<uint8_t, 4>> days;     // packed date
    std::vector<std::string> dayTexts;
    Rows() {
        const size_t n = rowCount();
        for (size_t i = 0; i < n; ++i) {
            ids.push_back(int32_t(i));
            // The length runs from 10 to 37 bytes: 9 for the prefix, 1 to 5 digits and 0 to 23
            // times x. It must stay within the 40 of the VARCHAR column.
            names.push_back("customer-" + std::to_string(i * 7919 % 100000) + std::string(i % 24, 'x'));
            // Below 10^11, so at most 11 digits, which fit the 12 of DECIMAL(12,2).
            const uint64_t cents = (i * 104729) % 100000000000ull;
            std::array<uint8_t, 7> packed{};
            uint64_t v = cents;
            // The last byte holds the lowest digit and the plus sign C; the loop then packs two
            // digits per byte from right to left. Row 1 has 104729 cents: byte 6 becomes 9C, byte
            // 5 72, byte 4 04, byte 3 01 and the rest 00, which is 1047.29.
            packed[6] = uint8_t((v % 10) << 4 | 0x0C);
            v /= 10;
            for (int b = 5; b >= 0; --b, v /= 100) packed[size_t(b)] = uint8_t((v / 10 % 10) << 4 | v % 10);
            amounts.push_back(packed);
            amountValues.push_back(double(cents) / 100);
            // The day stops at 28, so each pair is a real date in any month. Row 13 gives month 2
            // and day 14: bytes 20 24 02 14 here and the text 2024-02-14 for SQLite.
            const int month = int(i % 12) + 1, day = int(i % 28) + 1;
            days.push_back({0x20, 0x24, uint8_t(month / 10 << 4 | month % 10), uint8_t(day / 10 << 4 | day % 10)});
            char text[16];
            std::snprintf(text, sizeof text, "2024-%02d-%02d", month, day);
            dayTexts.push_back(text);
        }
    }
};

// Built on the first call, which takes a while; the benchmarks therefore call it before any timed
// round. The values stay at their addresses until the program ends, and both sides bind pointers
// to them.
const Rows& rows() {
    static const Rows r;
    return r;
}

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "bench_kvtdm: %s failed\n", what);
        std::abort();
    }
}

// The data manager's side: a database with one SMS pool of 4 KB pages.
class DataManager {
public:
    DataManager() {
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
        check(sqldOpenDatabase(db.c_str(), globals_, &dm_) == 0, "the data manager");
        // The DECIMAL length packs two numbers: precision 12 in the low byte and scale 2 in the
        // next, 0x020C. insertAll must pass the same form.
        columns_ = {{{SQLV_TYPE_INTEGER, 4, SQLD_COLUMN_NOT_NULL, 0},
                     {SQLV_TYPE_VARCHAR, 40, SQLD_COLUMN_NULLABLE, 0},
                     {SQLV_TYPE_DECIMAL, 12 | 2 << 8, SQLD_COLUMN_NULLABLE, 0},
                     {SQLV_TYPE_DATE, 4, SQLD_COLUMN_NULLABLE, 0}}};
        // Has to come before newTable, which copies fixed_ into each table's control block.
        check(sqldLayoutColumns(columns_.data(), 4, &fixed_) == 0, "the layout");
    }
    // Closes in the reverse order of opening, since the database was opened over globals_.
    ~DataManager() {
        sqldCloseDatabase(dm_);
        kvtStorageClose(globals_);
    }

    // The block returned points at this object's columns_, so it must not outlive the DataManager.
    // Each call takes the next table number, starting at 4, and numbers are not reused after a
    // drop.
    SQLD_TCB newTable() {
        SQLD_TCB t{};
        t.poolId = int16_t(pool_);
        t.tableId = int16_t(nextTable_++);
        t.columnCount = 4;
        t.fixedLength = fixed_;
        t.columns = columns_.data();
        t.maxRecordLength = 200;
        check(sqldTableInit(dm_, &t) == 0, "the table");
        return t;
    }
    void insertAll(SQLD_TCB& t) {
        const Rows& r = rows();
        SQLD_VALUE v[4]{};
        // The pointers are set once; the loop changes only what the four values hold.
        SQLD_VALUE* p[4] = {&v[0], &v[1], &v[2], &v[3]};
        for (uint16_t c = 0; c < 4; ++c) v[c].column = c;
        for (size_t i = 0; i < r.ids.size(); ++i) {
            // The casts drop const because the value's data pointer is not const; the rows are
            // shared with the SQLite side and must stay unchanged.
            v[0].value = {SQLV_TYPE_INTEGER, 4, 0, 0, const_cast<int32_t*>(&r.ids[i])};
            v[1].value = {SQLV_TYPE_VARCHAR, int16_t(r.names[i].size()), 0, 0, const_cast<char*>(r.names[i].data())};
            v[2].value = {SQLV_TYPE_DECIMAL, 12 | 2 << 8, 0, 0, const_cast<uint8_t*>(r.amounts[i].data())};
            v[3].value = {SQLV_TYPE_DATE, 4, 0, 0, const_cast<uint8_t*>(r.days[i].data())};
            uint32_t rid = 0;
            check(sqldRowInsert(nullptr, &t, p, 4, &rid) == 0, "an insert");
        }
        // Part of the timed work, as COMMIT is on the other side; without it the rows would not be
        // durable when the clock stops.
        check(sqldFlushTable(&t) == 0, "the flush");
    }
    int64_t scanAll(SQLD_TCB& t) {
        SQLD_SCAN* scan = nullptr;
        check(sqldScanOpen(nullptr, &t, SQLD_SCAN_NO_LOCK, uint32_t(SQLD_NO_RID), &scan) == 0, "the scan");
        SQLD_ROW row;
        sqlz_value v[4];
        int64_t sum = 0;
        size_t n = 0;
        // Any nonzero return ends the loop, an error as well as the end of the rows. The count
        // check below is what tells a scan that stopped early from a full one.
        while (sqldRowFetch(scan, &row) == 0) {
            check(sqldRowToValues(&t, row.record, row.length, v, 4) == 0, "a row's values");
            int32_t id;
            std::memcpy(&id, v[0].data, 4);
            // Touches all four columns, so that no value goes unread: byte 6 of the amount holds
            // its last digit and sign, byte 3 of the date its day.
            sum += id + v[1].length + static_cast<const uint8_t*>(v[2].data)[6] + static_cast<const uint8_t*>(v[3].data)[3];
            ++n;
        }
        sqldmclo(scan);
        check(n == rowCount(), "the scan's row count");
        return sum;
    }
    void drop(SQLD_TCB& t) { check(sqldTableDrop(nullptr, &t) == 0, "the drop"); }

private:
    zqtest::ScratchFolder folder_{"kvtdmbench"};
    SQLB_GLOBALS* globals_ = nullptr;
    SQLD_DATABASE* dm_ = nullptr;
    uint16_t pool_ = 0;
    uint16_t fixed_ = 0;
    int nextTable_ = 4;
    std::array<SQLD_COLUMN, 4> columns_{};
};

// SQLite's side: a database file of its own per table.
class Sqlite {
public:
    // The name must not belong to a file left from an earlier round, or CREATE TABLE would fail on
    // the existing table; drop removes it.
    sqlite3* create(const std::string& name) {
        sqlite3* db = nullptr;
        check(sqlite3_open(folder_.file(name).c_str(), &db) == SQLITE_OK, "sqlite3_open");
        exec(db, "CREATE TABLE t (id INTEGER NOT NULL, name VARCHAR(40), amount DECIMAL(12,2), day DATE)");
        return db;
    }
    void insertAll(sqlite3* db) {
        const Rows& r = rows();
        // One transaction around all rows; otherwise each INSERT would commit, and sync, by
        // itself.
        exec(db, "BEGIN");
        sqlite3_stmt* insert = nullptr;
        check(sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?, ?, ?, ?)", -1, &insert, nullptr) == SQLITE_OK, "prepare");
        for (size_t i = 0; i < r.ids.size(); ++i) {
            sqlite3_bind_int(insert, 1, r.ids[i]);
            // SQLITE_STATIC makes SQLite use the text in place without a copy, which holds because
            // the rows outlive the statement.
            sqlite3_bind_text(insert, 2, r.names[i].data(), int(r.names[i].size()), SQLITE_STATIC);
            sqlite3_bind_double(insert, 3, r.amountValues[i]);
            sqlite3_bind_text(insert, 4, r.dayTexts[i].data(), int(r.dayTexts[i].size()), SQLITE_STATIC);
            check(sqlite3_step(insert) == SQLITE_DONE, "an insert");
            // A stepped statement must be reset before new values can be bound to it.
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        exec(db, "COMMIT");
    }
    int64_t scanAll(sqlite3* db) {
        sqlite3_stmt* select = nullptr;
        check(sqlite3_prepare_v2(db, "SELECT * FROM t", -1, &select, nullptr) == SQLITE_OK, "prepare");
        int64_t sum = 0;
        size_t n = 0;
        while (sqlite3_step(select) == SQLITE_ROW) {
            // Row 1 adds 1 + 14 + 1047 % 16 + 10 = 32. The sum only keeps the reads in use; it is
            // not compared with the data manager's, which is formed from other bytes.
            sum += sqlite3_column_int(select, 0) + sqlite3_column_bytes(select, 1) +
                   int64_t(sqlite3_column_double(select, 2)) % 16 + sqlite3_column_bytes(select, 3);
            sqlite3_column_text(select, 1);
            sqlite3_column_text(select, 3);
            ++n;
        }
        sqlite3_finalize(select);
        check(n == rowCount(), "the select's row count");
        return sum;
    }
    // Closes before removing the file. The statements must be finalized by then, as sqlite3_close
    // refuses a connection that still has some.
    void drop(sqlite3* db, const std::string& name) {
        sqlite3_close(db);
        std::remove(folder_.file(name).c_str());
    }

private:
    static void exec(sqlite3* db, const char* sql) {
        check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK, sql);
    }
    zqtest::ScratchFolder folder_{"kvtdmbenchsqlite"};
};

void BM_Insert(benchmark::State& state) {
    rows();
    DataManager dm;
    Sqlite sqlite;
    SQLD_TCB table{};
    sqlite3* db = nullptr;
    zqtest::alternateRounds(
        state, double(rowCount()),
        [&] {
            table = dm.newTable();
            dm.insertAll(table);
        },
        [&] {
            db = sqlite.create("insert.db");
            sqlite.insertAll(db);
        },
        [&] {
            // The zeroed table and the null db let this step run when nothing has been made yet.
            // Setting db to null afterwards keeps a closed handle from being closed twice.
            if (table.state) dm.drop(table);
            if (db) sqlite.drop(db, "insert.db");
            db = nullptr;
        });
}
// The iteration count and real_time become part of the run's name, which main spells out to find
// the counters; change both together.
BENCHMARK(BM_Insert)->Iterations(6)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Scan(benchmark::State& state) {
    rows();
    DataManager dm;
    Sqlite sqlite;
    // Filled once, outside the timed rounds, so that they measure reading alone.
    SQLD_TCB table = dm.newTable();
    dm.insertAll(table);
    sqlite3* db = sqlite.create("scan.db");
    sqlite.insertAll(db);
    int64_t sink = 0;
    auto system = [&] { sink += dm.scanAll(table); };
    auto baseline = [&] { sink += sqlite.scanAll(db); };
    zqtest::warmUp(std::chrono::milliseconds(200), system, baseline);
    zqtest::alternateRounds(state, double(rowCount()), system, baseline);
    // Keeps the compiler from dropping the sums, and with them the reads.
    benchmark::DoNotOptimize(sink);
    dm.drop(table);
    sqlite.drop(db, "scan.db");
}
BENCHMARK(BM_Scan)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return zqtest::runWithRatios(
        argc, argv,
        {{"Inserts of 1,000,000 rows, durable at the end, beside SQLite (goal: at least 1.0)",
          {"BM_Insert/iterations:6/real_time", "class_per_s"},
          {"BM_Insert/iterations:6/real_time", "raw_per_s"},
          1.0},
         {"Scans of 1,000,000 rows into their values, beside SQLite's SELECT * (goal: at least 1.0)",
          {"BM_Scan/iterations:10/real_time", "class_per_s"},
          {"BM_Scan/iterations:10/real_time", "raw_per_s"},
          1.0}});
}
