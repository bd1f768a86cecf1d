// M4 (`ctest -R BackupRestoreCold`): an offline database of SMS and DMS
// table spaces (two containers) with an index, LOB and long-field values
// with holes, copied cold, backed up by the
// backup agent (sqlubcka: 1 and 3 sessions into image folders, uncompressed
// and through the zstd plug-in with its checksums), the database wiped and
// made again empty under its name, and each image restored into it by the
// restore driver (parallelism as the sessions): every object and container
// file is the cold copy's, `kvteng check` passes, every table dumps as the
// source did, SQL runs on it, and `kvtimg verify` passes the images. The
// same image restored over the source after `kvteng touch` brings its files
// back.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "historyentries.h"
#include "readerrig.h"
#include "restorefiles.h"
#include "restorerun.h"
#include "sqlu.h"
#include "sqlubrun.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kDatabase =
    "CREATE TABLESPACE SMS1 MANAGED BY SYSTEM USING ('sms1');\n"
    "CREATE TABLESPACE DMS1 MANAGED BY DATABASE USING (FILE 'dms1a' 160, FILE 'dms1b' 160);\n"
    "CREATE TABLE APP.T (A INTEGER NOT NULL, B VARCHAR(200)) IN SMS1;\n"
    "CREATE INDEX APP.TA ON APP.T (A);\n"
    "CREATE TABLE APP.D (A INTEGER NOT NULL, B VARCHAR(200)) IN DMS1;\n"
    "CREATE TABLE APP.L (A INTEGER NOT NULL, C CLOB(1M), L LONG VARCHAR) IN SMS1;\n";
// LOB and long-field values; the row deleted between leaves holes in both.
constexpr const char* kLongValues =
    "INSERT INTO APP.L VALUES (1, printf('%.70000c', 'x'), printf('%.20000c', 'y'));\n"
    "INSERT INTO APP.L VALUES (2, hex(randomblob(40000)), hex(randomblob(9000)));\n"
    "INSERT INTO APP.L VALUES (3, hex(randomblob(30000)), hex(randomblob(5000)));\n"
    "DELETE FROM APP.L WHERE A = 2;\n"
    "INSERT INTO APP.L VALUES (4, hex(randomblob(1000)), NULL);\n";
constexpr const char kChecksums[] = "checksum=1";

using Files = std::map<std::string, std::vector<uint8_t>>;

class BackupRestoreCold : public readtest::Database {
protected:
    void SetUp() override {
        Database::SetUp();
        const fs::path bin = fs::path(install_->install()) / "bin";
        fs::create_directories(bin);
        fs::copy_file(KVTCOMPR_LIBRARY, bin / fs::path(KVTCOMPR_LIBRARY).filename());
        ddl(kDatabase);
        rows("APP.T", 400);
        rows("APP.D", 300);
        const std::string values = scratch_.file("long.sql");
        std::ofstream(values) << kLongValues;
        const auto end = kvteng({"sql", folder_, "-f", values});
        ASSERT_EQ(end.status, 0) << end.out << end.err;
    }
    // The object files and the container files.
    Files manifest() {
        Files all;
        if (fs::exists(folder_ + "/sms1"))
            for (const auto& e : fs::recursive_directory_iterator(folder_ + "/sms1"))
                if (e.is_regular_file() && fs::file_size(e.path()) > 0 && e.path().extension() != ".lck")
                    all["sms1/" + e.path().filename().string()] = readtest::fileBytes(e.path().string());
        for (const char* c : {"dms1a", "dms1b"})
            if (fs::exists(folder_ + "/" + c)) all[c] = readtest::fileBytes(folder_ + "/" + c);
        return all;
    }
    // A long-field file is restored in whole pages: past the cold copy's
    // end only zeros up to the page boundary.
    static bool same(const std::string& name, const std::vector<uint8_t>& cold, const std::vector<uint8_t>& now) {
        if (now == cold) return true;
        if (name.size() < 3 || name.compare(name.size() - 3, 3, ".LF") != 0 || now.size() < cold.size() ||
            now.size() % 4096 != 0 || now.size() - cold.size() >= 4096)
            return false;
        return std::equal(cold.begin(), cold.end(), now.begin()) &&
               std::all_of(now.begin() + ptrdiff_t(cold.size()), now.end(), [](uint8_t b) { return b == 0; });
    }
    static std::string differing(const Files& a, const Files& b) {
        std::string out;
        for (const auto& [name, bytes] : a)
            if (!b.count(name)) out += name + " (gone) ";
            else if (!same(name, bytes, b.at(name))) out += name + " ";
        for (const auto& [name, bytes] : b)
            if (!a.count(name)) out += name + " (new) ";
        return out;
    }
    std::string dump(const std::string& table) {
        const auto end = kvteng({"dump", folder_, table, "--canonical-csv"});
        EXPECT_EQ(end.status, 0) << end.err;
        return end.out;
    }
    void freshDatabase() {
        harness_.reset();
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        ASSERT_EQ(kvtCatalogCreateDatabase(folder_.c_str(), "KVTOWNER"), 0);
        ASSERT_EQ(kvt::inst::writeDefaultConfig(install_->layout().dbCfg(0, 1), kvt::inst::ConfigScope::Database), 0);
        configure(kLogRetain, 1);
        configure(kTrackMod, 1);
        open();
    }
    struct Media {
        sqlu_media_list list{};
        std::vector<sqlu_media_entry> local;
    };
    static Media media(const std::string& root, int sessions) {
        Media m;
        m.local.resize(size_t(sessions));
        for (int i = 0; i < sessions; ++i) {
            const std::string folder = root + "/target" + std::to_string(i);
            fs::create_directories(folder);
            std::snprintf(m.local[size_t(i)].media_entry, sizeof m.local[size_t(i)].media_entry, "%s", folder.c_str());
        }
        m.list.media_type = 'L';
        m.list.sessions = sessions;
        return m;
    }
    // A backup through the backup agent: its time stamp ("" on failure).
    std::string backUp(const std::string& root, int sessions, bool compressed, const char* options = kChecksums) {
        Media m = media(root, sessions);
        m.list.target.media = m.local.data();
        SQLU_BAPP_CB r;
        std::memcpy(r.eyecatcher, "SQLUBACB", 8);
        std::snprintf(r.dbAlias, sizeof r.dbAlias, "SAMPLE");
        std::snprintf(r.name, sizeof r.name, "SAMPLE");  // the image's alias, as a restore expects it
        r.bufferPages = 16;
        r.bufferCount = uint32_t(4 * sessions);
        if (compressed) {
            r.compress = 1;
            r.comprOptions = options;
            r.comprOptionsLength = uint32_t(std::strlen(options));
        }
        char timestamp[15] = {}, agentId[33] = {};
        uint32_t size = 0;
        int32_t status = 0;
        sqlca ca{};
        harness_->run([&](sqle_agent_privatecb*) {
            (void)sqlubcka(0, timestamp, agentId, sessions, &size, &status, &r, nullptr, &m.list, 1, &ca);
        });
        EXPECT_EQ(status, 1) << ca.sqlcode << " " << diagLog();
        return status == 1 ? timestamp : "";
    }
    // A restore of the image under `root` through the driver: its state.
    int32_t restore(const std::string& root, const std::string& timestamp, int sessions, bool compressed,
                    int32_t action, uint32_t flags, sqlca* ca, bool withOptions = true,
                    const std::function<void(SQLU_BAPP_CB&)>& edit = {},
                    sqlu_tablespace_bkrst_list* tablespaces = nullptr) {
        Media m = media(root, sessions);
        m.list.target.media = m.local.data();
        SQLU_BAPP_CB r;
        std::memcpy(r.eyecatcher, "SQLURACB", 8);
        for (char* a : {r.dbAlias, r.targetAlias, r.sourceAlias}) std::snprintf(a, 9, "SAMPLE");
        std::snprintf(r.imageTimestamp, sizeof r.imageTimestamp, "%s", timestamp.c_str());
        r.bufferPages = 16;
        r.bufferCount = uint32_t(4 * sessions);
        // The plug-in's options named as at the backup, for its checksums.
        if (compressed && withOptions) {
            r.comprOptions = kChecksums;
            r.comprOptionsLength = sizeof kChecksums - 1;
        }
        if (edit) edit(r);
        int32_t status = 0, restoreFlags = int32_t(flags);
        harness_->run([&](sqle_agent_privatecb*) {
            char id[32] = {};
            (void)sqludrsa(action, nullptr, id, sessions, nullptr, &status, &restoreFlags, &r, tablespaces, &m.list,
                           false, ca);
            // The target check's question answered: go on.
            if (status == SQLUD_STATE_WAITING) {
                status = 0;
                (void)sqludrsa(SQLUD_ACTION_CONTINUE, nullptr, id, sessions, nullptr, &status, &restoreFlags, &r,
                               tablespaces, &m.list, false, ca);
            }
        });
        return status;
    }
    std::vector<std::string> imageFiles(const std::string& root) {
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(root))
            if (e.is_regular_file()) out.push_back(e.path().string());
        return out;
    }
};

TEST_F(BackupRestoreCold, EveryImageRestoredIntoAFreshDatabaseGivesBackTheColdCopy) {
    const Files cold = manifest();
    const std::string tDump = dump("APP.T"), dDump = dump("APP.D"), lDump = dump("APP.L");
    for (const char* kind : {".LOB", ".LF"})
        ASSERT_TRUE(std::any_of(cold.begin(), cold.end(),
                                [&](const auto& f) { return f.first.find(kind) != std::string::npos; }))
            << kind << " object in the manifest";
    ASSERT_FALSE(cold.empty());
    // The last at level 1 without checksums: the plug-in shrinks even the
    // image's small compression data, and the restore names no options.
    struct Case {
        int sessions;
        bool compressed;
        const char* options;
    } const cases[] = {{1, false, ""}, {3, false, ""}, {1, true, kChecksums}, {3, true, kChecksums}, {3, true, "level=1"}};
    open();
    std::vector<std::pair<std::string, std::string>> images;
    for (const Case& c : cases) {
        const std::string root = scratch_.folder("images" + std::to_string(images.size()));
        images.emplace_back(root, backUp(root, c.sessions, c.compressed, c.options));
        ASSERT_NE(images.back().second, "");
        ASSERT_EQ(imageFiles(root).size(), size_t(c.sessions));
        // The media of one image are verified together.
        std::vector<std::string> args{"verify"};
        for (const std::string& f : imageFiles(root)) args.push_back(f);
        const auto verify = kvtimg(args);
        EXPECT_EQ(verify.status, 0) << root << ": " << verify.out << verify.err;
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const std::string what = std::to_string(c.sessions) + (c.compressed ? " compressed " : " ") + c.options;
        freshDatabase();
        sqlca ca{};
        ASSERT_EQ(restore(images[i].first, images[i].second, c.sessions, c.compressed, SQLUD_ACTION_NOPROMPT, 0, &ca,
                          c.options == kChecksums),
                  SQLUD_STATE_COMPLETE)
            << what << ": " << ca.sqlcode << " " << diagLog();
        EXPECT_EQ(differing(cold, manifest()), "") << what;
        // The fresh database's empty history was replaced by the image's;
        // the restore added the image's own backup entries (one a session)
        // and its restore entries.
        const auto backups = readtest::historyEntries(folder_, 'B');
        EXPECT_EQ(std::count_if(backups.begin(), backups.end(),
                                [&](const auto& e) { return e.first.rfind(images[i].second, 0) == 0; }),
                  c.sessions)
            << what;
        EXPECT_FALSE(readtest::historyEntries(folder_, 'R').empty()) << what;
        harness_.reset();
        const auto check = kvteng({"check", folder_});
        EXPECT_EQ(check.status, 0) << what << ": " << check.out << check.err;
        EXPECT_EQ(dump("APP.T"), tDump) << what;
        EXPECT_EQ(dump("APP.D"), dDump) << what;
        EXPECT_EQ(dump("APP.L"), lDump) << what;
        const std::string sql = scratch_.file("q.sql");
        std::ofstream(sql) << "INSERT INTO APP.T VALUES (100000, 'after the restore');\nSELECT COUNT(*) FROM APP.T;\n";
        const auto end = kvteng({"sql", folder_, "-f", sql});
        EXPECT_EQ(end.status, 0) << what << ": " << end.out << end.err;
        EXPECT_NE(end.out.find("401"), std::string::npos) << what << ": " << end.out;
        open();
    }
}

TEST_F(BackupRestoreCold, TheImageRestoredOverTheTouchedSourceBringsItsFilesBack) {
    const Files cold = manifest();
    open();
    const std::string root = scratch_.folder("images");
    const std::string timestamp = backUp(root, 1, false);
    ASSERT_NE(timestamp, "");
    harness_.reset();
    tool({"touch", folder_, "APP.T", "50", "--seed", "7"});
    tool({"touch", folder_, "APP.D", "50", "--seed", "8"});
    ASSERT_NE(differing(cold, manifest()), "");
    open();
    sqlca ca{};
    ASSERT_EQ(restore(root, timestamp, 1, false, SQLUD_ACTION_START, 0x80, &ca), SQLUD_STATE_COMPLETE)
        << ca.sqlcode << " " << diagLog();
    EXPECT_EQ(differing(cold, manifest()), "");
    uint32_t brg = 0;
    EXPECT_EQ(sqlubrfg(nullptr, (folder_ + "/").c_str(), &brg), 0);
    EXPECT_EQ(brg, 0u);
}

// A table space restored alone from a database image, offline and online:
// its files come back, the other table space keeps its changes, and no
// table space stays marked as being restored.
TEST_F(BackupRestoreCold, ATableSpaceRestoredAloneOfflineAndOnlineBringsBackItsFiles) {
    const Files cold = manifest();
    open();
    const std::string root = scratch_.folder("images");
    const std::string timestamp = backUp(root, 1, false);
    ASSERT_NE(timestamp, "");
    for (uint32_t online : {0u, 1u}) {
        SCOPED_TRACE(online ? "online" : "offline");
        harness_.reset();
        tool({"touch", folder_, "APP.T", "50", "--seed", "7"});
        tool({"touch", folder_, "APP.D", "50", "--seed", "8"});
        const Files touched = manifest();
        open();
        sqlu_tablespace_entry sms1{};
        std::snprintf(sms1.tablespace_entry, sizeof sms1.tablespace_entry, "SMS1");
        sqlu_tablespace_bkrst_list list{1, &sms1};
        sqlca ca{};
        const int32_t state = restore(
            root, timestamp, 1, false, SQLUD_ACTION_NOPROMPT, 0x80, &ca, true,
            [&](SQLU_BAPP_CB& r) {
                r.backupType = 4;
                r.online = online;
            },
            &list);
        ASSERT_EQ(state, SQLUD_STATE_COMPLETE) << ca.sqlcode << " " << diagLog();
        const Files now = manifest();
        for (const auto& [name, bytes] : cold) {
            if (name.rfind("sms1/", 0) == 0) EXPECT_TRUE(same(name, bytes, now.at(name))) << name;
            else EXPECT_EQ(now.at(name), touched.at(name)) << name << " is not restored";
        }
        std::vector<SQLB_POOL_INFO> pools(16);
        uint32_t count = 0;
        ASSERT_EQ(sqlbQryPools(harness_->database().globals, pools.data(), 16, &count), 0);
        for (uint32_t i = 0; i < count; ++i)
            EXPECT_EQ(pools[i].state & SQLB_POOL_RESTORE_IN_PROGRESS, 0u) << "pool " << pools[i].poolId;
    }
}

// A redirected start stops after the initial sections with 1277 (the
// caller may give new containers); continue restores the rest.
TEST_F(BackupRestoreCold, ARedirectedRestoreStopsWith1277AndContinueCompletesIt) {
    const Files cold = manifest();
    open();
    const std::string root = scratch_.folder("images");
    const std::string timestamp = backUp(root, 1, false);
    ASSERT_NE(timestamp, "");
    freshDatabase();
    Media m = media(root, 1);
    m.list.target.media = m.local.data();
    SQLU_BAPP_CB r;
    std::memcpy(r.eyecatcher, "SQLURACB", 8);
    for (char* a : {r.dbAlias, r.targetAlias, r.sourceAlias}) std::snprintf(a, 9, "SAMPLE");
    std::snprintf(r.imageTimestamp, sizeof r.imageTimestamp, "%s", timestamp.c_str());
    r.bufferPages = 16;
    r.bufferCount = 4;
    int32_t first = 0, second = 0, restoreFlags = 0;
    sqlca ca1{}, ca2{};
    harness_->run([&](sqle_agent_privatecb*) {
        char id[32] = {};
        (void)sqludrsa(SQLUD_ACTION_REDIRECT_NOPROMPT, nullptr, id, 1, nullptr, &first, &restoreFlags, &r, nullptr,
                       &m.list, false, &ca1);
        if (first == SQLUD_STATE_WAITING)
            (void)sqludrsa(SQLUD_ACTION_CONTINUE, nullptr, id, 1, nullptr, &second, &restoreFlags, &r, nullptr, &m.list,
                           false, &ca2);
    });
    EXPECT_EQ(first, SQLUD_STATE_WAITING) << ca1.sqlcode << " " << diagLog();
    EXPECT_EQ(ca1.sqlcode, SQLUD_WARNING_CONTAINERS);
    EXPECT_EQ(second, SQLUD_STATE_COMPLETE) << ca2.sqlcode << " " << diagLog();
    EXPECT_EQ(differing(cold, manifest()), "");
}

}  // namespace
