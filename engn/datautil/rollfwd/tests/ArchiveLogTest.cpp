// ARCHIVE LOG over a harness database with small log files: the record
// closes the current log file, the history names the file that holds it,
// the file stays, the log reads on across the closed files after a crash;
// a busy writer, a database without LOGRETAIN, the walk to an LSN's file,
// and a partitioned instance through a double of the inter-partition service.
#include <gtest/gtest.h>

#include <filesystem>

#include "forkedchildren.h"
#include "kvtclock.h"
#include "kvtfault.h"
#include "logpages.h"
#include "rfwdfixture.h"
#include "sqlparch.h"
#include "sqlzkrcb.h"

namespace {

using namespace rfwdtest;
namespace fs = std::filesystem;

// Four pages of 4096 bytes, so a log file spans 16384 bytes of LSN in the walk's cases below.
constexpr int32_t kFilePages = 4;

// Adds to the database fixture one ARCHIVE LOG request and a look at the current log file, both
// run on an agent of the harness.
class ArchiveLog : public Database {
protected:
    // The write faults, the clock and the transport are global to the process; they are put back
    // before the database closes so that neither the close nor the next test meets them.
    void TearDown() override {
        kvtLogFailSingularWrites(0, 0);
        kvtClockReset();
        sqlpArchiveSetTransport(nullptr);
        Database::TearDown();
    }
    // Returns the reply flags and copies the request's sqlca out, since the request itself ends
    // with this call.
    uint32_t archive(sqlca* ca) {
        Request r(10);
        uint32_t reply = 0;
        harness_->run([&](sqle_agent_privatecb*) { reply = sqlpkvtarchivelog_route_in(r.block()); });
        *ca = r.ca;
        return reply;
    }
    uint32_t currentFile() {
        SQLP_LOG_FILE_INFO info{};
        harness_->run([&](sqle_agent_privatecb* agent) { EXPECT_EQ(sqlpGetLogFileInfo(agent, &info), 0); });
        return info.currentFile;
    }
    // Seven digits with leading zeros: 12345 gives S0012345.LOG. The longest uint32_t has ten
    // digits, which fills the 16 bytes with the terminator.
    static std::string fileName(uint32_t n) {
        char name[16];
        std::snprintf(name, sizeof name, "S%07u.LOG", n);
        return name;
    }
};

TEST_F(ArchiveLog, ADatabaseWithoutLogretainIsRefused) {
    recoverable(false);
    sqlca ca{};
    EXPECT_EQ(archive(&ca), SQLE_REPLY_ERROR);
    EXPECT_EQ(ca.sqlcode, SQLP_ARCH_SQL_NOT_RECOVERABLE);
    // sqlerrp is eight bytes without a terminator, so the length is given.
    EXPECT_EQ(std::string(ca.sqlerrp, 8), "SQLPARCH");
    // A refused request must leave no entry in the history.
    EXPECT_EQ(historyText().find("ARCHIVE LOG"), std::string::npos);
}

TEST_F(ArchiveLog, EachArchiveClosesTheCurrentFileAndRecordsIt) {
    recoverable(true, kFilePages);
    for (int round = 0; round < 3; ++round) {
        // Read before the request, because the file that is current now is the one the archive
        // closes and the history must name.
        const uint32_t before = currentFile();
        sqlca ca{};
        EXPECT_EQ(archive(&ca), 0u) << round;
        EXPECT_EQ(ca.sqlcode, 0) << round;
        EXPECT_EQ(currentFile(), before + 1) << "the next record starts the next file";
        const std::string history = historyText();
        EXPECT_NE(history.find(fileName(before)), std::string::npos) << round << history;
        EXPECT_TRUE(fs::exists(dbFolder() + "/log/" + fileName(before))) << "the archived file stays";
    }
    const std::string history = historyText();
    // Counts the entries over all rounds, so that a round that recorded its file twice would show.
    size_t entries = 0;
    for (size_t at = history.find("ARCHIVE LOG"); at != std::string::npos; at = history.find("ARCHIVE LOG", at + 1))
        ++entries;
    EXPECT_EQ(entries, 3u);
    // The closed files read on: a crash, a restart, another archive.
    harness_->crash();
    kvtDatautilRegister(&hooks_);
    // Read again after the restart rather than carried over from the loop; the test asks only that
    // the archive moves the log on by one file.
    const uint32_t after = currentFile();
    sqlca ca{};
    EXPECT_EQ(archive(&ca), 0u);
    EXPECT_EQ(ca.sqlcode, 0);
    EXPECT_EQ(currentFile(), after + 1);
}

// A node killed inside ARCHIVE LOG: after the record, in the flushes that
// close its file, before its history entry. The next open restarts the
// log, which reads on; the next ARCHIVE LOG completes and a rollforward
// reads the whole log.
TEST_F(ArchiveLog, AKillAtEachPointLeavesALogThatReadsOn) {
    // The points follow the order of the work: the record's write, the two flushes, then the
    // moment before the history entry.
    struct Point {
        const char* name;
        unsigned pass;
    } const points[] = {{"log.write", 1}, {"log.flush", 1}, {"log.flush", 2}, {"archive.written", 1}};
    for (const Point& p : points) {
        const std::string what = std::string(p.name) + ":" + std::to_string(p.pass);
        recoverable(true);
        // Closes the parent's database first, because the child opens the same folder itself.
        harness_.reset();
        const int status = zqtest::inChild([&] {
            harness_ = std::make_unique<zqtest::KvtEngineHarness>(folder_);
            kvtDatautilRegister(&hooks_);
            Request r(10);
            harness_->run([&](sqle_agent_privatecb*) {
                // Set after the child has opened the database, so that the log writes of the
                // opening cannot trigger it.
                kvtKillPointSet(p.name, p.pass);
                (void)sqlpkvtarchivelog_route_in(r.block());
            });
            // Reached only if the kill point was not hit; the parent then sees 4 instead of
            // KVT_KILLPOINT_STATUS and the test fails.
            return 4;
        });
        ASSERT_EQ(status, KVT_KILLPOINT_STATUS) << what;
        harness_ = std::make_unique<zqtest::KvtEngineHarness>(folder_);
        ASSERT_EQ(harness_->openCode(), 0) << what;
        // The hooks are registered again after each reopening, here and in the child.
        kvtDatautilRegister(&hooks_);
        const uint32_t before = currentFile();
        sqlca ca{};
        EXPECT_EQ(archive(&ca), 0u) << what;
        EXPECT_EQ(ca.sqlcode, 0) << what;
        EXPECT_EQ(currentFile(), before + 1) << what;
        EXPECT_NE(historyText().find(fileName(before)), std::string::npos) << what;
        // Rolls to the end of the logs, so the replay has to read past the place where the child
        // died.
        auto r = version5(SQLU_RFWD_ROLL, 0, SQLU_RFWD_END_OF_LOGS_TEXT);
        harness_->run([&](sqle_agent_privatecb*) { (void)kvtRollforwardTripletRouteIn(r->block()); });
        EXPECT_EQ(r->ca.sqlcode, 0) << what << " " << r->ca.sqlerrp;
    }
}

TEST_F(ArchiveLog, ABusyWriterIsTriedSevenTimes) {
    recoverable(true, kFilePages);
    // The retry pause is 5000 ms; at real speed six of them would take half a minute.
    ASSERT_EQ(kvtClockSetScale(10000), 0);
    // Six busy answers use up six of the SQLP_ARCH_ATTEMPTS, and the seventh attempt finds the
    // writer free.
    kvtLogFailSingularWrites(SQLP_LOG_WRITER_BUSY, 6);
    sqlca ca{};
    EXPECT_EQ(archive(&ca), 0u) << "the seventh attempt writes";
    EXPECT_EQ(ca.sqlcode, 0);
    // One more busy answer than before leaves no attempt that can succeed.
    kvtLogFailSingularWrites(SQLP_LOG_WRITER_BUSY, 7);
    ca = sqlca{};
    EXPECT_EQ(archive(&ca), SQLE_REPLY_ERROR);
    EXPECT_EQ(ca.sqlcode, SQLP_ARCH_SQL_LOG_BUSY);
    const std::vector<std::string> t = tokens(ca);
    ASSERT_EQ(t.size(), 3u);
    const std::string path = harness_->database().path;
    // The tokens share 70 bytes: "0" and "-964" take five and the two separators two, which leaves
    // 63 for the path.
    EXPECT_EQ(t[0], path.substr(0, 70 - 7)) << "the path within the room the other tokens leave";
    EXPECT_EQ(t[1], "0");
    EXPECT_EQ(t[2], "-964");
    // Only a busy writer is retried. With a single failure set, a second attempt would have
    // succeeded, so the error shows that none was made.
    kvtLogFailSingularWrites(SQLP_LOG_RECORD_NOT_VALID, 1);
    ca = sqlca{};
    EXPECT_EQ(archive(&ca), SQLE_REPLY_ERROR);
    EXPECT_EQ(ca.sqlcode, SQLP_ARCH_SQL_SYSTEM);
}

// A log whose control says it stands at file 12345: the archive's entry
// names that file.
TEST_F(ArchiveLog, ALogThatReachedFile12345NamesIt) {
    recoverable(true);
    // The database must be closed while its control file is rewritten, and opened again to read
    // it.
    harness_.reset();
    const std::string path = dbFolder() + "/log/SQLOGCTL.LFH";
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign((std::istreambuf_iterator<char>(in)), {});
    }
    // The file holds two copies of the control, one after the other.
    ASSERT_EQ(bytes.size(), 2 * size_t(kvt::log::kControlSize));
    kvt::log::Control c;
    ASSERT_TRUE(kvt::log::readControl(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &c));
    // The position of a file's first byte: its number times the pages of a file times the data
    // bytes of a page.
    const uint64_t at = uint64_t(12345) * c.fileSize * kvt::log::kPageData;
    // The positions and the file numbers move together, so the log stands empty at the start of
    // file 12345 and no earlier file is needed to open it.
    c.nextPosition = c.headPosition = c.basePosition = at;
    c.currentFile = c.firstActiveFile = 12345;
    ++c.sequence;
    // The sequence's parity picks the copy to overwrite: sequence 6 goes to the first, 7 to the
    // second. The other copy stays as it was.
    kvt::log::encodeControl(c, reinterpret_cast<uint8_t*>(bytes.data()) + (c.sequence % 2) * kvt::log::kControlSize);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }
    harness_ = std::make_unique<zqtest::KvtEngineHarness>(folder_);
    ASSERT_EQ(harness_->openCode(), 0);
    kvtDatautilRegister(&hooks_);
    // Shows that the opening took the rewritten control; without that the rest would prove
    // nothing.
    ASSERT_EQ(currentFile(), 12345u);
    sqlca ca{};
    EXPECT_EQ(archive(&ca), 0u);
    EXPECT_EQ(ca.sqlcode, 0);
    EXPECT_NE(historyText().find("S0012345.LOG"), std::string::npos) << historyText();
}

// Calls the walk directly with made-up log positions, so neither a database nor real log files are
// needed.
TEST_F(ArchiveLog, TheFileOfAnLsnIsFoundFromWhereTheLogStands) {
    constexpr uint64_t kFile = kFilePages * 4096ull;
    // One start of the walk and the file expected. With one-page files, LSN 4096 * 3 + 4094 =
    // 16382 would divide to file 3, but the last two bytes of a page belong to the next one, so 4
    // is expected. LSN 100 with file 0 starting at 32768 has no file and gives -1042.
    struct Case {
        const char* what;
        uint32_t current;
        uint64_t start;
        uint32_t pages;
        uint64_t lsn;
        int32_t rc;
        uint32_t file;
    } const cases[] = {
        {"in the current file", 5, 5 * kFile, kFilePages, 5 * kFile + 100, 0, 5},
        {"two files back", 5, 5 * kFile, kFilePages, 3 * kFile + 4000, 0, 3},
        {"a file ahead", 5, 5 * kFile, kFilePages, 7 * kFile + 12, 0, 7},
        {"two bytes before a page's end: the next page", 0, 0, 1, 4096 * 3 + 4094, 0, 4},
        {"an LSN before the first file", 0, 2 * kFile, kFilePages, 100, SQLP_ARCH_SQL_SYSTEM, 0},
        {"file 12345", 12345, 12345 * kFile, kFilePages, 12345 * kFile + 512, 0, 12345},
    };
    for (const Case& c : cases) {
        SQLP_LOG_FILE_INFO info{};
        info.currentFile = c.current;
        info.fileStartLsn = c.start;
        info.filePages = c.pages;
        // A value that no case expects, so a call that leaves the output alone cannot pass as a
        // success.
        uint32_t file = 0xFFFF;
        EXPECT_EQ(sqlpArchiveFileOfLsn(info, c.lsn, &file), c.rc) << c.what;
        if (c.rc == 0) {
            EXPECT_EQ(file, c.file) << c.what;
        }
    }
}

// What the transport double saw in its last call, and which reply it should make fail.
struct Exchanged {
    int calls = 0;
    uint32_t count = 0;
    uint8_t bitmap[125] = {};
    // An index into the replies, -1 for none; it equals the node number here because the nodes are
    // numbered from 0 without gaps.
    int32_t failingNode = -1;
};
Exchanged g_exchanged;

// Stands in for the other partitions: records the request and fills in one sqlca per addressed
// node. It returns 0 even when a node fails, so the failure has to be found in the replies.
int exchangeDouble(sqle_agent_privatecb*, const uint8_t* bitmap, uint32_t count, char payload, uint8_t* replies,
                   sqlca*) {
    EXPECT_EQ(payload, 'S');
    ++g_exchanged.calls;
    g_exchanged.count = count;
    std::memcpy(g_exchanged.bitmap, bitmap, 125);
    for (uint32_t i = 0; i < count; ++i) {
        sqlca node{};
        if (int32_t(i) == g_exchanged.failingNode) node.sqlcode = SQLP_ARCH_SQL_NOT_RECOVERABLE;
        // The sqlca follows 20 bytes of head: the node and its padding (4), then four 32-bit
        // values (16).
        std::memcpy(replies + i * SQLP_ARCH_REPLY_SIZE + 20, &node, sizeof node);
    }
    return 0;
}

// Bit 0x80 is node 0, 0x40 node 1 and 0x20 node 2, so 0xE0 is all three nodes. Kind 2 excludes: a
// request of 0x40 leaves 0xA0, nodes 0 and 2.
TEST_F(ArchiveLog, APartitionedInstanceAddressesTheNodesOfItsKind) {
    const SQLP_ARCHIVE_TRANSPORT transport{exchangeDouble};
    sqlpArchiveSetTransport(&transport);
    struct Case {
        const char* what;
        uint16_t kind;
        uint8_t requested;
        uint32_t count;
        uint8_t addressed;
    } const cases[] = {
        {"kind 0: the listed nodes", 0, 0x20, 1, 0x20},
        {"kind 2 with an empty bitmap: every node", 2, 0, 3, 0xE0},
        {"kind 2: all but the listed", 2, 0x40, 2, 0xA0},
        {"another kind: every node", 5, 0x80, 3, 0xE0},
    };
    for (const Case& c : cases) {
        g_exchanged = Exchanged{};
        Request r(10);
        r.u16(7, c.kind);
        uint8_t bitmap[125] = {c.requested};
        r.bytes(9, bitmap, sizeof bitmap);
        // Starts at 1 so that the expected 0 has to come from the request.
        uint32_t reply = 1;
        harness_->run([&](sqle_agent_privatecb*) {
            // The instance is made partitioned by serving a block of the test's own. It lives on
            // this stack frame, so the former block must be served again before the function ends.
            SQLZ_KRCB block{};
            kvtKrcbInit(&block);
            block.instanceType = SQLZ_INSTANCE_PARTITIONED;
            block.nodeCount = 3;
            for (int n = 0; n < 3; ++n) block.nodeList[n] = int16_t(n);
            // -1 ends the node list.
            block.nodeList[3] = -1;
            SQLZ_KRCB* before = sqlz_krcbp;
            kvtKrcbServe(&block);
            reply = sqlpkvtarchivelog_route_in(r.block());
            kvtKrcbServe(before);
        });
        EXPECT_EQ(reply, 0u) << c.what;
        EXPECT_EQ(g_exchanged.count, c.count) << c.what;
        EXPECT_EQ(g_exchanged.bitmap[0], c.addressed) << c.what;
    }
    // A failing partition's sqlca is the reply's.
    g_exchanged = Exchanged{};
    // The second of two nodes fails, so a good first reply must not hide the error.
    g_exchanged.failingNode = 1;
    Request r(10);
    r.u16(7, 1);
    uint32_t reply = 0;
    harness_->run([&](sqle_agent_privatecb*) {
        SQLZ_KRCB block{};
        kvtKrcbInit(&block);
        block.instanceType = SQLZ_INSTANCE_PARTITIONED;
        block.nodeCount = 2;
        block.nodeList[0] = 0;
        block.nodeList[1] = 1;
        block.nodeList[2] = -1;
        SQLZ_KRCB* before = sqlz_krcbp;
        kvtKrcbServe(&block);
        reply = sqlpkvtarchivelog_route_in(r.block());
        kvtKrcbServe(before);
    });
    EXPECT_EQ(reply, SQLE_REPLY_ERROR);
    EXPECT_EQ(r.ca.sqlcode, SQLP_ARCH_SQL_NOT_RECOVERABLE);
}

// The work of one partition for its coordinator: the reply carries the sqlcode, while the return
// value is the engine code, such as SQLP_ARCH_RC_NOT_RECOVERABLE beside -2417.
TEST_F(ArchiveLog, APartitionArchivesItsOwnLogAndReplies) {
    for (const bool retain : {false, true}) {
        recoverable(retain, kFilePages);
        uint8_t reply[SQLP_ARCH_REPLY_SIZE];
        int32_t rc = 0;
        harness_->run([&](sqle_agent_privatecb* agent) { rc = sqlpPdbArchiveLog(agent, reply); });
        sqlca ca{};
        // Copied out rather than read in place, since the byte buffer promises no alignment for an
        // sqlca.
        std::memcpy(&ca, reply + 20, sizeof ca);
        EXPECT_EQ(ca.sqlcode, retain ? 0 : SQLP_ARCH_SQL_NOT_RECOVERABLE) << retain;
        EXPECT_EQ(std::string(ca.sqlerrp, 8), "SQLPPDBA");
        EXPECT_EQ(rc, retain ? 0 : SQLP_ARCH_RC_NOT_RECOVERABLE);
        // The last value of the reply's head, the constant 1, starts at byte 16; its low byte
        // comes first on a little-endian machine.
        EXPECT_EQ(reply[16], 1);
    }
}

}  // namespace
