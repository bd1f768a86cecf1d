// The read-file and clean-up sub-agents of the real libdatautil.so in a
// kvtinstd node of a test instance started by kvtstart, asked over the
// node transport as a load query asks them: a temporary file of 2.5 MiB
// read back in pieces of at most 1 MiB, a request whose path names another
// file of the server reading and deleting nothing of it, the clean-up of a
// node without a load, a second client served while the first reads, and
// a node killed with -9 that answers nothing until kvtstart brings it back.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "KvtCommandRun.h"
#include "ScratchFolder.h"
#include "boundedwait.h"
#include "datautilnodetest.h"
#include "instancecontrol.h"
#include "partloadtestsupport.h"
#include "sqleagent.h"
#include "sqlusAskNode.h"
#include "sqlusLQryCleanUpSA.h"
#include "sqlusReadFileSA.h"

namespace {

namespace fs = std::filesystem;
constexpr uint16_t kPool = 3, kTable = 15;

class PartRfProcess : public partloadtest::DatautilNodeTest {
protected:
    PartRfProcess() : DatautilNodeTest(DATAUTIL_LIBRARY) {}

    // The base of the table's temporary files in the node's database.
    std::string base() const {
        // The ids are written as five hexadecimal digits: pool 3 gives KVT00003.PID and table 15
        // gives KVT0000F.OID. The folder has to match the temporary path the node works out
        // itself, or it would not find the files.
        char pid[16], oid[16];
        std::snprintf(pid, sizeof pid, "KVT%05X.PID", unsigned(kPool));
        std::snprintf(oid, sizeof oid, "KVT%05X.OID", unsigned(kTable));
        const std::string folder = m_install.layout().databaseFolder(0, 1) + "/load/" + pid + "/" + oid;
        fs::create_directories(folder);
        return folder + "/load";
    }
    // `rc` tells whether the node could be asked, `ca` what the sub-agent answered. A missing file
    // gives `rc` 0 with -3508 in `ca`; a dead node gives an `rc` other than 0.
    struct Read {
        int rc = -1;
        sqlca ca{};
        std::string data;
    };
    Read read(sqle_agent_privatecb* agent, uint32_t kind, uint64_t offset, uint32_t length, const char* path = "") {
        partloadtest::TestPool p;
        Read out;
        sqlusReadFileRequest request;
        sqlusReadFileReply reply;
        EXPECT_EQ(request.init(p.pool), 0);
        EXPECT_EQ(reply.init(p.pool), 0);
        // init has zeroed the path, so copying at most one byte less than its size keeps a closing
        // zero.
        std::strncpy(request.path, path, sizeof request.path - 1);
        request.offset = offset;
        request.length = length;
        request.number = SQLUS_RF_QUERY_NUMBER;
        request.poolId = kPool;
        request.objectId = kTable;
        request.fileKind = kind;
        out.rc = sqlusAskSubAgent(agent, p.pool, 0, SQLUS_SUB_READ_FILE, &request, &reply, &out.ca);
        // Copied out before term, since the reply may own the memory behind `data`.
        if (reply.data) out.data.assign(reinterpret_cast<const char*>(reply.data), reply.bytesRead);
        (void)reply.term();
        (void)request.term();
        return out;
    }
    // The whole file of `kind`, piece after piece.
    std::string readAll(sqle_agent_privatecb* agent, uint32_t kind, int* pieces) {
        // The bytes gathered so far are the next offset. Each call asks for 4 MiB and gets at most
        // 1 MiB. The empty piece that ends the loop is not counted, and the limit of 10 stops a
        // node that never reports the end.
        std::string all;
        for (*pieces = 0; *pieces < 10; ++*pieces) {
            const Read r = read(agent, kind, all.size(), 4u << 20);
            EXPECT_EQ(r.rc, 0);
            EXPECT_EQ(r.ca.sqlcode, 0);
            EXPECT_LE(r.data.size(), SQLUS_RF_MAX_READ);
            if (r.data.empty()) break;
            all += r.data;
        }
        return all;
    }

    zqtest::ScratchFolder m_scratch{"partrfproc"};
};

std::string pattern(size_t n) {
    std::string s(n, '\0');
    // The letters shift by one every 4093 bytes, so a piece repeated or out of place shows up.
    // Byte 0 is 'a', byte 1 is 'n' and byte 4093 is 'o'; the second piece, at 1048576, starts with
    // 'w' and not with 'a'.
    for (size_t i = 0; i < n; ++i) s[i] = char('a' + (i * 13 + i / 4093) % 26);
    return s;
}

TEST_F(PartRfProcess, ReadFileSAProcessReadsATemporaryFileInPiecesOfAtMost1MiB) {
    // 2621440 bytes: two pieces of 1048576 and one of 524288.
    const std::string prep = pattern(5 * SQLUS_RF_MAX_READ / 2);
    std::ofstream(base() + ".prep", std::ios::binary) << prep;
    int pieces = 0;
    // Compared inside EXPECT_TRUE so that a failure does not print megabytes of text.
    EXPECT_TRUE(readAll(&m_agent, SQLUS_RF_PREP, &pieces) == prep);
    EXPECT_EQ(pieces, 3);
    // No `.part` file was written, so the open fails on the node while the request itself still
    // goes through.
    const Read missing = read(&m_agent, SQLUS_RF_PART, 0, 100);
    EXPECT_EQ(missing.rc, 0);
    EXPECT_EQ(missing.ca.sqlcode, -3508);
}

// A second client's reads are served while the first one reads.
TEST_F(PartRfProcess, ReadFileSAProcessServesTwoClientsAtOnce) {
    const std::string prep = pattern(3 * SQLUS_RF_MAX_READ / 2);
    std::ofstream(base() + ".prep", std::ios::binary) << prep;
    // The second client works on its own copies of the control blocks, with its own handle. They
    // are declared before the thread that uses them and so outlive it.
    sqle_dbcb db = m_db;
    sqle_appcb app = m_app;
    sqle_agent_privatecb agent{};
    app.handle = 2;
    app.database = &db;
    agent.application = &app;
    agent.database = &db;
    std::string second;
    int secondPieces = 0;
    zqtest::BoundedThread other([&] { second = readAll(&agent, SQLUS_RF_PREP, &secondPieces); });
    int pieces = 0;
    const std::string first = readAll(&m_agent, SQLUS_RF_PREP, &pieces);
    // `second` is written by the other thread and may be read only after this join.
    other.join("the second client");
    EXPECT_TRUE(first == prep);
    EXPECT_TRUE(second == prep);
}

TEST_F(PartRfProcess, CleanUpSAProcessDeletesOnlyTheNodesOwnFilesNeverThePathGiven) {
    const std::string victim = m_scratch.file("victim");
    // These carry the same suffixes as the load's own files, so a sub-agent that built names from
    // the request's path would hit them.
    for (const char* s : {".prep", ".part", ".msg"}) std::ofstream(victim + s) << "keep";
    const std::string b = base();
    for (const char* s : {".prep", ".part", ".msg", ".cord"}) std::ofstream(b + s) << "load's";
    const Read other = read(&m_agent, SQLUS_RF_MSG, 0, 100, (victim + ".msg").c_str());
    EXPECT_EQ(other.ca.sqlcode, 0);
    EXPECT_TRUE(other.data.empty()) << "no load of the table on the node: nothing is read";
    partloadtest::TestPool p;
    sqlusCleanupRequest request;
    sqlusWordSection reply;
    ASSERT_EQ(request.init(p.pool), 0);
    ASSERT_EQ(reply.init(p.pool), 0);
    request.tableSpaceId = kPool;
    request.tableId = kTable;
    std::strncpy(request.path, victim.c_str(), sizeof request.path - 1);
    // Asks for all six kinds, without the SQLUS_CU_FROM_LOCATION bit (0x2).
    for (uint32_t& k : request.kinds) k = 1;
    sqlca ca{};
    ASSERT_EQ(sqlusAskSubAgent(&m_agent, p.pool, 0, SQLUS_SUB_LQ_CLEANUP, &request, &reply, &ca), 0);
    EXPECT_EQ(ca.sqlcode, 0);
    (void)reply.term();
    (void)request.term();
    EXPECT_FALSE(fs::exists(b + ".prep"));
    EXPECT_FALSE(fs::exists(b + ".part"));
    EXPECT_TRUE(fs::exists(b + ".msg")) << "no load-list entry on the node";
    EXPECT_TRUE(fs::exists(b + ".cord"));
    for (const char* s : {".prep", ".part", ".msg"}) EXPECT_TRUE(fs::exists(victim + s)) << s;
}

TEST_F(PartRfProcess, ReadFileSAProcessOfANodeKilledWithMinusNineAnswersAgainAfterARestart) {
    // One full piece and a second one of 100 bytes, hence the two pieces expected at the end.
    const std::string prep = pattern(SQLUS_RF_MAX_READ + 100);
    std::ofstream(base() + ".prep", std::ios::binary) << prep;
    // Shows that the node answers before the kill, so the failure further down comes from its end.
    ASSERT_EQ(read(&m_agent, SQLUS_RF_PREP, 0, 100).data, prep.substr(0, 100));
    const std::string service = kvt::inst::serviceNameOf("KVTT", 0, true);
    const int pid = nodePid(service);
    // A pid of 0 would make kill signal the test's own process group.
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    // kill only sends the signal; the read below must not start while the process is still going
    // down.
    ASSERT_TRUE(zqtest::waitUntil([&] { return nodePid(service) == 0; }, "the end of " + service,
                                  std::chrono::milliseconds(30000)));
    EXPECT_NE(read(&m_agent, SQLUS_RF_PREP, 0, 100).rc, 0) << "a dead node answers nothing";
    const kvtpeerstest::ProgramRun started = run("kvtstart", {"NOMSG"});
    ASSERT_EQ(started.status, 0) << started.errors;
    int pieces = 0;
    // The file lies on disk and outlasts the node, and the same client agent reads it again
    // without being set up anew.
    EXPECT_TRUE(readAll(&m_agent, SQLUS_RF_PREP, &pieces) == prep);
    EXPECT_EQ(pieces, 2);
}

}  // namespace
