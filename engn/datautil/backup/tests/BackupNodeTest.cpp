// A backup through a node's channel, as processes (`ctest -R
// BackupEndToEndNode`): kvtinstd of a test instance with the real
// libdatautil.so, a page-store database made by kvteng, CONNECT and the
// UTILITY frame of a backup request; a node killed at each backup kill
// point restarts with no table space left in BACKUP_IN_PROGRESS, the next
// backup succeeds, and what the killed one wrote is no image kvtimg takes.
// The client's sqlubkp with every default (buffer size, buffers and
// parallelism 0) backs up the freshly made, never connected database; a
// node whose install holds no libdatautil.so answers -901 naming the
// route-in, and says in its log that the library was not loaded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "KvtTestInstall.h"
#include "ScratchFolder.h"
#include "boundedwait.h"
#include "cfgfile.h"
#include "kvtchannel.h"
#include "kvtfault.h"
#include "kvtnumbers.h"
#include "programrun.h"
#include "sqle.h"
#include "sqlu.h"
#include "targetpaths.h"

namespace {

namespace fs = std::filesystem;

// Takes backups the way a running node sees them: the fixture builds SAMPLE with kvteng while no
// node runs, then starts the node. A test connects, sends a hand-packed request and decodes the
// answer into an sqlca and a status word, or leaves that to the client's call. What reached the
// disk is judged apart, by listing the files and running kvtimg over them. A kill point reaches
// the node only through the environment of its start, so setting one takes a stop and a new start.
constexpr int32_t SQLUB_COMPLETED = 1;  // the status of a backup that completed

// Packs a counted text: two length bytes, low byte first, then the characters with no ending zero.
// "sample" gives 06 00 and six characters, an empty text just 00 00. The length must fit 16 bits.
std::vector<unsigned char> text16(const std::string& text) {
    std::vector<unsigned char> b = {static_cast<unsigned char>(text.size()), static_cast<unsigned char>(text.size() >> 8)};
    b.insert(b.end(), text.begin(), text.end());
    return b;
}

// The frame of a start request: an offline backup of SAMPLE to one folder.
std::vector<unsigned char> backupFrame(const std::string& folder) {
    sqlca ca{};
    // The triplets hold the addresses of these locals, so they have to stay alive until
    // kvtRequestToFrame has run.
    uint32_t zero = 0, pages = 16, buffers = 3, sessions = 1, parallelism = 1;
    char mode[5] = "KVTX", name[1] = {}, alias[7] = "SAMPLE", media = 'L';
    // The path starts at byte 4 and the zero fill ends it, so the folder must be shorter than 216
    // characters.
    std::vector<unsigned char> target(220, 0);
    std::memcpy(target.data() + 4, folder.c_str(), folder.size());
    // Words of 8 bytes keep the block aligned for its pointers; adding 7 before the division
    // rounds the size up to a whole word.
    std::vector<uint64_t> memory((sizeof(sqle_kvtra) + 25 * sizeof(sqle_kvtra_triplet) + 7) / 8);
    auto* r = reinterpret_cast<sqle_kvtra*>(memory.data());
    kvtRequestInit(r, SQLE_REQUEST_BACKUP, 25);
    uint32_t unused[25] = {};
    // Every triplet but the first begins as a zero input word. Those not set again below (1, 3, 5,
    // 6, 12, 16, 23, 24) go to the node that way.
    for (int k = 1; k < 25; ++k) r->triplet[k] = {4, SQLE_KVTRA_U32_IN, &unused[k]};
    char stamp[15] = {}, id[33] = {};
    uint32_t status = 0, size = 0;
    r->triplet[0] = {uint32_t(sizeof ca), SQLE_KVTRA_SQLCA, &ca};
    // Text lengths count the ending zero: 5 for KVTX, 7 for SAMPLE, 1 for the empty name.
    r->triplet[2] = {5, SQLE_KVTRA_TEXT_IN, mode};
    r->triplet[4] = {1, SQLE_KVTRA_TEXT_IN, name};
    r->triplet[7] = {4, SQLE_KVTRA_U32_IN, &zero};
    r->triplet[8] = {4, SQLE_KVTRA_U32_IN, &pages};
    r->triplet[9] = {4, SQLE_KVTRA_U32_IN, &zero};
    r->triplet[10] = {4, SQLE_KVTRA_U32_IN, &buffers};
    r->triplet[11] = {4, SQLE_KVTRA_U32_IN, &zero};
    r->triplet[13] = {1, SQLE_KVTRA_INPUT | 1, &media};
    r->triplet[14] = {4, SQLE_KVTRA_U32_IN, &sessions};
    r->triplet[15] = {uint32_t(target.size()), SQLE_KVTRA_INPUT | 1, target.data()};
    // The sizes of these outputs (15, 33, then 4 for the status) fix where backup() looks for the
    // status in the answer.
    r->triplet[17] = {15, SQLE_KVTRA_OUTPUT | 1, stamp};
    r->triplet[18] = {33, SQLE_KVTRA_OUTPUT | 1, id};
    r->triplet[19] = {4, SQLE_KVTRA_U32_OUT, &status};
    r->triplet[20] = {7, SQLE_KVTRA_TEXT_IN, alias};
    r->triplet[21] = {4, SQLE_KVTRA_U32_IN, &parallelism};
    r->triplet[22] = {4, SQLE_KVTRA_U32_OUT, &size};
    std::vector<unsigned char> frame(KVT_CHANNEL_MAX_BODY);
    uint32_t length = 0;
    // An ASSERT cannot stand in a function that returns a value, so a failed conversion is
    // recorded and the frame is returned all the same.
    EXPECT_EQ(kvtRequestToFrame(r, frame.data(), uint32_t(frame.size()), &length), 0);
    frame.resize(length);
    return frame;
}

class BackupEndToEndNode : public ::testing::Test {
protected:
    void SetUp() override {
        // The flag is read only here, so a derived fixture has to clear it before it calls this
        // SetUp.
        if (withLibrary_) install_.linkLibrary(DATAUTIL_LIBRARY, "libdatautil.so");
        folder_ = install_.layout().databaseFolder(0, 1);
        ASSERT_EQ(program("kvteng", {"create", folder_}).status, 0);
        ASSERT_EQ(kvt::inst::writeDefaultConfig(install_.layout().dbCfg(0, 1), kvt::inst::ConfigScope::Database), 0);
        ASSERT_EQ(install_.catalogPageStore("SAMPLE", 1), 0);
        const std::string ddl = scratch_.write("ddl.sql",
                                               "CREATE TABLESPACE SMS1 MANAGED BY SYSTEM USING ('sms1');\n"
                                               "CREATE TABLE APP.T (A INTEGER NOT NULL, B VARCHAR(200)) IN SMS1;\n");
        ASSERT_EQ(program("kvteng", {"ddl", folder_, ddl}).status, 0);
        std::string rows;
        // Row 27 is 27,"bbb..." since 27 % 26 is 1. The 3000 rows make about 470 KB of text, so
        // the backup has real data to carry.
        for (int i = 0; i < 3000; ++i) rows += std::to_string(i) + ",\"" + std::string(150, char('a' + i % 26)) + "\"\n";
        ASSERT_EQ(program("kvteng", {"load-rows", folder_, "APP.T", scratch_.write("rows.csv", rows)}).status, 0);
        start();
    }
    // Runs even when SetUp failed or a kill point ended the node, so the result of the stop is not
    // checked.
    void TearDown() override { (void)program("kvtstop", {"NOMSG", "FORCE"}); }

    zqtest::ProgramEnd program(const std::string& name, std::vector<std::string> args) {
        // The counter gives each run a name of its own in the scratch folder (kvteng1, kvteng2,
        // ...); verify() draws from the same counter.
        args.insert(args.begin(), install_.program(name));
        return zqtest::ProgramRun(scratch_, name + std::to_string(++runs_)).run(args, {});
    }
    // The node started, with a kill point when one is given.
    void start(const std::string& killpoint = "") {
        if (!killpoint.empty()) setenv("KVT_KILLPOINT", killpoint.c_str(), 1);
        const zqtest::ProgramEnd started = program("kvtstart", {"NOMSG"});
        // Cleared before the status is checked, so that not even a failed start leaves the kill
        // point to programs run later.
        unsetenv("KVT_KILLPOINT");
        ASSERT_EQ(started.status, 0) << started.err;
    }
    // A connection to SAMPLE: its descriptor, or -1.
    int connect() {
        int fd = -1;
        if (kvtChannelConnect("KVTT", 0, &fd) != 0) return -1;
        // The body is three counted texts, the database and two empty ones: 8 + 2 + 2 = 12 bytes.
        std::vector<unsigned char> body = text16("sample");
        for (int i = 0; i < 2; ++i) {
            const auto part = text16("");
            body.insert(body.end(), part.begin(), part.end());
        }
        uint32_t kind = 0, length = 0;
        unsigned char answer[KVT_CHANNEL_MAX_BODY];
        sqlca ca{};
        // An answer shorter than an sqlca counts as a failure, so the decoding below never reads
        // bytes that were not received. Each failing path closes the descriptor; on success the
        // caller has to close it.
        if (kvtChannelSend(fd, KVT_CHANNEL_CONNECT, body.data(), uint32_t(body.size())) != 0 ||
            kvtChannelReceive(fd, &kind, answer, sizeof answer, &length, 60000) != 0 || length < KVT_SQLCA_SIZE) {
            kvtChannelClose(fd);
            return -1;
        }
        kvtSqlcaFromBytes(answer, &ca);
        if (ca.sqlcode != 0) {
            kvtChannelClose(fd);
            return -1;
        }
        return fd;
    }
    // One backup through the channel: its sqlcode and status, or false
    // when the node went away before it answered.
    bool backup(const std::string& target, int32_t* sqlcode, int32_t* status) {
        fs::create_directories(target);
        const int fd = connect();
        // Returning false alone would look like a node that went away. The recorded failure keeps
        // the kill point test from passing when there was no connection at all.
        EXPECT_GE(fd, 0) << "no connection";
        if (fd < 0) return false;
        const std::vector<unsigned char> frame = backupFrame(target);
        std::vector<unsigned char> answer(KVT_CHANNEL_MAX_BODY);
        uint32_t kind = 0, length = 0;
        // The answer must reach to the end of the status, 15 + 33 + 4 = 52 bytes behind the sqlca.
        // On false, sqlcode and status keep the values the caller gave them.
        bool answered = kvtChannelSend(fd, KVT_CHANNEL_UTILITY, frame.data(), uint32_t(frame.size())) == 0 &&
                        kvtChannelReceive(fd, &kind, answer.data(), uint32_t(answer.size()), &length, 120000) == 0 &&
                        length >= KVT_SQLCA_SIZE + 15 + 33 + 4;
        if (answered) {
            sqlca ca{};
            kvtSqlcaFromBytes(answer.data(), &ca);
            *sqlcode = ca.sqlcode;
            // The status lies 48 bytes behind the sqlca, after the time stamp and the id; it is
            // copied because that place need not be aligned.
            std::memcpy(status, answer.data() + KVT_SQLCA_SIZE + 15 + 33, 4);
        }
        kvtChannelClose(fd);
        return answered;
    }
    // A folder that does not exist gives an empty list. The order of the files is whatever the
    // directory yields.
    std::vector<std::string> images(const std::string& folder) {
        std::vector<std::string> out;
        if (fs::exists(folder))
            for (const auto& f : fs::recursive_directory_iterator(folder))
                if (f.is_regular_file()) out.push_back(f.path().string());
        return out;
    }
    // All files go to one kvtimg run, so they are judged together; 0 means it accepted them.
    int verify(const std::vector<std::string>& files) {
        std::vector<std::string> args{KVTIMG_PROGRAM, "verify"};
        args.insert(args.end(), files.begin(), files.end());
        return zqtest::ProgramRun(scratch_, "kvtimg" + std::to_string(++runs_)).run(args, {}).status;
    }

    std::string diagLog() const {
        std::ifstream in(install_.layout().logFolder() + "/kvtdiag.log");
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // Only the last 6000 bytes are kept, to hold failure messages short. A text searched for
        // in the result must therefore lie near the log's end.
        return text.size() > 6000 ? text.substr(text.size() - 6000) : text;
    }

    zqtest::ScratchFolder scratch_{"bknode"};
    // libdatautil.so is left out of these lists on purpose: SetUp links it in only when
    // withLibrary_ is set.
    zqtest::KvtTestInstall install_{1, {KVT_INSTD, KVT_START, KVT_STOP, ZQ_SERVICE_TOOL, KVTENG_PROGRAM},
                                    {KVT_SYS_LIBRARY}};
    std::string folder_;
    int runs_ = 0;
    bool withLibrary_ = true;
};

// The client's call as an administration tool makes it: every tunable 0.
int32_t clientBackup(const std::string& folder, char* timestamp) {
    sqlu_media_entry target{};
    std::snprintf(target.media_entry, sizeof target.media_entry, "%s", folder.c_str());
    sqlu_media_list media{};
    media.media_type = SQLU_LOCAL_MEDIA;
    media.sessions = 1;
    media.target.media = &target;
    // The call takes places for the id and the size, but just the sqlcode and the time stamp go
    // back to the test. The timestamp buffer must hold SQLU_TIME_STAMP_SIZE characters.
    char applicationId[SQLU_APPLICATION_ID_SIZE] = {};
    uint32_t size = 0;
    sqlca ca{};
    (void)sqlubkp("SAMPLE", 0, SQLUB_OFFLINE, SQLUB_FULL, SQLU_CALLER_NOINTERRUPT, applicationId, timestamp, 0, nullptr,
                  &media, nullptr, nullptr, nullptr, nullptr, nullptr, 0, &size, nullptr, nullptr, &ca);
    return ca.sqlcode;
}

// Message tokens are separated by the byte FF and bounded by sqlerrml, not by a zero. A negative
// length counts as 0, and a text without a separator is returned whole.
std::string firstToken(const sqlca& ca) {
    const std::string tokens(ca.sqlerrmc, size_t(std::max<int16_t>(ca.sqlerrml, 0)));
    return tokens.substr(0, tokens.find('\xFF'));
}

TEST_F(BackupEndToEndNode, ABackupThroughTheNodesChannelWritesAnImage) {
    // Both start at values a completed backup does not give, so an answer that was not decoded
    // cannot pass.
    int32_t sqlcode = 1, status = 0;
    ASSERT_TRUE(backup(scratch_.file("target"), &sqlcode, &status));
    EXPECT_EQ(sqlcode, 0) << diagLog();
    EXPECT_EQ(status, SQLUB_COMPLETED);
    const auto files = images(scratch_.file("target"));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(verify(files), 0);
}

TEST_F(BackupEndToEndNode, TheClientsCallWithEveryDefaultBacksUpTheFreshDatabase) {
    const std::string target = scratch_.folder("client");
    char timestamp[SQLU_TIME_STAMP_SIZE] = {};
    ASSERT_EQ(clientBackup(target, timestamp), 0) << diagLog();
    EXPECT_EQ(std::strlen(timestamp), 14u);
    const auto files = images(target);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(verify(files), 0);
}

class BackupEndToEndNodeWithoutLibrary : public BackupEndToEndNode {
protected:
    void SetUp() override {
        withLibrary_ = false;
        BackupEndToEndNode::SetUp();
    }
};

// The exchange is written out here because backup() takes an answer without the output fields for
// a node that went away, while a refusal needs to bring no more than the sqlca.
TEST_F(BackupEndToEndNodeWithoutLibrary, TheNodeAnswersMinus901NamingTheRouteInAndLogsWhy) {
    int fd = connect();
    ASSERT_GE(fd, 0);
    const std::vector<unsigned char> frame = backupFrame(scratch_.folder("none"));
    std::vector<unsigned char> answer(KVT_CHANNEL_MAX_BODY);
    uint32_t kind = 0, length = 0;
    ASSERT_EQ(kvtChannelSend(fd, KVT_CHANNEL_UTILITY, frame.data(), uint32_t(frame.size())), 0);
    ASSERT_EQ(kvtChannelReceive(fd, &kind, answer.data(), uint32_t(answer.size()), &length, 120000), 0);
    kvtChannelClose(fd);
    ASSERT_GE(length, uint32_t(KVT_SQLCA_SIZE));
    sqlca ca{};
    kvtSqlcaFromBytes(answer.data(), &ca);
    EXPECT_EQ(ca.sqlcode, -901);
    EXPECT_EQ(firstToken(ca), "sqlubcka_route_in");
    EXPECT_NE(diagLog().find("The utility library could not be loaded"), std::string::npos) << diagLog();
    EXPECT_TRUE(images(scratch_.file("none")).empty());
}

TEST_F(BackupEndToEndNode, ANodeKilledAtEachBackupKillPointRestartsAndTheNextBackupRuns) {
    struct Case {
        const char* point;
        bool imageWhole;  // the image's tail may be written when the kill comes
    } cases[] = {{"backup.started:1", false},
                 {"media.buffer.written:2", false},
                 {"backup.enddata:1", true},
                 {"backup.history:1", true}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point);
        // SetUp or the round before left a node running without this kill point, so it has to end
        // first.
        ASSERT_EQ(program("kvtstop", {"NOMSG", "FORCE"}).status, 0);
        start(c.point);
        // Each round has its own pair of folders (killed1 and next1, then killed2 and next2), so
        // no round counts the files of another.
        const std::string killed = scratch_.file("killed" + std::to_string(++n));
        int32_t sqlcode = 0, status = 0;
        EXPECT_FALSE(backup(killed, &sqlcode, &status)) << "the node ended at the point";
        // The node ended at the point: its stop finds it gone, the next start restarts it.
        (void)program("kvtstop", {"NOMSG", "FORCE"});
        start();
        const std::string next = scratch_.file("next" + std::to_string(n));
        ASSERT_TRUE(backup(next, &sqlcode, &status));
        EXPECT_EQ(sqlcode, 0) << "no table space left in BACKUP_IN_PROGRESS, no latch";
        EXPECT_EQ(status, SQLUB_COMPLETED);
        EXPECT_EQ(verify(images(next)), 0);
        const auto left = images(killed);
        // Leftovers are judged only where the image cannot be whole yet; with no files left there
        // is nothing to give kvtimg.
        if (!c.imageWhole && !left.empty()) EXPECT_NE(verify(left), 0) << "the killed backup's files are no image";
    }
}

}  // namespace
