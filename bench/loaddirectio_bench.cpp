// The load's direct page writes beside raw pwrite and fdatasync: 4 KB and
// 32 KB pages written with sqluDirectWrite in mode 1 (write-through, made
// durable with sqlbFlushObject every 64 pages) and in mode 6 (buffered,
// completed with sqluFlushBufferedIO every 64 pages), against the same
// pages written with pwrite and fdatasync every 64 pages into a file of the
// same file system: opened as the store opens its own for mode 1 (O_DIRECT
// where it has it), through the system's cache for mode 6. Alternating
// rounds; the ratios are printed at the end (goal: at least 0.85 of raw).
// Usage: bench_loaddirectio [benchmark flags]
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "benchratio.h"
#include "kvtnumbers.h"
#include "sqlb.h"
#include "sqluint.h"

namespace {

constexpr uint32_t kPages = 256;     // a round's pages
constexpr uint32_t kSyncEvery = 64;  // a flush, or an fdatasync, after each 64

// A database of its own with one SMS pool of the page size, one data object
// of kPages pages with buffered I/O allowed, the load's pages built once.
class LoadPages {
public:
    explicit LoadPages(uint32_t pageSize) : pageSize_(pageSize) {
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
        object_.poolId = object_.tablePoolId = pool;
        object_.objectId = object_.tableObjectId = 2;
        object_.kind = SQLB_OBJ_DATA;
        object_.flags = SQLB_DESC_BUFFERED_IO;
        if (sqlbSetupObjDesc(&object_, db_) != 0 || sqlbCreateObject(&object_, kPages, db_) != 0) std::abort();
        flags_.slot[0] = 1;  // data objects write buffered when a page allows it
        if (kvtStorageAllocPages(kPages, pageSize, &pages_) != 0) std::abort();
        for (uint32_t i = 0; i < kPages; ++i) {
            SQLB_PAGE* p = page(i);
            sqlbpini(p, &object_, i, i);
            std::memset(reinterpret_cast<uint8_t*>(p) + SQLB_PAGE_HEADER_SIZE, int(i), pageSize - SQLB_PAGE_HEADER_SIZE);
        }
        int direct = 0;
        kvtStorageUsesDirectIO(db_, &object_, &direct);
        rawDirect_ = openRaw("rawdirect", direct != 0);
        rawCached_ = openRaw("rawcached", false);
    }
    ~LoadPages() {
        close(rawDirect_);
        close(rawCached_);
        kvtStorageFreePages(pages_);
        kvtStorageClose(db_);
    }

    // Mode 1: each page through to the container, flushed every 64.
    void writeThrough() {
        for (uint32_t i = 0; i < kPages; ++i) {
            if (sqluDirectWrite(db_, &object_, page(i), 0, &flags_) != 0) std::abort();
            if ((i + 1) % kSyncEvery == 0) {
                if (sqluFlushBufferedIO(&agent_, nullptr, 0, &object_, &flags_) != 0) std::abort();
                if (sqlbFlushObject(&object_, SQLB_FLUSH_WRITE, db_) != 0) std::abort();
            }
        }
    }
    // Mode 6: buffered writes, completed every 64.
    void buffered() {
        for (uint32_t i = 0; i < kPages; ++i) {
            if (sqluDirectWrite(db_, &object_, page(i), SQLU_PAGE_ASYNC_OK, &flags_) != 0) std::abort();
            if ((i + 1) % kSyncEvery == 0 && sqluFlushBufferedIO(&agent_, nullptr, 0, &object_, &flags_) != 0)
                std::abort();
        }
    }
    void raw(bool direct) {
        const int fd = direct ? rawDirect_ : rawCached_;
        for (uint32_t i = 0; i < kPages; ++i) {
            if (pwrite(fd, page(i), pageSize_, off_t(i) * pageSize_) != ssize_t(pageSize_)) std::abort();
            if ((i + 1) % kSyncEvery == 0 && fdatasync(fd) != 0) std::abort();
        }
    }

private:
    SQLB_PAGE* page(uint32_t i) const {
        return reinterpret_cast<SQLB_PAGE*>(reinterpret_cast<uint8_t*>(pages_) + size_t(i) * pageSize_);
    }
    int openRaw(const char* name, bool direct) {
        const std::string path = folder_.file(name);
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | (direct ? O_DIRECT : 0), 0640);
        if (fd < 0 || posix_fallocate(fd, 0, off_t(kPages) * pageSize_) != 0) std::abort();
        return fd;
    }

    uint32_t pageSize_;
    zqtest::ScratchFolder folder_{"loaddirectiobench"};
    SQLB_GLOBALS* db_ = nullptr;
    SQLB_OBJECT_DESC object_{};
    sqluBufferedIOFlags flags_{};
    sqle_agent_privatecb agent_{};  // the buffered writes are handed to it
    SQLB_PAGE* pages_ = nullptr;
    int rawDirect_ = -1;
    int rawCached_ = -1;
};

void BM_LoadWriteThrough(benchmark::State& state) {
    LoadPages pages(static_cast<uint32_t>(state.range(0)));
    auto system = [&] { pages.writeThrough(); };
    auto baseline = [&] { pages.raw(true); };
    zqtest::warmUp(std::chrono::milliseconds(200), system, baseline);
    zqtest::alternateRounds(state, kPages, system, baseline);
}

void BM_LoadBuffered(benchmark::State& state) {
    LoadPages pages(static_cast<uint32_t>(state.range(0)));
    auto system = [&] { pages.buffered(); };
    auto baseline = [&] { pages.raw(false); };
    zqtest::warmUp(std::chrono::milliseconds(200), system, baseline);
    zqtest::alternateRounds(state, kPages, system, baseline);
}

BENCHMARK(BM_LoadWriteThrough)->Arg(4096)->Arg(32768)->Iterations(16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadBuffered)->Arg(4096)->Arg(32768)->Iterations(16)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    std::vector<zqtest::Comparison> comparisons;
    for (const char* mode : {"WriteThrough", "Buffered"})
        for (const char* size : {"4096", "32768"}) {
            const std::string name = std::string("BM_Load") + mode + "/" + size + "/iterations:16/real_time";
            comparisons.push_back({std::string("Load pages of ") + size + " bytes, mode " +
                                       (std::strcmp(mode, "Buffered") == 0 ? "6" : "1") +
                                       ", flushed every 64 (goal: at least 0.85)",
                                   {name, "class_per_s"},
                                   {name, "raw_per_s"},
                                   0.85});
        }
    return zqtest::runWithRatios(argc, argv, comparisons);
}
