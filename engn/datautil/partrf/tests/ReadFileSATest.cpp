// The read-file, clean-up and restart-state sub-agents on the nodes of the
// engine harness, asked from node 0 through the channel as a load query
// asks them: what each kind reads or deletes, and that the path a request
// carries never names what is read or deleted.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "DatautilTestSupport.h"
#include "KvtTestInstall.h"
#include "ScratchFolder.h"
#include "partrftestsupport.h"
#include "sqlulCtrlFileMgr.h"
#include "sqlusLQryCleanUpSA.h"
#include "sqlusLoadFiles.h"
#include "sqlusReadFileSA.h"

// Declared here so that the fixture can take its address for the hook table; no test calls it
// directly.
extern "C" int sqlusSubAgentRouter(sqle_agent_privatecb* agent, uint32_t requestCode);

namespace {

using namespace partrftest;
using partloadtest::TestPool;
namespace fs = std::filesystem;

// The default ids of every request in these tests. They are 16-bit, while the pool and table
// parameters of read() are 32-bit, so a test can also ask for ids that do not fit here.
constexpr uint16_t kPool = 3, kTable = 21;

// Each test gets its own three-node harness and scratch folder. The helpers run a lambda as an
// agent of one node: requests start on node 0, while files and load-list entries are made on the
// node that will be asked, because both belong to a node. An ASSERT inside such a lambda leaves
// only the lambda, so the test goes on with whatever the helper's result held by then.
class PartRfNodes : public testing::Test {
protected:
    void SetUp() override {
        // The entry is filled before the table is registered, and the table is registered before
        // the partitions are served, so the router is in place when the first request arrives. The
        // table is a member, which keeps its address valid for the whole test.
        hooks.sqlusSubAgentRouter = reinterpret_cast<void*>(&sqlusSubAgentRouter);
        kvtDatautilRegister(&hooks);
        ASSERT_EQ(harness.servePartitions(), 0);
    }

    // What a request brought back, copied out of the reply. The rc of -1 remains when the request
    // was never sent, for example after a failed init, and so cannot pass for a success.
    struct Read {
        int rc = -1;
        sqlca ca{};
        uint32_t bytes = 0, state = 0;
        uint32_t info[SQLUS_RF_INFO_WORDS] = {};
        std::string data;
    };
    // One read-file request to `node`.
    Read read(int32_t node, uint32_t kind, uint64_t offset, uint32_t length, const std::string& path = "",
              uint32_t pool = kPool, uint32_t table = kTable) {
        Read out;
        harness.run(
            [&](sqle_agent_privatecb* agent) {
                TestPool p;
                sqlusReadFileRequest request;
                sqlusReadFileReply reply;
                ASSERT_EQ(request.init(p.pool), 0);
                ASSERT_EQ(reply.init(p.pool), 0);
                // At most one byte less than the field is copied, so a longer path is cut and the
                // last byte stays as init() left it.
                std::strncpy(request.path, path.c_str(), sizeof request.path - 1);
                request.offset = offset;
                request.length = length;
                request.number = SQLUS_RF_QUERY_NUMBER;
                request.poolId = pool;
                request.objectId = table;
                request.fileKind = kind;
                out.rc = ask(agent, node, SQLUS_SUB_READ_FILE, request, reply, &out.ca);
                out.bytes = reply.bytesRead;
                out.state = reply.tableState;
                std::memcpy(out.info, reply.info, sizeof out.info);
                // A reply without data leaves the string empty. The copy is made before
                // reply.term() and before the pool goes out of scope, so the caller may keep the
                // result.
                if (reply.data) out.data.assign(reinterpret_cast<const char*>(reply.data), reply.bytesRead);
                (void)reply.term();
                (void)request.term();
            },
            0);
        return out;
    }
    // One clean-up request to `node`: the reply's sqlca.
    sqlca cleanUp(int32_t node, const uint32_t (&kinds)[SQLUS_CU_KINDS], const std::string& path = "") {
        sqlca ca{};
        harness.run(
            [&](sqle_agent_privatecb* agent) {
                TestPool p;
                sqlusCleanupRequest request;
                sqlusWordSection reply;
                ASSERT_EQ(request.init(p.pool), 0);
                ASSERT_EQ(reply.init(p.pool), 0);
                request.tableSpaceId = kPool;
                request.tableId = kTable;
                std::strncpy(request.path, path.c_str(), sizeof request.path - 1);
                std::memcpy(request.kinds, kinds, sizeof kinds);
                // A value other than the expected 0, so that the check after the call shows the
                // word came with the answer and was not simply left from the start.
                reply.word = 77;
                EXPECT_EQ(ask(agent, node, SQLUS_SUB_LQ_CLEANUP, request, reply, &ca), 0);
                EXPECT_EQ(reply.word, 0);
                (void)reply.term();
                (void)request.term();
            },
            0);
        return ca;
    }
    // Gives the base name of the table's load files on `node`, to which the tests append a suffix.
    // With `running` the node also gets a load-list entry and a location file; without it there is
    // only the folder, and `progress` is ignored.
    std::string baseOn(int node, bool running, const uint32_t (&progress)[SQLUS_RF_INFO_WORDS] = {}) {
        std::string base;
        harness.run([&](sqle_agent_privatecb* agent) {
            base = running ? runningLoad(agent, kPool, kTable, progress) : loadBase(agent, kPool, kTable);
        }, node);
        return base;
    }

    // The order of these members matters: the harness takes its database folder from `scratch`, so
    // it must be built after it, and being destroyed in reverse order it is gone before the folder
    // is.
    zqtest::KvtTestInstall install{3, {}, {}};
    zqtest::ScratchFolder scratch{"partrf"};
    zqtest::KvtEngineHarness harness{scratch.folder("db"), 3};
    KVT_DATAUTIL_HOOKS hooks{};
    datautiltest::DiagCapture diag;
};

using ReadFileSA = PartRfNodes;
using CleanUpSA = PartRfNodes;
using RestartStateSA = PartRfNodes;

TEST_F(ReadFileSA, TheMessageFileAtOffset0BringsTheStateAndTheLoadQueryInformationLaterOnlyBytes) {
    uint32_t progress[SQLUS_RF_INFO_WORDS] = {};
    // Every word gets its own value, 1000, 1001 and so on, so a shifted or swapped word shows up
    // and not just a missing one.
    for (uint32_t i = 0; i < SQLUS_RF_INFO_WORDS; ++i) progress[i] = 1000 + i;
    const std::string base = baseOn(1, true, progress);
    const std::string messages = pattern(3000, 1);
    writeFile(base + ".msg", messages);

    const Read first = read(1, SQLUS_RF_MSG, 0, 1000);
    ASSERT_EQ(first.rc, 0);
    EXPECT_EQ(first.ca.sqlcode, 0);
    EXPECT_EQ(first.bytes, 1000u);
    EXPECT_TRUE(first.data == messages.substr(0, 1000));
    for (uint32_t i = 0; i < SQLUS_RF_INFO_WORDS; ++i) EXPECT_EQ(first.info[i], 1000 + i) << "word " << i;
    EXPECT_EQ(first.state, 0x8u) << "the catalog of node 1 knows no such table";

    // Only 3000 - 2500 = 500 bytes remain, so the piece is shorter than the 1000 asked for, and
    // that is not an error.
    const Read later = read(1, SQLUS_RF_MSG, 2500, 1000);
    ASSERT_EQ(later.rc, 0);
    EXPECT_EQ(later.ca.sqlcode, 0);
    EXPECT_EQ(later.bytes, 500u) << "the rest of the file";
    EXPECT_TRUE(later.data == messages.substr(2500));
    // Progress words and table state come with offset 0 only. Later pieces leave both at zero,
    // although the load-list entry is still there.
    for (uint32_t w : later.info) EXPECT_EQ(w, 0u);
    EXPECT_EQ(later.state, 0u);

    // Node 2 holds no load of the table: nothing to read, no error.
    const Read none = read(2, SQLUS_RF_MSG, 0, 1000);
    EXPECT_EQ(none.rc, 0);
    EXPECT_EQ(none.ca.sqlcode, 0);
    EXPECT_EQ(none.bytes, 0u);
}

TEST_F(ReadFileSA, EachKindReadsItsFileAndAMissingOneGivesMinus3508) {
    const std::string base = baseOn(2, false);
    // The seeds differ so that the files do too: the first starts with C, the second with D.
    // Reading the wrong one would fail the comparison.
    writeFile(base + ".prep", pattern(700, 2));
    writeFile(base + ".load", pattern(700, 3));
    struct Case {
        uint32_t kind;
        uint32_t length;
        int32_t sqlcode;
        uint32_t bytes;
        const char* what;
    } cases[] = {
        {SQLUS_RF_COORD, 100, 0, 0, "the coordinator's file: nothing is read"},
        {SQLUS_RF_PREP, 100, 0, 100, "the pre-partitioning file"},
        {SQLUS_RF_PREP, 0, 0, 0, "a length of 0: an empty part 2"},
        {SQLUS_RF_PART, 100, -3508, 0, "no partitioning file"},
        {SQLUS_RF_LOAD, 100, 0, 0, "the load file without a load-list entry: nothing"},
        {SQLUS_RF_MSG, 100, 0, 0, "the message file without a load-list entry: nothing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Read r = read(2, c.kind, 0, c.length);
        // A missing file does not make the exchange fail: the return code stays 0 and -3508
        // travels in the sqlca.
        EXPECT_EQ(r.rc, 0);
        EXPECT_EQ(r.ca.sqlcode, c.sqlcode);
        EXPECT_EQ(r.bytes, c.bytes);
        // The seed is that of the .prep file, the only one here that yields bytes. A new case that
        // reads another file needs its own expected text.
        if (c.bytes) EXPECT_TRUE(r.data == pattern(700, 2).substr(0, c.bytes));
    }
}

// The path a request carries is never opened: a file of the server it
// names is not read, whatever the ids and kind.
TEST_F(ReadFileSA, APathNamingAnotherFileOfTheServerReadsNothingOfIt) {
    const std::string secret = scratch.file("secret.txt");
    writeFile(secret, "the server's own bytes");
    const std::string base = baseOn(1, false);
    // Only the .part file is made. A .prep request thus has no file of its own, and any bytes it
    // returned could only come from the path.
    writeFile(base + ".part", "partitioning messages");
    for (const std::string& path : {secret, std::string("../../../") + secret, std::string("/etc/passwd")}) {
        SCOPED_TRACE(path);
        const Read other = read(1, SQLUS_RF_PREP, 0, 4096, path);
        EXPECT_EQ(other.ca.sqlcode, -3508);
        EXPECT_EQ(other.bytes, 0u);
        const Read own = read(1, SQLUS_RF_PART, 0, 4096, path);
        EXPECT_EQ(own.ca.sqlcode, 0);
        EXPECT_EQ(own.data, "partitioning messages");
        // The low 16 bits of 0x10003 are 3, which is kPool. Were the id cut to 16 bits, the
        // request would find the .part file just read, so -3508 shows that the whole id counts.
        const Read far = read(1, SQLUS_RF_PART, 0, 4096, path, 0x10003, kTable);
        EXPECT_EQ(far.ca.sqlcode, -3508) << "ids that no table has";
    }
}

TEST_F(ReadFileSA, ALengthOver1MiBIsServedAs1MiBAndTheRestComesWithTheNextPiece) {
    const std::string base = baseOn(1, false);
    // One and a half times the limit, so two requests fetch the whole file: the first is cut by
    // the limit, the second by the end of the file.
    const std::string big = pattern(SQLUS_RF_MAX_READ + SQLUS_RF_MAX_READ / 2, 4);
    writeFile(base + ".prep", big);
    const Read first = read(1, SQLUS_RF_PREP, 0, 4 * SQLUS_RF_MAX_READ);
    ASSERT_EQ(first.ca.sqlcode, 0);
    ASSERT_EQ(first.bytes, SQLUS_RF_MAX_READ);
    EXPECT_TRUE(first.data == big.substr(0, SQLUS_RF_MAX_READ));
    // The largest 32-bit length, added to a non-zero offset, must still give just the remaining
    // half piece.
    const Read rest = read(1, SQLUS_RF_PREP, SQLUS_RF_MAX_READ, 0xFFFFFFFFu);
    ASSERT_EQ(rest.bytes, SQLUS_RF_MAX_READ / 2);
    EXPECT_TRUE(rest.data == big.substr(SQLUS_RF_MAX_READ));
    EXPECT_EQ(read(1, SQLUS_RF_PREP, big.size() + 10, 100).bytes, 0u) << "past the end";
}

// The order is also that of the text present() returns, so the expected strings of the tests must
// list the suffixes in this order.
const char* const kAll[] = {".prep", ".part", ".cord", ".msg", ".rid", ".dlr", ".load"};

void makeAll(const std::string& base) {
    for (const char* s : kAll) writeFile(base + s, s);
}
// Joins the suffixes of the files that exist: with only the .cord and .msg files left the result
// is ".cord.msg".
std::string present(const std::string& base) {
    std::string out;
    for (const char* s : kAll) out += fs::exists(base + s) ? std::string(s) : "";
    return out;
}

TEST_F(CleanUpSA, WithoutALoadListEntryOnlyThePrePartitioningAndPartitioningFilesGo) {
    const std::string base = baseOn(2, false);
    makeAll(base);
    // All six kinds are requested, yet five files stay: without a load-list entry the request
    // alone is not enough to delete them.
    const sqlca ca = cleanUp(2, {1, 1, 1, 1 | SQLUS_CU_FROM_LOCATION, 1, 1});
    EXPECT_EQ(ca.sqlcode, 0);
    EXPECT_EQ(present(base), ".cord.msg.rid.dlr.load");
}

TEST_F(CleanUpSA, WithAnEntryEachKindDeletesOnlyItsOwnFiles) {
    const std::string base = baseOn(1, true);
    // `left` names the files that survive. The fifth and the sixth kind each remove .cord; the
    // fourth removes .msg, .rid and .dlr together. The value 0xFFFFFFF0 has its lowest bit clear
    // and still deletes .prep, so a kind is not judged by that bit alone.
    struct Case {
        uint32_t kinds[SQLUS_CU_KINDS];
        const char* left;
    } cases[] = {
        {{0, 0, 0, 0, 1, 0}, ".prep.part.msg.rid.dlr.load"},
        {{0, 0, 0, 0, 0, 1}, ".prep.part.msg.rid.dlr.load"},
        {{0, 0, 0, SQLUS_CU_FROM_LOCATION, 0, 0}, ".prep.part.cord.load"},
        {{0, 0xFFFFFFF0u, 0, 0, 0, 0}, ".part.cord.msg.rid.dlr.load"},
        {{0, 0, 0, 0, 0, 0}, ".prep.part.cord.msg.rid.dlr.load"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.left);
        makeAll(base);
        // An entry is added only if none is found, so each case starts with one, whatever the
        // clean-up before it did, and no second one is created.
        harness.run([&](sqle_agent_privatecb* agent) {
            if (sqlusFindLoadEntry(agent, kPool, kTable).found) return;
            uint32_t progress[SQLUS_RF_INFO_WORDS] = {};
            (void)runningLoad(agent, kPool, kTable, progress);
        }, 1);
        EXPECT_EQ(cleanUp(1, c.kinds).sqlcode, 0);
        EXPECT_EQ(present(base), c.left);
    }
}

TEST_F(CleanUpSA, APathNamingAnotherFileOfTheServerDeletesNothingOfIt) {
    const std::string victim = scratch.file("victim");
    for (const char* s : kAll) writeFile(victim + s, "keep");
    (void)baseOn(1, true);
    // Every kind is requested and the node has an entry, so no deletion is skipped for lack of
    // one. The victim files carry the same suffixes as a load's own.
    EXPECT_EQ(cleanUp(1, {1, 1, 1, 1, 1, 1}, victim).sqlcode, 0);
    EXPECT_EQ(present(victim), ".prep.part.cord.msg.rid.dlr.load");
}

TEST_F(RestartStateSA, NoControlFileGivesMinus3508AndTheReplaceBitGivesR) {
    // Asks node 1 for the restart state, returning the state character and leaving the sqlca in
    // `ca`.
    auto ask2 = [&](sqlca* ca) {
        char state = 0;
        harness.run(
            [&](sqle_agent_privatecb* agent) {
                TestPool p;
                sqlusRestartStateRequest request;
                sqlusRestartStateReply reply;
                ASSERT_EQ(request.init(p.pool), 0);
                ASSERT_EQ(reply.init(p.pool), 0);
                request.tableSpaceId = kPool;
                request.tableId = kTable;
                reply.state = 0;
                EXPECT_EQ(ask(agent, 1, SQLUS_SUB_RESTART_STATE, request, reply, ca), 0);
                state = reply.state;
                (void)reply.term();
                (void)request.term();
            },
            0);
        return state;
    };
    // This must come before the loop, which creates the control file on node 1.
    sqlca ca{};
    (void)ask2(&ca);
    EXPECT_EQ(ca.sqlcode, -3508) << "no control file on node 1";
    // The order counts: the first pass creates the control file as new, and the second calls
    // create() with mode 2 on the same name.
    for (int replace : {1, 0}) {
        harness.run([&](sqle_agent_privatecb* agent) {
            TestPool p;
            char prefix[SQLU_NAME_SIZE] = {};
            sqluBuildLoadFileName(prefix, kPool, kTable, agent);
            fs::create_directories(fs::path(prefix).parent_path());
            sqlulCtrlFileMgr mgr;
            const std::string min = std::string(prefix) + ".min";
            ASSERT_EQ(mgr.init(p.pool, nullptr, prefix, 0, min.c_str()), 0);
            if (replace) {
                ASSERT_EQ(mgr.create(SQLUL_CTL_CREATE_NEW, kPool, kTable, 'R', 4096, 0, nullptr, nullptr, "in.del"), 0);
            } else {
                ASSERT_EQ(mgr.create(2, kPool, kTable, 'R', 0, 0, nullptr, nullptr, nullptr), 0);
            }
            // Both passes give create() an 'R', but with the bit cleared the answer is 'I'. The
            // reported state therefore follows this bit and not that character.
            ASSERT_EQ(mgr.setFlag(SQLUL_CTL_BIT_REPLACE, 1, replace), 0);
            // The file is closed before the state is asked for, so the sub-agent does not meet it
            // while this manager still has it open.
            ASSERT_EQ(mgr.close(), 0);
            ASSERT_EQ(mgr.term(), 0);
        }, 1);
        sqlca got{};
        EXPECT_EQ(ask2(&got), replace ? 'R' : 'I');
        EXPECT_EQ(got.sqlcode, 0);
    }
}

}  // namespace
