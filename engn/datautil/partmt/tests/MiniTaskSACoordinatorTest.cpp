// The coordinator's side of the mini task over three in-process nodes of
// the harness: the real mini task kind on the coordinator's node beside a
// test load kind that holds its final reply until the test lets it go. The
// coordinator connects to the mini task's port after the launch and sends
// its end message only once the load group finished; the mini task's final
// reply then completes the sync-up.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "DatautilTestSupport.h"
#include "KvtEngineHarness.h"
#include "KvtTestInstall.h"
#include "LdReqDesc.h"
#include "ScratchFolder.h"
#include "boundedwait.h"
#include "loopbackports.h"
#include "partloadtestsupport.h"
#include "sectiontestclasses.h"
#include "sqleagent.h"
#include "sqlusCoordGroups.h"
#include "sqlusFlagsWord.h"
#include "sqlusGroupKinds.h"
#include "sqlusMPPCoordinator.h"
#include "sqlusMiniTaskLink.h"
#include "sqlusMiniTaskSA.h"
#include "sqlusReplyDescs.h"
#include "sqlusSARouter.h"
#include "sqluTableInfo.h"

extern "C" int sqlusSubAgentRouter(sqle_agent_privatecb* agent, uint32_t requestCode);

namespace {

using partloadtest::TestPool;
using sectiontest::Leaf;
using Clock = std::chrono::steady_clock;

constexpr int kNodes = 3;
std::atomic<bool> g_release{false};
std::atomic<int> g_loadsRunning{0};
std::atomic<int64_t> g_releasedAt{0}, g_miniTaskEndedAt{0};
std::atomic<int> g_miniTasksEnded{0};

int64_t now() { return Clock::now().time_since_epoch().count(); }

// The load kind: its final reply once the test lets it go.
struct HeldLoad final : sqlusSubAgent {
    Leaf request;
    sqlusLoadReplyDesc load;
    int run() override {
        ++g_loadsRunning;
        const auto end = Clock::now() + zqtest::kWaitBound;
        while (!g_release && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return 0;
    }
    int finish() override { return commonFinish(&request); }
};

int heldLoadFactory(SQLO_MEM_POOL pool, sqle_agent_privatecb* agent, const sqlusSubAgentKind* kind,
                    sqlusSubAgent** out) {
    HeldLoad* k = sqlusNewSubAgent<HeldLoad>(pool);
    *out = k;
    if (!k) return -3011;
    return k->commonInit(kind->threadName, pool, agent, &k->request, &k->load);
}

int newLoadRequest(sqlusMPPCoordinator* c, sqlusGroupRecord*, sqluCSection** out) {
    return sqlusNewSection<Leaf>(c->pool, out);
}
const sqlusGroupKind kLoadKind{&newLoadRequest, nullptr, &sqlusNewSection<sqlusLoadReplyDesc>};

// The real mini task, its router call marked on its thread; at the call's
// end the observer notes when the mini task ended.
thread_local bool t_miniTask = false;
int miniTaskFactory(SQLO_MEM_POOL pool, sqle_agent_privatecb* agent, const sqlusSubAgentKind* kind,
                    sqlusSubAgent** out) {
    t_miniTask = true;
    return sqlusMiniTaskSAFactory(pool, agent, kind, out);
}
void observe(const sqlu_loadapi_load_cb*) {
    if (!t_miniTask) return;
    t_miniTask = false;
    g_miniTaskEndedAt = now();
    ++g_miniTasksEnded;
}

sqlusCoordOptions g_options;
int g_mainResult = 0;

int scriptedDriver(LdReqDesc*, sqlusMPPCoordinator* coordinator, SQLO_STATIC_DATA*) {
    coordinator->options = g_options;
    g_mainResult = coordinator->coordinatorMain();
    return g_mainResult;
}

class MiniTaskSACoordinator : public testing::Test {
protected:
    void SetUp() override {
        g_release = false;
        g_loadsRunning = 0;
        g_releasedAt = g_miniTaskEndedAt = 0;
        g_miniTasksEnded = 0;
        sqlusSetSubAgentFactory(SQLUS_REQUEST_SUBAGENT, SQLUS_SUB_LOAD, &heldLoadFactory);
        sqlusSetSubAgentFactory(SQLUS_REQUEST_SUBAGENT, SQLUS_SUB_MINI_TASK, &miniTaskFactory);
        sqlusSetGroupKind(SQLUS_SUB_LOAD, &kLoadKind);
        sqlusSetRouterObserver(&observe);
        sqlusSetCoordinatorDriver(&scriptedDriver);
        hooks.sqlusSubAgentRouter = reinterpret_cast<void*>(&sqlusSubAgentRouter);
        kvtDatautilRegister(&hooks);
        ASSERT_EQ(harness.servePartitions(), 0);
    }
    void TearDown() override {
        sqlusSetSubAgentFactory(SQLUS_REQUEST_SUBAGENT, SQLUS_SUB_LOAD, nullptr);
        sqlusSetSubAgentFactory(SQLUS_REQUEST_SUBAGENT, SQLUS_SUB_MINI_TASK, &sqlusMiniTaskSAFactory);
        sqlusSetGroupKind(SQLUS_SUB_LOAD, nullptr);
        sqlusSetRouterObserver(nullptr);
        sqlusSetCoordinatorDriver(nullptr);
    }

    zqtest::KvtTestInstall install{3, {}, {}};
    zqtest::ScratchFolder scratch{"minitaskcoord"};
    zqtest::KvtEngineHarness harness{scratch.folder("db"), 3};
    KVT_DATAUTIL_HOOKS hooks{};
    datautiltest::DiagCapture diag;
};

TEST_F(MiniTaskSACoordinator, TheEndMessageGoesOnceEveryOtherGroupFinished) {
    const unsigned low = zqtest::freePortRange(8);
    ASSERT_NE(low, 0u);
    g_options.flagsWord = SQLUS_PHASE_MINI_TASK | SQLUS_PHASE_LOAD | 2;
    g_options.portRange[0] = uint16_t(low);
    g_options.portRange[1] = uint16_t(low + 7);
    int result = 0;
    sqlca load{};
    bool endedEarly = true;
    harness.run(
        [&](sqle_agent_privatecb*) {
            TestPool pool;
            LdReqDesc request;
            ASSERT_EQ(request.reset(pool.pool, 0), 1);
            ASSERT_EQ(request.createTableInfo(), 0);
            sqluTableInfo* info = request.tableInfo;
            ASSERT_EQ(info->newLoadNodes(), 0);
            ASSERT_EQ(info->newPartitioningNodes(), 0);
            for (int n = 0; n < kNodes; ++n) info->loadNodes->append(n), info->partitioningNodes->append(n);
            sqlu_loadapi_load_cb area{};
            SQLO_STATIC_DATA* sd = sqlo_get_static_data();
            void* const saved = sd->loadControl;
            sd->loadControl = &area;
            zqtest::BoundedThread side([&] {
                EXPECT_TRUE(zqtest::waitUntil([] { return g_loadsRunning == kNodes; }, "the three loads"));
                // The mini task must still serve while the loads run.
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                endedEarly = g_miniTasksEnded != 0;
                g_releasedAt = now();
                g_release = true;
            });
            result = sqlusRunCoordinator(&request, sd);
            side.join("the test's side thread");
            load = request.requestSqlca;
            sd->loadControl = saved;
            (void)request.term();
        },
        0);
    EXPECT_EQ(result, 0x20000) << diag.all();
    EXPECT_EQ(load.sqlcode, 0);
    EXPECT_EQ(g_mainResult, 0);
    EXPECT_FALSE(endedEarly) << "no end message while the load group ran";
    EXPECT_EQ(g_miniTasksEnded, 1);
    EXPECT_GT(g_miniTaskEndedAt.load(), g_releasedAt.load());
}

}  // namespace

namespace {

// The mini task's request brings the load's data-socket secret, which its
// listener then expects from every peer; the load's own is never zero.
TEST(MiniTaskSARequest, CarriesTheLoadsDataSecret) {
    TestPool pool;
    sqlusMPPCoordinator coordinator;
    coordinator.pool = pool.pool;
    for (size_t i = 0; i < sizeof coordinator.dataSecret; ++i) coordinator.dataSecret[i] = uint8_t(0xA0 + i);
    const sqlusGroupKind* kind = sqlusFindGroupKind(SQLUS_SUB_MINI_TASK);
    ASSERT_NE(kind, nullptr);
    sqlusGroupRecord group;
    sqluCSection* section = nullptr;
    ASSERT_EQ(kind->newRequest(&coordinator, &group, &section), 0);
    const auto* request = static_cast<const sqlusMiniTaskReq*>(section);
    EXPECT_EQ(std::memcmp(request->secret, coordinator.dataSecret, sizeof request->secret), 0);
    EXPECT_EQ(sqlusFreeSection(section), 0);
    EXPECT_EQ(sqlusMiniTaskTerm(&coordinator), 0);
}

}  // namespace
