// The page store's direct writes beside raw pwrite and fdatasync: 4 KB and
// 32 KB pages written with sqlbDirectWrite and made durable with
// sqlbFlushObject every 64 pages, against the same pages written with
// pwrite and fdatasync every 64 pages into a file of the same file system
// opened alike (O_DIRECT where the store's file has it); and fixes of a
// cached page (sqlbfix and sqlbufix) beside a plain std::unordered_map
// lookup. Alternating rounds; the ratios are printed at the end (goal:
// direct writes at least 0.9 of the raw rate).
// Usage: bench_kvtpages [benchmark flags]
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

#include "ScratchFolder.h"
#include "benchratio.h"
#include "kvtnumbers.h"
#include "sqlb.h"

namespace {

constexpr uint32_t kPages = 256;       // a round's pages
constexpr uint32_t kSyncEvery = 64;    // a flush, or an fdatasync, after each 64
constexpr int kFixes = 100000;         // a round's fixes

// A database of its own with one SMS pool of the page size and one object
// of kPages pages, the pages built once.
class PageStore {
public:
    explicit PageStore(uint32_t pageSize) : pageSize_(pageSize) {
        const std::string db = folder_.folder("db");
        if (kvtStorageCreate(db.c_str()) != 0 || kvtStorageOpen(db.c_str(), &db_) != 0) std::abort();
        SQLB_POOL_DEF d{};
        d.poolId = SQLB_NO_POOL_ID;
        std::strcpy(d.name, "BENCH");
        d.kind = SQLB_POOL_SMS;
        d.pageSize = pageSize;
        d.containerCount = 1;
        std::strcpy(d.containers[0].path, "bench");
        if (pageSize != 4096 && kvtStorageCreateBufferPool(db_, "BENCHBP", pageSize, 64, &d.bufferPoolId) != 0) std::abort();
        uint16_t pool = 0;
        if (kvtStorageCreatePool(db_, &d, &pool) != 0) std::abort();
        object_.poolId = pool;
        object_.objectId = 2;
        if (sqlbSetupObjDesc(&object_, db_) != 0 || sqlbCreateObject(&object_, kPages, db_) != 0) std::abort();
        if (kvtStorageAllocPages(kPages, pageSize, &pages_) != 0) std::abort();
        for (uint32_t i = 0; i < kPages; ++i) {
            SQLB_PAGE* p = page(i);
            sqlbpini(p, &object_, i, i);
            std::memset(reinterpret_cast<uint8_t*>(p) + SQLB_PAGE_HEADER_SIZE, int(i), pageSize - SQLB_PAGE_HEADER_SIZE);
            sqlbSetChkSum(p, pageSize);
        }
        int direct = 0;
        kvtStorageUsesDirectIO(db_, &object_, &direct);
        // The baseline's file: beside the store's, made to the same size,
        // opened as the store opens its own.
        const std::string raw = folder_.file("raw");
        raw_ = open(raw.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | (direct ? O_DIRECT : 0), 0640);
        if (raw_ < 0 || posix_fallocate(raw_, 0, off_t(kPages) * pageSize) != 0) std::abort();
    }
    ~PageStore() {
        close(raw_);
        kvtStorageFreePages(pages_);
        kvtStorageClose(db_);
    }

    void directWrites() {
        for (uint32_t i = 0; i < kPages; ++i) {
            SQLB_DIRECT_IO_CB w{&object_, SQLB_ADDR_OBJECT, 1, 0, i, SQLB_UNIT_PAGES, page(i), db_, SQLB_IO_WRITE_THROUGH, 0};
            if (sqlbDirectWrite(&w) != 0) std::abort();
            if ((i + 1) % kSyncEvery == 0 && sqlbFlushObject(&object_, SQLB_FLUSH_WRITE, db_) != 0) std::abort();
        }
    }
    void rawWrites() {
        for (uint32_t i = 0; i < kPages; ++i) {
            if (pwrite(raw_, page(i), pageSize_, off_t(i) * pageSize_) != ssize_t(pageSize_)) std::abort();
            if ((i + 1) % kSyncEvery == 0 && fdatasync(raw_) != 0) std::abort();
        }
    }
    SQLB_GLOBALS* db() const { return db_; }
    const SQLB_OBJECT_DESC& object() const { return object_; }

private:
    SQLB_PAGE* page(uint32_t i) const {
        return reinterpret_cast<SQLB_PAGE*>(reinterpret_cast<uint8_t*>(pages_) + size_t(i) * pageSize_);
    }

    uint32_t pageSize_;
    zqtest::ScratchFolder folder_{"kvtpagesbench"};
    SQLB_GLOBALS* db_ = nullptr;
    SQLB_OBJECT_DESC object_{};
    SQLB_PAGE* pages_ = nullptr;
    int raw_ = -1;
};

void BM_DirectWrites(benchmark::State& state) {
    PageStore store(static_cast<uint32_t>(state.range(0)));
    auto system = [&] { store.directWrites(); };
    auto baseline = [&] { store.rawWrites(); };
    zqtest::warmUp(std::chrono::milliseconds(200), system, baseline);
    zqtest::alternateRounds(state, kPages, system, baseline);
}

void BM_CachedFix(benchmark::State& state) {
    PageStore store(4096);
    SQLB_FIX_REQUEST r{};
    r.mode = SQLB_FIX_SHARED;
    r.option = SQLB_FIX_READ | SQLB_FIX_NEW_OK;
    r.poolPage = SQLB_NO_PAGE;
    r.poolId = store.object().poolId;
    r.objectId = store.object().objectId;
    r.globals = store.db();
    if (sqlbfix(&r) != 0 || sqlbufix(&r, SQLB_UNFIX_CLEAN, SQLB_UNFIX_RELEASE) != 0) std::abort();
    // The baseline: the page found by its key in a map of the cache's size.
    std::unordered_map<uint64_t, void*> map;
    for (uint64_t k = 0; k < 250; ++k) map[(uint64_t(r.poolId) << 48) | (uint64_t(r.objectId) << 32) | k] = &map;
    const uint64_t key = (uint64_t(r.poolId) << 48) | (uint64_t(r.objectId) << 32);
    auto system = [&] {
        for (int i = 0; i < kFixes; ++i) {
            sqlbfix(&r);
            benchmark::DoNotOptimize(r.page);
            sqlbufix(&r, SQLB_UNFIX_CLEAN, SQLB_UNFIX_RELEASE);
        }
    };
    auto baseline = [&] {
        for (int i = 0; i < kFixes; ++i) benchmark::DoNotOptimize(map.find(key + (i & 1))->second);
    };
    zqtest::warmUp(std::chrono::milliseconds(100), system, baseline);
    zqtest::alternateRounds(state, kFixes, system, baseline);
}

BENCHMARK(BM_DirectWrites)->Arg(4096)->Arg(32768)->Iterations(16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CachedFix)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    std::vector<zqtest::Comparison> comparisons;
    for (const char* size : {"4096", "32768"})
        comparisons.push_back({std::string("Direct writes of ") + size + "-byte pages, flushed every 64 (goal: at least 0.9)",
                               {std::string("BM_DirectWrites/") + size + "/iterations:16/real_time", "class_per_s"},
                               {std::string("BM_DirectWrites/") + size + "/iterations:16/real_time", "raw_per_s"},
                               0.9});
    comparisons.push_back({"Fixes of a cached page, beside an unordered_map lookup",
                           {"BM_CachedFix/iterations:20/real_time", "class_per_s"},
                           {"BM_CachedFix/iterations:20/real_time", "raw_per_s"}});
    return zqtest::runWithRatios(argc, argv, comparisons);
}
