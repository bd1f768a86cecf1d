// The init sub-agent's run on a node of the harness, as a table of cases:
// a second load of a table whose partitioning lands where a first one
// holds the partitioning lock (-2038 with the lock result as its token),
// a folder as input (-3025), a load of mode 2 on node 7 that opens its
// input with the node's suffix, a restart over a table left waiting for
// one without the restart authority (-551 and its three tokens); and the
// kind reached through the router from another node.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "DatautilTestSupport.h"
#include "KvtEngineHarness.h"
#include "KvtTestInstall.h"
#include "LdReqDesc.h"
#include "ScratchFolder.h"
#include "initsatestsupport.h"
#include "sqleagent.h"
#include "sqloedu.h"
#include "boundedwait.h"
#include "kvtchannel.h"
#include "sqlk.h"
#include "sqlp.h"
#include "sqluLoadParms.h"
#include "sqluMediaSection.h"
#include "sqluMppLoad.h"
#include "sqluTableInfo.h"
#include "sqlulCtrlFileMgr.h"
#include "sqluint.h"
#include "sqlusBDSChannel.h"
#include "sqlusInitSA.h"
#include "sqlusSARouter.h"

extern "C" int sqlusSubAgentRouter(sqle_agent_privatecb* agent, uint32_t requestCode);

namespace {

using partcoordtest::FirstLoad;
using partcoordtest::kObject;
using partcoordtest::kPool;
using partcoordtest::Load;
using partcoordtest::TestPool;

constexpr int kNodes = 8;

// The control file an earlier load of the table left, its replace bit set:
// the table waits for a restart of that load.
void leaveRestartPending(sqle_agent_privatecb* agent, SQLO_MEM_POOL pool) {
    char prefix[SQLU_NAME_SIZE] = {};
    sqluBuildLoadFileName(prefix, uint16_t(kPool), uint16_t(kObject), agent);
    std::filesystem::create_directories(std::filesystem::path(prefix).parent_path());
    sqlulCtrlFileMgr mgr;
    const std::string min = std::string(prefix) + ".min";
    ASSERT_EQ(mgr.init(pool, nullptr, prefix, 0, min.c_str()), 0);
    ASSERT_EQ(mgr.create(SQLUL_CTL_CREATE_NEW, uint32_t(kPool), uint32_t(kObject), 'R', 4096, 0, nullptr, nullptr,
                         "in.del"),
              0);
    ASSERT_EQ(mgr.setFlag(SQLUL_CTL_BIT_REPLACE, 1, 1), 0);
    ASSERT_EQ(mgr.close(), 0);
    ASSERT_EQ(mgr.term(), 0);
}

class InitSARun : public testing::Test {
protected:
    void TearDown() override { sqlusSetSubAgentFactory(SQLUS_REQUEST_INIT, SQLUS_SUB_INIT, &sqlusInitSAFactory); }

    // An init request for the partitioning resource sent from node 0 to
    // `node` through the router: the reply's sqlca and resources.
    struct Reply {
        int rc = -1;
        sqlca ca{};
        uint32_t resources = 0xFFFFFFFFu;
    };
    Reply sendInit(int node, int from = 0) {
        Reply r;
        harness.run(
            [&](sqle_agent_privatecb* agent) {
                TestPool pool;
                Load load(pool.pool);
                for (int n = 0; n < kNodes; ++n) load.request.tableInfo->partitioningNodes->append(n);
                sqlusInitReqDesc request;
                sqlusInitReplyDesc reply;
                ASSERT_EQ(request.init(pool.pool), 0);
                ASSERT_EQ(reply.init(pool.pool), 0);
                request.loadRequest = &load.request;
                request.resources = SQLUS_RESOURCE_PARTITIONING;
                sqlusBDSChannel channel;
                r.rc = channel.init(pool.pool, agent, nullptr);
                if (r.rc == 0) r.rc = channel.create(SQLUS_REQUEST_INIT, SQLUS_SUB_INIT, 1, uint32_t(node), nullptr, nullptr);
                if (r.rc == 0) r.rc = request.transfer(&channel, SQLUS_MODE_SEND_DATA);
                if (r.rc == 0) r.rc = channel.sendRequest();
                sqluCSection* slots[1] = {&reply};
                if (r.rc == 0)
                    r.rc = channel.receive(slots, SQLUS_RECEIVE_ALL | SQLUS_RECEIVE_NO_WORD16 | SQLUS_RECEIVE_NO_FAILED_LIST,
                                           nullptr, &r.ca, nullptr, nullptr);
                r.resources = reply.resources;
                (void)channel.term();
                request.loadRequest = nullptr;
                (void)request.term();
                (void)reply.term();
            },
            from);
        return r;
    }

    struct Case {
        const char* name;
        uint32_t resources;
        uint16_t mode;
        const char* input;    // under the scratch folder ("" none)
        bool restartPending;  // an earlier load's control file
        char accessKind;      // the catalog side's restart authority mark
        bool firstLoad;       // another load holds the partitioning lock here
        int rc;
        int32_t sqlcode;
        const char* tokens;   // the sqlca's tokens, 0xFF between them
        const char* diag;     // in the diagnostic log
        uint32_t obtained;    // the reply's resources
        const char* opened;   // the input name after the run
    };

    void runCase(const Case& c, int node) {
        std::unique_ptr<FirstLoad> first;
        if (c.firstLoad) first = std::make_unique<FirstLoad>(harness.database(node), node);
        datautiltest::DiagCapture diag;
        harness.run(
            [&](sqle_agent_privatecb* agent) {
                TestPool pool;
                if (c.restartPending) leaveRestartPending(agent, pool.pool);
                Load load(pool.pool);
                load.mpp.mode = c.mode;
                load.request.tableInfo->accessKind = c.accessKind;
                load.request.action = c.restartPending ? ' ' : 'I';
                load.request.homeNode = int16_t(node);
                for (int n = 0; n < kNodes; ++n) {
                    load.request.tableInfo->loadNodes->append(n);
                    load.request.tableInfo->partitioningNodes->append(n);
                }
                if (c.input[0]) load.names(scratch.path().string() + "/" + c.input);
                sqlusInitSA sa;
                sa.agent = agent;
                ASSERT_EQ(sa.request.init(pool.pool), 0);
                ASSERT_EQ(sa.reply.init(pool.pool), 0);
                sa.request.loadRequest = &load.request;
                sa.request.resources = c.resources;
                sa.request.homeNode = node;
                EXPECT_EQ(sa.run(), c.rc) << c.name;
                EXPECT_EQ(sa.ca.sqlcode, c.sqlcode) << c.name;
                if (c.tokens)
                    EXPECT_EQ(std::string(sa.ca.sqlerrmc, size_t(sa.ca.sqlerrml)), c.tokens) << c.name;
                EXPECT_EQ(sa.reply.resources, c.obtained) << c.name;
                if (c.opened) EXPECT_EQ(load.name(), scratch.path().string() + "/" + c.opened) << c.name;
                if (c.diag) EXPECT_NE(diag.all().find(c.diag), std::string::npos) << c.name << "\n" << diag.all();
                // What a node took it gives back at the load's end.
                (void)sqluUnholdLocks(agent);
                (void)kvtLockEndUnitOfWork(agent);
                agent->utilityState = SQLE_UTILITY_NONE;
                sa.request.loadRequest = nullptr;
                (void)sa.request.term();
                (void)sa.reply.term();
                char prefix[SQLU_NAME_SIZE] = {};
                sqluBuildLoadFileName(prefix, uint16_t(kPool), uint16_t(kObject), agent);
                for (const char* s : {".CT1", ".CT2", ".min"}) std::filesystem::remove(std::string(prefix) + s);
            },
            node);
    }

    KVT_DATAUTIL_HOOKS hooks{};
    zqtest::KvtTestInstall install{kNodes, {}, {}};
    zqtest::ScratchFolder scratch{"initsarun"};
    zqtest::KvtEngineHarness harness{scratch.folder("db"), kNodes};
};

TEST_F(InitSARun, LocksInputsAndAuthorityOnNode7) {
    std::ofstream(scratch.file("data.del.007")) << "7,7\n";
    std::ofstream(scratch.file("whole.del")) << "1,1\n";
    (void)scratch.folder("indir");
    (void)scratch.folder("indir.007");
    const std::string refusal = std::to_string(int(SQLP_LOCK_TIMEOUT));
    const Case cases[] = {
        {"a second load partitioning where the first one does", SQLUS_RESOURCE_PARTITIONING, 0, "", false, 'I', true,
         -2038, -2038, refusal.c_str(), "Failed to lock partitioning resource.",
         SQLUS_RES_PARTITIONS, nullptr},
        {"the first load alone partitions", SQLUS_RESOURCE_PARTITIONING, 0, "", false, 'I', false, 0, 0, nullptr,
         "Init SA is running! 2", SQLUS_RES_PARTITIONS | SQLUS_RES_PART_LOCKED, nullptr},
        {"a folder as the node's part of the input", SQLUS_RESOURCE_LOADING, 2, "indir", false, 'I', false, -3025,
         -3025, nullptr, "Input media is a directory", SQLUS_RES_LOADS, "indir.007"},
        {"a folder as the input the coordinator's node splits", SQLUS_RESOURCE_PREPART, 0, "indir", false, 'I', false,
         -3025, -3025, nullptr, "Input media is a directory", SQLUS_RES_PREPARTITIONS, "indir"},
        {"a file the coordinator's node splits", SQLUS_RESOURCE_PREPART, 0, "whole.del", false, 'I', false, 0, 0,
         nullptr, nullptr, SQLUS_RES_PREPARTITIONS | SQLUS_RES_PREPART_LOCKED, "whole.del"},
        {"mode 2 opens the node's part of data.del", SQLUS_RESOURCE_LOADING, 2, "data.del", false, 'I', false, 0, 0,
         nullptr, nullptr, SQLUS_RES_LOADS | SQLUS_RES_LOAD_ACQUIRED, "data.del.007"},
        {"mode 0 reads the whole input elsewhere", SQLUS_RESOURCE_LOADING, 0, "whole.del", false, 'I', false, 0, 0,
         nullptr, nullptr, SQLUS_RES_LOADS | SQLUS_RES_LOAD_ACQUIRED, "whole.del"},
        {"a restart without the restart authority", SQLUS_RESOURCE_LOADING, 2, "data.del", true, 'I', false, -551,
         -551, "LOADER\xff" "DELETE\xff" "KVTOWNER.SALES", "Insufficient load authority.", 0, "data.del"},
        {"a restart with it", SQLUS_RESOURCE_LOADING, 2, "data.del", true, 'R', false, 0, 0, nullptr, nullptr,
         SQLUS_RES_LOADS | SQLUS_RES_LOAD_ACQUIRED, "data.del.007"},
    };
    for (const Case& c : cases) runCase(c, 7);
}

// Through the router from node 0: the kind on node 7 refuses a second
// load there with -2038 in the reply's sqlca, and takes the lock of a load
// that is alone.
TEST_F(InitSARun, TheKindOnNode7AnswersThroughTheRouter) {
    hooks.sqlusSubAgentRouter = reinterpret_cast<void*>(&sqlusSubAgentRouter);
    kvtDatautilRegister(&hooks);
    ASSERT_EQ(harness.servePartitions(), 0);
    {
        FirstLoad first(harness.database(7), 7);
        const Reply refused = sendInit(7);
        EXPECT_EQ(refused.rc, 0);
        EXPECT_EQ(refused.ca.sqlcode, -2038);
        EXPECT_EQ(std::string(refused.ca.sqlerrmc, size_t(refused.ca.sqlerrml)),
                  std::to_string(int(SQLP_LOCK_TIMEOUT)));
        EXPECT_EQ(refused.resources, SQLUS_RES_PARTITIONS);
    }
    const Reply alone = sendInit(7);
    EXPECT_EQ(alone.rc, 0);
    EXPECT_EQ(alone.ca.sqlcode, 0);
    EXPECT_EQ(alone.resources, SQLUS_RES_PARTITIONS | SQLUS_RES_PART_LOCKED);
}

// The load's end on a node, a request of its own as the load's last step:
// the locks its utility entry marks held there are given back; the reply
// is its sqlca and the state word 0.
constexpr uint32_t kLoadEndCode = 0x7F000248u;

int loadEndEntry(sqle_agent_privatecb* agent, uint32_t) {
    uint8_t header[SQLKD_REPLY_HEADER_SIZE] = {};
    const uint32_t one = 1;
    std::memcpy(header, &one, 4);
    sqlca ca{};
    ca.sqlcode = sqluUnholdLocks(agent);
    kvtSqlcaToBytes(&ca, header + SQLKD_REPLY_SQLCA_OFFSET);
    uint32_t state = 0;
    SQLKD_DATA_ARRAY array{1, {{4, &state}}};
    sqlkdRqstRplyFmt f{};
    f.transport = agent->partTransport;
    f.header = header;
    f.data = &array;
    return sqlkdSendReply(&f);
}

// Sends the load's end to `node` as `agent`'s application: the reply's SQL code.
int32_t endLoadOn(sqle_agent_privatecb* agent, int node) {
    void* block = nullptr;
    if (sqlkdini(&block, nullptr, agent) != 0) return -1;
    uint8_t header[SQLKD_REQUEST_HEADER_SIZE] = {};
    std::memcpy(header, &kLoadEndCode, 4);
    (void)sqleBuildBDSUniqueId(agent, header + 4);
    std::memcpy(header + SQLKD_APPLICATION_ID_OFFSET, reinterpret_cast<const uint8_t*>(agent->application) + 24,
                SQLKD_APPLICATION_ID_SIZE);
    uint32_t none = 0;
    SQLKD_DATA_ARRAY out{1, {{4, &none}}};
    sqlkdRqstRplyFmt f{};
    f.targetKind = SQLKD_TARGET_NODE;
    f.targetNode = uint32_t(node);
    f.targetCount = 1;
    f.transport = block;
    f.header = header;
    f.data = &out;
    int32_t sqlcode = -1;
    if (sqlkdDispatchRequest(&f, agent->application) == 0) {
        uint8_t reply[SQLKD_REPLY_HEADER_SIZE] = {};
        uint32_t state = 1;
        SQLKD_DATA_ARRAY in{1, {{4, &state}}};
        sqlkdRqstRplyFmt r{};
        r.targetKind = SQLKD_TARGET_NODE;
        r.targetNode = uint32_t(node);
        r.transport = block;
        r.header = reply;
        r.data = &in;
        if (sqlkdReceiveReply(&r) == 0) {
            sqlca ca{};
            kvtSqlcaFromBytes(reply + SQLKD_REPLY_SQLCA_OFFSET, &ca);
            sqlcode = ca.sqlcode;
        }
    }
    (void)sqlkdtrm(&block, 1);
    return sqlcode;
}

// The partitioning lock that node 0's load took on node 7 in one request
// stays there after it: node 1's load is refused with -2038 in a request of
// its own until the first load's end on node 7 gives the lock back.
TEST_F(InitSARun, TheLockOfOneRequestRefusesAnotherLoadUntilTheLoadEnds) {
    hooks.sqlusSubAgentRouter = reinterpret_cast<void*>(&sqlusSubAgentRouter);
    kvtDatautilRegister(&hooks);
    ASSERT_EQ(kvtPartRegisterRequest(kLoadEndCode, &loadEndEntry), 0);
    ASSERT_EQ(harness.servePartitions(), 0);
    const Reply first = sendInit(7, 0);
    ASSERT_EQ(first.ca.sqlcode, 0);
    ASSERT_EQ(first.resources, SQLUS_RES_PARTITIONS | SQLUS_RES_PART_LOCKED);
    const Reply second = sendInit(7, 1);
    EXPECT_EQ(second.rc, 0);
    EXPECT_EQ(second.ca.sqlcode, -2038) << "the first load's lock ended with its request";
    EXPECT_EQ(second.resources, SQLUS_RES_PARTITIONS);
    harness.run([&](sqle_agent_privatecb* agent) { EXPECT_EQ(endLoadOn(agent, 7), 0); }, 0);
    // The lock goes with the end request's agent, just after its reply.
    Reply after;
    EXPECT_TRUE(zqtest::waitUntil([&] { return (after = sendInit(7, 1)).ca.sqlcode == 0; },
                                  "the first load's end giving its lock back", std::chrono::milliseconds(30000)));
    EXPECT_EQ(after.resources, SQLUS_RES_PARTITIONS | SQLUS_RES_PART_LOCKED);
    (void)kvtPartRegisterRequest(kLoadEndCode, nullptr);
}

}  // namespace
