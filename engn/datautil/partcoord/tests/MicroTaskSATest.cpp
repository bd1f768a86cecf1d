// The micro task over three in-process nodes of the harness: the catalog-row
// lock held, unheld and lowered in node 0's lock table by the sub-agent's
// run; sqlusRunMicroTask from node 1 reaching the kind on node 0 through
// the router, the lock seen held there by the sub-agent's agent; a task of
// an unknown type answering success with its diagnostic; a reply of -3005
// leaving a caller's -204 alone.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "DatautilTestSupport.h"
#include "KvtEngineHarness.h"
#include "KvtTestInstall.h"
#include "ScratchFolder.h"
#include "boundedwait.h"
#include "partloadtestsupport.h"
#include "sqleagent.h"
#include "sqloedu.h"
#include "sqlp.h"
#include "sqlusMicroTaskSA.h"
#include "sqlusSARouter.h"
#include "sqluint.h"

extern "C" int sqlusSubAgentRouter(sqle_agent_privatecb* agent, uint32_t requestCode);

namespace {

using partloadtest::TestPool;

constexpr uint16_t kPool = 0, kObject = 5;
constexpr uint32_t kRow = 77;

SQLP_LOCKNAME catalogRow() {
    SQLP_LOCKNAME n{};
    n.poolId = kPool;
    n.objectId = kObject;
    n.rowId = kRow;
    n.kind = SQLP_KIND_ROW;
    return n;
}

// The mode the agent holds the catalog row in (0: none).
uint32_t heldMode(sqle_agent_privatecb* agent) {
    SQLP_LOCK_REQUEST q{};
    q.poolId = kPool;
    q.objectId = kObject;
    q.rowId = kRow;
    q.kind = SQLP_KIND_ROW;
    q.mode = SQLP_MODE_SIX;
    q.duration = SQLP_DURATION_INSTANT;
    q.mark = SQLP_REQUEST_MARK;
    return sqlplrq(agent, &q) >= 0 ? q.heldMode : 0xFFFFFFFFu;
}

std::atomic<uint32_t> g_seenMode{0xFFFFFFFFu};
std::atomic<int> g_seenNode{-1};

// After the router's run, on the sub-agent's thread: the mode its agent
// holds the catalog row in, and its node.
void observe(const sqlu_loadapi_load_cb*) {
    SQLO_STATIC_DATA* sd = sqlo_get_static_data();
    auto* agent = sd ? static_cast<sqle_agent_privatecb*>(sd->agent) : nullptr;
    if (!agent) return;
    g_seenMode = heldMode(agent);
    g_seenNode = sd->nodeNumber;
}

// A micro task kind that fails with -3005.
struct Interrupted final : sqlusSubAgent {
    sqlusMicroTaskReq request;
    sqlusMicroTaskReply reply;
    int run() override {
        ca.sqlcode = -3005;
        return 0;
    }
};
int interruptedFactory(SQLO_MEM_POOL pool, sqle_agent_privatecb* agent, const sqlusSubAgentKind* kind,
                       sqlusSubAgent** out) {
    auto* k = sqlusNewSubAgent<Interrupted>(pool);
    *out = k;
    return k ? k->commonInit(kind->threadName, pool, agent, &k->request, &k->reply) : -3011;
}

class MicroTaskSA : public testing::Test {
protected:
    void SetUp() override {
        g_seenMode = 0xFFFFFFFFu;
        g_seenNode = -1;
        hooks.sqlusSubAgentRouter = reinterpret_cast<void*>(&sqlusSubAgentRouter);
        kvtDatautilRegister(&hooks);
        ASSERT_EQ(harness.servePartitions(), 0);
    }
    void TearDown() override {
        sqlusSetSubAgentFactory(SQLUS_REQUEST_SUBAGENT, SQLUS_SUB_MICRO_TASK, &sqlusMicroTaskSAFactory);
        sqlusSetRouterObserver(nullptr);
    }
    // A task of `type` run from node 1 on node 0: the result, the reply's
    // lock state and the merged sqlca.
    struct Outcome {
        int rc = -1;
        int32_t state = -1;
        sqlca target{};
    };
    // On a clean application of node 1 (no failed node, no interrupt, its
    // next sequence); a node counted failed fails the test.
    Outcome runFromNode1(int32_t type, int32_t targetCode) {
        sqle_appcb& app = harness.application(1);
        std::memset(app.failedNodes, 0, sizeof app.failedNodes);
        app.failedCount = 0;
        std::atomic_ref<uint8_t>(app.interrupted).store(0);
        ++app.applicationSequence;
        const Outcome o = runOnceFromNode1(type, targetCode);
        EXPECT_EQ(app.failedCount, 0) << "a node failed that no test killed";
        return o;
    }
    Outcome runOnceFromNode1(int32_t type, int32_t targetCode) {
        Outcome o;
        o.target.sqlcode = targetCode;
        harness.run(
            [&](sqle_agent_privatecb* agent) {
                TestPool pool;
                sqlusMicroTaskReq request;
                sqlusMicroTaskReply reply;
                ASSERT_EQ(request.construct(pool.pool), 0);
                ASSERT_EQ(reply.construct(pool.pool), 0);
                request.taskType = type;
                request.lock = catalogRow();
                reply.lockState = -1;
                o.rc = sqlusRunMicroTask(agent, pool.pool, &request, &reply, 0, &o.target);
                o.state = reply.lockState;
                (void)request.term();
                (void)reply.term();
            },
            1);
        return o;
    }

    zqtest::KvtTestInstall install{3, {}, {}};
    zqtest::ScratchFolder scratch{"microtask"};
    zqtest::KvtEngineHarness harness{scratch.folder("db"), 3};
    KVT_DATAUTIL_HOOKS hooks{};
};

// Type 1 holds the row in U, type 2 ends the hold and lowers it to IN, a
// second type 2 finds nothing held and lowers nothing; all on node 0.
TEST_F(MicroTaskSA, HoldUnholdAndDowngradeInNodeZerosLockTable) {
    harness.run(
        [&](sqle_agent_privatecb* agent) {
            datautiltest::DiagCapture diag;
            TestPool pool;
            sqlusMicroTaskSA sa;
            sa.agent = agent;
            ASSERT_EQ(sa.request.construct(pool.pool), 0);
            ASSERT_EQ(sa.reply.construct(pool.pool), 0);
            sa.request.lock = catalogRow();
            struct Step {
                int32_t type;
                int32_t state;
                uint32_t mode;
            } steps[] = {{SQLUS_MICRO_TASK_HOLD, 1, SQLP_MODE_U},
                         {SQLUS_MICRO_TASK_UNHOLD, 1, SQLP_MODE_IN},
                         {SQLUS_MICRO_TASK_UNHOLD, 0, SQLP_MODE_IN},
                         {SQLUS_MICRO_TASK_NONE, 0, SQLP_MODE_IN}};
            for (const Step& s : steps) {
                sa.request.taskType = s.type;
                sa.reply.lockState = -1;
                if (s.type == SQLUS_MICRO_TASK_NONE) sa.reply.lockState = 0;
                EXPECT_EQ(sa.run(), 0) << s.type;
                EXPECT_EQ(sa.reply.lockState, s.state) << s.type;
                EXPECT_EQ(heldMode(agent), s.mode) << s.type;
                EXPECT_EQ(sa.ca.sqlcode, 0);
            }
            const std::string log = diag.all();
            EXPECT_NE(log.find("MicroTaskSA is running! 1"), std::string::npos);
            EXPECT_EQ(log.find("Problems"), std::string::npos) << log;
            (void)kvtLockEndUnitOfWork(agent);
            EXPECT_EQ(heldMode(agent), 0u) << "the lowered lock ends with the unit of work";
            (void)sa.request.term();
            (void)sa.reply.term();
        },
        0);
}

// From node 1: the kind runs on node 0 with the lock held by its agent when
// its run is done; type 7 answers success and writes its diagnostic.
TEST_F(MicroTaskSA, RunMicroTaskFromNode1HoldsTheLockOnNode0AndAnUnknownTypeSucceeds) {
    sqlusSetRouterObserver(&observe);
    datautiltest::DiagCapture diag;
    const Outcome held = runFromNode1(SQLUS_MICRO_TASK_HOLD, 0);
    EXPECT_EQ(held.rc, 0);
    EXPECT_EQ(held.target.sqlcode, 0);
    EXPECT_EQ(held.state, 1);
    EXPECT_EQ(g_seenNode, 0);
    EXPECT_EQ(g_seenMode, uint32_t(SQLP_MODE_U)) << "held in node 0's lock table";
    const Outcome unknown = runFromNode1(7, 0);
    EXPECT_EQ(unknown.rc, 0);
    EXPECT_EQ(unknown.target.sqlcode, 0);
    EXPECT_EQ(unknown.state, 0);
    const std::string log = diag.all();
    EXPECT_NE(log.find("Invalid micro task SA task type 7"), std::string::npos) << log;
    EXPECT_NE(log.find("MicroTaskSA is running! 7"), std::string::npos);
}

// Whether another application could take the catalog row in X on node 0
// now, without waiting.
bool rowFreeOnNode0(zqtest::KvtEngineHarness& harness) {
    bool free = false;
    harness.run(
        [&](sqle_agent_privatecb* agent) {
            SQLP_LOCK_REQUEST x{};
            x.poolId = kPool;
            x.objectId = kObject;
            x.rowId = kRow;
            x.kind = SQLP_KIND_ROW;
            x.mode = SQLP_MODE_X;
            x.duration = SQLP_DURATION_INSTANT;
            x.timeout = SQLP_WAIT_NONE;
            x.mark = SQLP_REQUEST_MARK;
            free = sqlplrq(agent, &x) == 0;
        },
        0);
    return free;
}

// The hold of one request stays on node 0 after that request's agent ended,
// held by the application; its unhold, a later request of the same
// application, lowers it and it ends with that request.
TEST_F(MicroTaskSA, AHoldOutlivesItsRequestUntilTheApplicationsUnhold) {
    ASSERT_TRUE(rowFreeOnNode0(harness));
    const Outcome held = runOnceFromNode1(SQLUS_MICRO_TASK_HOLD, 0);
    ASSERT_EQ(held.rc, 0);
    ASSERT_EQ(held.state, 1);
    EXPECT_FALSE(rowFreeOnNode0(harness)) << "the hold ended with the request that took it";
    const Outcome again = runOnceFromNode1(SQLUS_MICRO_TASK_HOLD, 0);
    EXPECT_EQ(again.state, 1) << "the application's next request finds its hold";
    const Outcome unheld = runOnceFromNode1(SQLUS_MICRO_TASK_UNHOLD, 0);
    EXPECT_EQ(unheld.rc, 0);
    EXPECT_EQ(unheld.target.sqlcode, 0);
    EXPECT_EQ(unheld.state, 1) << "the unhold found the hold and lowered it";
    // The lowered lock goes with the unhold's agent, just after its reply.
    EXPECT_TRUE(zqtest::waitUntil([&] { return rowFreeOnNode0(harness); }, "the lowered lock's end"));
}

// A reply's -3005 (severity 2) leaves a caller's -204 (severity 3) and
// replaces a caller's 0.
TEST_F(MicroTaskSA, AReplyOfMinus3005DoesNotReplaceMinus204) {
    sqlusSetSubAgentFactory(SQLUS_REQUEST_SUBAGENT, SQLUS_SUB_MICRO_TASK, &interruptedFactory);
    const Outcome kept = runFromNode1(SQLUS_MICRO_TASK_HOLD, -204);
    EXPECT_EQ(kept.rc, 0);
    EXPECT_EQ(kept.target.sqlcode, -204);
    const Outcome replaced = runFromNode1(SQLUS_MICRO_TASK_HOLD, 0);
    EXPECT_EQ(replaced.rc, 0);
    EXPECT_EQ(replaced.target.sqlcode, -3005);
}

}  // namespace
