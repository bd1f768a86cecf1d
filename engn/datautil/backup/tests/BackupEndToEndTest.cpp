// A backup from the request to the images, read back by programs of their
// own (`ctest -R BackupEndToEnd`): an offline database with SMS and DMS
// table spaces, an index, long fields and LOBs with a hole is copied cold
// with tar and a sha256sum manifest of every file is taken; it is backed up
// with 1 and 3 sessions to image folders, to a FIFO and to the test vendor
// library, uncompressed and through the compression plug-in; every image
// passes kvtimg verify, its dump lists every table's objects and the
// special sections in their order, and the objects kvtimg extract writes
// from each uncompressed image hash equal to the database's object files,
// its containers' pages up to the high-water mark and its special files.
// The database's files hash as before but for what a backup changes (the
// pool table's backup fields, the backup time in db.cfg, the history, the
// log control's marks). An image cut before its tail is refused with
// -2538, one with a damaged object header with -2054.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "kvtsql.h"
#include "pooldef.h"
#include "readerrig.h"
#include "sqld.h"
#include "sqldlob.h"
#include "sqlp.h"
#include "sqlu.h"
#include "sqluhist.h"
#include "sqlubrun.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kSpaces =
    "CREATE TABLESPACE SMS1 MANAGED BY SYSTEM USING ('sms1');\n"
    "CREATE TABLESPACE DMS1 MANAGED BY DATABASE USING (FILE 'dms1a' 160, FILE 'dms1b' 160);\n"
    "CREATE TABLE APP.T (A INTEGER NOT NULL, B VARCHAR(200)) IN SMS1;\n"
    "CREATE INDEX APP.TA ON APP.T (A);\n"
    "CREATE TABLE APP.L (A INTEGER NOT NULL, C CLOB(1M), L LONG VARCHAR) IN SMS1;\n"
    "CREATE TABLE APP.D (A INTEGER NOT NULL, B VARCHAR(200)) IN DMS1;\n";

// The kinds of an SMS object file by its suffix.
const std::map<std::string, int> kKinds = {{".DAT", 0}, {".INX", 1}, {".LF", 2}, {".LBA", 4}, {".LOB", 16}};

std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class BackupEndToEnd : public readtest::Database {
protected:
    void SetUp() override {
        Database::SetUp();
        ddl(kSpaces);
        rows("APP.T", 2500);
        rows("APP.D", 4000);
        open();
        sms_ = poolId("SMS1");
        dms_ = poolId("DMS1");
        // Long fields and a LOB with a 4 KB hole, through the engine's managers.
        KVT_CATALOG_SNAPSHOT* snapshot = nullptr;
        ASSERT_EQ(kvtCatalogSnapshotTake(harness_->database().catalog, &snapshot), 0);
        uint16_t pool = 0, table = 0;
        ASSERT_EQ(kvtCatalogSnapshotFind(snapshot, "APP", "L", &pool, &table), 0);
        kvtCatalogSnapshotRelease(snapshot);
        harness_->run([&](sqle_agent_privatecb* agent) {
            SQLD_TCB* tcb = nullptr;
            ASSERT_EQ(sqldFixTCB(agent, pool, table, 0, 0, &tcb), 0);
            SQLD_LF_WORKAREA lf{};
            ASSERT_EQ(sqldlInitWorkArea(agent, tcb, 0, &lf), 0);
            std::vector<uint8_t> value(30000);
            uint8_t descriptor[SQLD_LONG_DESCRIPTOR_SIZE] = {};
            for (int i = 0; i < 60; ++i) {
                std::fill(value.begin(), value.end(), uint8_t('a' + i % 26));
                ASSERT_EQ(sqldlInsertData(&lf, SQLD_STORE_NEW, 2, uint32_t(value.size()), value.data(), descriptor), 0);
            }
            ASSERT_EQ(sqldlTermWorkArea(&lf), 0);
            SQLDX_LOB_WORKAREA lob{};
            ASSERT_EQ(sqldxInitWorkArea(agent, tcb, 0, &lob), 0);
            uint8_t lobDescriptor[SQLD_LOB_DESCRIPTOR_SIZE] = {};
            const std::vector<uint8_t> tail(2048, 0x5A);
            ASSERT_EQ(sqldxCreateLob(&lob, SQLD_STORE_NEW, 1, 4096, 6144, nullptr, 0, lobDescriptor), 0);
            ASSERT_EQ(sqldxAppendLob(&lob, SQLD_STORE_NEW, 1, uint32_t(tail.size()), tail.data(), lobDescriptor), 0);
            ASSERT_EQ(sqldxTermWorkArea(&lob), 0);
            ASSERT_EQ(sqlrr_commit(agent, nullptr), 0);
            (void)sqldUnfixTCB(agent, tcb);
        });
    }

    // sha256sum of every file of the database folder, by its relative path.
    std::map<std::string, std::string> manifest() {
        const zqtest::ProgramEnd listed = zqtest::ProgramRun(scratch_, "manifest").run(
            {"/bin/sh", "-c", "cd '" + folder_ + "' && find . -type f ! -name '*.lck' -print0 | sort -z | xargs -0 sha256sum"},
            {});
        EXPECT_EQ(listed.status, 0) << listed.err;
        std::map<std::string, std::string> out;
        std::istringstream lines(listed.out);
        for (std::string line; std::getline(lines, line);)
            if (line.size() > 66) out[line.substr(66)] = line.substr(0, 64);
        return out;
    }
    // The files a backup changes: the pool table, the configuration, the
    // history (and its lock and copies); and those every open of the
    // database changes: the log's control and marks, the next LSN.
    static bool changedByABackup(const std::string& path) {
        return path == "./pools.tbl" || path == "./db.cfg" || path.rfind("./kvtrhist", 0) == 0 ||
               path.rfind("./log/", 0) == 0 || path.rfind("./jrnl/", 0) == 0 || path == "./lsn.next";
    }

    struct Target {
        const char* what;
        char media;          // 'L' folders, 'P' a FIFO, 'O' the vendor library
        int sessions;
        int parallelism;
        bool compressed;
    };
    // One offline backup of `t`: the image's files.
    std::vector<std::string> backup(const Target& t, const std::string& under) {
        SQLU_BAPP_CB app;
        std::memcpy(app.eyecatcher, "SQLUBACB", 8);
        std::snprintf(app.dbAlias, sizeof app.dbAlias, "SAMPLE");
        app.bufferPages = 16;
        app.bufferCount = uint32_t(2 * t.sessions + 2);
        app.compress = t.compressed ? 1 : 0;
        sqlu_media_list media{};
        std::vector<sqlu_media_entry> local(size_t(t.sessions));
        std::vector<uint8_t> vendor(size_t(t.sessions) * 520, 0);
        const std::string store = under + "/store", options = "dir=" + store;
        std::string fifo;
        std::thread reader;
        fs::create_directories(under);
        if (t.media == 'O') {
            media.media_type = 'O';
            for (int s = 0; s < t.sessions; ++s)
                std::snprintf(reinterpret_cast<char*>(vendor.data()) + s * 520 + 4, 256, "%s", TEST_VENDOR_LIBRARY);
            media.target.other = vendor.data();
            app.vendorOptions = options.c_str();
            app.vendorOptionsLength = uint32_t(options.size() + 1);
        } else {
            media.media_type = 'L';
            media.target.media = local.data();
            for (int s = 0; s < t.sessions; ++s) {
                const std::string folder = under + "/target" + std::to_string(s);
                fs::create_directories(folder);
                std::snprintf(local[size_t(s)].media_entry, 216, "%s", folder.c_str());
            }
            if (t.media == 'P') {
                fifo = under + "/pipe";
                EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
                std::snprintf(local[0].media_entry, 216, "%s", fifo.c_str());
                reader = std::thread([fifo, copy = under + "/fromfifo"] {
                    std::ifstream in(fifo, std::ios::binary);
                    std::ofstream out(copy, std::ios::binary);
                    out << in.rdbuf();
                });
            }
        }
        media.sessions = t.sessions;
        sqlca ca{};
        int32_t status = -1;
        char timestamp[15] = {}, id[33] = {};
        uint32_t size = 0;
        harness_->run([&](sqle_agent_privatecb*) {
            (void)sqlubcka(0, timestamp, id, t.parallelism, &size, &status, &app, nullptr, &media, 1, &ca);
        });
        if (reader.joinable()) {
            if (ca.sqlcode != 0) std::ofstream(fifo).close();
            reader.join();
        }
        EXPECT_EQ(ca.sqlcode, 0) << backuptest::tokens(ca)[0];
        EXPECT_EQ(status, SQLUB_COMPLETED);
        std::vector<std::string> files;
        for (const auto& f : fs::recursive_directory_iterator(under))
            if (f.is_regular_file() && f.path().filename() != "calls.log") files.push_back(f.path().string());
        std::sort(files.begin(), files.end());
        return files;
    }

    // The files that the image's special sections hold, as they stand now.
    std::map<std::string, std::string> specialFiles() {
        std::map<std::string, std::string> out;
        out["CONFIGURATION"] = bytesOf(folder_ + "/db.cfg").substr(0, 4096);
        out["BUFFER.POOL.FILE"] = bytesOf(folder_ + "/bufpool.bpf");
        // A history file the backup's own open makes is not known before.
        if (fs::exists(folder_ + "/kvtrhist.asc")) out["kvtrhist.asc"] = bytesOf(folder_ + "/kvtrhist.asc");
        out["KVTTSCHG.HIS"] = fs::exists(folder_ + "/KVTTSCHG.HIS") ? bytesOf(folder_ + "/KVTTSCHG.HIS") : "";
        return out;
    }

    // The objects kvtimg writes out equal the database's files.
    void compareExtracted(const std::string& extracted, const std::map<std::string, std::string>& specials) {
        std::set<int> compared;
        for (const auto& f : fs::directory_iterator(folder_ + "/sms1")) {
            const std::string name = f.path().filename().string();
            if (name.size() < 7 || name[0] != 'O') continue;
            const auto kind = kKinds.find(f.path().extension().string());
            if (kind == kKinds.end()) continue;
            const int object = std::stoi(name.substr(1, 5));
            const std::string file = bytesOf(f.path().string());
            const std::string copy =
                extracted + "/" + std::to_string(sms_) + "/" + std::to_string(object) + "." + std::to_string(kind->second);
            const std::string got = fs::exists(copy) ? bytesOf(copy) : std::string();
            // A long-field object's last page is read by sectors, zero-filled.
            EXPECT_GE(got.size(), file.size()) << name;
            EXPECT_EQ(got.substr(0, file.size()), file) << name;
            EXPECT_EQ(got.find_first_not_of('\0', file.size()), std::string::npos) << name;
            compared.insert(kind->second);
        }
        for (int kind : {0, 1, 2, 16}) EXPECT_TRUE(compared.count(kind)) << "objects of kind " << kind;
        uint32_t hwm = 0;
        EXPECT_EQ(sqlbHighWaterMark(globals(), dms_, &hwm), 0);
        std::string pages = bytesOf(folder_ + "/dms1a") + bytesOf(folder_ + "/dms1b");
        pages.resize(size_t(hwm) * 4096);
        EXPECT_EQ(bytesOf(extracted + "/" + std::to_string(dms_) + "/DMS"), pages) << "the containers' pages";
        for (const auto& [section, bytes] : specials) {
            const std::string copy = extracted + "/" + section;
            EXPECT_EQ(fs::exists(copy) ? bytesOf(copy) : std::string(), bytes) << section;
        }
    }

    // The image's pool table against the cold copy's, field by field but
    // for the states, the tracking bits and the backup fields that the
    // backup's set-up changed.
    static void comparePoolTables(const std::string& image, const std::string& cold) {
        using kvt::storage::PoolDef;
        std::vector<std::optional<PoolDef>> a, b;
        std::string why;
        ASSERT_EQ(kvt::storage::decodePoolTable(reinterpret_cast<const uint8_t*>(image.data()), image.size(), a, why), 0)
            << why;
        ASSERT_EQ(kvt::storage::decodePoolTable(reinterpret_cast<const uint8_t*>(cold.data()), cold.size(), b, why), 0)
            << why;
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            ASSERT_EQ(a[i].has_value(), b[i].has_value()) << i;
            if (!a[i]) continue;
            PoolDef x = *a[i], y = *b[i];
            for (PoolDef* d : {&x, &y}) {
                d->state = 0;
                d->flags &= ~uint32_t(SQLB_TRACK_MASK);
                d->backupLsn = {};
                d->backupCount = 0;
            }
            EXPECT_EQ(x.name, y.name);
            EXPECT_EQ(x.pageSize, y.pageSize) << x.name;
            EXPECT_EQ(x.flags, y.flags) << x.name;
            EXPECT_EQ(x.highWater, y.highWater) << x.name;
            EXPECT_EQ(x.containers, y.containers) << x.name;
            EXPECT_EQ(x.nextObject, y.nextObject) << x.name;
            EXPECT_EQ(x.lastFullBackup, y.lastFullBackup) << x.name;
            EXPECT_EQ(0, std::memcmp(x.lifeLsn.bytes, y.lifeLsn.bytes, 6)) << x.name;
        }
    }

    uint16_t sms_ = 0, dms_ = 0;
};

TEST_F(BackupEndToEnd, ImagesOfEveryTargetReadBackAsTheDatabasesOwnFiles) {
    const fs::path bin = fs::path(install_->install()) / "bin";
    fs::create_directories(bin);
    fs::copy_file(KVTCOMPR_LIBRARY, bin / fs::path(KVTCOMPR_LIBRARY).filename());
    // The cold copy and its manifest, the database closed.
    harness_.reset();
    const std::map<std::string, std::string> before = manifest();
    const std::string coldPools = bytesOf(folder_ + "/pools.tbl");
    const zqtest::ProgramEnd tar =
        zqtest::ProgramRun(scratch_, "tar").run({"tar", "-C", folder_, "-cf", scratch_.file("cold.tar"), "."}, {});
    ASSERT_EQ(tar.status, 0) << tar.err;
    open();

    const Target targets[] = {
        {"one image folder", 'L', 1, 1, false},       {"three image folders", 'L', 3, 3, false},
        {"a FIFO", 'P', 1, 1, false},                  {"the vendor library", 'O', 1, 1, false},
        {"the vendor library, three sessions", 'O', 3, 3, false},
        {"compressed, one thread", 'L', 1, 1, true},   {"compressed, three threads", 'L', 3, 3, true},
    };
    size_t sessions = 0;
    int n = 0;
    for (const Target& t : targets) {
        SCOPED_TRACE(t.what);
        const std::map<std::string, std::string> specials = specialFiles();
        const std::vector<std::string> files = backup(t, scratch_.file("t" + std::to_string(++n)));
        ASSERT_EQ(files.size(), size_t(t.sessions));
        sessions += size_t(t.sessions);
        std::vector<std::string> args{"verify"};
        args.insert(args.end(), files.begin(), files.end());
        const zqtest::ProgramEnd verify = kvtimg(args);
        ASSERT_EQ(verify.status, 0) << verify.out << verify.err;
        args[0] = "dump";
        const zqtest::ProgramEnd dump = kvtimg(args);
        ASSERT_EQ(dump.status, 0);
        // The special sections in their order, every table's objects.
        size_t at = 0;
        for (const char* section : {"LIST.OF.DATA.POOLS", "kvtrhist.asc", "DATA.POOL.TABLE", "CONFIGURATION",
                                    "BUFFER.POOL.FILE", "MIRRORLOG.FILE.HEADER", "END.OF.INITIAL.DATA",
                                    "LOG.FILE.HEADER"}) {
            const size_t found = dump.out.find(std::string("name \"") + section + "\"", at);
            EXPECT_NE(found, std::string::npos) << section;
            if (found != std::string::npos) at = found;
        }
        for (const char* kind : {"piece type 0 ", "piece type 1 ", "piece type 2 ", "piece type 16 ", "piece type 12 "})
            EXPECT_NE(dump.out.find(kind), std::string::npos) << kind;
        if (t.compressed) continue;
        const std::string extracted = scratch_.file("x" + std::to_string(n));
        args[0] = "extract";
        args.insert(args.begin() + 1, extracted);
        const zqtest::ProgramEnd extract = kvtimg(args);
        ASSERT_EQ(extract.status, 0) << extract.out << extract.err;
        compareExtracted(extracted, specials);
        if (n == 1) comparePoolTables(bytesOf(extracted + "/DATA.POOL.TABLE"), coldPools);
    }

    // The database's files but for what a backup changes.
    harness_.reset();
    const std::map<std::string, std::string> after = manifest();
    for (const auto& [path, hash] : before) {
        if (changedByABackup(path)) continue;
        const auto it = after.find(path);
        ASSERT_NE(it, after.end()) << path;
        EXPECT_EQ(it->second, hash) << path << " changed";
    }
    const zqtest::ProgramEnd pools = kvteng({"pools", folder_, "--backup"});
    EXPECT_EQ(pools.status, 0) << pools.err;
    // The log control of the closed database: consistent, no backup pending.
    const zqtest::ProgramEnd head = kvteng({"loghead", folder_});
    ASSERT_EQ(head.status, 0) << head.err;
    unsigned flags = 0;
    const size_t at = head.out.find("flags 0x");
    ASSERT_NE(at, std::string::npos) << head.out;
    flags = unsigned(std::stoul(head.out.substr(at + 8, 8), nullptr, 16));
    EXPECT_TRUE(flags & SQLP_LFH_CONSISTENT) << head.out;
    EXPECT_NE(head.out.find("database state 0\n"), std::string::npos) << head.out;
    open();

    // One 'B' entry per session of each backup.
    SQLUH_HANDLE* h = nullptr;
    ASSERT_GE(sqluhOpenFile(&h, folder_.c_str(), 0), 0);
    EXPECT_EQ(h->header.entryCount, uint32_t(sessions));
    (void)sqluhCloseFile(&h);
}

TEST_F(BackupEndToEnd, AnImageCutBeforeItsTailOrWithADamagedObjectHeaderIsRefused) {
    const Target one{"one image folder", 'L', 1, 1, false};
    const std::vector<std::string> files = backup(one, scratch_.file("image"));
    ASSERT_EQ(files.size(), 1u);
    const std::string whole = bytesOf(files[0]);
    ASSERT_GT(whole.size(), 3u * 65536);
    const std::string cut = scratch_.file("cut.001"), flipped = scratch_.file("flipped.001");
    // Cut at a buffer's end before the last one (which holds the tail).
    std::ofstream(cut, std::ios::binary) << whole.substr(0, 4096 + 2 * 65536);
    std::string damaged = whole;
    damaged[4096 + 16] ^= 0x40;  // inside the first object header
    std::ofstream(flipped, std::ios::binary) << damaged;
    const zqtest::ProgramEnd c = kvtimg({"verify", cut});
    EXPECT_NE(c.err.find("exit code -2538"), std::string::npos) << c.out << c.err;
    const zqtest::ProgramEnd f = kvtimg({"verify", flipped});
    EXPECT_NE(f.err.find("exit code -2054"), std::string::npos) << f.out << f.err;
    // Neither is written out.
    const zqtest::ProgramEnd x = kvtimg({"extract", scratch_.file("none"), cut});
    EXPECT_NE(x.status, 0);
    EXPECT_FALSE(fs::exists(scratch_.file("none")));
}

}  // namespace
