// The load's data-manager sort beside std::sort and beside the engine sort
// alone, in alternating rounds over the same 1,000,000 integer keys of a
// unique index with their row ids: the data-manager sort's add, complete
// and fetch (with its duplicate check) of every key; std::sort of the
// (key, row id) pairs in memory; and sqlscrea .. sqlsfetc of the same two
// columns. The ratios are printed at the end (goals: at least 0.3 of
// std::sort, at least 0.8 of the engine sort alone).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <utility>
#include <vector>

#include "benchratio.h"
#include "kvtnumbers.h"
#include "sqleagent.h"
#include "sqlomem.h"
#include "sqls.h"
#include "sqluloadindex.h"

namespace {

constexpr int kKeys = 1000000;
constexpr int32_t kSortPages = 16384;  // 64 MB: the keys sort in memory

// Many callers put the sort call itself into the argument, so this must stay a function that
// evaluates it in each build; an assert would drop the work under NDEBUG.
void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "bench_loadsort: %s failed\n", what);
        std::abort();
    }
}

double seconds(const std::chrono::steady_clock::time_point& start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The fixed seed gives each side and each run the same keys. A million draws from 0 to 499999 must
// repeat some, so the duplicate check has work to do. Made on the first call, which the benchmarks
// place ahead of the timed rounds.
const std::vector<int32_t>& keys() {
    static const std::vector<int32_t> k = [] {
        std::vector<int32_t> v(kKeys);
        std::mt19937 random(11);
        for (int i = 0; i < kKeys; ++i) v[size_t(i)] = int32_t(random() % (kKeys / 2));
        return v;
    }();
    return k;
}

// The low byte counts 0 to 99 and the part above it starts at 1: i = 250 gives 3 << 8 | 50 = 818.
// The ids are distinct and rise with i.
uint32_t ridOf(int i) { return uint32_t((i / 100 + 1) << 8 | (i % 100)); }

sqle_agent_privatecb* agent() {
    static sqle_agent_privatecb a{};
    return &a;
}

// One unique INTEGER index through the data-manager sort.
double dmSort() {
    SQLD_COLUMN column{SQLV_TYPE_INTEGER, 4, SQLD_COLUMN_NOT_NULL, 0};
    SQLD_TCB table{};
    table.columnCount = 1;
    table.columns = &column;
    SQLD_IDEF def{};
    def.flags = SQLD_IDEF_UNIQUE;
    def.indexId = 1;
    def.keyCount = 1;
    def.keys[0] = SQLD_IDEF_KEY{0, 0, SQLV_TYPE_INTEGER, 4, 0};
    // Holds addresses of the locals above, which therefore must live until sqluDMSortTerminate.
    const SQLU_SORT_INDEX_SET set{1, &def, &def.indexId, &table};
    SQLO_MEM_POOL pool = nullptr;
    check(sqlogmpol2(nullptr, 59, SQLO_POOL_NO_LIMIT, 0, 0, 0, &pool) == 0, "pool");
    struct sqlca ca {};
    const std::vector<int32_t>& k = keys();
    // The clock starts after the pool and descriptors are made and is read before the pool is
    // freed; init, add, complete, fetch and terminate lie in between.
    const auto start = std::chrono::steady_clock::now();
    void* handle = nullptr;
    check(sqluDMSortInit(&handle, nullptr, 1, nullptr, kSortPages, nullptr, 0, SQLU_SORT_OPT_ALWAYS, nullptr, pool, &set,
                         &ca, 4096, 4096, agent()) == 0,
          "init");
    auto* cb = static_cast<sqluDMSortCB*>(handle);
    sqlz_value v{SQLV_TYPE_INTEGER, 4, 0, 0, nullptr};
    for (int i = 0; i < kKeys; ++i) {
        v.data = const_cast<int32_t*>(&k[size_t(i)]);
        // The row id is set on the control block before each add, as sqluDMSortAdd gets only the
        // key value.
        sqluDMSortSetRowId(cb, ridOf(i), 0, 0);
        check(sqluDMSortAdd(handle, &v, nullptr, SQLU_SORT_KEYDATA_TYPE, 0, 0) == 0, "add");
    }
    check(sqluDMSortComplete(handle) == 0, "complete");
    int rc = 0;
    long fetched = 0;
    sqlz_value out{};
    // A duplicate is a normal result here: its row is still handed out and counted, which is why
    // the total must come to kKeys although the index is unique.
    while ((rc = sqluDMSortFetch(handle, &out, nullptr, nullptr, 0)) != SQLU_SORT_END) {
        check(rc == 0 || rc == SQLU_SORT_DUPLICATE, "fetch");
        ++fetched;
    }
    check(fetched == kKeys, "every key");
    check(sqluDMSortTerminate(&handle) == 0, "terminate");
    const double s = seconds(start);
    (void)sqlofpol(pool);
    return s;
}

double stdSort() {
    const std::vector<int32_t>& k = keys();
    std::vector<std::pair<int32_t, uint32_t>> pairs(k.size());
    // Filled before the clock starts, so only the sort counts. Pairs compare by key and then by
    // row id, the same order of columns as in engineSort().
    for (size_t i = 0; i < k.size(); ++i) pairs[i] = {k[i], ridOf(int(i))};
    const auto start = std::chrono::steady_clock::now();
    std::sort(pairs.begin(), pairs.end());
    return seconds(start);
}

// The same two columns (key, row id) through the engine sort alone.
double engineSort() {
    const std::vector<int32_t>& k = keys();
    const auto start = std::chrono::steady_clock::now();
    const SQLS_FIELD fields[2] = {{SQLV_TYPE_INTEGER, 4, 0}, {SQLV_TYPE_CHAR, 5, 0}};
    // SQLS_KEY_DEF is given one key part here; `more` lies right behind it as the second, so the
    // pointer to key.def leads to both parts in a row.
    struct {
        SQLS_KEY_DEF def;
        SQLS_KEY_PART more;
    } key{{2, 2, 2, {{0, 0, 0, SQLV_TYPE_INTEGER, 4, 0}}}, {1, 0, 0, SQLV_TYPE_CHAR, 5, 2}};
    SQLS_SORT* sort = nullptr;
    check(sqlscrea(agent(), 2, fields, &key.def, &sort, nullptr, 255, nullptr, 0, 0, 0, 0x10000, 4096, kSortPages,
                   nullptr) == 0,
          "sort");
    // values[1] points here for the whole loop, so rewriting the bytes changes the next row's
    // value. The fifth byte stays 0.
    uint8_t slot[5] = {};
    SQLD_VALUE values[2]{};
    SQLD_VALUE* p[2] = {&values[0], &values[1]};
    values[1].value = {SQLV_TYPE_CHAR, 5, 0, 0, slot};
    for (int i = 0; i < kKeys; ++i) {
        values[0].value = {SQLV_TYPE_INTEGER, 4, 0, 0, const_cast<int32_t*>(&k[size_t(i)])};
        const uint32_t rid = ridOf(i);
        // High byte first, so comparing the bytes in order ranks them as numbers: 818 becomes 00
        // 00 03 32 in hex.
        slot[0] = uint8_t(rid >> 24);
        slot[1] = uint8_t(rid >> 16);
        slot[2] = uint8_t(rid >> 8);
        slot[3] = uint8_t(rid);
        check(sqlsinsr(agent(), sort, nullptr, nullptr, p) == 0, "insert");
    }
    SQLD_CCB* cursor = nullptr;
    check(sqlsopen(agent(), 1, 1, nullptr, 2, &cursor, sort, nullptr, nullptr, nullptr) == 0, "open");
    int32_t out = 0;
    uint8_t outSlot[5];
    // Each fetch overwrites out and outSlot; the rows are only counted.
    SQLS_FETCH_COLUMN area[2] = {{0, -1, {SQLV_TYPE_INTEGER, 4, 0, 0, &out}}, {1, -1, {SQLV_TYPE_CHAR, 5, 0, 0, outSlot}}};
    uint32_t count = 0;
    long fetched = 0;
    while (sqlsfetc(agent(), cursor, 2, nullptr, area, &count, sort) == 0) ++fetched;
    // The fetch loop stops at any nonzero result, so this count is what tells the regular end from
    // an early failure.
    check(fetched == kKeys, "every key");
    // The cursor is closed before the sort it reads from is dropped, and both calls fall within
    // the measured time.
    sqlsclos(agent(), &cursor, sort);
    sqlsdrop(agent(), sort);
    return seconds(start);
}

void BM_DmSortVsStdSort(benchmark::State& state) {
    keys();
    // The sorts return their own seconds, which keeps their untimed preparation out of the result.
    zqtest::alternateMeasuredRounds(state, kKeys, [] { return dmSort(); }, [] { return stdSort(); }, [] {});
}
BENCHMARK(BM_DmSortVsStdSort)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_DmSortVsEngineSort(benchmark::State& state) {
    keys();
    zqtest::alternateMeasuredRounds(state, kKeys, [] { return dmSort(); }, [] { return engineSort(); }, [] {});
}
BENCHMARK(BM_DmSortVsEngineSort)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The run names must carry the suffix that Iterations(5) and UseRealTime() add, or the
    // comparison would not find its counters.
    auto compare = [](const char* run, const char* label, double goal) {
        return zqtest::Comparison{label, {run, "class_per_s"}, {run, "raw_per_s"}, goal};
    };
    return zqtest::runWithRatios(
        argc, argv,
        {compare("BM_DmSortVsStdSort/iterations:5/real_time",
                 "Data-manager sort of 1,000,000 keys (add, complete, fetch) beside std::sort of the (key, row id) pairs (goal: at least 0.3)",
                 0.3),
         compare("BM_DmSortVsEngineSort/iterations:5/real_time",
                 "Data-manager sort of 1,000,000 keys beside the engine sort of the same columns alone (goal: at least 0.8)",
                 0.8)});
}
