// M4 (`ctest -R BackupRestoreCold`): an offline database of SMS and DMS
// table spaces (two containers) with an index, LOB and long-field values
// with holes, copied cold, backed up by the
// backup agent (sqlubcka: 1 and 3 sessions into image folders and the test
// vendor library, uncompressed and through the zstd plug-in with its
// checksums), the database wiped and made again empty under its name (with
// a seed of its own), and each image restored into it by the restore driver
// (parallelism as the sessions; restore flags 0, and 0x80, which the target
// check answers 2523 before the caller goes on): every object and container
// file hashes as the cold copy's manifest, the pools, the log control, the
// configuration and the history read as the source's field by field,
// `kvteng check` passes, every table dumps as the source did, SQL runs on
// it, and `kvtimg verify` passes the images. The same image restored over
// the source after `kvteng touch` brings its files back.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <condition_variable>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "cfgfile.h"
#include "historyentries.h"
#include "readerrig.h"
#include "restorefiles.h"
#include "restorerun.h"
#include "kvtnumbers.h"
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
        // The source database's own seed, as a new database gets it.
        ASSERT_EQ(kvt::inst::writeNewDatabaseConfig(install_->layout().dbCfg(0, 1)), 0);
        configure(kLogRetain, 1);
        configure(kTrackMod, 1);
        plugIns();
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
        tool({"create", folder_});
        ASSERT_EQ(kvt::inst::writeNewDatabaseConfig(install_->layout().dbCfg(0, 1)), 0);
        configure(kLogRetain, 1);
        configure(kTrackMod, 1);
        open();
    }
    struct Media {
        sqlu_media_list list{};
        std::vector<sqlu_media_entry> local;
        std::vector<uint8_t> vendor;  // one 520-byte entry a session: the library's name at +4
        std::string options;          // the vendor library's options
    };
    // Image folders under `root`, or (type 'O') the test vendor library by
    // its plain name from the install, its objects in `root`/store.
    static Media media(const std::string& root, int sessions, char type = 'L') {
        Media m;
        m.list.media_type = type;
        m.list.sessions = sessions;
        if (type == 'O') {
            m.vendor.assign(size_t(sessions) * 520, 0);
            for (int s = 0; s < sessions; ++s)
                std::snprintf(reinterpret_cast<char*>(m.vendor.data()) + s * 520 + 4, 256, "kvttestvendor.dll");
            m.options = "dir=" + root + "/store";
            m.list.target.other = m.vendor.data();
            return m;
        }
        m.local.resize(size_t(sessions));
        for (int i = 0; i < sessions; ++i) {
            const std::string folder = root + "/target" + std::to_string(i);
            fs::create_directories(folder);
            std::snprintf(m.local[size_t(i)].media_entry, sizeof m.local[size_t(i)].media_entry, "%s", folder.c_str());
        }
        m.list.target.media = m.local.data();
        return m;
    }
    template <class Request>
    static void vendorOptions(const Media& m, Request& r) {
        if (m.options.empty()) return;
        r.vendorOptions = m.options.c_str();
        r.vendorOptionsLength = uint32_t(m.options.size() + 1);
    }
    // A backup through the backup agent: its time stamp ("" on failure).
    std::string backUp(const std::string& root, int sessions, bool compressed, const char* options = kChecksums,
                       char type = 'L') {
        Media m = media(root, sessions, type);  // a vector's move keeps its data where the list points
        SQLU_BAPP_CB r;
        vendorOptions(m, r);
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
                    sqlu_tablespace_bkrst_list* tablespaces = nullptr, char type = 'L') {
        Media m = media(root, sessions, type);
        SQLU_BAPP_CB r;
        vendorOptions(m, r);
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
            firstAnswer_ = {status, ca->sqlcode, 0};
            // The target check's question answered: go on.
            if (status == SQLUD_STATE_WAITING) {
                status = 0;
                (void)sqludrsa(SQLUD_ACTION_CONTINUE, nullptr, id, sessions, nullptr, &status, &restoreFlags, &r,
                               tablespaces, &m.list, false, ca);
            }
        });
        firstAnswer_.flags = restoreFlags;  // handed back when the restore ends
        return status;
    }
    // The instance wiped and made again where it was (the image's
    // containers name their paths): an empty database of the name,
    // catalogued, with a seed of its own.
    void freshInstance() {
        harness_.reset();
        const kvt::inst::InstanceLayout& layout = install_->layout();
        const auto nodes = readtest::fileBytes(layout.nodesCfg());
        fs::remove_all(layout.folder());
        ASSERT_FALSE(fs::exists(folder_));
        ASSERT_EQ(kvt::inst::createInstance(layout), 0);
        std::ofstream(layout.nodesCfg(), std::ios::binary).write(reinterpret_cast<const char*>(nodes.data()),
                                                                 std::streamsize(nodes.size()));
        fs::create_directories(folder_);
        tool({"create", folder_});
        ASSERT_EQ(kvt::inst::writeNewDatabaseConfig(layout.dbCfg(0, 1)), 0);
        ASSERT_EQ(install_->catalogPageStore("SAMPLE", 1), 0);
        configure(kLogRetain, 1);
        configure(kTrackMod, 1);
        open();
    }
    // The compression plug-in in the install's bin/, the test vendor
    // library in its lib/ under the plain name a request gives.
    void plugIns() {
        const fs::path bin = fs::path(install_->install()) / "bin";
        fs::create_directories(bin);
        fs::copy_file(KVTCOMPR_LIBRARY, bin / fs::path(KVTCOMPR_LIBRARY).filename());
        install_->linkLibrary(TEST_VENDOR_LIBRARY, "libkvttestvendor.so");
    }
    // sha256sum over the files of `folder`: relative path -> hash.
    std::map<std::string, std::string> hashes(const std::string& folder) {
        const auto listed = zqtest::ProgramRun(scratch_, "sha256sum")
                                .run({"/bin/sh", "-c",
                                      "cd '" + folder + "' && find . -type f ! -name '*.lck' -print0 | sort -z | "
                                                        "xargs -0 sha256sum"},
                                     {});
        EXPECT_EQ(listed.status, 0) << listed.err;
        std::map<std::string, std::string> out;
        std::istringstream lines(listed.out);
        for (std::string line; std::getline(lines, line);)
            if (line.size() > 68) out[line.substr(68)] = line.substr(0, 64);  // "<hash>  ./<path>"
        return out;
    }
    // The object and container files whose hash is not the manifest's (a
    // long-field file, restored in whole pages, by its bytes instead).
    std::string differingFromManifest(const std::map<std::string, std::string>& manifestHashes, const Files& cold) {
        const auto now = hashes(folder_);
        const Files files = manifest();
        std::string out;
        for (const auto& [name, bytes] : cold) {
            const bool longField = name.size() > 3 && name.compare(name.size() - 3, 3, ".LF") == 0;
            if (!files.count(name)) out += name + " (gone) ";
            else if (longField ? !same(name, bytes, files.at(name))
                               : now.count(name) == 0 || now.at(name) != manifestHashes.at(name))
                out += name + " ";
        }
        for (const auto& [name, bytes] : files)
            if (!cold.count(name)) out += name + " (new) ";
        return out;
    }
    // What a kvteng command prints about the database (harness closed).
    std::string said(const std::vector<std::string>& args) {
        const auto end = kvteng(args);
        EXPECT_EQ(end.status, 0) << args.at(0) << ": " << end.err;
        return end.out;
    }
    std::vector<std::pair<std::string, std::string>> configuration() {
        kvt::inst::ConfigBlock block(kvt::inst::ConfigScope::Database);
        EXPECT_EQ(kvt::inst::readConfig(install_->layout().dbCfg(0, 1), kvt::inst::ConfigScope::Database, block), 0);
        return block.values();
    }
    // Each pool's full and last backup identities and times, as `kvteng
    // pools --backup` prints them ("<id> tracking .. full <time> <lsn> last
    // <time> <lsn> backup ..").
    static std::string backupIds(const std::string& printed) {
        std::istringstream lines(printed);
        std::string out;
        for (std::string line; std::getline(lines, line);) {
            const size_t full = line.find(" full "), backup = line.find(" backup ");
            if (full == std::string::npos || backup == std::string::npos) return "unreadable: " + printed;
            out += line.substr(0, line.find(' ')) + line.substr(full, backup - full) + "\n";
        }
        return out;
    }
    // The log control without its next unit number, which the restored
    // database's own units raise.
    static std::string withoutNextUnit(const std::string& printed) {
        std::istringstream lines(printed);
        std::string out;
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("next unit ", 0) != 0) out += line + "\n";
        return out;
    }
    // The image's log control as a restore that leaves the database waiting
    // for its roll-forward installs it: its base at its head, state 8.
    static std::string waitingLogHead(const std::string& printed) {
        std::istringstream lines(printed);
        std::string out, head;
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("head position ", 0) == 0) head = line.substr(14);
            if (line.rfind("database state ", 0) == 0) line = "database state " + std::to_string(SQLP_DB_STATE_ROLLFORWARD_PENDING);
            if (line.rfind("base position ", 0) == 0) line = "base position " + head;
            out += line + "\n";
        }
        return out;
    }
    // The pools as the source's, each waiting for the roll-forward.
    static std::string waitingPools(std::string printed) {
        for (size_t at = printed.find("normal    "); at != std::string::npos; at = printed.find("normal    ", at))
            printed.replace(at, 10, "0x00000080");
        return printed;
    }
    static std::string differingValues(const std::vector<std::pair<std::string, std::string>>& a,
                                       const std::vector<std::pair<std::string, std::string>>& b) {
        std::map<std::string, std::string> left(a.begin(), a.end()), right(b.begin(), b.end());
        std::string out;
        for (const auto& [k, v] : left)
            if (!right.count(k) || right.at(k) != v) out += k + "=" + v + " (was " + (right.count(k) ? right.at(k) : "none") + ") ";
        return out;
    }
    // The source as an image holds it, read after its backup.
    struct Source {
        std::string root, timestamp, pools, backupState, logHead;
        std::vector<std::pair<std::string, std::string>> config, entries;
    };
    // The last restore's first answer (status, sqlcode) and the restore
    // flags it handed back at its end.
    struct Answer {
        int32_t status = 0, sqlcode = 0, flags = 0;
    } firstAnswer_;
    std::vector<std::string> imageFiles(const std::string& root) {
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(root))
            if (e.is_regular_file()) out.push_back(e.path().string());
        return out;
    }
};

TEST_F(BackupRestoreCold, EveryImageRestoredIntoAFreshDatabaseGivesBackTheColdCopy) {
    // The cold copy: a tar of the database and a sha256sum manifest of
    // every file in it, taken from the copy.
    const std::string copy = scratch_.folder("cold");
    ASSERT_EQ(zqtest::ProgramRun(scratch_, "tar").run({"tar", "cf", scratch_.file("cold.tar"), "-C", folder_, "."}, {}).status, 0);
    ASSERT_EQ(zqtest::ProgramRun(scratch_, "untar").run({"tar", "xf", scratch_.file("cold.tar"), "-C", copy}, {}).status, 0);
    const std::map<std::string, std::string> manifestHashes = hashes(copy);
    const Files cold = manifest();
    for (const auto& [name, bytes] : cold) ASSERT_TRUE(manifestHashes.count(name)) << name << " in the manifest";
    const std::string tDump = dump("APP.T"), dDump = dump("APP.D"), lDump = dump("APP.L");
    const std::string pools = said({"pools", folder_});
    for (const char* kind : {".LOB", ".LF"})
        ASSERT_TRUE(std::any_of(cold.begin(), cold.end(),
                                [&](const auto& f) { return f.first.find(kind) != std::string::npos; }))
            << kind << " object in the manifest";
    ASSERT_FALSE(cold.empty());
    // Level 1 without checksums: the plug-in shrinks even the image's
    // small compression data, and the restore names no options. Restore
    // flags 0x80 ask for the target check: the new database has the names
    // of the image's but a seed of its own, 2523, and the caller goes on.
    struct Case {
        int sessions;
        bool compressed;
        const char* options;
        char media;
        uint32_t flags;
    } const cases[] = {{1, false, "", 'L', 0},         {3, false, "", 'L', 0x80},
                       {1, true, kChecksums, 'L', 0},  {3, true, kChecksums, 'L', 0},
                       {3, true, "level=1", 'L', 0x80}, {1, false, "", 'O', 0x80},
                       {3, true, kChecksums, 'O', 0}};
    std::vector<Source> images;
    for (const Case& c : cases) {
        Source image;
        image.root = scratch_.folder("images" + std::to_string(images.size()));
        // The configuration the image takes (the backup then records
        // itself in the source's).
        image.config = configuration();
        open();
        image.timestamp = backUp(image.root, c.sessions, c.compressed, c.options, c.media);
        ASSERT_NE(image.timestamp, "");
        harness_.reset();
        image.pools = said({"pools", folder_});
        image.backupState = said({"pools", folder_, "--backup"});
        image.logHead = said({"loghead", folder_});
        for (const auto& e : readtest::historyEntries(folder_, 'B'))
            if (e.first.rfind(image.timestamp, 0) == 0) image.entries.push_back(e);
        EXPECT_EQ(image.entries.size(), size_t(c.sessions));
        if (c.media == 'L') {
            ASSERT_EQ(imageFiles(image.root).size(), size_t(c.sessions));
            // The media of one image are verified together.
            std::vector<std::string> args{"verify"};
            for (const std::string& f : imageFiles(image.root)) args.push_back(f);
            const auto verify = kvtimg(args);
            EXPECT_EQ(verify.status, 0) << image.root << ": " << verify.out << verify.err;
        }
        images.push_back(image);
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const Source& image = images[i];
        const std::string what = std::to_string(c.sessions) + (c.compressed ? " compressed " : " ") + c.options +
                                 (c.media == 'O' ? " vendor" : "") + (c.flags ? " flags 0x80" : "");
        freshInstance();
        const std::string freshSeed = [&] {
            for (const auto& [k, v] : configuration())
                if (k == "DB_LOG_VALUE") return v;
            return std::string();
        }();
        sqlca ca{};
        ASSERT_EQ(restore(image.root, image.timestamp, c.sessions, c.compressed,
                          c.flags ? SQLUD_ACTION_START : SQLUD_ACTION_NOPROMPT, c.flags, &ca, c.options == kChecksums,
                          {}, nullptr, c.media),
                  SQLUD_STATE_COMPLETE)
            << what << ": " << ca.sqlcode << " [" << std::string(ca.sqlerrmc, size_t(ca.sqlerrml)) << "] "
            << std::string(ca.sqlerrp, 8) << " " << diagLog();
        if (c.flags) {
            EXPECT_EQ(firstAnswer_.status, SQLUD_STATE_WAITING) << what;
            EXPECT_EQ(firstAnswer_.sqlcode, 2523) << what;
            EXPECT_EQ(firstAnswer_.flags, 0x83) << what;
        }
        EXPECT_EQ(differingFromManifest(manifestHashes, cold), "") << what;
        harness_.reset();
        // Field by field: the pools as the source's, with the backup
        // identities and times the restore set; the log control and the
        // configuration the image's (its seed the source's, not the new
        // database's); the image's own backup entries and a restore entry.
        // The source keeps its logs: the restored database waits for its roll-forward.
        EXPECT_EQ(said({"pools", folder_}), waitingPools(pools)) << what;
        EXPECT_EQ(backupIds(said({"pools", folder_, "--backup"})), backupIds(image.backupState)) << what;
        EXPECT_EQ(withoutNextUnit(said({"loghead", folder_})), waitingLogHead(withoutNextUnit(image.logHead))) << what;
        const auto config = configuration();
        EXPECT_EQ(differingValues(config, image.config), "") << what;
        for (const auto& [k, v] : config) {
            if (k == "DB_LOG_VALUE") {
                EXPECT_NE(v, freshSeed) << what;
            }
        }
        std::vector<std::pair<std::string, std::string>> entries;
        for (const auto& e : readtest::historyEntries(folder_, 'B'))
            if (e.first.rfind(image.timestamp, 0) == 0) entries.push_back(e);
        // In the order of the sequences (the backup wrote them as its media ended).
        std::vector<std::pair<std::string, std::string>> expected = image.entries;
        std::sort(expected.begin(), expected.end());
        std::sort(entries.begin(), entries.end());
        EXPECT_EQ(entries, expected) << what;
        EXPECT_FALSE(readtest::historyEntries(folder_, 'R').empty()) << what;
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

namespace {

// A second application connected to the harness's database, on a thread of
// its own, for as long as the object lives.
class SecondApplication {
public:
    explicit SecondApplication(zqtest::KvtEngineHarness& harness) : app_(harness.application()) {
        app_.handle = 77;
        thread_ = std::thread([this, &harness] {
            uint32_t edu = 0;
            kvtEduAdoptThread("kvtother", &edu);
            sqle_agent_privatecb* agent = nullptr;
            const int rc = kvtAgentCreate(&harness.database(), &app_, &agent);
            std::unique_lock<std::mutex> lock(m_);
            phase_ = rc == 0 ? 1 : -1;
            cv_.notify_all();
            cv_.wait_for(lock, std::chrono::seconds(120), [&] { return phase_ == 2; });
            if (agent) (void)kvtAgentDestroy(agent);
            lock.unlock();
            kvtEduReleaseThread();
        });
        std::unique_lock<std::mutex> lock(m_);
        connected_ = cv_.wait_for(lock, std::chrono::seconds(60), [&] { return phase_ != 0; }) && phase_ == 1;
    }
    ~SecondApplication() {
        {
            std::lock_guard<std::mutex> g(m_);
            phase_ = 2;
        }
        cv_.notify_all();
        thread_.join();
    }
    bool connected() const { return connected_; }

private:
    sqle_appcb app_;
    std::mutex m_;
    std::condition_variable cv_;
    int phase_ = 0;
    bool connected_ = false;
    std::thread thread_;
};

// An online restore of the catalog's table space needs the database to
// itself: with a second application connected it is refused -1035 and
// nothing is restored; alone it goes on.
TEST_F(BackupRestoreCold, AnOnlineRestoreOfTheCatalogTableSpaceNeedsTheDatabaseToItself) {
    // The engine's code page (its process's) is the database's.
    const char* kept = std::getenv("LC_ALL");
    const std::string was = kept ? kept : "";
    setenv("LC_ALL", "C.UTF-8", 1);
    struct Back {
        bool had;
        std::string value;
        ~Back() { had ? (void)setenv("LC_ALL", value.c_str(), 1) : (void)unsetenv("LC_ALL"); }
    } back{kept != nullptr, was};
    open();
    const std::string root = scratch_.folder("images");
    const std::string timestamp = backUp(root, 1, false);
    ASSERT_NE(timestamp, "");
    harness_.reset();
    tool({"touch", folder_, "APP.T", "50", "--seed", "7"});
    const Files touched = manifest();
    open();
    sqlu_tablespace_entry catalog{};
    std::snprintf(catalog.tablespace_entry, sizeof catalog.tablespace_entry, "SYSCATSPACE");
    sqlu_tablespace_bkrst_list list{1, &catalog};
    const auto onlineTableSpace = [](SQLU_BAPP_CB& r) {
        r.backupType = 4;
        r.online = 1;
    };
    {
        SecondApplication other(*harness_);
        ASSERT_TRUE(other.connected());
        sqlca ca{};
        EXPECT_EQ(restore(root, timestamp, 1, false, SQLUD_ACTION_NOPROMPT, 0x80, &ca, true, onlineTableSpace, &list),
                  SQLUD_STATE_FAILED);
        EXPECT_EQ(ca.sqlcode, -1035) << diagLog();
        EXPECT_EQ(differing(touched, manifest()), "");
    }
    sqlca ca{};
    EXPECT_EQ(restore(root, timestamp, 1, false, SQLUD_ACTION_NOPROMPT, 0x80, &ca, true, onlineTableSpace, &list),
              SQLUD_STATE_COMPLETE)
        << ca.sqlcode << " " << diagLog();
    harness_.reset();
    const auto check = kvteng({"check", folder_});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
}

}  // namespace
