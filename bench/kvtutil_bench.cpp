// A backup through the utility interface beside the same backup run in
// process: a page-store database of about 64 MB (a DMS table of 64 MB of
// sound pages) served by a started kvtinstd and kept open there
// (activated, as the harness keeps its copy open), backed up offline by
// `sqlubkp` over node 0's channel (CONNECT, one UTILITY frame each way,
// DISCONNECT), beside a copy of it backed up through the embedded
// harness's route-in (`KvtEngineHarness::utility`, the same datautil
// loaded by name) with the same request, in alternating rounds, each into
// a folder of its own on the same file system and removed after the round;
// MB/s and the ratio (goal: at least 0.9: the interface adds one frame each
// way and the node's connection).
#include <benchmark/benchmark.h>
#include <unistd.h>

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
#include "sqle.h"
#include "sqleagent.h"
#include "sqlu.h"
#include "targetpaths.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kDmsPages = 16000;   // 62.5 MB of a container of 16384 pages
constexpr uint32_t kBufferPages = 256;  // 1 MB transfer buffers
constexpr uint32_t kBuffers = 4;

[[noreturn]] void fail(const char* what, int code = 0) {
    std::fprintf(stderr, "bench_kvtutil: %s (%d)\n", what, code);
    std::abort();
}

using benchspawn::spawn;
using zqtest::KvtTriplet;

std::vector<uint8_t> word(uint32_t v) {
    std::vector<uint8_t> b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
}
std::vector<uint8_t> text(const std::string& s) {
    std::vector<uint8_t> b(s.begin(), s.end());
    b.push_back(0);
    return b;
}

// The bytes of the files in `folder`, which then goes.
uint64_t takeAway(const std::string& folder) {
    uint64_t bytes = 0;
    for (const auto& f : fs::recursive_directory_iterator(folder))
        if (f.is_regular_file()) bytes += fs::file_size(f.path());
    fs::remove_all(folder);
    return bytes;
}

// Two page-store databases of the test instance with the same tables and
// pages: SAMPLE (DB00001) for the node, HARNESS (DB00002) for the harness.
class Databases {
public:
    Databases() {
        install_.linkLibrary(DATAUTIL_LIBRARY, "libdatautil.so");
        make(1, "SAMPLE");
        make(2, "HARNESS");
        fill(1, "SAMPLE");
        fill(2, "HARNESS");
        if (spawn({install_.program("kvtstart"), "NOMSG"}, "/dev/null") != 0) fail("kvtstart");
        // Kept open in the node as the harness keeps its database open: the
        // rounds measure the interface, not the database's open and close.
        sqlca ca{};
        if (sqle_activate_db_api("SAMPLE", nullptr, nullptr, nullptr, &ca) != 0 || ca.sqlcode != 0)
            fail("activate", ca.sqlcode);
        if (int rc = kvtDatautilLoad()) fail("datautil", rc);
        harness_ = std::make_unique<zqtest::KvtEngineHarness>(
            zqtest::KvtEngineHarness::DatabaseFolder{install_.layout().databaseFolder(0, 2), "HARNESS"});
        if (harness_->openCode()) fail("open", harness_->openCode());
    }
    ~Databases() {
        harness_.reset();
        (void)spawn({install_.program("kvtstop"), "NOMSG", "FORCE"}, "/dev/null");
    }

    // SAMPLE backed up through sqlubkp over the channel.
    void throughTheInterface() {
        const std::string target = scratch_.folder("api");
        sqlu_media_entry entry{};
        std::snprintf(entry.media_entry, sizeof entry.media_entry, "%s", target.c_str());
        sqlu_media_list media{};
        media.media_type = SQLU_LOCAL_MEDIA;
        media.sessions = 1;
        media.target.media = &entry;
        char applicationId[SQLU_APPLICATION_ID_SIZE] = {}, timestamp[SQLU_TIME_STAMP_SIZE] = {};
        uint32_t size = 0;
        sqlca ca{};
        if (sqlubkp("SAMPLE", kBufferPages, SQLUB_OFFLINE, SQLUB_FULL, SQLU_CALLER_NOINTERRUPT, applicationId,
                    timestamp, kBuffers, nullptr, &media, nullptr, nullptr, 0, 0, 0, 1, &size, 0, 0, &ca) != 0 ||
            ca.sqlcode != 0)
            fail("sqlubkp", ca.sqlcode);
        imageBytes[0] = takeAway(target);
    }

    // HARNESS backed up through the backup route-in on a harness agent, with
    // the request the interface sends.
    void inProcess() {
        const std::string target = scratch_.folder("harness");
        std::vector<uint8_t> entry(sizeof(sqlu_media_entry), 0);
        std::memcpy(entry.data() + 4, target.data(), target.size());
        std::vector<KvtTriplet> t(22);  // triplets 1 to 22
        auto at = [&](int k) -> KvtTriplet& { return t[size_t(k - 1)]; };
        for (auto& one : t) one = {SQLE_KVTRA_TEXT_IN, {}};
        at(2) = {SQLE_KVTRA_TEXT_IN, text("SQLX")};
        at(4) = {SQLE_KVTRA_TEXT_IN, text("HARNESS")};
        at(7) = {SQLE_KVTRA_U32_IN, word(SQLU_CALLER_NOINTERRUPT)};
        at(8) = {SQLE_KVTRA_U32_IN, word(kBufferPages)};
        at(9) = {SQLE_KVTRA_U32_IN, word(SQLUB_FULL)};
        at(10) = {SQLE_KVTRA_U32_IN, word(kBuffers)};
        at(11) = {SQLE_KVTRA_U32_IN, word(0)};
        at(12) = {SQLE_KVTRA_INPUT, {}};
        at(13) = {SQLE_KVTRA_INPUT, {uint8_t(SQLU_LOCAL_MEDIA)}};
        at(14) = {SQLE_KVTRA_U32_IN, word(1)};
        at(15) = {SQLE_KVTRA_INPUT, entry};
        at(17) = {SQLE_KVTRA_OUTPUT, std::vector<uint8_t>(15)};
        at(18) = {SQLE_KVTRA_OUTPUT, std::vector<uint8_t>(33)};
        at(19) = {SQLE_KVTRA_U32_OUT | SQLE_KVTRA_OUTPUT, word(0)};
        at(20) = {SQLE_KVTRA_TEXT_IN, text("HARNESS")};
        at(21) = {SQLE_KVTRA_U32_IN, word(1)};
        at(22) = {SQLE_KVTRA_U32_OUT | SQLE_KVTRA_OUTPUT, word(0)};
        const sqlca ca = harness_->utility(SQLE_REQUEST_BACKUP, t);
        if (ca.sqlcode != 0) fail("backup route-in", ca.sqlcode);
        imageBytes[1] = takeAway(target);
    }

    double bytes = 0;  // the data pages of one database
    uint64_t imageBytes[2] = {};

private:
    void make(int number, const char* alias) {
        const std::string folder = install_.layout().databaseFolder(0, number);
        if (spawn({install_.program("kvteng"), "create", folder}, "/dev/null") != 0) fail("kvteng create");
        if (kvt::inst::writeDefaultConfig(install_.layout().dbCfg(0, number), kvt::inst::ConfigScope::Database))
            fail("db.cfg");
        if (install_.catalogPageStore(alias, number)) fail("catalog");
        const std::string ddl = scratch_.write(std::string(alias) + ".sql",
                                               "CREATE TABLESPACE DMS1 MANAGED BY DATABASE USING (FILE 'dms1' 16384);\n"
                                               "CREATE TABLE APP.D (A INTEGER NOT NULL) IN DMS1;\n");
        if (spawn({install_.program("kvteng"), "ddl", folder, ddl}, "/dev/null") != 0) fail("kvteng ddl");
    }
    // The DMS table grown to its pages by a harness of its own, closed again.
    void fill(int number, const char* alias) {
        zqtest::KvtEngineHarness harness(
            zqtest::KvtEngineHarness::DatabaseFolder{install_.layout().databaseFolder(0, number), alias});
        if (harness.openCode()) fail("open", harness.openCode());
        KVT_CATALOG_SNAPSHOT* snapshot = nullptr;
        if (kvtCatalogSnapshotTake(harness.database().catalog, &snapshot)) fail("snapshot");
        uint16_t pool = 0, table = 0;
        if (kvtCatalogSnapshotFind(snapshot, "APP", "D", &pool, &table)) fail("APP.D");
        kvtCatalogSnapshotRelease(snapshot);
        if (!benchpages::fill(harness.database().globals, pool, table, kDmsPages)) fail("fill");
        bytes = double(kDmsPages) * 4096;
    }

    zqtest::ScratchFolder scratch_{"kvtutilbench"};
    zqtest::KvtTestInstall install_{1, {KVT_INSTD, KVT_START, KVT_STOP, ZQ_SERVICE_TOOL, KVTENG_PROGRAM},
                                    {KVT_SYS_LIBRARY}};
    std::unique_ptr<zqtest::KvtEngineHarness> harness_;
};

std::unique_ptr<Databases> made;

Databases& databases() {
    if (!made) made = std::make_unique<Databases>();
    return *made;
}

void BM_BackupThroughTheChannelAgainstInProcess(benchmark::State& state) {
    Databases& d = databases();
    auto system = [&] { d.throughTheInterface(); };
    auto baseline = [&] { d.inProcess(); };
    zqtest::warmUp(std::chrono::milliseconds(0), system, baseline);
    zqtest::alternateRounds(state, d.bytes, system, baseline);
    state.counters["image_bytes_api"] = double(d.imageBytes[0]);
    state.counters["image_bytes_harness"] = double(d.imageBytes[1]);
}

BENCHMARK(BM_BackupThroughTheChannelAgainstInProcess)->Unit(benchmark::kMillisecond)->Iterations(7)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    const auto rate = [](const char* counter) {
        return zqtest::Rate{"BM_BackupThroughTheChannelAgainstInProcess/iterations:7/real_time", counter};
    };
    const int rc = zqtest::runWithRatios(
        argc, argv,
        {{"backup of 64 MB through sqlubkp and the node's channel, against the route-in in process, bytes",
          rate("class_per_s"), rate("raw_per_s"), 0.9}});
    made.reset();
    return rc;
}
