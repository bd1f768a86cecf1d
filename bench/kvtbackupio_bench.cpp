// A backup's reads of table spaces beside dd: a 256 MB DMS container read
// through sqlbDirectReadBlock and an SMS table's data object through
// sqlbDirectRead (SQLB_IO_SCAN, as a backup reads), in 1 MB slots, against `dd bs=1M` of the same files to
// the null device, in alternating rounds, the page cache dropped for the
// files (posix_fadvise) before each read; the ratios (goal: at least 0.9).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "benchratio.h"
#include "kvtnumbers.h"
#include "sqlb.h"

extern char** environ;

namespace {

constexpr uint32_t kPage = 4096, kSlotPages = 256;  // 1 MB slots
constexpr uint32_t kDmsPages = 65536;               // 256 MB
constexpr uint32_t kSmsPages = 16384;               // 64 MB

struct Database {
    Database() {
        if (kvtStorageCreate(folder.c_str()) || kvtStorageOpen(folder.c_str(), &db)) std::abort();
        SQLB_POOL_DEF dms{};
        dms.poolId = SQLB_NO_POOL_ID;
        std::strcpy(dms.name, "DMSBENCH");
        dms.kind = SQLB_POOL_DMS;
        dms.pageSize = kPage;
        dms.extentSize = 32;
        dms.containerCount = 1;
        std::strcpy(dms.containers[0].path, "dms.c0");
        dms.containers[0].pages = kDmsPages;
        SQLB_POOL_DEF sms = dms;
        std::strcpy(sms.name, "SMSBENCH");
        sms.kind = SQLB_POOL_SMS;
        std::strcpy(sms.containers[0].path, "sms.c0");
        sms.containers[0].pages = 0;
        if (kvtStorageCreatePool(db, &dms, &dmsPool) || kvtStorageCreatePool(db, &sms, &smsPool)) std::abort();
        fill(dmsPool, (kDmsPages - 3 * 32) / kSlotPages * kSlotPages);  // the container less its tag and object table
        fill(smsPool, kSmsPages);
        uint32_t hwm = 0;
        sqlbHighWaterMark(db, dmsPool, &hwm);
        dmsHighWater = hwm;
    }
    // One object of `pages` pages written in 1 MB slots.
    void fill(uint16_t pool, uint32_t pages) {
        SQLB_OBJECT_DESC o{};
        o.poolId = pool;
        o.objectId = o.tableObjectId = 4;
        o.tablePoolId = pool;
        sqlbSetupObjDesc(&o, db);
        if (sqlbCreateObject(&o, 0, db)) std::abort();
        SQLB_PAGE* slot = nullptr;
        kvtStorageAllocPages(kSlotPages, kPage, &slot);
        for (uint32_t first = 0; first < pages; first += kSlotPages) {
            for (uint32_t i = 0; i < kSlotPages; ++i) {
                uint32_t poolPage = 0;
                sqlbLoadGetExtent(db, &o, first + i, &poolPage, nullptr);
                auto* page = reinterpret_cast<SQLB_PAGE*>(reinterpret_cast<uint8_t*>(slot) + size_t(i) * kPage);
                sqlbpini(page, &o, first + i, poolPage);
                std::memset(reinterpret_cast<uint8_t*>(page) + SQLB_PAGE_HEADER_SIZE, int(i), kPage - SQLB_PAGE_HEADER_SIZE);
                sqlbSetChkSum(page, kPage);
            }
            SQLB_DIRECT_IO_CB w{&o, SQLB_ADDR_OBJECT, kSlotPages, first, first, SQLB_UNIT_PAGES, slot, db,
                                SQLB_IO_WRITE_THROUGH, 0};
            if (sqlbDirectWrite(&w)) std::abort();
        }
        kvtStorageFreePages(slot);
        sqlbFlushPool(db, pool, SQLB_FLUSH_WRITE);
    }
    zqtest::ScratchFolder scratch{"kvtbackupio"};
    std::string folder = scratch.folder("db");
    SQLB_GLOBALS* db = nullptr;
    uint16_t dmsPool = 0, smsPool = 0;
    uint32_t dmsHighWater = 0;
};

Database& database() {
    static Database d;
    return d;
}

void dropCache(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    fdatasync(fd);
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

// dd of the file to the null device in 1 MB blocks.
void dd(const std::string& path) {
    std::vector<std::string> args = {"/bin/dd", "if=" + path, "of=/dev/null", "bs=1M", "status=none"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) std::abort();
    int status = 0;
    ::waitpid(pid, &status, 0);
}

// The DMS pool's pages 0 to its high-water mark in slots of 1 MB.
void readDms(SQLB_PAGE* slot) {
    Database& d = database();
    SQLB_OBJECT_DESC pool{};
    pool.poolId = d.dmsPool;
    sqlbSetupObjDesc(&pool, d.db);
    for (uint32_t next = 0; next < d.dmsHighWater;) {
        uint32_t first = 0, got = 0;
        const uint32_t want = std::min(kSlotPages, d.dmsHighWater - next);
        if (sqlbDirectReadBlock(&pool, next, want, slot, nullptr, &first, &got, d.db) || got == 0) std::abort();
        benchmark::DoNotOptimize(slot);
        next += got;
    }
}

void readSms(SQLB_PAGE* slot) {
    Database& d = database();
    SQLB_OBJECT_DESC o{};
    o.poolId = o.tablePoolId = d.smsPool;
    o.objectId = o.tableObjectId = 4;
    sqlbSetupObjDesc(&o, d.db);
    for (uint32_t first = 0; first < kSmsPages; first += kSlotPages) {
        SQLB_DIRECT_IO_CB r{&o, SQLB_ADDR_OBJECT, kSlotPages, first, first, SQLB_UNIT_PAGES, slot, d.db, SQLB_IO_SCAN, 0};
        if (sqlbDirectRead(&r)) std::abort();
        benchmark::DoNotOptimize(slot);
    }
}

template <class Read>
void rounds(benchmark::State& state, const std::string& file, double bytes, Read read) {
    SQLB_PAGE* slot = nullptr;
    kvtStorageAllocPages(kSlotPages, kPage, &slot);
    // One untimed turn of each first: the files' first read after the
    // database was made pays for the device's write-back of the fill.
    auto system = [&] { read(slot); };
    auto baseline = [&] { dd(file); };
    zqtest::warmUp(std::chrono::milliseconds(0), system, baseline);
    dropCache(file);
    zqtest::alternateRounds(state, bytes, system, baseline, [&] { dropCache(file); });
    kvtStorageFreePages(slot);
}

void BM_DmsContainer(benchmark::State& state) {
    Database& d = database();
    rounds(state, d.folder + "/dms.c0", double(d.dmsHighWater) * kPage, readDms);
}

void BM_SmsTable(benchmark::State& state) {
    Database& d = database();
    rounds(state, d.folder + "/sms.c0/O00004.DAT", double(kSmsPages) * kPage, readSms);
}

BENCHMARK(BM_DmsContainer)->Unit(benchmark::kMillisecond)->Iterations(6)->UseRealTime();
BENCHMARK(BM_SmsTable)->Unit(benchmark::kMillisecond)->Iterations(6)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return zqtest::runWithRatios(
        argc, argv,
        {{"sqlbDirectReadBlock of a 256 MB DMS container against dd bs=1M, bytes",
          {"BM_DmsContainer/iterations:6/real_time", "class_per_s"},
          {"BM_DmsContainer/iterations:6/real_time", "raw_per_s"},
          0.9},
         {"sqlbDirectRead of an SMS table in 1 MB slots against dd bs=1M, bytes",
          {"BM_SmsTable/iterations:6/real_time", "class_per_s"},
          {"BM_SmsTable/iterations:6/real_time", "raw_per_s"},
          0.9}});
}
