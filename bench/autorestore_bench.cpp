// The automatic incremental restore beside the same chain restored image by
// image: a database of about 256 MB (four SMS tables of pages written
// straight into their objects, and a table of rows) backed up as a full
// image and four deltas, rows changed by `kvteng touch` between them; each
// round restores the last delta automatically through sqludrsa_route_in
// (one request: the target, the history scan and the matrix, then the
// images oldest first) and, beside it, the restores a user issues for the
// same chain one after another (the target, then each image as a
// table-space restore of the database's table spaces), in alternating
// rounds. Then a history scan of 10,000 entries through sqluhgne_route_in
// beside sqluhScanNext called directly, in alternating rounds on one
// agent. Prints min/median/max of each side and the ratios (goals: the
// automatic chain at least 0.95 of the single restores, the route-in scan
// at least 0.9 of the direct one).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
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
#include "TestDataSources.h"
#include "benchspawn.h"
#include "cfgfile.h"
#include "kvtcatalog.h"
#include "restoreentry.h"
#include "restorerun.h"
#include "sqlb.h"
#include "sqlf.h"
#include "sqlu.h"
#include "sqlubrun.h"
#include "sqluhist.h"
#include "sqluhops.h"
#include "targetpaths.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kIncremental = 0x10, kDelta = 0x30, kAutomatic = 0x100;
constexpr uint32_t kPage = 4096, kSlotPages = 256, kTablePages = 16000;  // 4 x 62.5 MB
constexpr int kTables = 4, kRounds = 5, kEntries = 10000;

[[noreturn]] void fail(const char* what, int code = 0) {
    std::fprintf(stderr, "bench_autorestore: %s (%d)\n", what, code);
    std::abort();
}

int spawn(const std::vector<std::string>& args) { return benchspawn::spawn(args, "/dev/null"); }

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

struct Spread {
    std::vector<double> v;
    double at(size_t i) const {
        std::vector<double> s = v;
        std::sort(s.begin(), s.end());
        return s[i];
    }
    double median() const { return at(v.size() / 2); }
};

void report(const char* what, const Spread& ours, const Spread& base, double goal) {
    std::printf("%s: ours %.3f/%.3f/%.3f s, baseline %.3f/%.3f/%.3f s (min/median/max); ratio baseline/ours "
                "(medians) %.3f, goal %.2f\n",
                what, ours.at(0), ours.median(), ours.at(ours.v.size() - 1), base.at(0), base.median(),
                base.at(base.v.size() - 1), base.median() / ours.median(), goal);
}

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

class Bench {
public:
    Bench() {
        folder_ = install_.layout().databaseFolder(0, 1);
        fs::create_directories(folder_);
        if (kvtCatalogCreateDatabase(folder_.c_str(), "KVTOWNER")) fail("database");
        if (kvt::inst::writeDefaultConfig(install_.layout().dbCfg(0, 1), kvt::inst::ConfigScope::Database)) fail("cfg");
        if (install_.catalogPageStore("SAMPLE", 1)) fail("catalog");
        for (uint32_t token : {23u, 703u}) {  // LOGRETAIN and TRACKMOD on
            const uint16_t on = 1;
            if (sqlfIntUpdateDbCfg(folder_.c_str(), token, &on, sizeof on)) fail("db.cfg");
        }
        std::string ddl = "CREATE TABLE APP.R (A INTEGER NOT NULL, B VARCHAR(200));\n";
        for (int i = 0; i < kTables; ++i)
            ddl += "CREATE TABLESPACE S" + std::to_string(i) + " MANAGED BY SYSTEM USING ('s" + std::to_string(i) +
                   "');\nCREATE TABLE APP.T" + std::to_string(i) + " (A INTEGER) IN S" + std::to_string(i) + ";\n";
        const std::string file = scratch_.file("ddl.sql");
        std::ofstream(file) << ddl;
        if (spawn({KVTENG_PROGRAM, "ddl", folder_, file})) fail("kvteng ddl");
        const std::string rows = scratch_.file("rows.csv");
        std::ofstream out(rows);
        for (int i = 0; i < 20000; ++i) out << i << ",\"" << std::string(150, char('a' + i % 26)) << "\"\n";
        out.close();
        if (spawn({KVTENG_PROGRAM, "load-rows", folder_, "APP.R", rows})) fail("kvteng load-rows");
        open();
        KVT_CATALOG_SNAPSHOT* snapshot = nullptr;
        if (kvtCatalogSnapshotTake(harness_->database().catalog, &snapshot)) fail("snapshot");
        for (int i = 0; i < kTables; ++i) {
            uint16_t pool = 0, table = 0;
            if (kvtCatalogSnapshotFind(snapshot, "APP", ("T" + std::to_string(i)).c_str(), &pool, &table)) fail("table");
            fill(pool, table, kTablePages);
        }
        kvtCatalogSnapshotRelease(snapshot);
        media_ = scratch_.folder("images");
    }
    ~Bench() { harness_.reset(); }

    std::string backUp(uint32_t incremental) {
        sqlu_media_entry target{};
        std::snprintf(target.media_entry, sizeof target.media_entry, "%s", media_.c_str());
        sqlu_media_list m{'L', 1, {}};
        m.target.media = &target;
        SQLU_BAPP_CB r;
        std::memcpy(r.eyecatcher, "SQLUBACB", 8);
        std::snprintf(r.dbAlias, sizeof r.dbAlias, "SAMPLE");
        std::snprintf(r.name, sizeof r.name, "SAMPLE");  // the image's alias, as a restore expects it
        r.bufferPages = 256;
        r.bufferCount = 4;
        r.incremental = incremental;
        char timestamp[15] = {}, agentId[33] = {};
        uint32_t size = 0;
        int32_t status = 0;
        sqlca ca{};
        harness_->run([&](sqle_agent_privatecb*) {
            (void)sqlubcka(0, timestamp, agentId, 1, &size, &status, &r, nullptr, &m, 1, &ca);
        });
        if (status != 1) fail("backup", ca.sqlcode);
        return timestamp;
    }
    void touch(int seed) {
        harness_.reset();
        if (spawn({KVTENG_PROGRAM, "touch", folder_, "APP.R", "500", "--seed", std::to_string(seed)})) fail("touch");
        open();
    }
    // One restore request through the route-in: its final status.
    int32_t restore(uint32_t action, const std::string& stamp, uint32_t type, bool list) {
        std::vector<zqtest::KvtTriplet> t(33, zqtest::KvtTriplet{SQLE_KVTRA_TEXT_IN, {}});
        const auto set = [&](uint32_t k, uint32_t kind, std::vector<uint8_t> b) { t[k - 1] = {kind, std::move(b)}; };
        set(1, SQLE_KVTRA_U32_IN, word(3));
        set(4, SQLE_KVTRA_TEXT_IN, text("SAMPLE"));
        set(7, SQLE_KVTRA_U32_IN, word(action));
        set(8, SQLE_KVTRA_TEXT_IN, text("SAMPLE"));
        set(10, SQLE_KVTRA_U32_IN, word(256));
        set(11, SQLE_KVTRA_U32_IN, word(4));
        set(12, SQLE_KVTRA_U32_IN, word(type));
        set(13, SQLE_KVTRA_TEXT_IN, text(stamp));
        set(14, SQLE_KVTRA_OUTPUT | 1, std::vector<uint8_t>(33));
        set(15, SQLE_KVTRA_U32_INOUT, word(0));
        if (list) {
            const std::vector<std::string> spaces = tablespaces();
            std::vector<uint8_t> names(spaces.size() * 24, 0);
            for (size_t i = 0; i < spaces.size(); ++i) std::memcpy(names.data() + i * 24 + 4, spaces[i].data(), spaces[i].size());
            set(17, SQLE_KVTRA_U32_IN, word(uint32_t(spaces.size())));
            set(18, SQLE_KVTRA_INPUT, names);
        }
        set(19, SQLE_KVTRA_INPUT, {uint8_t('L')});
        set(20, SQLE_KVTRA_U32_IN, word(1));
        std::vector<uint8_t> entry(sizeof(sqlu_media_entry), 0);
        std::memcpy(entry.data() + 4, media_.data(), media_.size());
        set(21, SQLE_KVTRA_INPUT, entry);
        set(23, SQLE_KVTRA_U32_OUT, word(0));
        set(25, SQLE_KVTRA_TEXT_IN, text("SAMPLE"));
        set(26, SQLE_KVTRA_U32_IN, word(1));
        hooks_.sqludrsa_route_in = reinterpret_cast<void*>(sqludrsa_route_in);
        kvtDatautilRegister(&hooks_);
        (void)harness_->utility(SQLE_REQUEST_RESTORE, t);
        int32_t status = 0;
        std::memcpy(&status, t[22].bytes.data(), 4);
        return status;
    }
    // The database's table spaces (the temporary ones are in no image).
    std::vector<std::string> tablespaces() {
        std::vector<SQLB_POOL_INFO> pools(64);
        uint32_t count = 0;
        if (sqlbQryPools(harness_->database().globals, pools.data(), 64, &count)) fail("pools");
        std::vector<std::string> names;
        for (uint32_t i = 0; i < count; ++i) names.push_back(pools[i].name);
        return names;
    }
    void close() { harness_.reset(); }
    zqtest::KvtTestInstall& install() { return install_; }
    zqtest::KvtEngineHarness& harness() { return *harness_; }
    void open() {
        harness_ = std::make_unique<zqtest::KvtEngineHarness>(zqtest::KvtEngineHarness::DatabaseFolder{folder_, "SAMPLE"});
        if (harness_->openCode()) fail("open", harness_->openCode());
    }

private:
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
                uint8_t* body = reinterpret_cast<uint8_t*>(page) + SQLB_PAGE_HEADER_SIZE;
                for (uint32_t b = 0; b < kPage - SQLB_PAGE_HEADER_SIZE; ++b) body[b] = uint8_t((first + i + b) % 251);
                sqlbSetChkSum(page, kPage);
            }
            SQLB_DIRECT_IO_CB w{&o, SQLB_ADDR_OBJECT, count, first, first, SQLB_UNIT_PAGES, slot, globals,
                                SQLB_IO_WRITE_THROUGH, 0};
            if (int rc = sqlbDirectWrite(&w)) fail("write", rc);
        }
        kvtStorageFreePages(slot);
        if (int rc = sqlbFlushPool(globals, pool, SQLB_FLUSH_WRITE)) fail("flush", rc);
    }

    zqtest::ScratchFolder scratch_{"autorestorebench"};
    zqtest::KvtTestInstall install_{1, std::vector<std::string>{KVTENG_PROGRAM}, std::vector<std::string>{}};
    std::string folder_, media_;
    std::unique_ptr<zqtest::KvtEngineHarness> harness_;
    KVT_DATAUTIL_HOOKS hooks_{};
};

void chain(Bench& b) {
    std::vector<std::string> images{b.backUp(0)};
    for (int i = 1; i < 5; ++i) {
        b.touch(i);
        images.push_back(b.backUp(kDelta));
    }
    Spread automatic, single;
    for (int round = 0; round < kRounds; ++round) {
        for (bool autoFirst : {round % 2 == 0, round % 2 != 0}) {
            // A ".BRI" the last chain left goes first (not timed).
            (void)b.restore(SQLUD_ACTION_ABORT_INCREMENTAL, images.back(), kIncremental, false);
            const auto start = Clock::now();
            if (autoFirst) {
                if (b.restore(SQLUD_ACTION_NOPROMPT, images.back(), kAutomatic | kIncremental, false) != 1)
                    fail("the automatic restore");
                ::sync();
                automatic.v.push_back(seconds(start));
            } else {
                if (b.restore(SQLUD_ACTION_NOPROMPT, images.back(), kIncremental, false) != 1) fail("the target");
                for (const std::string& stamp : images)
                    if (b.restore(SQLUD_ACTION_NOPROMPT, stamp, 4 | kIncremental, true) != 1) fail("an image");
                ::sync();
                single.v.push_back(seconds(start));
            }
        }
    }
    report("automatic chain of five images", automatic, single, 0.95);
}

void scan(Bench& b) {
    b.close();
    zqtest::odbcFolder();
    setenv("KVT_DEFAULT_STORE", "sqlite", 1);
    sqlca made{};
    if (sqlecrea("HISTDB", nullptr, nullptr, nullptr, nullptr, 0, nullptr, &made) || made.sqlcode) fail("HISTDB");
    const std::string folder = b.install().layout().databaseFolder(0, 2) + "/";
    SQLUH_HANDLE* h = nullptr;
    if (sqluhOpen(&h, folder.c_str()) < 0) fail("history open");
    char part[18] = "20260101000000001", location[16] = "/images/x", comment[4] = "KVT";
    SQLUH_ENTRY_DATA d{};
    d.objectPart = {part, 18, 0};
    d.location = {location, 16, 0};
    d.comment = {comment, 4, 0};
    d.operation = 'L';
    d.object = 'T';
    d.operationType = 'I';
    d.deviceType = 'L';
    for (int i = 0; i < kEntries; ++i) {
        SQLUH_ENTRY e{};
        e.data = &d;
        if (sqluhInsert(h, &e)) fail("insert");
    }
    if (sqluhClose(&h, 1)) fail("history commit");
    b.open();
    Spread routed, direct;
    b.harness().run([&](sqle_agent_privatecb*) {
        for (int round = 0; round < kRounds; ++round) {
            for (bool viaRouteIn : {round % 2 == 0, round % 2 != 0}) {
                uint32_t most = 0;
                uint16_t count = 0, handle = 0;
                sqlca ca{};
                if (sqluhOpenScan("HISTDB", nullptr, nullptr, &most, &count, &handle, 0, &ca)) fail("scan", ca.sqlcode);
                int read = 0;
                const auto start = Clock::now();
                if (viaRouteIn) {
                    std::vector<uint8_t> record(SQLUH_INFO_SIZE + 8 * 20, 0);
                    const uint16_t capacity = 8;
                    std::memcpy(record.data() + 12, &capacity, 2);
                    std::vector<uint64_t> memory((sizeof(sqle_kvtra) + 6 * sizeof(sqle_kvtra_triplet) + 7) / 8);
                    auto* r = reinterpret_cast<sqle_kvtra*>(memory.data());
                    kvtRequestInit(r, SQLE_REQUEST_HISTORY_NEXT, 6);
                    sqlca reply{};
                    r->triplet[0] = {sizeof reply, SQLE_KVTRA_SQLCA, &reply};
                    for (int k = 1; k < 6; ++k) r->triplet[k] = {0, SQLE_KVTRA_TEXT_IN, nullptr};
                    r->triplet[4] = {2, SQLE_KVTRA_U16_IN, &handle};
                    r->triplet[5] = {uint32_t(record.size()), SQLE_KVTRA_INPUT | SQLE_KVTRA_OUTPUT, record.data()};
                    while (sqluhgne_route_in(r) == 0) ++read;
                } else {
                    SQLUH_ENTRY_DATA* data = nullptr;
                    if (sqluhAllocEntryData(&data, nullptr, 8, 0, 0)) fail("record");
                    while (sqluhScanNext(handle, 0, data, &ca, 1, 1) == 0) ++read;
                    sqluhFreeEntryData(&data);
                }
                (viaRouteIn ? routed : direct).v.push_back(seconds(start));
                if (read != kEntries) fail("the scan's entries", read);
                (void)sqluhCloseScan(handle, &ca);
            }
        }
    });
    report("history scan of 10,000 entries through the route-in", routed, direct, 0.9);
    b.close();
    sqlca dropped{};
    (void)sqledrpd_api("HISTDB", "", &dropped);
    unsetenv("KVT_DEFAULT_STORE");
}

}  // namespace

int main() {
    Bench b;
    chain(b);
    scan(b);
    return 0;
}
