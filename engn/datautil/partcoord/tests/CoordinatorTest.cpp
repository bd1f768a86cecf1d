// The coordinator's flows over three in-process nodes of the harness, with
// test kinds in the router's kind table and test sections in the group
// table, and a scripted load driver that runs the coordinator's main flow:
// a launch whose third group fails all its start replies still waits for
// the two launched groups (which end once interrupted) and answers the
// launch error; a node killed during the final sync-up gives -1229 though
// every reply that came was 0 (built as a program of its own,
// datautil_partcoord_kill_tests: a harness after a killed node's in the
// same process meets the transport's known flake); under error isolation 1 or 2 a sub-agent's
// -3005 is gathered in the coordinator's sqlca and reaches the load's only
// when more severe.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DatautilTestSupport.h"
#include "KvtEngineHarness.h"
#include "KvtTestInstall.h"
#include "LdReqDesc.h"
#include "ScratchFolder.h"
#include "boundedwait.h"
#include "partloadtestsupport.h"
#include "sectiontestclasses.h"
#include "sqleagent.h"
#include "sqloedu.h"
#include "sqloque.h"
#include "sqluNodeArray.h"
#include "sqluTableInfo.h"
#include "sqlusBDSChannel.h"
#include "sqlusCoordGroups.h"
#include "sqlusGroupKinds.h"
#include "sqlusMPPCoordinator.h"
#include "sqlusReplyDescs.h"
#include "sqlusSARouter.h"
#include "sqlusSubAgent.h"
#include "sqluint.h"
#include "sqlzkrcb.h"

extern "C" int sqlusSubAgentRouter(sqle_agent_privatecb* agent, uint32_t requestCode);

namespace {

using partloadtest::TestPool;
using sectiontest::Leaf;

constexpr uint32_t kSubs[] = {SQLUS_SUB_PREPART, SQLUS_SUB_PARTITION, SQLUS_SUB_PART_FILES, SQLUS_SUB_LOAD,
                              SQLUS_SUB_MINI_TASK, SQLUS_SUB_USER_EXIT};
constexpr int kNodes = 3;

// What the test wants of each kind on each node.
struct Behaviour {
    std::atomic<bool> start{false};      // answers a start reply first
    std::atomic<int32_t> startCode{0};
    std::atomic<int32_t> code{0};        // the final reply's SQLCODE
    std::atomic<bool> hang{false};       // waits until interrupted, then -3005
    std::atomic<bool> running{false};
    std::atomic<int> finals{0};          // final replies it came to send
};
Behaviour g_kind[13][kNodes];

int ownNode() { return sqlz_krcbp ? sqlz_krcbp->nodeNumber : -1; }

// The test kind: the request, a start reply with port 6100 + node and the
// coordinator's answer, then its final reply (with counters for the load
// and partitioning kinds) or a hang until its agent is interrupted.
struct TestKind final : sqlusSubAgent {
    Leaf request;
    sqlusLoadReplyDesc load;
    sqlusPartReplyDesc part;
    Leaf other;
    uint32_t sub = 0;
    int run() override {
        const int node = ownNode();
        if (node < 0 || node >= kNodes) return -901;
        Behaviour& b = g_kind[sub][node];
        b.running = true;
        if (b.start) {
            sqlca startCa{};
            startCa.sqlcode = b.startCode;
            sqlusPortReplyDesc port;
            sqlusPortAnswerDesc answer;
            (void)port.init(pool);
            (void)answer.init(pool);
            port.port = 6100 + node;
            int rc = channel->prepareReply(&startCa);
            if (rc == 0) rc = port.transfer(channel, SQLUS_MODE_SEND_REPLY);
            if (rc == 0) rc = channel->completeSend(1);
            if (rc == 0 && b.startCode >= 0) rc = answer.transfer(channel, SQLUS_MODE_RECEIVE_DATA);
            (void)port.term();
            (void)answer.term();
            if (rc != 0) return rc;
            if (b.startCode < 0) return b.startCode;
        }
        if (b.hang) {
            const auto end = std::chrono::steady_clock::now() + zqtest::kWaitBound;
            while (!sqleqint2(agent) && !sqleqfrc(agent) && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ca.sqlcode = -3005;
        } else {
            ca.sqlcode = b.code;
        }
        for (int i = 0; i < SQLUS_LOAD_REPLY_COUNTERS; ++i) load.counters[i] = uint64_t(node + 1) << i;
        load.finalValue = 10 + node;
        part.counters[0] = 1;
        ++b.finals;
        return 0;
    }
    int finish() override { return commonFinish(&request); }
};

int testFactory(SQLO_MEM_POOL pool, sqle_agent_privatecb* agent, const sqlusSubAgentKind* kind, sqlusSubAgent** out) {
    TestKind* k = sqlusNewSubAgent<TestKind>(pool);
    *out = k;
    if (!k) return -3011;
    k->sub = kind->subRequest;
    sqluCSection* reply = kind->subRequest == SQLUS_SUB_LOAD        ? static_cast<sqluCSection*>(&k->load)
                          : kind->subRequest == SQLUS_SUB_PARTITION ? static_cast<sqluCSection*>(&k->part)
                                                                    : static_cast<sqluCSection*>(&k->other);
    return k->commonInit(kind->threadName, pool, agent, &k->request, reply);
}

// The coordinator's sections of the test kinds.
int newRequest(sqlusMPPCoordinator* c, sqlusGroupRecord* g, sqluCSection** out) {
    if (int rc = sqlusNewSection<Leaf>(c->pool, out)) return rc;
    sectiontest::setLeaf(static_cast<Leaf*>(*out), int32_t(g->subRequest), "request");
    return 0;
}
int newLoadReply(SQLO_MEM_POOL pool, sqluCSection** out) { return sqlusNewSection<sqlusLoadReplyDesc>(pool, out); }
int newPartReply(SQLO_MEM_POOL pool, sqluCSection** out) { return sqlusNewSection<sqlusPartReplyDesc>(pool, out); }
int newLeafReply(SQLO_MEM_POOL pool, sqluCSection** out) { return sqlusNewSection<Leaf>(pool, out); }
const sqlusGroupKind kLoadKind{&newRequest, nullptr, &newLoadReply};
const sqlusGroupKind kPartKind{&newRequest, nullptr, &newPartReply};
const sqlusGroupKind kOtherKind{&newRequest, nullptr, &newLeafReply};

// What the scripted driver saw of the coordinator at the end of its flow.
struct Seen {
    int mainResult = 0;
    uint32_t groupFlags[SQLUS_GROUP_FIXED + 1] = {};
    sqlca own{};
    uint64_t counters[6] = {};
    std::vector<uint8_t> loadStatus;
};
Seen g_seen;
sqlusCoordOptions g_options;

int scriptedDriver(LdReqDesc*, sqlusMPPCoordinator* coordinator, SQLO_STATIC_DATA*) {
    coordinator->options = g_options;
    g_seen.mainResult = coordinator->coordinatorMain();
    for (int32_t i = 0; i < coordinator->groupCount && i <= SQLUS_GROUP_FIXED; ++i)
        g_seen.groupFlags[i] = coordinator->groups[i].flags;
    g_seen.own = coordinator->ownCa;
    std::memcpy(g_seen.counters, coordinator->results.counters, sizeof g_seen.counters);
    const uint8_t* t = coordinator->statusTable(SQLUS_STATUS_LOAD);
    g_seen.loadStatus.assign(t, t + size_t(kNodes) * SQLUS_STATUS_ENTRY_SIZE);
    return g_seen.mainResult;
}

[[maybe_unused]] int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class Coordinator : public testing::Test {
protected:
    void SetUp() override {
        for (auto& sub : g_kind)
            for (Behaviour& b : sub) {
                b.start = false;
                b.startCode = 0;
                b.code = 0;
                b.hang = false;
                b.running = false;
                b.finals = 0;
            }
        g_seen = Seen{};
        g_options = sqlusCoordOptions{};
        for (uint32_t s : kSubs) sqlusSetSubAgentFactory(SQLUS_REQUEST_SUBAGENT, s, &testFactory);
        sqlusSetGroupKind(SQLUS_SUB_LOAD, &kLoadKind);
        sqlusSetGroupKind(SQLUS_SUB_PARTITION, &kPartKind);
        for (uint32_t s : {SQLUS_SUB_PREPART, SQLUS_SUB_PART_FILES, SQLUS_SUB_MINI_TASK, SQLUS_SUB_USER_EXIT})
            sqlusSetGroupKind(s, &kOtherKind);
        sqlusSetCoordinatorDriver(&scriptedDriver);
        hooks.sqlusSubAgentRouter = reinterpret_cast<void*>(&sqlusSubAgentRouter);
        kvtDatautilRegister(&hooks);
        ASSERT_EQ(harness.servePartitions(), 0);
    }
    void TearDown() override {
        for (uint32_t s : kSubs) sqlusSetSubAgentFactory(SQLUS_REQUEST_SUBAGENT, s, nullptr);
        for (uint32_t s : kSubs) sqlusSetGroupKind(s, nullptr);
        sqlusSetCoordinatorDriver(nullptr);
    }
    // The load on node 0 through sqlusRunCoordinator: its result and the
    // load's sqlca; `during` runs on another thread meanwhile.
    struct Outcome {
        int result = 0;
        sqlca load{};
    };
    // Every run starts on a clean application: no failed node, no interrupt,
    // the application's next sequence (the nodes keep an interrupt of it
    // for a while). A node counted failed that the test did not kill fails
    // the test.
    Outcome runLoad(int32_t presetCode = 0, const std::function<void()>& during = nullptr, uint16_t tolerance = 0) {
        sqle_appcb& app = harness.application(0);
        std::memset(app.failedNodes, 0, sizeof app.failedNodes);
        app.failedCount = 0;
        std::atomic_ref<uint8_t>(app.interrupted).store(0);
        ++app.applicationSequence;
        for (auto& sub : g_kind)
            for (Behaviour& b : sub) b.finals = 0, b.running = false;
        const Outcome o = runOnce(presetCode, during, tolerance);
        if (!during) EXPECT_EQ(app.failedCount, 0) << "a node failed that no test killed";
        return o;
    }
    Outcome runOnce(int32_t presetCode, const std::function<void()>& during, uint16_t tolerance) {
        Outcome o;
        harness.run(
            [&](sqle_agent_privatecb*) {
                TestPool pool;
                LdReqDesc request;
                ASSERT_EQ(request.reset(pool.pool, 0), 1);
                ASSERT_EQ(request.createTableInfo(), 0);
                sqluTableInfo* info = request.tableInfo;
                ASSERT_EQ(info->newLoadNodes(), 0);
                ASSERT_EQ(info->newPartitioningNodes(), 0);
                for (int n = 0; n < kNodes; ++n) {
                    info->loadNodes->append(n);
                    info->partitioningNodes->append(n);
                }
                request.requestSqlca.sqlcode = presetCode;
                request.failureTolerance = tolerance;
                sqlu_loadapi_load_cb load{};
                SQLO_STATIC_DATA* sd = sqlo_get_static_data();
                void* const saved = sd->loadControl;
                sd->loadControl = &load;
                std::unique_ptr<zqtest::BoundedThread> side;
                if (during) side = std::make_unique<zqtest::BoundedThread>(during);
                o.result = sqlusRunCoordinator(&request, sd);
                if (side) side->join("the test's side thread");
                o.load = request.requestSqlca;
                EXPECT_EQ(load.coordinator, nullptr) << "the coordinator is gone";
                sd->loadControl = saved;
                (void)request.term();
            },
            0);
        return o;
    }
    int32_t loadStatusCode(int node) const {
        sqlca ca{};
        std::memcpy(&ca, g_seen.loadStatus.data() + size_t(node) * SQLUS_STATUS_ENTRY_SIZE + SQLUS_STATUS_SQLCA_OFFSET,
                    sizeof ca);
        return ca.sqlcode;
    }

    zqtest::KvtTestInstall install{3, {}, {}};
    zqtest::ScratchFolder scratch{"coordinator"};
    zqtest::KvtEngineHarness harness{scratch.folder("db"), 3};
    KVT_DATAUTIL_HOOKS hooks{};
};

#ifndef PARTCOORD_KILL_TESTS
// All well: load group only (0x10), the counters of the three load
// sub-agents summed into the results, 0 | 0x20000.
TEST_F(Coordinator, ALoadGroupRunsToItsFinalRepliesAndItsCountersComeBack) {
    g_options.flagsWord = 0x12;
    const Outcome o = runLoad();
    EXPECT_EQ(o.result, 0x20000);
    EXPECT_EQ(o.load.sqlcode, 0);
    EXPECT_EQ(g_seen.groupFlags[SQLUS_GROUP_LOAD] & (SQLUS_GROUP_LAUNCHED | SQLUS_GROUP_FINISHED),
              SQLUS_GROUP_LAUNCHED | SQLUS_GROUP_FINISHED);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(g_seen.counters[i], uint64_t(1 + 2 + 3) << i) << i;
    for (int n = 0; n < kNodes; ++n) EXPECT_EQ(g_kind[SQLUS_SUB_LOAD][n].finals, 1);
}

// Load and partitioning groups with start replies before their final
// replies: every sub-agent numbered and answered, then its final reply.
TEST_F(Coordinator, StartRepliesThenFinalReplies) {
    g_options.flagsWord = 0x50;
    for (int n = 0; n < kNodes; ++n) {
        g_kind[SQLUS_SUB_LOAD][n].start = true;
        g_kind[SQLUS_SUB_PARTITION][n].start = true;
    }
    datautiltest::DiagCapture diag;
    const Outcome o = runLoad();
    EXPECT_EQ(o.result, 0x20000) << diag.all();
    EXPECT_EQ(o.load.sqlcode, 0);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(g_seen.counters[i], uint64_t(1 + 2 + 3) << i) << i;
}

// Mini task (0), load (1) and partitioning (2) with start replies; every
// partitioning node fails its start with -204: the launch ends there, the
// two launched groups are interrupted and waited for, the result is -204.
TEST_F(Coordinator, ALaunchWhoseThirdGroupFailsStillSyncsTheTwoLaunchedGroups) {
    g_options.flagsWord = 0x250;
    g_kind[SQLUS_SUB_MINI_TASK][0].start = true;
    g_kind[SQLUS_SUB_MINI_TASK][0].hang = true;
    for (int n = 0; n < kNodes; ++n) {
        g_kind[SQLUS_SUB_LOAD][n].start = true;
        g_kind[SQLUS_SUB_LOAD][n].hang = true;
        g_kind[SQLUS_SUB_PARTITION][n].start = true;
        g_kind[SQLUS_SUB_PARTITION][n].startCode = -204;
    }
    datautiltest::DiagCapture diag;
    const Outcome o = runLoad(0, nullptr, 1);
    const std::string log = diag.all();
    EXPECT_EQ(g_seen.mainResult, -204) << log;
    EXPECT_EQ(o.result, int(uint32_t(-204) | 0x20000u));
    EXPECT_EQ(o.load.sqlcode, -204);
    EXPECT_NE(log.find("All partitions failed to sync up"), std::string::npos);
    EXPECT_EQ(count(log, "Interrupting all SAs"), 1);
    EXPECT_TRUE(g_seen.groupFlags[SQLUS_GROUP_MINI_TASK] & SQLUS_GROUP_FINISHED);
    EXPECT_TRUE(g_seen.groupFlags[SQLUS_GROUP_LOAD] & SQLUS_GROUP_FINISHED);
    EXPECT_FALSE(g_seen.groupFlags[SQLUS_GROUP_PARTITION] & SQLUS_GROUP_LAUNCHED) << "taken back";
    EXPECT_EQ(g_kind[SQLUS_SUB_MINI_TASK][0].finals, 1);
    for (int n = 0; n < kNodes; ++n) {
        EXPECT_EQ(g_kind[SQLUS_SUB_LOAD][n].finals, 1) << "every launched sub-agent came to its final reply";
        EXPECT_EQ(loadStatusCode(n), -3005) << n << log;
    }
}

// Error isolation: node 1's -3005 lands in the coordinator's sqlca and
// reaches the load's through the merge; a -204 of node 0 (more severe)
// wins in both. Without isolation the replies go to the load's sqlca and
// the coordinator's stays 0. (Failure tolerance 1: an error reply alone
// interrupts nobody.)
TEST_F(Coordinator, UnderIsolationAMinus3005StaysInTheCoordinatorsSqlca) {
    const struct Case {
        uint16_t isolation;
        int32_t node0, load, own;
    } cases[] = {{1, 0, -3005, -3005}, {2, 0, -3005, -3005}, {1, -204, -204, -204}, {0, 0, -3005, 0}};
    for (const Case& c : cases) {
        g_options = sqlusCoordOptions{};
        g_options.flagsWord = 0x12;
        g_options.isolation = c.isolation;
        g_kind[SQLUS_SUB_LOAD][0].code = c.node0;
        g_kind[SQLUS_SUB_LOAD][1].code = -3005;
        g_kind[SQLUS_SUB_LOAD][2].code = 0;
        datautiltest::DiagCapture diag;
        const Outcome o = runLoad(0, nullptr, 1);
        EXPECT_EQ(o.load.sqlcode, c.load) << c.isolation << " " << c.node0 << diag.all();
        EXPECT_EQ(g_seen.own.sqlcode, c.own) << c.isolation << " " << c.node0;
        EXPECT_EQ(count(diag.all(), "Interrupting all SAs"), 0);
    }
}

// The data feed of a load whose input lies on the client, served by the
// coordinator's sync-up between its receives: an empty queue is no error,
// a message of another kind is -3012 "unexpected message!", and once the
// application is interrupted the wait ends with -3005 "interrupted while
// waiting for transbuf".
struct FeedSeen {
    int empty = -1, unexpected = -1, interrupted = -1;
};
FeedSeen g_feed;
int feedDriver(LdReqDesc*, sqlusMPPCoordinator* coordinator, SQLO_STATIC_DATA*) {
    coordinator->options.flagsWord = 0x90;
    coordinator->options.clientInput = true;
    if (int rc = coordinator->prepareToLoad()) return rc;
    if (!coordinator->clientData) return -901;
    g_feed.empty = coordinator->serveDataFeed(0, 1);
    uint8_t message[SQLUS_FEED_MESSAGE_BYTES] = {};
    const uint32_t length = SQLUS_FEED_MESSAGE_BYTES - 4, kind = 7;
    std::memcpy(message, &length, 4);
    std::memcpy(message + 4, &kind, 4);
    const auto* load = static_cast<const sqlu_loadapi_load_cb*>(sqlo_get_static_data()->loadControl);
    EXPECT_EQ(load->remoteLoad, coordinator->clientData) << "recorded in the load API block";
    EXPECT_STREQ(coordinator->clientData->emptyQueueName, coordinator->feedQueue()->name) << "given to the control";
    EXPECT_EQ(sqlowque(coordinator->feedQueue(), message, 0), 0);
    g_feed.unexpected = coordinator->serveDataFeed(0, 1);
    (void)kvtAgentInterrupt(coordinator->agent->application);
    g_feed.interrupted = coordinator->serveDataFeed(0, 1);
    return 0;
}

TEST_F(Coordinator, AnInterruptWhileWaitingForClientDataEndsWithMinus3005) {
    sqlusSetCoordinatorDriver(&feedDriver);
    datautiltest::DiagCapture diag;
    const Outcome o = runLoad();
    EXPECT_EQ(o.result, 0x20000);
    EXPECT_EQ(g_feed.empty, 0);
    EXPECT_EQ(g_feed.unexpected, -3012);
    EXPECT_EQ(g_feed.interrupted, -3005);
    const std::string log = diag.all();
    EXPECT_NE(log.find("unexpected message!"), std::string::npos);
    EXPECT_NE(log.find("interrupted while waiting for transbuf -3005"), std::string::npos) << log;
}

// A load whose input lies on the client waits between the entry's calls:
// each call but the last answers 0 and keeps the coordinator (the same
// object each time); the last answers the driver's code | 0x20000 and the
// coordinator is gone.
int g_calls = 0;
std::vector<void*> g_coordinators;
int continuingDriver(LdReqDesc*, sqlusMPPCoordinator* coordinator, SQLO_STATIC_DATA* sd) {
    auto* load = static_cast<sqlu_loadapi_load_cb*>(sd->loadControl);
    g_coordinators.push_back(coordinator);
    load->arrayContinues = ++g_calls < 3 ? 1 : 0;
    return g_calls < 3 ? 0 : 5;
}

TEST_F(Coordinator, AClientDataLoadKeepsItsCoordinatorUntilItsLastCall) {
    g_calls = 0;
    g_coordinators.clear();
    sqlusSetCoordinatorDriver(&continuingDriver);
    std::vector<int> results;
    std::vector<void*> kept;
    harness.run(
        [&](sqle_agent_privatecb*) {
            TestPool pool;
            LdReqDesc request;
            ASSERT_EQ(request.reset(pool.pool, 0), 1);
            sqlu_loadapi_load_cb load{};
            SQLO_STATIC_DATA* sd = sqlo_get_static_data();
            void* const saved = sd->loadControl;
            sd->loadControl = &load;
            for (int call = 0; call < 3; ++call) {
                results.push_back(sqlusRunCoordinator(&request, sd));
                kept.push_back(load.coordinator);
            }
            sd->loadControl = saved;
            (void)request.term();
        },
        0);
    EXPECT_EQ(results, (std::vector<int>{0, 0, 5 | 0x20000}));
    ASSERT_EQ(g_coordinators.size(), 3u);
    EXPECT_EQ(g_coordinators[0], g_coordinators[1]);
    EXPECT_EQ(g_coordinators[1], g_coordinators[2]) << "the same coordinator on every call";
    EXPECT_EQ(kept[0], g_coordinators[0]);
    EXPECT_EQ(kept[1], g_coordinators[0]);
    EXPECT_EQ(kept[2], nullptr) << "freed after the last call";
}

#else
// Node 2's load sub-agent hangs and node 2 is killed meanwhile; nodes 0 and
// 1 reply 0: the load ends with -1229.
TEST_F(Coordinator, ANodeKilledDuringTheSyncUpGivesMinus1229) {
    g_options.flagsWord = 0x12;
    g_kind[SQLUS_SUB_LOAD][2].hang = true;
    datautiltest::DiagCapture diag;
    const Outcome o = runLoad(0, [&] {
        ASSERT_TRUE(zqtest::waitUntil([] { return g_kind[SQLUS_SUB_LOAD][2].running.load(); }, "node 2's sub-agent"));
        ASSERT_TRUE(zqtest::waitUntil([] { return g_kind[SQLUS_SUB_LOAD][0].finals == 1 &&
                                                  g_kind[SQLUS_SUB_LOAD][1].finals == 1; },
                                      "the replies of nodes 0 and 1"));
        harness.killNode(2);
    });
    EXPECT_EQ(o.load.sqlcode, SQLUS_RC_NODE_FAILURE) << diag.all();
    EXPECT_EQ(g_seen.mainResult, SQLUS_RC_NODE_FAILURE);
    EXPECT_EQ(loadStatusCode(0), 0);
    EXPECT_EQ(loadStatusCode(1), 0);
}

#endif

}  // namespace
