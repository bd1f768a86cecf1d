// The index manager and the engine sort beside SQLite and std::sort, in
// alternating rounds over the same 1,000,000 keys, integers and
// VARCHAR(30): a bottom-up build (the keys through sqlscrea .. sqlsinsr,
// sqlicri pulling them with sqlsfetc, sqliLoadFinishUp writing the object
// out) against SQLite's CREATE INDEX over a table that holds the rows
// already; single-key lookups (a range scan of one key) against a prepared
// SELECT rowid ... WHERE k = ?; and the sort alone (sqlscrea .. sqlsfetc of
// the integer keys) against std::sort of them in memory. The ratios are
// printed at the end (goal: build and lookups at least 1.0 of SQLite's,
// the sort at least 0.5 of std::sort's).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "benchratio.h"
#include "kvtnumbers.h"
#include "sqlb.h"
#include "sqld.h"
#include "sqli.h"
#include "sqls.h"

namespace {

// Times index builds, single-key lookups and a plain sort, with the engine on one side and SQLite
// or std::sort on the other. Both sides take their keys from one shared permutation and give key i
// the same row identifier through ridOf, so each lookup can be checked as it is timed. The
// measured functions return their own seconds, which leaves dropping an old index or copying the
// input out of the result. A build must come before lookups on either side. Engine also ties the
// agent to a database, which the sort needs even though it builds no index.
constexpr int kKeys = 1000000;
constexpr int kLookups = 100000;
constexpr uint32_t kSortPages = 16384;  // 64 MB of sort memory, as SQLite's cache is 80 MB

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "bench_kvtindex: %s failed\n", what);
        std::abort();
    }
}

// Only the address serves as the agent's identity; the byte behind it is never read here. Each
// Engine passes this same address to sqldInitAgent, and each benchmark holds one Engine at a time.
sqle_agent_privatecb* agent() {
    static char token;
    return reinterpret_cast<sqle_agent_privatecb*>(&token);
}

double seconds(const std::chrono::steady_clock::time_point& start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The keys: a permutation of the integers, and texts of 12 to 30 bytes
// with trailing blanks on some.
struct Keys {
    std::vector<int32_t> numbers;
    std::vector<std::string> texts;
    Keys() {
        // A fixed seed repeats the same order on each run with the same standard library.
        std::mt19937 random(7);
        numbers.resize(kKeys);
        for (int i = 0; i < kKeys; ++i) numbers[size_t(i)] = i;
        std::shuffle(numbers.begin(), numbers.end(), random);
        for (int i = 0; i < kKeys; ++i) {
            char text[40];
            // A text takes 17 bytes, 9 for the prefix and 8 digits, and 19 with the two blanks
            // that each fourth one gets. The zero padding makes the texts sort as their numbers
            // do.
            std::snprintf(text, sizeof text, "customer-%08d%s", numbers[size_t(i)], i % 4 ? "" : "  ");
            texts.emplace_back(text);
        }
    }
    static const Keys& get() {
        static Keys k;
        return k;
    }
};

// Puts 100 keys under each value of the upper bits, counted from 1, with the place among them in
// the low byte. Key 250 gives (3 << 8) | 50 = 818. The results are distinct and rise with i, up to
// 2,560,099 for the last key, so they also fit a signed 4-byte integer.
uint32_t ridOf(int i) { return uint32_t((i / 100 + 1) << 8 | (i % 100)); }

// A database with a pool and an index object; one index at a time.
class Engine {
public:
    explicit Engine(bool text) : text_(text) {
        const std::string db = folder_.folder("db");
        check(kvtStorageCreate(db.c_str()) == 0 && kvtStorageOpen(db.c_str(), &globals_) == 0, "the page store");
        int32_t frames = 20000;  // 80 MB: the index stays in the cache, as SQLite's does in its page cache
        SQLB_POOL_DEF d{};
        d.poolId = SQLB_NO_POOL_ID;
        std::strcpy(d.name, "BENCH");
        d.kind = SQLB_POOL_SMS;
        d.pageSize = 4096;
        d.containerCount = 1;
        std::strcpy(d.containers[0].path, "bench");
        check(kvtStorageCreateBufferPool(globals_, "BENCHBP", 4096, frames, &d.bufferPoolId) == 0, "the buffer pool");
        check(kvtStorageCreatePool(globals_, &d, &pool_) == 0, "the pool");
        check(sqldOpenDatabase(db.c_str(), globals_, &dm_) == 0 && sqldInitAgent(agent(), dm_) == 0, "the data manager");
        // The index object and its table share one pool and one number; no table is made here, as
        // only the index is used.
        object_.poolId = object_.tablePoolId = pool_;
        object_.objectId = object_.tableObjectId = 4;
        object_.kind = SQLB_OBJ_INDEX;
        // The descriptor has to be set up before the object is created, and the object has to
        // exist before it is formatted.
        check(sqlbSetupObjDesc(&object_, globals_) == 0 && sqlbCreateObject(&object_, 0, globals_) == 0, "the object");
        check(kvtIndexFormatObject(globals_, &object_, nullptr) == 0, "the format");
    }
    ~Engine() {
        sqldCloseDatabase(dm_);
        kvtStorageClose(globals_);
    }
    // Sorts and builds the index anew: the seconds it took.
    double build() {
        // Drops the previous round's index while index_ still describes it; the next line wipes
        // the block.
        if (built_) check(kvtIndexDrop(agent(), &index_) == 0, "the drop");
        index_ = SQLI_IXCB{};
        index_.object = &object_;
        index_.globals = globals_;
        index_.indexId = 1;
        index_.keyColumnCount = index_.partCount = 1;
        index_.parts[0] = text_ ? SQLI_KEY_PART{0, 0, SQLV_TYPE_VARCHAR, 30, 0, 0, 0, {}}
                                : SQLI_KEY_PART{0, 0, SQLV_TYPE_INTEGER, 4, 0, 0, 0, {}};
        check(kvtIndexInitCB(&index_) == 0 && kvtIndexCreate(agent(), &index_) == 0, "the index");
        // Starts after the drop and the creation of the empty index, so the time covers the sort,
        // the build and the writing out.
        const auto start = std::chrono::steady_clock::now();
        // Each sort record carries the key and, as a second field, the row identifier that the
        // index entry needs. The key definition below describes the first field alone.
        SQLS_FIELD fields[2] = {{index_.parts[0].type, index_.parts[0].length, 0}, {SQLV_TYPE_INTEGER, 4, 0}};
        struct {
            SQLS_KEY_DEF def;
        } key{{19, 1, 1, {{0, 0, 0, fields[0].type, fields[0].length, 0}}}};
        SQLS_SORT* sort = nullptr;
        check(sqlscrea(agent(), 2, fields, &key.def, &sort, nullptr, 255, nullptr, 0, 0, 0, 0x10000, 4096, kSortPages, nullptr) == 0,
              "the sort");
        SQLD_VALUE v[2]{};
        // Set once; each turn of the loop only points the two values at the next key and
        // identifier.
        SQLD_VALUE* p[2] = {&v[0], &v[1]};
        const Keys& k = Keys::get();
        for (int i = 0; i < kKeys; ++i) {
            uint32_t rid = ridOf(i);
            v[0].value = text_ ? sqlz_value{SQLV_TYPE_VARCHAR, int16_t(k.texts[size_t(i)].size()), 0, 0,
                                            const_cast<char*>(k.texts[size_t(i)].data())}
                               : sqlz_value{SQLV_TYPE_INTEGER, 4, 0, 0, const_cast<int32_t*>(&k.numbers[size_t(i)])};
            v[1].value = {SQLV_TYPE_INTEGER, 4, 0, 0, &rid};
            check(sqlsinsr(agent(), sort, nullptr, nullptr, p) == 0, "an insert");
        }
        SQLD_CCB* cursor = nullptr;
        SQLI_CRIDX_CB* cri = nullptr;
        // Opened after the last insert: the cursor hands the records back in key order, and the
        // build pulls them through it.
        check(sqlsopen(agent(), 1, 1, nullptr, 2, &cursor, sort, nullptr, nullptr, nullptr) == 0, "the open");
        // Gives the build block its source, so sqlicri needs no keys passed to it.
        check(sqliSetupCridxCB(agent(), 4096, 0, &cri) == 0 && kvtIndexSetBuildSource(cri, sort, cursor, 1) == 0, "the block");
        SQLI_CRIDX_REQUEST request{};
        request.level2PctFree = -1;
        check(sqlicri(agent(), &index_, cri, &request) == 0, "sqlicri");
        // Inside the timed part, so that the engine pays for writing the index out, not just for
        // building its pages.
        check(sqliLoadFinishUp(agent(), globals_, &object_, cri) == 0, "the finish");
        // The block refers to the sort and its cursor, so it goes first, then the cursor, then the
        // sort.
        kvtIndexFreeCridxCB(cri);
        sqlsclos(agent(), &cursor, sort);
        sqlsdrop(agent(), sort);
        built_ = true;
        return seconds(start);
    }
    // kLookups keys, each found by a scan of its one key.
    double lookups(const std::vector<int>& which) {
        const Keys& k = Keys::get();
        const auto start = std::chrono::steady_clock::now();
        for (int i : which) {
            sqlz_value key = text_ ? sqlz_value{SQLV_TYPE_VARCHAR, int16_t(k.texts[size_t(i)].size()), 0, 0,
                                                const_cast<char*>(k.texts[size_t(i)].data())}
                                   : sqlz_value{SQLV_TYPE_INTEGER, 4, 0, 0, const_cast<int32_t*>(&k.numbers[size_t(i)])};
            KVT_INDEX_SCAN* scan = nullptr;
            uint32_t rid = 0;
            // The same key serves as lower and upper bound, which narrows the range to that key.
            check(kvtIndexScanOpen(agent(), &index_, &key, 1, &key, 1, &scan) == 0, "the scan");
            // The keys are unique, so the first entry must carry the identifier given at the
            // build. The SQLite side makes the same check inside its timed loop.
            check(kvtIndexScanNext(scan, nullptr, &rid) == 0 && rid == ridOf(i), "the lookup");
            kvtIndexScanClose(scan);
        }
        return seconds(start);
    }

private:
    bool text_;
    zqtest::ScratchFolder folder_{"kvtindexbench"};
    SQLB_GLOBALS* globals_ = nullptr;
    SQLD_DATABASE* dm_ = nullptr;
    uint16_t pool_ = 0;
    // index_ keeps a pointer to this member, so the two must live and stay in place together.
    SQLB_OBJECT_DESC object_{};
    SQLI_IXCB index_{};
    bool built_ = false;
};

class Sqlite {
public:
    explicit Sqlite(bool text) : text_(text) {
        check(sqlite3_open(folder_.file("keys.db").c_str(), &db_) == SQLITE_OK, "sqlite3_open");
        // A negative cache_size counts KiB rather than pages, here 80,000 KiB.
        exec("PRAGMA cache_size=-80000");
        exec(text ? "CREATE TABLE t (k VARCHAR(30))" : "CREATE TABLE t (k INTEGER)");
        exec("BEGIN");
        sqlite3_stmt* insert = nullptr;
        // The rowid is set explicitly to ridOf(i), so a lookup can compare what it finds. The
        // identifiers rise with i, so rows are appended at the end of the table.
        check(sqlite3_prepare_v2(db_, "INSERT INTO t (rowid, k) VALUES (?, ?)", -1, &insert, nullptr) == SQLITE_OK, "prepare");
        const Keys& k = Keys::get();
        for (int i = 0; i < kKeys; ++i) {
            sqlite3_bind_int64(insert, 1, ridOf(i));
            if (text)
                sqlite3_bind_text(insert, 2, k.texts[size_t(i)].data(), int(k.texts[size_t(i)].size()), SQLITE_STATIC);
            else
                sqlite3_bind_int(insert, 2, k.numbers[size_t(i)]);
            check(sqlite3_step(insert) == SQLITE_DONE, "an insert");
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        exec("COMMIT");
    }
    ~Sqlite() {
        // The statement goes before the connection, which would not close with it still open;
        // finalizing a null one does nothing.
        sqlite3_finalize(select_);
        sqlite3_close(db_);
    }
    double build() {
        // A prepared select_ also marks that the index tk exists. The statement is finalized
        // before its index is dropped, and neither step is timed.
        if (select_) {
            sqlite3_finalize(select_);
            select_ = nullptr;
            exec("DROP INDEX tk");
        }
        const auto start = std::chrono::steady_clock::now();
        // Runs as a transaction of its own, so its commit counts in the time.
        exec("CREATE INDEX tk ON t (k)");
        const double s = seconds(start);
        // Prepared after the clock has stopped and once the index exists, so that the plan can use
        // it. Until the first build select_ is null and lookups has nothing to run.
        check(sqlite3_prepare_v2(db_, "SELECT rowid FROM t WHERE k = ?", -1, &select_, nullptr) == SQLITE_OK, "prepare");
        return s;
    }
    double lookups(const std::vector<int>& which) {
        const Keys& k = Keys::get();
        const auto start = std::chrono::steady_clock::now();
        for (int i : which) {
            if (text_)
                sqlite3_bind_text(select_, 1, k.texts[size_t(i)].data(), int(k.texts[size_t(i)].size()), SQLITE_STATIC);
            else
                sqlite3_bind_int(select_, 1, k.numbers[size_t(i)]);
            check(sqlite3_step(select_) == SQLITE_ROW && sqlite3_column_int64(select_, 0) == ridOf(i), "a lookup");
            // Ends the read of this key and frees the statement for the next binding.
            sqlite3_reset(select_);
        }
        return seconds(start);
    }

private:
    void exec(const char* sql) { check(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK, sql); }
    bool text_;
    zqtest::ScratchFolder folder_{"kvtindexsqlite"};
    sqlite3* db_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
};

std::vector<int> lookupOrder() {
    std::mt19937 random(3);
    std::vector<int> out(kLookups);
    // Draws from 0 to 999,999, and a key may come up more than once. Both sides get the same list,
    // so repeats favour neither.
    for (int& i : out) i = int(random() % kKeys);
    return out;
}

void BM_Build(benchmark::State& state) {
    // Argument 0 runs the integer keys and 1 the texts; main uses these numbers in the run names.
    const bool text = state.range(0) != 0;
    Engine engine(text);
    Sqlite sqlite(text);
    // The cleanup step is empty because each build drops its own predecessor.
    zqtest::alternateMeasuredRounds(state, kKeys, [&] { return engine.build(); }, [&] { return sqlite.build(); },
                                    [] {});
}
BENCHMARK(BM_Build)->Arg(0)->Arg(1)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Lookup(benchmark::State& state) {
    const bool text = state.range(0) != 0;
    Engine engine(text);
    Sqlite sqlite(text);
    // Untimed, but required: both lookups work on what these calls leave behind.
    engine.build();
    sqlite.build();
    const std::vector<int> which = lookupOrder();
    zqtest::alternateMeasuredRounds(state, kLookups, [&] { return engine.lookups(which); },
                                    [&] { return sqlite.lookups(which); }, [] {});
}
BENCHMARK(BM_Lookup)->Arg(0)->Arg(1)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

// The integer keys through the engine sort and through std::sort in memory.
double engineSort() {
    const Keys& k = Keys::get();
    // Read after Keys::get, so making the keys on a first call is not counted.
    const auto start = std::chrono::steady_clock::now();
    SQLS_FIELD field{SQLV_TYPE_INTEGER, 4, 0};
    SQLS_KEY_DEF def{19, 1, 1, {{0, 0, 0, SQLV_TYPE_INTEGER, 4, 0}}};
    SQLS_SORT* sort = nullptr;
    check(sqlscrea(agent(), 1, &field, &def, &sort, nullptr, 255, nullptr, 0, 0, 0, 0x10000, 4096, kSortPages, nullptr) == 0, "sort");
    SQLD_VALUE v{};
    SQLD_VALUE* p[1] = {&v};
    for (int i = 0; i < kKeys; ++i) {
        v.value = {SQLV_TYPE_INTEGER, 4, 0, 0, const_cast<int32_t*>(&k.numbers[size_t(i)])};
        check(sqlsinsr(agent(), sort, nullptr, nullptr, p) == 0, "insert");
    }
    SQLD_CCB* cursor = nullptr;
    check(sqlsopen(agent(), 1, 1, nullptr, 2, &cursor, sort, nullptr, nullptr, nullptr) == 0, "open");
    // -1 lies below the smallest key, 0, so the first record passes the check.
    int32_t out = 0, previous = -1;
    SQLS_FETCH_COLUMN area{0, -1, {SQLV_TYPE_INTEGER, 4, 0, 0, &out}};
    uint32_t count = 0;
    while (sqlsfetc(agent(), cursor, 2, nullptr, &area, &count, sort) == 0) {
        // Strictly greater, as the keys are a permutation: an equal neighbour would mean a record
        // returned twice.
        check(out > previous, "the order");
        previous = out;
    }
    sqlsclos(agent(), &cursor, sort);
    sqlsdrop(agent(), sort);
    return seconds(start);
}

double stdSort() {
    // Copied before the clock starts, so each round sorts the same shuffled input and the copying
    // is free.
    std::vector<int32_t> copy = Keys::get().numbers;
    const auto start = std::chrono::steady_clock::now();
    std::sort(copy.begin(), copy.end());
    return seconds(start);
}

void BM_Sort(benchmark::State& state) {
    // Makes the keys before the rounds begin.
    Keys::get();
    Engine engine(false);  // the agent's database, whose tmp/ a spill would use
    zqtest::alternateMeasuredRounds(state, kKeys, [] { return engineSort(); }, [] { return stdSort(); }, [] {});
}
BENCHMARK(BM_Sort)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Both sides of a ratio are counters of the same run, so one name serves for both. It must
    // match the argument and iteration count registered with BENCHMARK.
    auto compare = [](const char* run, const char* label, double goal) {
        return zqtest::Comparison{label, {run, "class_per_s"}, {run, "raw_per_s"}, goal};
    };
    return zqtest::runWithRatios(
        argc, argv,
        {compare("BM_Build/0/iterations:3/real_time", "Bulk build of 1,000,000 integer keys beside SQLite's CREATE INDEX (goal: at least 1.0)", 1.0),
         compare("BM_Build/1/iterations:3/real_time", "Bulk build of 1,000,000 VARCHAR(30) keys beside SQLite's CREATE INDEX (goal: at least 1.0)", 1.0),
         compare("BM_Lookup/0/iterations:5/real_time", "Single-key lookups of integers beside SQLite's prepared SELECT (goal: at least 1.0)", 1.0),
         compare("BM_Lookup/1/iterations:5/real_time", "Single-key lookups of VARCHAR(30) keys beside SQLite's prepared SELECT (goal: at least 1.0)", 1.0),
         compare("BM_Sort/iterations:5/real_time", "Engine sort of 1,000,000 integers beside std::sort in memory (goal: at least 0.5)", 0.5)});
}
