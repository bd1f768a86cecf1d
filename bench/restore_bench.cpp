// The restore beside tar x: a database of about 256 MB (one DMS container
// of 128 MB and 100 SMS tables of 1.25 MB each) backed up once per
// configuration by the backup agent (sqlubcka: 1 and 3 sessions, image
// folders, uncompressed and through the zstd plug-in at level 1), then
// restored by the restore driver (sqludrsa, as many sessions and buffer
// manipulators) into a fresh database folder of the same name, `sync` at
// the end; beside `tar x` of an archive of the database folder + `sync` and
// `zstd -d | tar x` + `sync`, in alternating rounds, the images and the
// archives cached. Only the restore and the extraction with their syncs are
// timed; making the fresh database and removing the extracted copy are
// not. MB/s and the ratios (goals: at least 0.85 of tar x uncompressed, at
// least 1.0 of zstd -d | tar x with 3 sessions).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "KvtEngineHarness.h"
#include "KvtTestInstall.h"
#include "ScratchFolder.h"
#include "benchratio.h"
#include "benchspawn.h"
#include "cfgfile.h"
#include "kvtcatalog.h"
#include "restorerun.h"
#include "sqlb.h"
#include "sqlf.h"
#include "sqlu.h"
#include "sqlubrun.h"
#include "targetpaths.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kPage = 4096, kSlotPages = 256;
constexpr int kTables = 100;
constexpr uint32_t kTablePages = 320;  // 1.25 MB each
constexpr uint32_t kDmsPages = 32000;  // of a container of 32768
constexpr uint32_t kBufferPages = 256; // 1 MB transfer buffers
constexpr const char* kLevel1 = "level=1";

[[noreturn]] void fail(const char* what, int code = 0) {
    std::fprintf(stderr, "bench_restore: %s (%d)\n", what, code);
    std::abort();
}

using benchspawn::spawn;

int shell(const std::string& command) { return spawn({"/bin/sh", "-c", command}); }

// The media list of `sessions` image folders under `root`.
struct Media {
    sqlu_media_list list{};
    std::vector<sqlu_media_entry> local;
    Media(const std::string& root, int sessions) : local(size_t(sessions)) {
        for (int i = 0; i < sessions; ++i) {
            const std::string folder = root + "/target" + std::to_string(i);
            fs::create_directories(folder);
            std::snprintf(local[size_t(i)].media_entry, sizeof local[size_t(i)].media_entry, "%s", folder.c_str());
        }
        list.media_type = 'L';
        list.sessions = sessions;
        list.target.media = local.data();
    }
};

class Database {
public:
    Database() {
        folder_ = install_.layout().databaseFolder(0, 1);
        const fs::path bin = fs::path(install_.install()) / "bin";
        fs::create_directories(bin);
        fs::copy_file(KVTCOMPR_LIBRARY, bin / fs::path(KVTCOMPR_LIBRARY).filename());
        empty();
        std::string ddl =
            "CREATE TABLESPACE DMS1 MANAGED BY DATABASE USING (FILE 'dms1' 32768);\n"
            "CREATE TABLESPACE SMS1 MANAGED BY SYSTEM USING ('sms1');\n"
            "CREATE TABLE APP.D (A INTEGER NOT NULL) IN DMS1;\n";
        for (int i = 0; i < kTables; ++i) ddl += "CREATE TABLE APP.T" + std::to_string(i) + " (A INTEGER) IN SMS1;\n";
        const std::string file = scratch_.file("ddl.sql");
        std::ofstream(file) << ddl;
        if (spawn({KVTENG_PROGRAM, "ddl", folder_, file}, "/dev/null") != 0) fail("kvteng ddl");
        open();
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
        harness_.reset();
        for (const auto& f : fs::recursive_directory_iterator(folder_))
            if (f.is_regular_file()) bytes += double(fs::file_size(f));
        // The baselines' archives of the same folder.
        archive_ = scratch_.file("db.tar");
        if (shell("tar cf '" + archive_ + "' -C '" + folder_ + "' .") != 0) fail("tar c");
        if (shell("zstd -q -1 -f '" + archive_ + "' -o '" + archive_ + ".zst'") != 0) fail("zstd");
        open();
    }
    ~Database() { harness_.reset(); }

    // Backs the database up once for a configuration: the image's time stamp.
    std::string image(int sessions, bool compressed) {
        const std::string key = std::to_string(sessions) + (compressed ? "z" : "");
        if (images_.count(key)) return key;
        const std::string root = scratch_.folder("images" + key);
        Media m(root, sessions);
        SQLU_BAPP_CB r;
        std::memcpy(r.eyecatcher, "SQLUBACB", 8);
        std::snprintf(r.dbAlias, sizeof r.dbAlias, "SAMPLE");
        std::snprintf(r.name, sizeof r.name, "SAMPLE");  // the image's alias, as a restore expects it
        r.bufferPages = kBufferPages;
        r.bufferCount = uint32_t(4 * sessions);
        if (compressed) {
            r.compress = 1;
            r.comprOptions = kLevel1;
            r.comprOptionsLength = uint32_t(std::strlen(kLevel1));
        }
        char timestamp[15] = {}, agentId[33] = {};
        uint32_t size = 0;
        int32_t status = 0;
        sqlca ca{};
        harness_->run([&](sqle_agent_privatecb*) {
            (void)sqlubcka(0, timestamp, agentId, sessions, &size, &status, &r, nullptr, &m.list, 1, &ca);
        });
        if (status != 1 || ca.sqlcode < 0) fail("backup", ca.sqlcode);
        images_[key] = {root, timestamp};
        return key;
    }

    // One restore into a fresh database of the name: the seconds of the
    // restore and its sync alone.
    double restore(const std::string& key, int sessions) {
        const auto& [root, timestamp] = images_.at(key);
        harness_.reset();
        empty();
        open();
        Media m(root, sessions);
        SQLU_BAPP_CB r;
        std::memcpy(r.eyecatcher, "SQLURACB", 8);
        for (char* a : {r.dbAlias, r.targetAlias, r.sourceAlias}) std::snprintf(a, 9, "SAMPLE");
        std::snprintf(r.imageTimestamp, sizeof r.imageTimestamp, "%s", timestamp.c_str());
        r.bufferPages = kBufferPages;
        r.bufferCount = uint32_t(4 * sessions);
        int32_t status = 0, flags = 0;
        sqlca ca{};
        const auto start = std::chrono::steady_clock::now();
        harness_->run([&](sqle_agent_privatecb*) {
            char id[32] = {};
            (void)sqludrsa(SQLUD_ACTION_NOPROMPT, nullptr, id, sessions, nullptr, &status, &flags, &r, nullptr, &m.list,
                           false, &ca);
        });
        ::sync();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (status != SQLUD_STATE_COMPLETE) fail("restore", ca.sqlcode);
        return seconds;
    }

    // One extraction of the archive (through zstd -d when asked) into a
    // fresh folder: the seconds of the extraction and its sync alone.
    double extract(bool compressed) {
        const std::string target = scratch_.folder("extracted");
        fs::remove_all(target);
        fs::create_directories(target);
        const std::string command = compressed ? "zstd -q -d -c '" + archive_ + ".zst' | tar xf - -C '" + target + "'"
                                               : "tar xf '" + archive_ + "' -C '" + target + "'";
        const auto start = std::chrono::steady_clock::now();
        if (shell(command) != 0) fail("tar x");
        ::sync();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    double bytes = 0;

private:
    // The database folder made again as an empty database of the name.
    void empty() {
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        if (kvtCatalogCreateDatabase(folder_.c_str(), "KVTOWNER")) fail("database");
        if (kvt::inst::writeDefaultConfig(install_.layout().dbCfg(0, 1), kvt::inst::ConfigScope::Database)) fail("db.cfg");
        if (!catalogued_ && install_.catalogPageStore("SAMPLE", 1)) fail("catalog");
        catalogued_ = true;
        const uint16_t retain = 1;
        if (sqlfIntUpdateDbCfg(folder_.c_str(), 23, &retain, sizeof retain)) fail("LOGRETAIN");
    }
    void open() {
        harness_ = std::make_unique<zqtest::KvtEngineHarness>(zqtest::KvtEngineHarness::DatabaseFolder{folder_, "SAMPLE"});
        if (harness_->openCode()) fail("open", harness_->openCode());
    }
    void fill(uint16_t pool, uint16_t table, uint32_t pages) {
        SQLB_GLOBALS* globals = harness_->database().globals;
        SQLB_OBJECT_DESC o{};
        o.poolId = o.tablePoolId = pool;
        o.objectId = o.tableObjectId = table;
        if (sqlbSetupObjDesc(&o, globals)) fail("descriptor");
        SQLB_PAGE* slot = nullptr;
        kvtStorageAllocPages(kSlotPages, kPage, &slot);
        for (uint32_t first = 1; first < pages; first += kSlotPages) {
            const uint32_t count = std::min(kSlotPages, pages - first);
            for (uint32_t i = 0; i < count; ++i) {
                uint32_t poolPage = 0;
                if (sqlbLoadGetExtent(globals, &o, first + i, &poolPage, nullptr)) fail("extent");
                auto* page = reinterpret_cast<SQLB_PAGE*>(reinterpret_cast<uint8_t*>(slot) + size_t(i) * kPage);
                sqlbpini(page, &o, first + i, poolPage);
                // Pages of mixed content: a compressor finds some repetition, not all.
                uint8_t* body = reinterpret_cast<uint8_t*>(page) + SQLB_PAGE_HEADER_SIZE;
                for (uint32_t b = 0; b < kPage - SQLB_PAGE_HEADER_SIZE; ++b)
                    body[b] = uint8_t(b % 7 == 0 ? (first + i) * 2654435761u >> (b % 24) : b / 64);
                sqlbSetChkSum(page, kPage);
            }
            SQLB_DIRECT_IO_CB w{&o, SQLB_ADDR_OBJECT, count, first, first, SQLB_UNIT_PAGES, slot, globals,
                                SQLB_IO_WRITE_THROUGH, 0};
            if (int rc = sqlbDirectWrite(&w)) fail("write", rc);
        }
        kvtStorageFreePages(slot);
        if (int rc = sqlbFlushPool(globals, pool, SQLB_FLUSH_WRITE)) fail("flush", rc);
    }

    zqtest::ScratchFolder scratch_{"restorebench"};
    zqtest::KvtTestInstall install_{1, std::vector<std::string>{KVTENG_PROGRAM}, std::vector<std::string>{}};
    std::string folder_, archive_;
    bool catalogued_ = false;
    std::unique_ptr<zqtest::KvtEngineHarness> harness_;
    std::map<std::string, std::pair<std::string, std::string>> images_;
};

std::unique_ptr<Database> made;

// Every image is taken from the source database before the first restore:
// a restored database of a recoverable source waits for its roll-forward,
// and a backup of it is refused.
Database& database() {
    if (!made) {
        made = std::make_unique<Database>();
        for (int sessions : {1, 3})
            for (bool compressed : {false, true}) (void)made->image(sessions, compressed);
    }
    return *made;
}

void rounds(benchmark::State& state, int sessions, bool compressed) {
    Database& d = database();
    const std::string key = d.image(sessions, compressed);
    auto system = [&] { return d.restore(key, sessions); };
    auto baseline = [&] { return d.extract(compressed); };
    (void)system();
    (void)baseline();
    zqtest::slicedMeasuredRounds(state, d.bytes, 1, system, baseline, [] {});
}

void BM_OneSession(benchmark::State& state) { rounds(state, 1, false); }
void BM_ThreeSessions(benchmark::State& state) { rounds(state, 3, false); }
void BM_OneSessionZstd1(benchmark::State& state) { rounds(state, 1, true); }
void BM_ThreeSessionsZstd1(benchmark::State& state) { rounds(state, 3, true); }

BENCHMARK(BM_OneSession)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_ThreeSessions)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_OneSessionZstd1)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_ThreeSessionsZstd1)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    const auto rate = [](const char* run, const char* counter) { return zqtest::Rate{run, counter}; };
    const int rc = zqtest::runWithRatios(
        argc, argv,
        {{"restore of 256 MB, one session, against tar x + sync, bytes",
          rate("BM_OneSession/iterations:5/real_time", "class_per_s"),
          rate("BM_OneSession/iterations:5/real_time", "raw_per_s"), 0.85},
         {"restore of 256 MB, three sessions, against tar x + sync, bytes",
          rate("BM_ThreeSessions/iterations:5/real_time", "class_per_s"),
          rate("BM_ThreeSessions/iterations:5/real_time", "raw_per_s"), 0.85},
         {"restore of 256 MB at zstd level 1, one session, against zstd -d | tar x + sync, bytes",
          rate("BM_OneSessionZstd1/iterations:5/real_time", "class_per_s"),
          rate("BM_OneSessionZstd1/iterations:5/real_time", "raw_per_s"), 0},
         {"restore of 256 MB at zstd level 1, three sessions, against zstd -d | tar x + sync, bytes",
          rate("BM_ThreeSessionsZstd1/iterations:5/real_time", "class_per_s"),
          rate("BM_ThreeSessionsZstd1/iterations:5/real_time", "raw_per_s"), 1.0}});
    made.reset();
    return rc;
}
