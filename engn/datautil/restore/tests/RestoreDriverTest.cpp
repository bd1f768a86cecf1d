// The restore run through its driver (`ctest -R RestoreDriver`): a real
// backup of a page-store database (buffer manipulators on subagents, the
// image on disk), its image put where a restore finds it, and sqludrsa on
// a harness agent starting real media readers and restore buffer
// manipulators as EDUs; the database's object files come back to what they
// were at the backup.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "forkedchildren.h"
#include "kvtfault.h"

#include "imagenames.h"
#include "readerrig.h"
#include "restorefiles.h"
#include "restorerun.h"
#include "sqlu.h"
#include "sqlubrun.h"

namespace {

namespace fs = std::filesystem;
using readtest::Backup;
using readtest::BackupOptions;
using readtest::BackupRun;

// The image offset of the first object header of a table's data object
// (type 0, in a pool other than 0), or 0 when there is none.
size_t firstTableObjectHeader(const std::vector<uint8_t>& image) {
    for (size_t p = 4096; p + 512 <= image.size(); p += 512) {
        sqluboh h;
        if (!kvtImageEyecatcher(image.data() + p, image.size() - p, KVT_IMG_OBJECT_EYECATCHER)) continue;
        if (sqluGetObjectHeader(image.data() + p, image.size() - p, KVT_IMG_ENGINE_LEVEL, h) == 0 && h.type == 0 &&
            h.pool != 0)
            return p;
    }
    return 0;
}

constexpr const char* kTables =
    "CREATE TABLESPACE SMS1 MANAGED BY SYSTEM USING ('sms1');\n"
    "CREATE TABLE APP.T (A INTEGER NOT NULL, B VARCHAR(200)) IN SMS1;\n"
    "CREATE INDEX APP.TA ON APP.T (A);\n";

// The bytes of every file under a folder, by path below it.
std::map<std::string, std::vector<uint8_t>> filesOf(const std::string& folder) {
    std::map<std::string, std::vector<uint8_t>> out;
    if (!fs::exists(folder)) return out;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) out[fs::relative(e.path(), folder).string()] = readtest::fileBytes(e.path().string());
    return out;
}

constexpr const char* kDatabase =
    "CREATE TABLESPACE SMS1 MANAGED BY SYSTEM USING ('sms1');\n"
    "CREATE TABLESPACE DMS1 MANAGED BY DATABASE USING (FILE 'dms1a' 160, FILE 'dms1b' 160);\n"
    "CREATE TABLE APP.T (A INTEGER NOT NULL, B VARCHAR(200)) IN SMS1;\n"
    "CREATE INDEX APP.TA ON APP.T (A);\n"
    "CREATE TABLE APP.L (A INTEGER NOT NULL, C CLOB(1M), L LONG VARCHAR) IN SMS1;\n"
    "CREATE TABLE APP.D (A INTEGER NOT NULL, B VARCHAR(200)) IN DMS1;\n";

// The names whose bytes differ between two manifests ("" when none).
std::string differing(const std::map<std::string, std::vector<uint8_t>>& a,
                      const std::map<std::string, std::vector<uint8_t>>& b) {
    std::string out;
    for (const auto& [name, bytes] : a) {
        const auto it = b.find(name);
        if (it == b.end()) out += name + " (only before) ";
        else if (it->second != bytes)
            out += name + " (" + std::to_string(bytes.size()) + " and " + std::to_string(it->second.size()) + " bytes) ";
    }
    for (const auto& [name, bytes] : b)
        if (!a.count(name)) out += name + " (only after) ";
    return out;
}

// The request of a restore from one image folder.
struct RestoreRequest {
    SQLU_BAPP_CB request;
    sqlu_media_list media{};
    std::vector<sqlu_media_entry> local;
    RestoreRequest(const std::string& folder, const char* timestamp, uint32_t sessions = 1) : local(sessions) {
        std::memcpy(request.eyecatcher, "SQLURACB", 8);
        std::snprintf(request.dbAlias, sizeof request.dbAlias, "SAMPLE");
        std::snprintf(request.targetAlias, sizeof request.targetAlias, "SAMPLE");
        std::snprintf(request.sourceAlias, sizeof request.sourceAlias, "SAMPLE");
        std::snprintf(request.imageTimestamp, sizeof request.imageTimestamp, "%s", timestamp);
        request.bufferCount = 4;
        request.bufferPages = 16;
        media.media_type = 'L';
        media.sessions = int32_t(sessions);
        for (auto& e : local) std::snprintf(e.media_entry, sizeof e.media_entry, "%s", folder.c_str());
        media.target.media = local.data();
    }
};

class RestoreDriver : public readtest::Database {
protected:
    // The database of SMS and DMS table spaces with an index, long fields
    // and LOBs, its rows loaded by kvteng.
    void fill() {
        ddl(kDatabase);
        rows("APP.T", 300);
        rows("APP.D", 200);
    }
    // The object files and container files of the database: the manifest a
    // restore must give back.
    std::map<std::string, std::vector<uint8_t>> manifest() {
        auto all = filesOf(folder_ + "/sms1");
        for (const char* c : {"dms1a", "dms1b"})
            if (fs::exists(folder_ + "/" + c)) all[c] = readtest::fileBytes(folder_ + "/" + c);
        all.erase("objects.tbl.lck");
        // An empty long-field object (a file of 0 bytes) is in no image: the
        // backup writes nothing of it, and the engine makes its file on its
        // first use (the SQL after the restore inserts a long field).
        for (auto it = all.begin(); it != all.end();) it = it->second.empty() ? all.erase(it) : std::next(it);
        return all;
    }
    // The database folder wiped and made again as an empty database of the
    // same name, opened in the harness.
    void freshDatabase() {
        harness_.reset();
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        ASSERT_EQ(kvtCatalogCreateDatabase(folder_.c_str(), "KVTOWNER"), 0);
        // A new database: a seed of its own.
        ASSERT_EQ(kvt::inst::writeNewDatabaseConfig(install_->layout().dbCfg(0, 1)), 0);
        configure(kLogRetain, 1);
        configure(kTrackMod, 1);
        open();
    }
    // Backs the database up and puts the image where a restore of the
    // folder `images_` finds it; the image's time stamp.
    std::string backUp(const BackupOptions& options = {}) {
        BackupRun run;
        const std::string file = scratch_.file("image.001");
        harness_->run([&](sqle_agent_privatecb* agent) {
            Backup b(agent, options, file);
            run = b.run();
        });
        last_ = run;
        EXPECT_TRUE(run.tail) << "the backup wrote no whole image";
        if (getenv("RS_DESCRIBE")) fprintf(stderr, "%s", readtest::describe(run).c_str());
        const std::vector<uint8_t> bytes = readtest::fileBytes(file);
        SQLU_MEDIA_HEADER header{};
        EXPECT_EQ(sqluReadMediaHeader(bytes.data(), bytes.size(), header), 0);
        sqluMediaHeaderFields f;
        sqluGetMediaHeader(header, f);
        images_ = scratch_.folder("images");
        char path[600] = {};
        EXPECT_EQ(sqluBuildImagePath(images_.c_str(), f.alias, 0, f.instance, f.node, f.catalogNode, f.timestamp, 1, 6,
                                     path, sizeof path),
                  0);
        fs::create_directories(fs::path(path).parent_path());
        fs::rename(file, path);
        return f.timestamp;
    }
    // One call of the driver on a harness agent, or off any database agent
    // once the harness is closed (a database left restore pending takes no
    // connection).
    uint32_t call(int32_t action, RestoreRequest& r, int32_t* status, int32_t* flags, sqlca* ca, int32_t parallelism = 1) {
        uint32_t result = 0;
        auto drive = [&] {
            char id[32] = {};
            result = sqludrsa(action, nullptr, id, parallelism, nullptr, status, flags, &r.request, nullptr, &r.media,
                              false, ca);
        };
        if (harness_)
            harness_->run([&](sqle_agent_privatecb*) { drive(); });
        else
            drive();
        return result;
    }
    // After the last refusal: the pending database takes no new connection.
    // The harness stays closed; the restore that puts the database back
    // runs off any agent.
    void expectNoConnection() {
        harness_.reset();
        zqtest::KvtEngineHarness pending(zqtest::KvtEngineHarness::DatabaseFolder{folder_, "SAMPLE"});
        EXPECT_EQ(pending.openCode(), SQLP_RESTORE_PENDING) << "a database left restore pending takes no connection";
    }
    // The image file of the last backup.
    std::string imageFile() {
        for (const auto& e : fs::recursive_directory_iterator(images_))
            if (e.is_regular_file()) return e.path().string();
        return "";
    }
    // What an offline backup of the database answers now: a database marked
    // as being restored is refused before anything is read.
    int32_t backupCode() {
        SQLU_BAPP_CB r;
        std::memcpy(r.eyecatcher, "SQLUBACB", 8);
        std::snprintf(r.dbAlias, sizeof r.dbAlias, "SAMPLE");
        r.bufferPages = 16;
        r.bufferCount = 4;
        sqlu_media_entry to{};
        std::snprintf(to.media_entry, sizeof to.media_entry, "%s", scratch_.folder("refusedbackup").c_str());
        sqlu_media_list media{'L', 1, {}};
        media.target.media = &to;
        char timestamp[15] = {}, agentId[33] = {};
        uint32_t size = 0;
        int32_t status = 0;
        sqlca ca{};
        harness_->run([&](sqle_agent_privatecb*) {
            (void)sqlubcka(0, timestamp, agentId, 1, &size, &status, &r, nullptr, &media, 1, &ca);
        });
        return ca.sqlcode;
    }
    std::string images_;
    BackupRun last_;
};

TEST_F(RestoreDriver, ARestoreOverTheDatabaseBringsItsObjectFilesBack) {
    ddl(kTables);
    rows("APP.T", 300);
    open();
    const std::string timestamp = backUp();
    const std::string sms = folder_ + "/sms1";
    const auto before = filesOf(sms);
    ASSERT_FALSE(before.empty());
    // The table's data file changed after the backup.
    const std::string data = objectFile("sms1", 1, ".DAT");
    ASSERT_TRUE(fs::exists(data)) << data;
    {
        std::fstream f(data, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(4096);
        const std::string zeros(4096, '\0');
        f.write(zeros.data(), long(zeros.size()));
    }
    ASSERT_NE(filesOf(sms), before);
    RestoreRequest r(images_, timestamp.c_str());
    int32_t status = 0, flags = 0x80;
    sqlca ca{};
    const uint32_t result = call(SQLUD_ACTION_NOPROMPT, r, &status, &flags, &ca);
    EXPECT_EQ(status, SQLUD_STATE_COMPLETE) << ca.sqlcode << " " << diagLog();
    EXPECT_GE(ca.sqlcode, 0);
    EXPECT_NE(result & SQLUD_RESULT_ENDED, 0u);
    EXPECT_EQ(differing(before, filesOf(sms)), "");
    EXPECT_NE(diagLog().find("Restore Complete."), std::string::npos);
    // Done: no restore-in-progress file, and the latch is free for the next.
    uint32_t brg = 0;
    EXPECT_EQ(sqlubrfg(nullptr, (folder_ + "/").c_str(), &brg), 0);
    EXPECT_EQ(brg, 0u);
    EXPECT_NE(call(SQLUD_ACTION_NOPROMPT, r, &status, &flags, &ca) & SQLUD_RESULT_ENDED, 0u) << ca.sqlcode;
    EXPECT_EQ(status, SQLUD_STATE_COMPLETE);
}

TEST_F(RestoreDriver, AnImageRestoredIntoAFreshDatabaseOfItsNameGivesBackEveryObjectAndContainer) {
    fill();
    const auto cold = manifest();
    open();
    const std::string timestamp = backUp();
    for (const int32_t parallelism : {1, 3}) {
        freshDatabase();
        ASSERT_NE(differing(cold, manifest()), "");
        RestoreRequest r(images_, timestamp.c_str());
        int32_t status = 0, flags = 0;
        sqlca ca{};
        (void)call(SQLUD_ACTION_NOPROMPT, r, &status, &flags, &ca, parallelism);
        ASSERT_EQ(status, SQLUD_STATE_COMPLETE) << parallelism << ": " << ca.sqlcode << " " << diagLog();
        EXPECT_EQ(differing(cold, manifest()), "") << parallelism;
        harness_.reset();
        const auto check = kvteng({"check", folder_});
        EXPECT_EQ(check.status, 0) << parallelism << ": " << check.out << check.err;
        const std::string sql = scratch_.file("q.sql");
        std::ofstream(sql) << "INSERT INTO APP.L VALUES (1, NULL, 'abc');\nSELECT COUNT(*) FROM APP.T;\n";
        const auto end = kvteng({"sql", folder_, "-f", sql});
        EXPECT_EQ(end.status, 0) << end.out << end.err;
        EXPECT_NE(end.out.find("300"), std::string::npos) << end.out;
    }
}

TEST_F(RestoreDriver, OverAFreshDatabaseWithItsOwnSeedTheTargetCheckAsksAndContinueGoesOn) {
    fill();
    const auto cold = manifest();
    open();
    const std::string timestamp = backUp();
    freshDatabase();
    RestoreRequest r(images_, timestamp.c_str());
    int32_t status = 0, flags = 0x80;
    sqlca ca{};
    (void)call(SQLUD_ACTION_START, r, &status, &flags, &ca);
    ASSERT_EQ(status, SQLUD_STATE_WAITING) << ca.sqlcode << " " << diagLog();
    // The names are the image's, the seed the new database's own.
    EXPECT_EQ(ca.sqlcode, 2523);
    status = 0;
    (void)call(SQLUD_ACTION_CONTINUE, r, &status, &flags, &ca);
    ASSERT_EQ(status, SQLUD_STATE_COMPLETE) << ca.sqlcode << " " << diagLog();
    EXPECT_EQ(flags, 0x83) << "both names equal, the seeds not";
    EXPECT_EQ(differing(cold, manifest()), "");
}

// An image on disk that ends before its tail: the reader finds no further
// file (class 96), so the restore fails with -2538 whether the caller is
// asked or not; the database keeps its ".BRG", and the whole image
// restores it afterwards.
TEST_F(RestoreDriver, AnImageCutBeforeItsTailIsRefusedAndLeavesTheDatabaseRestorePending) {
    fill();
    open();
    const std::string timestamp = backUp();
    const std::vector<std::string> files = [&] {
        std::vector<std::string> v;
        for (const auto& e : fs::recursive_directory_iterator(images_))
            if (e.is_regular_file()) v.push_back(e.path().string());
        return v;
    }();
    ASSERT_EQ(files.size(), 1u);
    const std::string whole = scratch_.file("whole.img");
    fs::copy_file(files[0], whole);
    fs::resize_file(files[0], fs::file_size(files[0]) / 2 / 4096 * 4096);
    const auto before = manifest();
    struct Case {
        int32_t action;
        int32_t state;
        int32_t sqlcode;
    } const cases[] = {{SQLUD_ACTION_NOPROMPT, SQLUD_STATE_FAILED, -2538}, {SQLUD_ACTION_START, SQLUD_STATE_FAILED, -2538}};
    for (const Case& c : cases) {
        RestoreRequest r(images_, timestamp.c_str());
        int32_t status = 0, flags = 0x80;
        sqlca ca{};
        uint32_t result = call(c.action, r, &status, &flags, &ca);
        // The target check's question first, when the caller is asked.
        if (c.action == SQLUD_ACTION_START && ca.sqlcode == 2539) {
            EXPECT_EQ(status, SQLUD_STATE_WAITING);
            status = 0;
            result = call(SQLUD_ACTION_CONTINUE, r, &status, &flags, &ca);
        }
        EXPECT_EQ(status, c.state) << c.action;
        EXPECT_EQ(ca.sqlcode, c.sqlcode) << c.action;
        if (c.state == SQLUD_STATE_WAITING) {
            EXPECT_EQ(result & SQLUD_RESULT_ENDED, 0u);
            status = 0;
            (void)call(SQLUD_ACTION_TERMINATE, r, &status, &flags, &ca);
            EXPECT_EQ(status, SQLUD_STATE_FAILED);
            EXPECT_EQ(ca.sqlcode, SQLUD_SQLCODE_TERMINATED);
        }
        uint32_t brg = 0;
        EXPECT_EQ(sqlubrfg(nullptr, (folder_ + "/").c_str(), &brg), 0);
        EXPECT_EQ(brg, 2u) << "a refused restore leaves its .BRG, action " << c.action;
        EXPECT_EQ(backupCode(), -2405) << "a backup of a database left restore pending";
    }
    EXPECT_NE(diagLog().find("Restore Terminated."), std::string::npos);
    expectNoConnection();
    fs::copy_file(whole, files[0], fs::copy_options::overwrite_existing);
    RestoreRequest r(images_, timestamp.c_str());
    int32_t status = 0, flags = 0x80;
    sqlca ca{};
    (void)call(SQLUD_ACTION_NOPROMPT, r, &status, &flags, &ca);
    EXPECT_EQ(status, SQLUD_STATE_COMPLETE) << ca.sqlcode;
    EXPECT_EQ(differing(before, manifest()), "");
    uint32_t brg = 0;
    EXPECT_EQ(sqlubrfg(nullptr, (folder_ + "/").c_str(), &brg), 0);
    EXPECT_EQ(brg, 0u);
}

std::vector<std::string> restoretest_tokens(const sqlca& ca) {
    std::vector<std::string> out(1);
    for (int i = 0; i < ca.sqlerrml; ++i) {
        if (uint8_t(ca.sqlerrmc[i]) == 0xFF) out.emplace_back();
        else out.back() += ca.sqlerrmc[i];
    }
    return out;
}

size_t countOf(const std::string& all, const std::string& text) {
    size_t n = 0;
    for (size_t at = 0; (at = all.find(text, at)) != std::string::npos; ++at) ++n;
    return n;
}

// The conversation's actions on a restore over the database, which first
// asks about the target (the image is the database's own): continue goes
// on and logs "Restore Complete." once; terminate ends it with -2001 and
// "Restore Terminated."; the internal terminate ends it silently; a
// parameter check pauses, and a check only ends with status 1 and no line;
// an abort of an incremental restore that none records, and a follow-up
// without a restore, answer -2008.
TEST_F(RestoreDriver, TheCallerActionsOfTheConversation) {
    fill();
    open();
    const std::string timestamp = backUp();
    struct Case {
        std::vector<int32_t> actions;
        std::vector<int32_t> states;   // after each call
        int32_t sqlcode;               // of the last call
        size_t complete, terminated;   // lines the conversation logs (2520: the image is this database's)
    } const cases[] = {
        {{SQLUD_ACTION_START, SQLUD_ACTION_CONTINUE}, {4, 1}, 2520, 1, 0},
        {{SQLUD_ACTION_START, SQLUD_ACTION_TERMINATE}, {4, 2}, -2001, 0, 1},
        {{SQLUD_ACTION_START, SQLUD_ACTION_INTERNAL_TERMINATE}, {4, 2}, -2001, 0, 0},
        {{SQLUD_ACTION_PARM_CHECK_ONLY}, {1}, 0, 0, 0},
        {{SQLUD_ACTION_PARM_CHECK, SQLUD_ACTION_CONTINUE, SQLUD_ACTION_CONTINUE}, {4, 4, 1}, 2520, 1, 0},
        {{SQLUD_ACTION_ABORT_INCREMENTAL}, {2}, -2008, 0, 1},
        {{SQLUD_ACTION_CONTINUE}, {2}, -2008, 0, 0},
        {{SQLUD_ACTION_DEVICE_TERMINATE}, {2}, -2008, 0, 0},
    };
    for (const Case& c : cases) {
        std::string what;
        for (int32_t a : c.actions) what += std::to_string(a) + " ";
        const std::string before = diagLog();
        RestoreRequest r(images_, timestamp.c_str());
        int32_t flags = 0x80;
        sqlca ca{};
        for (size_t i = 0; i < c.actions.size(); ++i) {
            int32_t status = 0;
            const uint32_t result = call(c.actions[i], r, &status, &flags, &ca);
            EXPECT_EQ(status, c.states[i]) << what << "call " << i << ": " << ca.sqlcode;
            // A follow-up without a restore ends none; a check ends with no bit.
            const bool none = i == 0 && (c.actions[0] == SQLUD_ACTION_CONTINUE ||
                                         c.actions[0] == SQLUD_ACTION_DEVICE_TERMINATE);
            const bool ended = !none && status != SQLUD_STATE_WAITING &&
                               c.actions[i] != SQLUD_ACTION_PARM_CHECK_ONLY && c.actions[i] != SQLUD_ACTION_PARM_CHECK;
            EXPECT_EQ((result & SQLUD_RESULT_ENDED) != 0, ended) << what << "call " << i;
            EXPECT_EQ((result & SQLUD_RESULT_ERROR) != 0, ca.sqlcode != 0) << what << "call " << i;
        }
        EXPECT_EQ(ca.sqlcode, c.sqlcode) << what;
        const std::string added = diagLog().substr(before.size());
        EXPECT_EQ(countOf(added, "Restore Complete."), c.complete) << what;
        EXPECT_EQ(countOf(added, "Restore Terminated."), c.terminated) << what;
    }
}

// Writes `bytes` into the FIFO once a reader has opened it (at most 60 s of
// waiting for one); false when none came or a write failed.
bool feedFifo(const std::string& path, const std::vector<uint8_t>& bytes) {
    int fd = -1;
    for (int i = 0; i < 6000 && fd < 0; ++i) {
        fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd < 0) ::usleep(10000);
    }
    if (fd < 0) return false;
    ::fcntl(fd, F_SETFL, 0);
    size_t at = 0;
    while (at < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
        if (n <= 0) break;
        at += size_t(n);
    }
    ::close(fd);
    return at == bytes.size();
}

// An image read from a pipe that ends before its tail: the reader reports
// the end of its medium (98), so a restore that may ask asks for the next
// one (2058, state 4, the device as its token) and a terminate ends it with
// the database pending; without prompting it fails with -2538.
TEST_F(RestoreDriver, APipedImageCutBeforeItsTailAsksForTheNextMedium) {
    fill();
    open();
    const std::string timestamp = backUp();
    const std::vector<uint8_t> whole = readtest::fileBytes(imageFile());
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + long(whole.size() / 2 / 4096 * 4096));
    const std::string fifo = scratch_.file("image.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        int32_t action;
        int32_t state;
        int32_t sqlcode;
    } const cases[] = {{SQLUD_ACTION_START, SQLUD_STATE_WAITING, 2058}, {SQLUD_ACTION_NOPROMPT, SQLUD_STATE_FAILED, -2538}};
    for (const Case& c : cases) {
        RestoreRequest r(fifo, timestamp.c_str());
        int32_t status = 0, flags = 0x80;
        sqlca ca{};
        bool fed = false;
        std::thread writer([&] { fed = feedFifo(fifo, cut); });
        (void)call(c.action, r, &status, &flags, &ca);
        // The target check asks first when the caller may be asked.
        if (c.action == SQLUD_ACTION_START && ca.sqlcode == 2539) {
            status = 0;
            (void)call(SQLUD_ACTION_CONTINUE, r, &status, &flags, &ca);
        }
        writer.join();
        EXPECT_TRUE(fed) << c.action;
        EXPECT_EQ(status, c.state) << c.action;
        EXPECT_EQ(ca.sqlcode, c.sqlcode) << c.action;
        if (c.sqlcode == 2058) {
            EXPECT_EQ(restoretest_tokens(ca).at(0), fifo);
            status = 0;
            (void)call(SQLUD_ACTION_TERMINATE, r, &status, &flags, &ca);
            EXPECT_EQ(status, SQLUD_STATE_FAILED);
            EXPECT_EQ(ca.sqlcode, SQLUD_SQLCODE_TERMINATED);
        }
        uint32_t brg = 0;
        EXPECT_EQ(sqlubrfg(nullptr, (folder_ + "/").c_str(), &brg), 0);
        EXPECT_EQ(brg, 2u) << c.action;
        EXPECT_EQ(backupCode(), -2405) << "a backup of a database left restore pending";
    }
}

// A flipped byte in an object header of table data (its eye-catcher, its
// type) is refused with -2054; the database stays pending and the whole
// image restores it.
TEST_F(RestoreDriver, AFlippedObjectHeaderByteIsRefusedWith2054) {
    fill();
    open();
    const std::string timestamp = backUp();
    const std::string file = imageFile();
    const std::vector<uint8_t> original = readtest::fileBytes(file);
    const auto before = manifest();
    const size_t header = firstTableObjectHeader(original);
    ASSERT_GT(header, 0u);
    for (const size_t offset : {size_t(0), size_t(30)}) {  // the eye-catcher, the type
        std::vector<uint8_t> bytes = original;
        bytes[header + offset] ^= 0x5A;
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
        RestoreRequest r(images_, timestamp.c_str());
        int32_t status = 0, flags = 0x80;
        sqlca ca{};
        (void)call(SQLUD_ACTION_NOPROMPT, r, &status, &flags, &ca);
        EXPECT_EQ(status, SQLUD_STATE_FAILED) << offset;
        EXPECT_EQ(ca.sqlcode, -2054) << offset;
        uint32_t brg = 0;
        EXPECT_EQ(sqlubrfg(nullptr, (folder_ + "/").c_str(), &brg), 0);
        EXPECT_EQ(brg, 2u) << offset;
        EXPECT_EQ(backupCode(), -2405) << "a backup of a database left restore pending";
    }
    expectNoConnection();
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(original.data()), long(original.size()));
    RestoreRequest r(images_, timestamp.c_str());
    int32_t status = 0, flags = 0x80;
    sqlca ca{};
    (void)call(SQLUD_ACTION_NOPROMPT, r, &status, &flags, &ca);
    EXPECT_EQ(status, SQLUD_STATE_COMPLETE) << ca.sqlcode;
    EXPECT_EQ(differing(before, manifest()), "");
}

// The kill points a restore passes, each with its count of passes, from
// a trace of one whole restore.
std::map<std::string, unsigned> passesOf(const std::string& trace) {
    std::map<std::string, unsigned> out;
    std::ifstream in(trace);
    std::string name;
    unsigned count = 0;
    while (in >> name >> count) out[name] = std::max(out[name], count);
    return out;
}

// A node killed at a pass of a kill point that a restore passes (its own,
// the media reader's, the history file's, the page store's, the safe
// writer's) leaves a database marked as being restored (its .BRG) that
// takes no connection; without the mark, one that is as it was (killed
// before the mark was on disk) or as restored (killed after it went). The
// same restore run again completes and the files are the backup's. Every
// pass of a point of up to four passes is taken, else the first two, one
// in the middle and the last.
class RestoreDriverKilled : public RestoreDriver {
protected:
    void killAtEveryPass(const std::string& timestamp, int32_t restoreFlags,
                         const std::map<std::string, std::vector<uint8_t>>& whole, const char* alsoPassed = nullptr) {
        const auto before = manifest();
        harness_.reset();
        // Each restore runs in a node process of its own, off any database
        // agent: a database that a restore left pending takes no connection.
        auto restoreInChild = [&](const std::string& point, unsigned pass, const std::string& trace) {
            return zqtest::inChildren({[&] {
                if (!trace.empty()) kvtKillPointTrace(trace.c_str());
                if (!point.empty()) kvtKillPointSet(point.c_str(), pass);
                RestoreRequest r(images_, timestamp.c_str());
                int32_t status = 0, flags = restoreFlags;
                sqlca ca{};
                char id[32] = {};
                (void)sqludrsa(SQLUD_ACTION_NOPROMPT, nullptr, id, 1, nullptr, &status, &flags, &r.request, nullptr,
                               &r.media, false, &ca);
                if (status != SQLUD_STATE_COMPLETE) std::fprintf(stderr, "restore: %d %d\n", status, ca.sqlcode);
                return status == SQLUD_STATE_COMPLETE ? 0 : 10;
            }}).at(0);
        };
        // The trace's restore runs on a copy of the database folder, which
        // then takes its place again: the killed runs start from `before`.
        const std::string copy = scratch_.folder("before-trace");
        fs::remove_all(copy);
        fs::copy(folder_, copy, fs::copy_options::recursive);
        const std::string trace = scratch_.file("killpoints.trace");
        fs::remove(trace);
        ASSERT_EQ(restoreInChild("", 0, trace), 0);
        fs::remove_all(folder_);
        fs::copy(copy, folder_, fs::copy_options::recursive);
        ASSERT_EQ(differing(before, manifest()), "");
        const auto passes = passesOf(trace);
        ASSERT_TRUE(passes.count("restore.brg") && passes.count("restore.object") && passes.count("restore.loghead") &&
                    passes.count("history.entry") && passes.count("storage.sync") && passes.count("media.buffer.read") &&
                    (!alsoPassed || passes.count(alsoPassed)))
            << readtest::fileBytes(trace).size();
        std::vector<std::pair<std::string, unsigned>> runs;
        for (const auto& [point, count] : passes) {
            std::set<unsigned> chosen;
            for (unsigned n = 1; n <= count; ++n)
                if (count <= 4 || n <= 2 || n == count / 2 || n == count) chosen.insert(n);
            for (unsigned n : chosen) runs.emplace_back(point, n);
        }
        for (const auto& [point, pass] : runs) {
            const std::string what = point + ":" + std::to_string(pass);
            ASSERT_EQ(restoreInChild(point, pass, ""), KVT_KILLPOINT_STATUS) << what;
            uint32_t brg = 0;
            ASSERT_EQ(sqlubrfg(nullptr, (folder_ + "/").c_str(), &brg), 0) << what;
            if (brg == 0) {
                // Killed before the mark was on disk, or after the restore
                // had ended (its history written after the mark went).
                const auto now = manifest();
                EXPECT_TRUE(differing(before, now).empty() || differing(whole, now).empty())
                    << what << ": no mark, so the database is as it was or as restored: " << differing(whole, now);
            } else {
                EXPECT_EQ(brg, 2u) << what;
                // A backup runs on a connection, and the connection of
                // the killed node died with it: the refusal a backup meets
                // is its connection's, for the restore still to be done.
                zqtest::KvtEngineHarness pending(zqtest::KvtEngineHarness::DatabaseFolder{folder_, "SAMPLE"});
                EXPECT_EQ(pending.openCode(), SQLP_RESTORE_PENDING)
                    << what << ": a database marked as being restored takes no connection";
            }
            ASSERT_EQ(restoreInChild("", 0, ""), 0) << what << ": the restore run again";
            EXPECT_EQ(differing(whole, manifest()), "") << what;
            ASSERT_EQ(sqlubrfg(nullptr, (folder_ + "/").c_str(), &brg), 0);
            EXPECT_EQ(brg, 0u) << what;
            // The next kill starts from the database as it was.
            fs::remove_all(folder_);
            fs::copy(copy, folder_, fs::copy_options::recursive);
        }
    }
};

TEST_F(RestoreDriverKilled, ARestoreKilledAtEachKillPointCompletesWhenRunAgain) {
    fill();
    open();
    const std::string timestamp = backUp();
    killAtEveryPass(timestamp, 0x80, manifest());
}

// Into a fresh database the restore makes every object: a kill between
// their making and the sync of their folders (owed to the pools' flush)
// is mended by running the restore again.
TEST_F(RestoreDriverKilled, ARestoreIntoAFreshDatabaseKilledAtEachKillPointCompletesWhenRunAgain) {
    fill();
    const auto cold = manifest();
    open();
    const std::string timestamp = backUp();
    // Empty, of the source's configuration (a restore off any agent is
    // refused by a database of another seed).
    harness_.reset();
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    ASSERT_EQ(kvtCatalogCreateDatabase(folder_.c_str(), "KVTOWNER"), 0);
    ASSERT_EQ(kvt::inst::writeDefaultConfig(install_->layout().dbCfg(0, 1), kvt::inst::ConfigScope::Database), 0);
    configure(kLogRetain, 1);
    configure(kTrackMod, 1);
    open();
    ASSERT_NE(differing(cold, manifest()), "");
    killAtEveryPass(timestamp, 0x80, cold, "storage.create");
}

// An image compressed by the zstd plug-in with its checksums: restored
// into a fresh database through the installed library of the name the image
// gives (the one it carries is neither written nor loaded), it gives back
// every file; a flipped byte of a compressed piece, or of its check value,
// is refused and leaves the database pending.
TEST_F(RestoreDriver, ACompressedImageWithChecksumsRestoresAndAFlippedByteIsRefused) {
    const fs::path bin = fs::path(install_->install()) / "bin";
    fs::create_directories(bin);
    fs::copy_file(KVTCOMPR_LIBRARY, bin / fs::path(KVTCOMPR_LIBRARY).filename());
    static const char kOptions[] = "checksum=1";
    fill();
    const auto cold = manifest();
    open();
    BackupOptions o;
    o.edit = [](SQLU_BAPP_CB& r) {
        r.compress = 1;
        r.comprOptions = kOptions;
        r.comprOptionsLength = sizeof kOptions - 1;
    };
    const std::string timestamp = backUp(o);
    ASSERT_TRUE(last_.errors.empty()) << diagLog();
    const std::string file = imageFile();
    const std::string whole = scratch_.file("whole.img");
    fs::copy_file(file, whole);
    // The restore names the plug-in's options as the backup did.
    auto restore = [&](int32_t* status, sqlca* ca) {
        RestoreRequest r(images_, timestamp.c_str());
        r.request.comprOptions = kOptions;
        r.request.comprOptionsLength = sizeof kOptions - 1;
        int32_t flags = 0;
        *status = 0;
        (void)call(SQLUD_ACTION_NOPROMPT, r, status, &flags, ca);
    };
    freshDatabase();
    int32_t status = 0;
    sqlca ca{};
    restore(&status, &ca);
    ASSERT_EQ(status, SQLUD_STATE_COMPLETE) << ca.sqlcode << " " << std::string(ca.sqlerrmc, size_t(ca.sqlerrml))
                                            << readtest::describe(last_);
    EXPECT_EQ(differing(cold, manifest()), "");
    // The largest compressed piece of table data: where its header lies.
    const std::vector<uint8_t> original = readtest::fileBytes(whole);
    size_t header = 0, best = 0;
    for (size_t p = 4096; p + 512 <= original.size(); p += 512) {
        sqluboh h;
        if (!kvtImageEyecatcher(original.data() + p, original.size() - p, KVT_IMG_OBJECT_EYECATCHER)) continue;
        if (sqluGetObjectHeader(original.data() + p, original.size() - p, KVT_IMG_ENGINE_LEVEL, h) != 0) continue;
        if ((h.flags & 0x10) && h.type == 0 && h.pieceLength > best) best = h.pieceLength, header = p;
    }
    ASSERT_GT(best, 0u) << "a compressed data piece";
    // A flipped byte of its data fails the plug-in's decompression (-2079)
    // or, where the frame still decodes, the checksum or the length (-2054):
    // which depends on the page bytes; a flipped byte of its check value
    // fails the checksum (-2054).
    struct Case {
        size_t at;
        int32_t sqlcode, or_;
    } const cases[] = {{header + 512 + best / 2, -2079, -2054}, {header + 308, -2054, -2054}};
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = original;
        bytes[c.at] ^= 0x5A;
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
        restore(&status, &ca);
        EXPECT_EQ(status, SQLUD_STATE_FAILED) << c.sqlcode;
        EXPECT_TRUE(ca.sqlcode == c.sqlcode || ca.sqlcode == c.or_) << ca.sqlcode;
        uint32_t brg = 0;
        EXPECT_EQ(sqlubrfg(nullptr, (folder_ + "/").c_str(), &brg), 0);
        EXPECT_EQ(brg, 2u) << c.sqlcode;
        EXPECT_EQ(backupCode(), -2405) << "a backup of a database left restore pending";
    }
    fs::copy_file(whole, file, fs::copy_options::overwrite_existing);
    restore(&status, &ca);
    EXPECT_EQ(status, SQLUD_STATE_COMPLETE) << ca.sqlcode;
    EXPECT_EQ(differing(cold, manifest()), "");
}

// A database that keeps its logs waits for its roll-forward after a
// restore: on an agent, and as well after the restore run off any agent
// that mends a failed one (no log is open there to start again); the log
// control says so and every pool waits.
TEST_F(RestoreDriver, ARestoreOffAnyAgentLeavesTheDatabaseWaitingForItsRollForwardAsOnAnAgent) {
    configure(kLogRetain, 1);
    fill();
    open();
    const std::string timestamp = backUp();
    const std::string file = imageFile();
    const std::vector<uint8_t> original = readtest::fileBytes(file);
    // The database state of the log control and the pools' listing.
    const auto waiting = [&] {
        harness_.reset();
        const std::string head = kvteng({"loghead", folder_}).out;
        const size_t at = head.find("database state ");
        return std::make_pair(at == std::string::npos ? "" : head.substr(at, head.find('\n', at) - at),
                              kvteng({"pools", folder_}).out);
    };
    RestoreRequest r(images_, timestamp.c_str());
    int32_t status = 0, flags = 0;
    sqlca ca{};
    (void)call(SQLUD_ACTION_NOPROMPT, r, &status, &flags, &ca);
    ASSERT_EQ(status, SQLUD_STATE_COMPLETE) << ca.sqlcode;
    const auto onAgent = waiting();
    EXPECT_EQ(onAgent.first, "database state " + std::to_string(SQLP_DB_STATE_ROLLFORWARD_PENDING));
    EXPECT_EQ(onAgent.second.find("normal"), std::string::npos) << onAgent.second;
    // A flipped object header fails the next restore, which leaves the
    // database pending; the whole image then restores it off any agent.
    open();
    const size_t header = firstTableObjectHeader(original);
    ASSERT_GT(header, 0u);
    std::vector<uint8_t> bytes = original;
    bytes[header] ^= 0x5A;
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    flags = 0;
    (void)call(SQLUD_ACTION_NOPROMPT, r, &status, &flags, &ca);
    ASSERT_EQ(ca.sqlcode, -2054);
    expectNoConnection();
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(original.data()), long(original.size()));
    flags = 0x80;
    (void)call(SQLUD_ACTION_NOPROMPT, r, &status, &flags, &ca);
    ASSERT_EQ(status, SQLUD_STATE_COMPLETE) << ca.sqlcode;
    EXPECT_EQ(waiting(), onAgent);
}

}  // namespace
