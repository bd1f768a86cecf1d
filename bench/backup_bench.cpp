// A backup through its agent beside tar: a database of about 256 MB (one
// DMS container of 125 MB and 100 SMS tables of 1.25 MB each), cached,
// backed up offline through sqlubcka with 1 and 3 sessions to image folders
// on the same file system (each medium synced at its end), uncompressed
// and through the compression plug-in at level 1, beside `tar c` of the
// database folder to a file followed by `sync` and `tar c | zstd -1` to a
// file followed by `sync`, in alternating rounds; MB/s, the ratios and the
// compression ratios of both sides (goals: uncompressed at least 0.85 of
// tar c + sync, compressed with 3 sessions at least 1.0 of tar | zstd -1).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "KvtEngineHarness.h"
#include "KvtTestInstall.h"
#include "ScratchFolder.h"
#include "benchpages.h"
#include "benchratio.h"
#include "benchspawn.h"
#include "cfgfile.h"
#include "kvtcatalog.h"
#include "kvtnumbers.h"
#include "sqlb.h"
#include "sqld.h"
#include "sqlf.h"
#include "sqlu.h"
#include "sqlubrun.h"
#include "targetpaths.h"

namespace {

namespace fs = std::filesystem;

constexpr int kTables = 100;
constexpr uint32_t kTablePages = 320;  // 1.25 MB each
constexpr uint32_t kDmsPages = 32000;  // of a container of 32768
constexpr uint32_t kBufferPages = 256; // 1 MB transfer buffers

[[noreturn]] void fail(const char* what, int code = 0) {
    std::fprintf(stderr, "bench_backup: %s (%d)\n", what, code);
    std::abort();
}

using benchspawn::spawn;

// The database: a catalogued page-store database of a test instance, its
// table spaces and tables made by kvteng, their data objects grown by
// direct writes of sound pages.
class Database {
public:
    Database() {
        folder_ = install_.layout().databaseFolder(0, 1);
        fs::create_directories(folder_);
        if (kvtCatalogCreateDatabase(folder_.c_str(), "KVTOWNER")) fail("database");
        if (kvt::inst::writeDefaultConfig(install_.layout().dbCfg(0, 1), kvt::inst::ConfigScope::Database)) fail("db.cfg");
        if (install_.catalogPageStore("SAMPLE", 1)) fail("catalog");
        std::string ddl =
            "CREATE TABLESPACE DMS1 MANAGED BY DATABASE USING (FILE 'dms1' 32768);\n"
            "CREATE TABLESPACE SMS1 MANAGED BY SYSTEM USING ('sms1');\n"
            "CREATE TABLE APP.D (A INTEGER NOT NULL) IN DMS1;\n";
        for (int i = 0; i < kTables; ++i) ddl += "CREATE TABLE APP.T" + std::to_string(i) + " (A INTEGER) IN SMS1;\n";
        const std::string file = scratch_.file("ddl.sql");
        std::ofstream(file) << ddl;
        if (spawn({KVTENG_PROGRAM, "ddl", folder_, file}, "/dev/null") != 0) fail("kvteng ddl");
        harness_ = std::make_unique<zqtest::KvtEngineHarness>(zqtest::KvtEngineHarness::DatabaseFolder{folder_, "SAMPLE"});
        if (harness_->openCode()) fail("open", harness_->openCode());
        KVT_CATALOG_SNAPSHOT* snapshot = nullptr;
        if (kvtCatalogSnapshotTake(harness_->database().catalog, &snapshot)) fail("snapshot");
        uint16_t pool = 0, table = 0;
        if (kvtCatalogSnapshotFind(snapshot, "APP", "D", &pool, &table)) fail("APP.D");
        fill(pool, table, kDmsPages);
        for (int i = 0; i < kTables; ++i) {
            if (kvtCatalogSnapshotFind(snapshot, "APP", ("T" + std::to_string(i)).c_str(), &pool, &table)) fail("table");
            fill(pool, table, kTablePages);
        }
        kvtCatalogSnapshotRelease(snapshot);
        for (const auto& f : fs::recursive_directory_iterator(folder_ + "/sms1"))
            if (f.is_regular_file()) spaceFiles.push_back(f.path().string());
        spaceFiles.push_back(folder_ + "/dms1");
        for (const std::string& f : spaceFiles) bytes += double(fs::file_size(f));
    }
    ~Database() { harness_.reset(); }
    // The table's data object grown to `pages` sound pages (page 0 kept).
    void fill(uint16_t pool, uint16_t table, uint32_t pages) {
        if (!benchpages::fill(harness_->database().globals, pool, table, pages)) fail("fill");
    }
    // One offline backup through the agent to `sessions` image folders
    // (the media controllers sync each file); the image's bytes.
    uint64_t backup(int sessions, bool compressed) {
        SQLU_BAPP_CB app;
        std::memcpy(app.eyecatcher, "SQLUBACB", 8);
        std::snprintf(app.dbAlias, sizeof app.dbAlias, "SAMPLE");
        app.bufferPages = kBufferPages;
        app.bufferCount = uint32_t(2 * sessions + 2);
        app.compress = compressed ? 1 : 0;
        const std::string options = "level=1";
        if (compressed) {
            app.comprOptions = options.c_str();
            app.comprOptionsLength = uint32_t(options.size() + 1);
        }
        std::vector<sqlu_media_entry> local(static_cast<size_t>(sessions));
        for (int s = 0; s < sessions; ++s) {
            const std::string target = scratch_.file("target" + std::to_string(s));
            fs::create_directories(target);
            std::snprintf(local[size_t(s)].media_entry, 216, "%s", target.c_str());
        }
        sqlu_media_list media{};
        media.media_type = 'L';
        media.sessions = sessions;
        media.target.media = local.data();
        sqlca ca{};
        int32_t status = 0;
        char timestamp[15] = {}, id[33] = {};
        uint32_t size = 0;
        (void)harness_->run([&](sqle_agent_privatecb*) {
            (void)sqlubcka(0, timestamp, id, sessions, &size, &status, &app, nullptr, &media, 1, &ca);
        });
        if (ca.sqlcode != 0 || status != 1) fail("backup", ca.sqlcode);
        uint64_t bytes = 0;
        for (int s = 0; s < sessions; ++s) {
            const std::string target = scratch_.file("target" + std::to_string(s));
            for (const auto& f : fs::recursive_directory_iterator(target))
                if (f.is_regular_file()) bytes += fs::file_size(f.path());
            fs::remove_all(target);
        }
        return bytes;
    }
    std::string file(const std::string& name) { return scratch_.file(name); }
    const std::string& folder() const { return folder_; }

    std::vector<std::string> spaceFiles;
    double bytes = 0;

private:
    zqtest::ScratchFolder scratch_{"backupbench"};
    zqtest::KvtTestInstall install_{1, std::vector<std::string>{KVTENG_PROGRAM}, std::vector<std::string>{}};
    bool libraryInstalled_ = [this] {
        const fs::path bin = fs::path(install_.install()) / "bin";
        fs::create_directories(bin);
        fs::copy_file(KVTCOMPR_LIBRARY, bin / fs::path(KVTCOMPR_LIBRARY).filename(), fs::copy_options::overwrite_existing);
        return true;
    }();
    std::string folder_;
    std::unique_ptr<zqtest::KvtEngineHarness> harness_;
};

std::unique_ptr<Database> made;

Database& database() {
    if (!made) made = std::make_unique<Database>();
    return *made;
}

// The sizes each side wrote last, for the compression ratios.
uint64_t imageBytes[2] = {}, archiveBytes[2] = {};

void tarSync() {
    const std::string to = database().file("cold.tar");
    if (spawn({"/bin/sh", "-c", "tar cf '" + to + "' -C '" + database().folder() + "' . 2>/dev/null; sync"}) != 0)
        fail("tar");
    archiveBytes[0] = fs::file_size(to);
    fs::remove(to);
}

void tarZstdSync() {
    const std::string to = database().file("cold.tar.zst");
    if (spawn({"/bin/sh", "-c",
               "tar cf - -C '" + database().folder() + "' . 2>/dev/null | zstd -1 -q -f -o '" + to + "'; sync"}) != 0)
        fail("tar | zstd");
    archiveBytes[1] = fs::file_size(to);
    fs::remove(to);
}

template <class Baseline>
void rounds(benchmark::State& state, int sessions, bool compressed, Baseline baseline) {
    Database& d = database();
    auto system = [&] { imageBytes[compressed] = d.backup(sessions, compressed); };
    zqtest::warmUp(std::chrono::milliseconds(0), system, baseline);
    zqtest::alternateRounds(state, d.bytes, system, baseline);
    state.counters["compression_image"] = d.bytes / double(imageBytes[compressed] ? imageBytes[compressed] : 1);
    state.counters["compression_baseline"] =
        d.bytes / double(archiveBytes[compressed] ? archiveBytes[compressed] : 1);
}

void BM_OneSessionAgainstTar(benchmark::State& state) { rounds(state, 1, false, tarSync); }
void BM_ThreeSessionsAgainstTar(benchmark::State& state) { rounds(state, 3, false, tarSync); }
void BM_OneSessionCompressedAgainstZstd(benchmark::State& state) { rounds(state, 1, true, tarZstdSync); }
void BM_ThreeSessionsCompressedAgainstZstd(benchmark::State& state) { rounds(state, 3, true, tarZstdSync); }

BENCHMARK(BM_OneSessionAgainstTar)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_ThreeSessionsAgainstTar)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_OneSessionCompressedAgainstZstd)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_ThreeSessionsCompressedAgainstZstd)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    const auto rate = [](const char* run, const char* counter) { return zqtest::Rate{run, counter}; };
    const int rc = zqtest::runWithRatios(
        argc, argv,
        {{"backup of 256 MB, one session, against tar c + sync, bytes",
          rate("BM_OneSessionAgainstTar/iterations:5/real_time", "class_per_s"),
          rate("BM_OneSessionAgainstTar/iterations:5/real_time", "raw_per_s"), 0.85},
         {"backup of 256 MB, three sessions, against tar c + sync, bytes",
          rate("BM_ThreeSessionsAgainstTar/iterations:5/real_time", "class_per_s"),
          rate("BM_ThreeSessionsAgainstTar/iterations:5/real_time", "raw_per_s"), 0.85},
         {"compressed backup of 256 MB, one session, against tar c | zstd -1 + sync, bytes",
          rate("BM_OneSessionCompressedAgainstZstd/iterations:5/real_time", "class_per_s"),
          rate("BM_OneSessionCompressedAgainstZstd/iterations:5/real_time", "raw_per_s"), 0},
         {"compressed backup of 256 MB, three sessions, against tar c | zstd -1 + sync, bytes",
          rate("BM_ThreeSessionsCompressedAgainstZstd/iterations:5/real_time", "class_per_s"),
          rate("BM_ThreeSessionsCompressedAgainstZstd/iterations:5/real_time", "raw_per_s"), 1.0}});
    made.reset();
    return rc;
}
