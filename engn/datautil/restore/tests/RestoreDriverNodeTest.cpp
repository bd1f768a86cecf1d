// A restore through a node's channel from the media of a one-session
// image the test vendor library holds as several objects, as processes
// (`ctest -R RestoreDriverNode`): kvtinstd of a test instance with the real
// libdatautil.so; the backup runs as the conversation a full medium asks
// for (each full object answered 2059, the next call goes on to a new
// one). Media in the wrong places are refused: a first medium of sequence
// 2 is -2546 naming the device before anything is written, so the database
// stays as it was; a medium found where another belongs, while the first
// buffer manipulator still reads the image's initial sections, is -2054;
// a missing one is the library's failure to open it (-2542 without
// prompting); a medium read before, found where 3 belongs, is the reader's
// warning 2536 with the first sequence not seen yet (3), and the restore
// waits for its caller, who ends it.
// Those three leave the database restore pending (its .BRG kept, connections
// refused), and the restore from the media in their places then gives back
// the object and container files of the database before the backup.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "KvtTestInstall.h"
#include "LoadNodeClient.h"
#include "ScratchFolder.h"
#include "cfgfile.h"
#include "kvtchannel.h"
#include "programrun.h"
#include "sqle.h"
#include "sqlu.h"
#include "targetpaths.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kBackupPages = 8, kBufferBytes = kBackupPages * 4096, kMediaHeader = 4096;
constexpr uint32_t kActionStart = 0, kActionContinue = 1, kActionTerminate = 2, kActionNoPrompt = 3;
constexpr int32_t kDeviceFull = 2059, kFirstNotOne = -2546, kOutOfPlace = -2054, kNoObject = -2542, kSeenBefore = 2536;
constexpr int32_t kTerminated = -2001;
constexpr int32_t kCompleted = 1, kWaiting = 4;
constexpr const char* kLibrary = "kvttestvendor.dll";

using Files = std::map<std::string, std::string>;

// One triplet of a request: its kind and bytes (none: left out).
struct Field {
    uint32_t kind = SQLE_KVTRA_INPUT;
    std::vector<uint8_t> bytes;
};
std::vector<uint8_t> word(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
Field in32(uint32_t v) { return {SQLE_KVTRA_U32_IN, word(v)}; }
Field text(const std::string& t) { return {SQLE_KVTRA_TEXT_IN, std::vector<uint8_t>(t.begin(), t.end() + 0)}; }
Field textZ(const std::string& t) {
    Field f = text(t);
    f.bytes.push_back(0);
    return f;
}
Field room(uint32_t kind, size_t size) { return {kind, std::vector<uint8_t>(size, 0)}; }
// The library's session entry: 4 reserved bytes, its name in 256.
Field vendorEntry() {
    std::vector<uint8_t> entry(520, 0);
    std::memcpy(entry.data() + 4, kLibrary, std::strlen(kLibrary));
    return {SQLE_KVTRA_INPUT | 1, entry};
}

std::vector<unsigned char> frameOf(uint16_t type, std::vector<Field>& fields) {
    std::vector<uint64_t> memory((sizeof(sqle_kvtra) + fields.size() * sizeof(sqle_kvtra_triplet) + 7) / 8);
    auto* r = reinterpret_cast<sqle_kvtra*>(memory.data());
    kvtRequestInit(r, type, uint16_t(fields.size()));
    sqlca ca{};
    r->triplet[0] = {uint32_t(sizeof ca), SQLE_KVTRA_SQLCA, &ca};
    for (size_t k = 1; k < fields.size(); ++k)
        r->triplet[k] = {uint32_t(fields[k].bytes.size()), fields[k].kind,
                         fields[k].bytes.empty() ? nullptr : fields[k].bytes.data()};
    std::vector<unsigned char> frame(KVT_CHANNEL_MAX_BODY);
    uint32_t length = 0;
    EXPECT_EQ(kvtRequestToFrame(r, frame.data(), uint32_t(frame.size()), &length), 0);
    frame.resize(length);
    return frame;
}

// An offline full backup of SAMPLE to the vendor library, one session.
std::vector<unsigned char> backupFrame(uint32_t action, const std::string& options) {
    std::vector<Field> f(25);
    f[2] = textZ("KVTX");
    f[4] = textZ("SAMPLE");  // the image's alias, which a restore asks for
    f[7] = in32(action);
    f[8] = in32(kBackupPages);
    f[9] = in32(0);
    f[10] = in32(3);
    f[11] = in32(0);
    f[13] = {SQLE_KVTRA_INPUT | 1, {uint8_t(SQLU_VENDOR_MEDIA)}};
    f[14] = in32(1);
    f[16] = vendorEntry();
    f[17] = room(SQLE_KVTRA_OUTPUT | 1, 15);
    f[18] = room(SQLE_KVTRA_OUTPUT | 1, 33);
    f[19] = room(SQLE_KVTRA_U32_OUT, 4);
    f[20] = textZ("SAMPLE");
    f[21] = in32(1);
    f[22] = room(SQLE_KVTRA_U32_OUT, 4);
    f[24] = {SQLE_KVTRA_INPUT | 1, std::vector<uint8_t>(options.begin(), options.end())};
    return frameOf(SQLE_REQUEST_BACKUP, f);
}

// An offline restore of SAMPLE's image `stamp` from the vendor library.
std::vector<unsigned char> restoreFrame(uint32_t action, const std::string& stamp, const std::string& options) {
    std::vector<Field> f(34);
    f[1] = in32(3);
    f[2] = textZ("KVTX");
    f[4] = textZ("SAMPLE");
    f[7] = in32(action);
    f[8] = textZ("SAMPLE");
    f[10] = in32(kBackupPages);
    f[11] = in32(3);
    f[12] = in32(0);
    f[13] = text(stamp);
    f[14] = room(SQLE_KVTRA_OUTPUT | 1, 33);
    f[15] = room(SQLE_KVTRA_U32_INOUT, 4);
    f[19] = {SQLE_KVTRA_INPUT | 1, {uint8_t(SQLU_VENDOR_MEDIA)}};
    f[20] = in32(1);
    f[22] = vendorEntry();
    f[23] = room(SQLE_KVTRA_U32_OUT, 4);
    f[24] = in32(1);  // without the roll-forward
    f[25] = textZ("SAMPLE");
    f[26] = in32(1);
    f[33] = {SQLE_KVTRA_INPUT | 1, std::vector<uint8_t>(options.begin(), options.end())};
    return frameOf(SQLE_REQUEST_RESTORE, f);
}

// What a request answered: its sqlca and the outputs after it.
struct Answer {
    bool answered = false;
    sqlca ca{};
    std::vector<unsigned char> rest;
    int32_t at(size_t offset) const {
        int32_t v = 0;
        if (rest.size() >= offset + 4) std::memcpy(&v, rest.data() + offset, 4);
        return v;
    }
    std::vector<std::string> tokens() const {
        std::vector<std::string> out(1);
        for (int i = 0; i < ca.sqlerrml; ++i)
            if (uint8_t(ca.sqlerrmc[i]) == 0xFF) out.emplace_back();
            else out.back() += ca.sqlerrmc[i];
        return out;
    }
};

Answer utility(int fd, const std::vector<unsigned char>& frame) {
    Answer a;
    std::vector<unsigned char> raw;
    a.answered = zqtest::LoadNodeClient::exchange(fd, frame, raw, 300000);
    if (a.answered) {
        kvtSqlcaFromBytes(raw.data(), &a.ca);
        a.rest.assign(raw.begin() + KVT_SQLCA_SIZE, raw.end());
    }
    return a;
}

// The outputs' places: a backup's status after its time stamp and agent
// id, a restore's after its agent id and flags.
constexpr size_t kBackupStatusAt = 15 + 33, kRestoreStatusAt = 33 + 4;

class RestoreDriverNode : public ::testing::Test {
protected:
    void SetUp() override {
        install_.linkLibrary(DATAUTIL_LIBRARY, "libdatautil.so");
        install_.linkLibrary(TEST_VENDOR_LIBRARY, "libkvttestvendor.so");
        folder_ = install_.layout().databaseFolder(0, 1);
        ASSERT_EQ(program("kvteng", {"create", folder_}).status, 0);
        ASSERT_EQ(kvt::inst::writeDefaultConfig(install_.layout().dbCfg(0, 1), kvt::inst::ConfigScope::Database), 0);
        ASSERT_EQ(install_.catalogPageStore("SAMPLE", 1), 0);
        const std::string ddl =
            scratch_.write("ddl.sql", "CREATE TABLESPACE SMS1 MANAGED BY SYSTEM USING ('sms1');\n"
                                      "CREATE TABLESPACE DMS1 MANAGED BY DATABASE USING (FILE 'dms1a' 160, FILE 'dms1b' 160);\n"
                                      "CREATE TABLE APP.T (A INTEGER NOT NULL, B VARCHAR(200)) IN SMS1;\n"
                                      "CREATE INDEX APP.TA ON APP.T (A);\n"
                                      "CREATE TABLE APP.D (A INTEGER NOT NULL, B VARCHAR(200)) IN DMS1;\n");
        ASSERT_EQ(program("kvteng", {"ddl", folder_, ddl}).status, 0);
        rows("APP.T", 0, 1500);
        rows("APP.D", 0, 800);
        cold_ = manifest();
        start();
    }
    void TearDown() override { (void)program("kvtstop", {"NOMSG", "FORCE"}); }

    zqtest::ProgramEnd program(const std::string& name, std::vector<std::string> args) {
        args.insert(args.begin(), install_.program(name));
        return zqtest::ProgramRun(scratch_, name + std::to_string(++runs_)).run(args, {});
    }
    void rows(const std::string& table, int from, int count) {
        std::string csv;
        for (int i = from; i < from + count; ++i)
            csv += std::to_string(i) + ",\"" + std::string(150, char('a' + i % 26)) + "\"\n";
        const zqtest::ProgramEnd loaded =
            program("kvteng", {"load-rows", folder_, table, scratch_.write("rows.csv", csv)});
        ASSERT_EQ(loaded.status, 0) << loaded.out << loaded.err;
    }
    void start() {
        const zqtest::ProgramEnd started = program("kvtstart", {"NOMSG"});
        ASSERT_EQ(started.status, 0) << started.err;
    }
    void stop() { ASSERT_EQ(program("kvtstop", {"NOMSG"}).status, 0); }
    // The object files of SMS1 and the two containers of DMS1, by name.
    Files manifest() const {
        Files all;
        if (!fs::exists(folder_ + "/sms1")) return all;
        for (const auto& e : fs::recursive_directory_iterator(folder_ + "/sms1"))
            if (e.is_regular_file() && fs::file_size(e.path()) > 0 && e.path().extension() != ".lck")
                all["sms1/" + e.path().filename().string()] = bytes(e.path());
        for (const char* c : {"dms1a", "dms1b"}) all[c] = bytes(folder_ + "/" + c);
        return all;
    }
    static std::string bytes(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static std::string differing(const Files& a, const Files& b) {
        std::string out;
        for (const auto& [name, content] : a)
            if (!b.count(name)) out += name + " (gone) ";
            else if (b.at(name) != content) out += name + " ";
        for (const auto& [name, content] : b)
            if (!a.count(name)) out += name + " (new) ";
        return out;
    }
    // The restore's .BRG beside the database folder (in its parent's SQLDBDIR).
    bool restorePending() const {
        const fs::path db(folder_);
        return fs::exists(db.parent_path() / "SQLDBDIR" / (db.filename().string() + ".BRG"));
    }
    zqtest::LoadNodeClient client() const { return zqtest::LoadNodeClient("KVTT", "sample"); }
    std::string options(const std::string& store, const std::string& more = "") const {
        return "dir=" + store + (more.empty() ? "" : ";" + more);
    }

    // The backup's conversation on one connection: every full medium is
    // answered 2059 and the next call goes on to a new object. The image's
    // time stamp, "" on failure.
    std::string backUp(const std::string& store) {
        const int fd = client().open();
        EXPECT_GE(fd, 0) << "no connection";
        if (fd < 0) return "";
        // Each object takes its media header and one buffer.
        const std::string with = options(store, "fault=eom:" + std::to_string(kMediaHeader + kBufferBytes));
        Answer a = utility(fd, backupFrame(kActionStart, with));
        for (int media = 1; a.answered && a.ca.sqlcode == kDeviceFull && media < 200; ++media)
            a = utility(fd, backupFrame(kActionContinue, with));
        kvtChannelClose(fd);
        EXPECT_TRUE(a.answered);
        EXPECT_EQ(a.ca.sqlcode, 0) << a.tokens()[0] << " " << diagLog();
        EXPECT_EQ(a.at(kBackupStatusAt), kCompleted);
        if (!a.answered || a.ca.sqlcode != 0) return "";
        return std::string(reinterpret_cast<const char*>(a.rest.data()), strnlen(reinterpret_cast<const char*>(a.rest.data()), 14));
    }
    // The library's objects of the image in `store`, by their number.
    static std::map<int, fs::path> objects(const std::string& store) {
        std::map<int, fs::path> out;
        for (const auto& e : fs::directory_iterator(store)) {
            const std::string name = e.path().filename().string();
            const size_t dot = name.rfind('.');
            if (name == "calls.log" || dot == std::string::npos) continue;
            out[std::atoi(name.c_str() + dot + 1)] = e.path();
        }
        return out;
    }
    // A store whose object n holds the medium `order[n - 1]` of the image
    // (0: no object n).
    std::string presented(const std::string& store, const std::string& name, const std::vector<int>& order) {
        const std::string to = scratch_.folder(name);
        const auto all = objects(store);
        for (size_t n = 0; n < order.size(); ++n) {
            if (order[n] == 0) continue;
            const fs::path& from = all.at(order[n]);
            const std::string stem = from.filename().string().substr(0, from.filename().string().rfind('.') + 1);
            fs::copy_file(from, to + "/" + stem + std::to_string(n + 1));
        }
        return to;
    }

    std::string diagLog() const {
        std::ifstream in(install_.layout().logFolder() + "/kvtdiag.log");
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        return text.size() > 6000 ? text.substr(text.size() - 6000) : text;
    }
    // Through the node a database waiting for its restore takes no
    // connection, so a restore cannot run over it: it is made again empty
    // under its name (a seed of its own), as a wiped instance's would be.
    void madeAgain() {
        stop();
        const fs::path db(folder_);
        fs::remove(db.parent_path() / "SQLDBDIR" / (db.filename().string() + ".BRG"));
        fs::remove_all(folder_);
        ASSERT_EQ(program("kvteng", {"create", folder_}).status, 0);
        ASSERT_EQ(kvt::inst::writeNewDatabaseConfig(install_.layout().dbCfg(0, 1)), 0);
        start();
    }

    zqtest::ScratchFolder scratch_{"rstnode"};
    zqtest::KvtTestInstall install_{1, {KVT_INSTD, KVT_START, KVT_STOP, ZQ_SERVICE_TOOL, KVTENG_PROGRAM},
                                    {KVT_SYS_LIBRARY}};
    std::string folder_;
    Files cold_;
    int runs_ = 0;
};

TEST_F(RestoreDriverNode, MediaOutOfPlaceAreRefusedAndTheRestoreInOrderGivesBackTheDatabase) {
    const std::string store = scratch_.folder("store");
    const std::string stamp = backUp(store);
    ASSERT_EQ(stamp.size(), 14u);
    const auto media = objects(store);
    ASSERT_GE(media.size(), 5u) << "the image spans several media";
    // The database changes after its backup.
    stop();
    rows("APP.T", 5000, 300);
    rows("APP.D", 5000, 300);
    ASSERT_NE(differing(cold_, manifest()), "");
    start();
    std::vector<int> rest;
    for (int n = 5; n <= int(media.size()); ++n) rest.push_back(n);
    struct Case {
        const char* what;
        const char* store;
        std::vector<int> order;
        int32_t code;
        std::vector<std::string> tokens;
        bool written;  // whether the refusal comes after the restore began writing
        bool waits;    // a warning: the restore waits for the caller, who ends it
    } cases[] = {
        {"a first medium of sequence 2", "secondfirst", {2, 3, 4}, kFirstNotOne, {kLibrary}, false, false},
        {"medium 4 where 3 belongs", "outofplace", {1, 2, 4}, kOutOfPlace, {""}, true, false},
        {"medium 3 missing", "missing", {1, 2, 0}, kNoObject, {"6", "VENDOR"}, true, false},
        // The reader's sequence check: a medium read before, and the first
        // sequence not seen yet.
        {"medium 2 again where 3 belongs", "again", {1, 2, 2}, kSeenBefore, {"", "3"}, true, true},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.order.insert(c.order.end(), rest.begin(), rest.end());
        const std::string given = presented(store, c.store, c.order);
        stop();
        const Files before = manifest();
        start();
        const int fd = client().open();
        ASSERT_GE(fd, 0);
        const Answer refused = utility(fd, restoreFrame(kActionNoPrompt, stamp, options(given)));
        ASSERT_TRUE(refused.answered);
        EXPECT_EQ(refused.ca.sqlcode, c.code) << refused.tokens()[0] << " " << diagLog();
        EXPECT_EQ(refused.tokens(), c.tokens);
        EXPECT_NE(refused.at(kRestoreStatusAt), kCompleted);
        EXPECT_EQ(refused.at(kRestoreStatusAt) == kWaiting, c.waits);
        if (c.waits) {
            const Answer ended = utility(fd, restoreFrame(kActionTerminate, stamp, options(given)));
            ASSERT_TRUE(ended.answered);
            EXPECT_EQ(ended.ca.sqlcode, kTerminated) << ended.tokens()[0] << " " << diagLog();
            EXPECT_NE(ended.at(kRestoreStatusAt), kCompleted);
        }
        kvtChannelClose(fd);
        stop();
        EXPECT_EQ(restorePending(), c.written) << "a .BRG once the restore has begun writing";
        if (!c.written) EXPECT_EQ(differing(before, manifest()), "") << "the database as it was";
        start();
        const int connection = client().open();
        EXPECT_EQ(connection >= 0, !c.written) << "a database waiting for its restore takes no connection";
        if (connection >= 0) kvtChannelClose(connection);
        if (c.written) madeAgain();
    }
    // The media in their order: the restore completes and the database's
    // files are those before its backup.
    const int fd = client().open();
    ASSERT_GE(fd, 0);
    const Answer restored = utility(fd, restoreFrame(kActionNoPrompt, stamp, options(store)));
    kvtChannelClose(fd);
    ASSERT_TRUE(restored.answered);
    EXPECT_EQ(restored.ca.sqlcode, 0) << restored.tokens()[0];
    EXPECT_EQ(restored.at(kRestoreStatusAt), kCompleted);
    stop();
    EXPECT_FALSE(restorePending());
    EXPECT_EQ(differing(cold_, manifest()), "");
    const zqtest::ProgramEnd checked = program("kvteng", {"check", folder_});
    EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
    start();
    const int again = client().open();
    EXPECT_GE(again, 0) << "the restored database takes connections";
    if (again >= 0) kvtChannelClose(again);
}

}  // namespace
