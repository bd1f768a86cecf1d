// The backup's readers beside tar and cat: a database of about 512 MB (one
// DMS container of 256 MB and 200 SMS tables of 1.25 MB each) backed up by
// two and by four buffer manipulators on subagents into transfer buffers
// that come back unwritten, against `tar c` of the database folder piped
// to the null device through `cat` (tar skips reading when its archive is
// the null device itself) and against `cat` of the table-space files, in
// alternating rounds, the page cache dropped for every file of the folder
// (posix_fadvise) before each side; MB/s and the ratios (goal: at least
// 0.9 of tar).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "benchratio.h"
#include "readerrig.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kPage = 4096, kSlotPages = 256;
constexpr int kTables = 200;
constexpr uint32_t kTablePages = 320;   // 1.25 MB each
constexpr uint32_t kDmsPages = 64000;   // of a container of 65536

class BenchDatabase : public readtest::Database {
public:
    void TestBody() override {}
    void make() {
        SetUp();
        std::string ddlText =
            "CREATE TABLESPACE DMS1 MANAGED BY DATABASE USING (FILE 'dms1' 65536);\n"
            "CREATE TABLESPACE SMS1 MANAGED BY SYSTEM USING ('sms1');\n"
            "CREATE TABLE APP.D (A INTEGER NOT NULL) IN DMS1;\n";
        for (int i = 0; i < kTables; ++i) ddlText += "CREATE TABLE APP.T" + std::to_string(i) + " (A INTEGER) IN SMS1;\n";
        ddl(ddlText);
        open();
        if (!harness_ || harness_->openCode() != 0) std::abort();
        KVT_CATALOG_SNAPSHOT* snapshot = nullptr;
        if (kvtCatalogSnapshotTake(harness_->database().catalog, &snapshot)) std::abort();
        uint16_t pool = 0, table = 0;
        if (kvtCatalogSnapshotFind(snapshot, "APP", "D", &pool, &table)) std::abort();
        fill(pool, table, kDmsPages);
        for (int i = 0; i < kTables; ++i) {
            if (kvtCatalogSnapshotFind(snapshot, "APP", ("T" + std::to_string(i)).c_str(), &pool, &table)) std::abort();
            fill(pool, table, kTablePages);
        }
        kvtCatalogSnapshotRelease(snapshot);
        for (const auto& f : fs::recursive_directory_iterator(folder_ + "/sms1"))
            if (f.is_regular_file()) spaceFiles.push_back(f.path().string());
        spaceFiles.push_back(folder_ + "/dms1");
        for (const std::string& f : spaceFiles) bytes += double(fs::file_size(f));
    }
    // The table's data object grown to `pages` sound pages (page 0 kept).
    void fill(uint16_t pool, uint16_t table, uint32_t pages) {
        SQLB_OBJECT_DESC o{};
        o.poolId = o.tablePoolId = pool;
        o.objectId = o.tableObjectId = table;
        if (sqlbSetupObjDesc(&o, globals())) std::abort();
        SQLB_PAGE* slot = nullptr;
        kvtStorageAllocPages(kSlotPages, kPage, &slot);
        for (uint32_t first = 1; first < pages; first += kSlotPages) {
            const uint32_t count = std::min(kSlotPages, pages - first);
            for (uint32_t i = 0; i < count; ++i) {
                uint32_t poolPage = 0;
                if (sqlbLoadGetExtent(globals(), &o, first + i, &poolPage, nullptr)) std::abort();
                auto* page = reinterpret_cast<SQLB_PAGE*>(reinterpret_cast<uint8_t*>(slot) + size_t(i) * kPage);
                sqlbpini(page, &o, first + i, poolPage);
                std::memset(reinterpret_cast<uint8_t*>(page) + SQLB_PAGE_HEADER_SIZE, int(first + i),
                            kPage - SQLB_PAGE_HEADER_SIZE);
                sqlbSetChkSum(page, kPage);
            }
            SQLB_DIRECT_IO_CB w{&o, SQLB_ADDR_OBJECT, count, first, first, SQLB_UNIT_PAGES, slot, globals(),
                                SQLB_IO_WRITE_THROUGH, 0};
            if (sqlbDirectWrite(&w)) std::abort();
        }
        kvtStorageFreePages(slot);
        if (sqlbFlushPool(globals(), pool, SQLB_FLUSH_WRITE)) std::abort();
    }
    void backup(uint32_t parallelism) {
        harness_->run([&](sqle_agent_privatecb* agent) {
            readtest::BackupOptions o;
            o.parallelism = parallelism;
            o.bufferPages = 256;  // 1 MB transfer buffers
            o.buffers = 4 * parallelism;
            readtest::Backup b(agent, o, "");
            const readtest::BackupRun& run = b.run();
            if (!run.errors.empty() || run.messages.count(sqluKind::SQLU_END_OF_ENDDATA_MSG) == 0) {
                std::fprintf(stderr, "the backup failed\n");
                std::abort();
            }
        });
    }
    void dropCache() {
        for (const auto& f : fs::recursive_directory_iterator(folder_)) {
            if (!f.is_regular_file()) continue;
            const int fd = ::open(f.path().c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) continue;
            fdatasync(fd);
            posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
            ::close(fd);
        }
    }
    std::string folder() const { return folder_; }
    void finish() { TearDown(); }

    std::vector<std::string> spaceFiles;
    double bytes = 0;
};

std::unique_ptr<BenchDatabase> made;

BenchDatabase& database() {
    if (!made) {
        made = std::make_unique<BenchDatabase>();
        made->make();
    }
    return *made;
}

void run(const std::vector<std::string>& args, const char* out = nullptr) {
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (out) posix_spawn_file_actions_addopen(&actions, 1, out, O_WRONLY, 0);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) std::abort();
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

void tar() { run({"/bin/sh", "-c", "tar cf - -C '" + database().folder() + "' . 2>/dev/null | cat > /dev/null"}); }

void cat() {
    std::vector<std::string> args{"/bin/cat"};
    args.insert(args.end(), database().spaceFiles.begin(), database().spaceFiles.end());
    run(args, "/dev/null");
}

template <class Baseline>
void rounds(benchmark::State& state, uint32_t parallelism, Baseline baseline) {
    BenchDatabase& d = database();
    auto system = [&] { d.backup(parallelism); };
    zqtest::warmUp(std::chrono::milliseconds(0), system, baseline);
    d.dropCache();
    zqtest::alternateRounds(state, d.bytes, system, baseline, [&] { d.dropCache(); });
}

void BM_TwoAgainstTar(benchmark::State& state) { rounds(state, 2, tar); }
void BM_FourAgainstTar(benchmark::State& state) { rounds(state, 4, tar); }
void BM_TwoAgainstCat(benchmark::State& state) { rounds(state, 2, cat); }
void BM_FourAgainstCat(benchmark::State& state) { rounds(state, 4, cat); }

BENCHMARK(BM_TwoAgainstTar)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_FourAgainstTar)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_TwoAgainstCat)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_FourAgainstCat)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    const auto rate = [](const char* run, const char* counter) { return zqtest::Rate{run, counter}; };
    const int rc = zqtest::runWithRatios(
        argc, argv,
        {{"backup of 512 MB through two buffer manipulators against tar c | cat, bytes",
          rate("BM_TwoAgainstTar/iterations:5/real_time", "class_per_s"),
          rate("BM_TwoAgainstTar/iterations:5/real_time", "raw_per_s"), 0.9},
         {"backup of 512 MB through four buffer manipulators against tar c | cat, bytes",
          rate("BM_FourAgainstTar/iterations:5/real_time", "class_per_s"),
          rate("BM_FourAgainstTar/iterations:5/real_time", "raw_per_s"), 0.9},
         {"backup of 512 MB through two buffer manipulators against cat of the files, bytes",
          rate("BM_TwoAgainstCat/iterations:5/real_time", "class_per_s"),
          rate("BM_TwoAgainstCat/iterations:5/real_time", "raw_per_s"), 0},
         {"backup of 512 MB through four buffer manipulators against cat of the files, bytes",
          rate("BM_FourAgainstCat/iterations:5/real_time", "class_per_s"),
          rate("BM_FourAgainstCat/iterations:5/real_time", "raw_per_s"), 0}});
    // The database and its instance go with the program.
    if (made) made->finish();
    made.reset();
    return rc;
}
