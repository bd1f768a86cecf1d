// ARCHIVE LOG and ROLLFORWARD through a node's channel, as processes
// (`ctest -R RollforwardNode`): kvtinstd of a test instance with the real
// libdatautil.so, a recoverable page-store database made by kvteng,
// CONNECT and the UTILITY frames of the two requests. The archive closes
// a log file the history then names; the rollforward to the end of the
// logs answers with its reply; a node killed after the archive record
// starts again and the next archive completes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "KvtTestInstall.h"
#include "ScratchFolder.h"
#include "cfgfile.h"
#include "kvtchannel.h"
#include "kvtfault.h"
#include "programrun.h"
#include "sqle.h"
#include "sqlf.h"
#include "sqlu.h"
#include "targetpaths.h"

namespace {

namespace fs = std::filesystem;

// Puts the length in front as two bytes, low byte first, with no terminator: "sample" becomes 06
// 00 and its six letters, and an empty text is just 00 00. The length keeps 16 bits, so a text of
// 65536 bytes or more would not fit.
std::vector<unsigned char> text16(const std::string& text) {
    std::vector<unsigned char> b = {static_cast<unsigned char>(text.size()), static_cast<unsigned char>(text.size() >> 8)};
    b.insert(b.end(), text.begin(), text.end());
    return b;
}

// Flattens a request block into the bytes a UTILITY frame carries. The buffer starts at the
// largest body the channel takes and is then cut to the length reported. The triplets point at the
// caller's locals, so a builder calls this in its return statement, while those locals still live.
std::vector<unsigned char> frameOf(sqle_kvtra* r) {
    std::vector<unsigned char> frame(KVT_CHANNEL_MAX_BODY);
    uint32_t length = 0;
    EXPECT_EQ(kvtRequestToFrame(r, frame.data(), uint32_t(frame.size()), &length), 0);
    frame.resize(length);
    return frame;
}

// ARCHIVE LOG: the sqlca and nine unused inputs.
std::vector<unsigned char> archiveFrame() {
    sqlca ca{};
    // Words of 64 bits give the block the alignment its pointers need, and adding 7 before
    // dividing by 8 rounds up, so that 41 bytes would take 6 words.
    std::vector<uint64_t> memory((sizeof(sqle_kvtra) + 10 * sizeof(sqle_kvtra_triplet) + 7) / 8);
    auto* r = reinterpret_cast<sqle_kvtra*>(memory.data());
    kvtRequestInit(r, SQLE_REQUEST_ARCHIVE_LOG, 10);
    uint32_t unused[10] = {};
    r->triplet[0] = {uint32_t(sizeof ca), SQLE_KVTRA_SQLCA, &ca};
    // The triplets start at 1 because triplet 0 holds the sqlca, which leaves unused[0] without a
    // use.
    for (int k = 1; k < 10; ++k) r->triplet[k] = {4, SQLE_KVTRA_U32_IN, &unused[k]};
    return frameOf(r);
}

// ROLLFORWARD version 5 to the end of the logs and stop.
std::vector<unsigned char> rollforwardFrame() {
    sqlca ca{};
    std::vector<uint64_t> memory((sizeof(sqle_kvtra) + 30 * sizeof(sqle_kvtra_triplet) + 7) / 8);
    auto* r = reinterpret_cast<sqle_kvtra*>(memory.data());
    kvtRequestInit(r, SQLE_REQUEST_ROLLFORWARD, 30);
    uint32_t unused[30] = {}, version = 5, replies = 0;
    int32_t position = -1;
    uint16_t action = 3, none = 0;
    // The lengths passed below count the terminator: "SQLN" is 4 characters sent as 5 bytes, and
    // the stop time is 26 characters sent as 27.
    char mode[5] = "SQLN", stop[27] = "9999-12-31-23.59.59.999999";
    sqlurf_info info{};
    r->triplet[0] = {uint32_t(sizeof ca), SQLE_KVTRA_SQLCA, &ca};
    // Fills 1 to 29 with a harmless four-byte input first. The lines below then overwrite the
    // positions that matter, so they must come after this loop.
    for (int k = 1; k < 30; ++k) r->triplet[k] = {4, SQLE_KVTRA_U32_IN, &unused[k]};
    r->triplet[1] = {4, SQLE_KVTRA_U32_IN, &version};
    r->triplet[2] = {5, SQLE_KVTRA_TEXT_IN, mode};
    r->triplet[7] = {2, SQLE_KVTRA_INPUT | 1, &none};
    r->triplet[8] = {27, SQLE_KVTRA_TEXT_IN, stop};
    r->triplet[14] = {4, SQLE_KVTRA_INPUT | 1, &position};
    r->triplet[15] = {2, SQLE_KVTRA_INPUT | 1, &action};
    // The first output after the sqlca, so its four bytes lead the answer's remainder, where the
    // channel test reads them back.
    r->triplet[21] = {4, SQLE_KVTRA_U32_OUT, &replies};
    r->triplet[22] = {uint32_t(sizeof info), SQLE_KVTRA_OUTPUT | 1, &info};
    return frameOf(r);
}

// Drives a node from outside: programs create, start and stop it, requests go through its channel,
// and the effects are read from the history file and the log folder on disk. Nothing of the node
// runs inside the test process.
class RollforwardNode : public ::testing::Test {
protected:
    // The order matters. The library is linked and the database folder created, configured and
    // catalogued before the node starts, and log retention is switched on while no node has the
    // database open. A failed ASSERT here keeps the test body from running.
    void SetUp() override {
        install_.linkLibrary(DATAUTIL_LIBRARY, "libdatautil.so");
        folder_ = install_.layout().databaseFolder(0, 1);
        ASSERT_EQ(program("kvteng", {"create", folder_}).status, 0);
        ASSERT_EQ(kvt::inst::writeDefaultConfig(install_.layout().dbCfg(0, 1), kvt::inst::ConfigScope::Database), 0);
        ASSERT_EQ(install_.catalogPageStore("SAMPLE", 1), 0);
        const uint16_t retain = 1;
        ASSERT_EQ(sqlfIntUpdateDbCfg(folder_.c_str(), kLogRetain, &retain, sizeof retain), 0);
        start();
    }
    // Runs before the scratch members are destroyed, so the node is told to stop while its folders
    // still exist. The status is ignored, as a test may end with the node already gone.
    void TearDown() override { (void)program("kvtstop", {"NOMSG", "FORCE"}); }

    static constexpr uint32_t kLogRetain = 23;
    // Takes the arguments by value so that the program's path can go in front of them. The running
    // number keeps the name of a repeated program distinct: after SetUp the runs are kvteng1 and
    // kvtstart2.
    zqtest::ProgramEnd program(const std::string& name, std::vector<std::string> args) {
        args.insert(args.begin(), install_.program(name));
        return zqtest::ProgramRun(scratch_, name + std::to_string(++runs_)).run(args, {});
    }
    void start(const std::string& killpoint = "") {
        // The kill point travels in the environment that kvtstart inherits. It is unset before the
        // status is asserted, so that neither a failed start nor a later plain start() carries it
        // along.
        if (!killpoint.empty()) setenv("KVT_KILLPOINT", killpoint.c_str(), 1);
        const zqtest::ProgramEnd started = program("kvtstart", {"NOMSG"});
        unsetenv("KVT_KILLPOINT");
        ASSERT_EQ(started.status, 0) << started.err;
    }
    // Returns an open descriptor that the caller must close, or -1. Failures after the channel
    // opened close it here first.
    int connect() {
        int fd = -1;
        if (kvtChannelConnect("KVTT", 0, &fd) != 0) return -1;
        // Three texts make the body, the database's name and two empty ones: 8 + 2 + 2 = 12 bytes.
        std::vector<unsigned char> body = text16("sample");
        for (int i = 0; i < 2; ++i) {
            const auto part = text16("");
            body.insert(body.end(), part.begin(), part.end());
        }
        uint32_t kind = 0, length = 0;
        unsigned char answer[KVT_CHANNEL_MAX_BODY];
        sqlca ca{};
        // The length test must precede the decoding below, which takes a whole sqlca from the
        // answer.
        if (kvtChannelSend(fd, KVT_CHANNEL_CONNECT, body.data(), uint32_t(body.size())) != 0 ||
            kvtChannelReceive(fd, &kind, answer, sizeof answer, &length, 60000) != 0 || length < KVT_SQLCA_SIZE) {
            kvtChannelClose(fd);
            return -1;
        }
        kvtSqlcaFromBytes(answer, &ca);
        // A warning counts as a refusal too, since a positive code also ends the connection.
        if (ca.sqlcode != 0) {
            kvtChannelClose(fd);
            return -1;
        }
        return fd;
    }
    // One request: its sqlca and the bytes after it, or false when the node went away.
    bool request(const std::vector<unsigned char>& frame, sqlca* ca, std::vector<unsigned char>* rest = nullptr) {
        // Opens a connection for this request alone, so a request made after a restart never meets
        // a descriptor of the node that died.
        const int fd = connect();
        if (fd < 0) return false;
        std::vector<unsigned char> answer(KVT_CHANNEL_MAX_BODY);
        uint32_t kind = 0, length = 0;
        // A failed send, a failed receive and an answer shorter than a sqlca all give false, and
        // the caller's sqlca is then left as it was.
        const bool answered = kvtChannelSend(fd, KVT_CHANNEL_UTILITY, frame.data(), uint32_t(frame.size())) == 0 &&
                              kvtChannelReceive(fd, &kind, answer.data(), uint32_t(answer.size()), &length, 120000) == 0 &&
                              length >= KVT_SQLCA_SIZE;
        if (answered) {
            kvtSqlcaFromBytes(answer.data(), ca);
            // Ends at the received length, not at the buffer's end; an answer of exactly one sqlca
            // gives an empty vector.
            if (rest) rest->assign(answer.begin() + KVT_SQLCA_SIZE, answer.begin() + length);
        }
        kvtChannelClose(fd);
        return answered;
    }
    // A file that does not exist reads as an empty string, so archives() answers 0 before the
    // first history entry.
    std::string history() const {
        std::ifstream in(folder_ + "/kvtrhist.asc", std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
    // Counts occurrences of the text, not parsed entries. Searching on from at + 1 is what moves
    // past the match just counted.
    size_t archives() const {
        const std::string h = history();
        size_t n = 0;
        for (size_t at = h.find("ARCHIVE LOG"); at != std::string::npos; at = h.find("ARCHIVE LOG", at + 1)) ++n;
        return n;
    }

    zqtest::ScratchFolder scratch_{"rfwdnode"};
    zqtest::KvtTestInstall install_{1, {KVT_INSTD, KVT_START, KVT_STOP, ZQ_SERVICE_TOOL, KVTENG_PROGRAM},
                                    {KVT_SYS_LIBRARY}};
    std::string folder_;
    int runs_ = 0;
};

TEST_F(RollforwardNode, ArchiveLogAndRollforwardThroughTheChannel) {
    sqlca ca{};
    ASSERT_TRUE(request(archiveFrame(), &ca));
    EXPECT_EQ(ca.sqlcode, 0);
    EXPECT_EQ(archives(), 1u);
    EXPECT_NE(history().find("S0000000.LOG"), std::string::npos) << history();
    EXPECT_TRUE(fs::exists(folder_ + "/log/S0000000.LOG")) << "the archived file stays";
    std::vector<unsigned char> rest;
    ASSERT_TRUE(request(rollforwardFrame(), &ca, &rest));
    EXPECT_EQ(ca.sqlcode, 0) << ca.sqlerrmc;
    // Must be an ASSERT: the memcpy below reads four bytes and would run past a shorter remainder.
    ASSERT_GE(rest.size(), 4u);
    int32_t replies = 0;
    std::memcpy(&replies, rest.data(), 4);
    // The database has a single node, hence one reply.
    EXPECT_EQ(replies, 1);
}

TEST_F(RollforwardNode, ANodeKilledAfterTheArchiveRecordStartsAgain) {
    // SetUp has already started a node without a kill point, so that one must stop before a start
    // can pass the kill point on.
    ASSERT_EQ(program("kvtstop", {"NOMSG", "FORCE"}).status, 0);
    start("archive.written:1");
    sqlca ca{};
    EXPECT_FALSE(request(archiveFrame(), &ca)) << "the node ended at the kill point";
    (void)program("kvtstop", {"NOMSG", "FORCE"});
    // A plain start: with the kill point unset, the archive requested below can run to its end.
    start();
    EXPECT_EQ(archives(), 0u) << "no entry for the archive the kill ended";
    ASSERT_TRUE(request(archiveFrame(), &ca));
    EXPECT_EQ(ca.sqlcode, 0);
    EXPECT_EQ(archives(), 1u);
    EXPECT_NE(history().find("S0000001.LOG"), std::string::npos) << "the killed archive's file was closed: "
                                                                  << history();
}

}  // namespace
