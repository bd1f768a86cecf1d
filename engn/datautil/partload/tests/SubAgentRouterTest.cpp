// The sub-agent router between three in-process nodes of the harness: the
// engine's hook table reaches datautil's router; test kinds installed in
// the kind table answer with their thread name and node; the pairs the
// table rejects, kinds not built yet and a run that failed answer with the
// router's sqlca; the agent's relational control block is released in its
// order before a sub-agent is built.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "DatautilTestSupport.h"
#include "KvtEngineHarness.h"
#include "KvtTestInstall.h"
#include "ScratchFolder.h"
#include "partloadtestsupport.h"
#include "sectiontestclasses.h"
#include "sqloedu.h"
#include "sqloenv.h"
#include "sqlrr.h"
#include "sqlusBDSChannel.h"
#include "sqlusSARouter.h"
#include "sqlusSubAgent.h"
#include "sqluint.h"
#include "sqlzkrcb.h"

extern "C" int sqlusSubAgentRouter(sqle_agent_privatecb* agent, uint32_t requestCode);

namespace {

using partloadtest::TestPool;
using sectiontest::Leaf;

constexpr const char* kLoadId = "77.2026-12-30-08.00.00.000000.0 (-1;-1)";

// What the test kinds saw, by thread name.
struct Seen {
    std::string loadId;
    bool current = false;
    int32_t request = 0;
};
std::mutex g_mutex;
std::map<std::string, Seen> g_seen;
std::vector<int> g_results;
int g_nonZeroAreas = 0;

// A kind: the request's number, then a reply of its thread name and node;
// the request number 204 puts -204 into its sqlca and fails its run.
struct TestKind final : sqlusSubAgent {
    Leaf request, reply;
    int run() override {
        const int node = sqlz_krcbp ? sqlz_krcbp->nodeNumber : -1;
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            const char* id = sqluCurrentLoadId();
            g_seen[threadName] = {id ? id : "", staticData && staticData->currentSubAgent == this, request.number};
        }
        sqluReportErrToDiag("test kind ran", request.number, 0, __LINE__, "SubAgentRouterTest");
        sectiontest::setLeaf(&reply, node, threadName);
        result = 5;
        if (request.number == 204) {
            ca.sqlcode = -204;
            return -3011;
        }
        return 0;
    }
    int finish() override { return commonFinish(&request); }
};

int testFactory(SQLO_MEM_POOL pool, sqle_agent_privatecb* agent, const sqlusSubAgentKind* kind, sqlusSubAgent** out) {
    TestKind* k = sqlusNewSubAgent<TestKind>(pool);
    *out = k;
    if (!k) return -3011;
    return k->commonInit(kind->threadName, pool, agent, &k->request, &k->reply);
}

int routerHook(sqle_agent_privatecb* agent, uint32_t code) {
    const int result = sqlusSubAgentRouter(agent, code);
    std::lock_guard<std::mutex> lock(g_mutex);
    g_results.push_back(result);
    return result;
}

void observe(const sqlu_loadapi_load_cb* area) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(area);
    for (size_t i = 0; i < sizeof *area; ++i)
        if (bytes[i]) {
            std::lock_guard<std::mutex> lock(g_mutex);
            ++g_nonZeroAreas;
            return;
        }
}

struct Pair {
    uint32_t code, type;
    const char* name;
};
const Pair kPairs[SQLUS_SUBAGENT_KINDS] = {
    {0x80000038, 1, "kvtlcata"}, {0x80000039, 2, "kvtlflrd"},  {0x80000039, 3, "kvtlpprt"},
    {0x80000039, 4, "kvtlpart"}, {0x80000039, 5, "kvtlmjqz"},  {0x80000039, 7, "kvtlload"},
    {0x80000039, 8, "kvtlrdfl"}, {0x80000039, 9, "kvtllqcl"},  {0x80000039, 10, "kvtlmitk"},
    {0x80000039, 11, "kvtlurex"}, {0x80000039, 12, "kvtlmctk"}, {0x8000003A, 6, "kvtlinit"},
};

class SubAgentRouter : public testing::Test {
protected:
    void SetUp() override {
        for (const Pair& p : kPairs) sqlusSetSubAgentFactory(p.code, p.type, &testFactory);
        sqlusSetRouterObserver(&observe);
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            g_seen.clear();
            g_results.clear();
            g_nonZeroAreas = 0;
        }
        hooks.sqlusSubAgentRouter = reinterpret_cast<void*>(&routerHook);
        kvtDatautilRegister(&hooks);
        ASSERT_EQ(harness.servePartitions(), 0);
    }
    void TearDown() override {
        for (const Pair& p : kPairs) sqlusSetSubAgentFactory(p.code, p.type, nullptr);
        sqlusSetRouterObserver(nullptr);
    }
    // One request from node 0 to `node` with a request section `number`:
    // the merged sqlca and the reply section.
    struct Answer {
        sqlca ca;
        int32_t number;
        std::string text;
        int rc;
    };
    Answer ask(uint32_t code, uint32_t type, int node, int32_t number) {
        Answer a{};
        harness.run(
            [&](sqle_agent_privatecb* agent) {
                char id[SQLUS_LOAD_ID_SIZE] = {};
                std::strncpy(id, kLoadId, sizeof id - 1);
                sqlo_get_static_data()->loadId = id;
                TestPool pool;
                sqlusBDSChannel channel;
                Leaf request, reply;
                (void)request.init(pool.pool);
                (void)reply.init(pool.pool);
                reply.number = -1;
                sectiontest::setLeaf(&request, number, "req");
                a.rc = channel.init(pool.pool, agent, nullptr);
                if (a.rc == 0) a.rc = channel.create(code, type, 1, uint32_t(node), nullptr, nullptr);
                if (a.rc == 0) a.rc = request.transfer(&channel, SQLUS_MODE_SEND_DATA);
                if (a.rc == 0) a.rc = channel.sendRequest();
                sqluCSection* slots[1] = {&reply};
                if (a.rc == 0) a.rc = channel.receive(slots, SQLUS_RECEIVE_ALL, nullptr, &a.ca, nullptr, nullptr);
                a.number = reply.number;
                a.text = reply.text;
                (void)channel.term();
                (void)request.term();
                (void)reply.term();
                sqlo_get_static_data()->loadId = nullptr;
            },
            0);
        return a;
    }

    zqtest::KvtTestInstall install{3, {}, {}};
    zqtest::ScratchFolder scratch{"sarouter"};
    zqtest::KvtEngineHarness harness{scratch.folder("db"), 3};
    KVT_DATAUTIL_HOOKS hooks{};
};

// The twelve pairs each reach their kind with its thread name, on the node
// asked, under the coordinator's load id, as the thread's current
// sub-agent; the router answers the kind's result, and leaves the thread's
// load API block zero.
TEST_F(SubAgentRouter, TheTwelvePairsReachTheirKindsWithTheirThreadNames) {
    datautiltest::DiagCapture diag;
    for (size_t i = 0; i < SQLUS_SUBAGENT_KINDS; ++i) {
        const Pair& p = kPairs[i];
        const int node = int(i % 3);
        const Answer a = ask(p.code, p.type, node, int32_t(100 + i));
        ASSERT_EQ(a.rc, 0) << p.name;
        EXPECT_EQ(a.ca.sqlcode, 0) << p.name;
        EXPECT_EQ(a.text, p.name);
        EXPECT_EQ(a.number, node) << p.name << " ran on the node asked";
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    ASSERT_EQ(g_seen.size(), size_t(SQLUS_SUBAGENT_KINDS));
    for (size_t i = 0; i < SQLUS_SUBAGENT_KINDS; ++i) {
        const Seen& s = g_seen[kPairs[i].name];
        EXPECT_EQ(s.loadId, kLoadId) << kPairs[i].name;
        EXPECT_TRUE(s.current) << kPairs[i].name;
        EXPECT_EQ(s.request, int32_t(100 + i)) << "the request section reached the kind";
    }
    EXPECT_EQ(g_results, std::vector<int>(SQLUS_SUBAGENT_KINDS, 5));
    EXPECT_EQ(g_nonZeroAreas, 0);
    const std::string log = diag.all();
    EXPECT_NE(log.find(std::string("LOADID: ") + kLoadId + "\n  test kind ran 100"), std::string::npos)
        << "a sub-agent logs under the coordinator's load id";
}

// Pairs the table rejects and an unknown code get the error reply: the
// router's sqlca, nothing for the reply section; the router answers 0.
TEST_F(SubAgentRouter, RejectedPairsAndUnknownCodesGetTheErrorReply) {
    datautiltest::DiagCapture diag;
    // A code of no kind, routed to the router as the engine routes its three.
    ASSERT_EQ(kvtPartRegisterRequest(0x80000040, &routerHook), 0);
    const struct {
        uint32_t code, type;
        const char* text;
    } cases[] = {{0x80000039, 6, "Unexpected sub-request type!"},
                 {0x80000039, 1, "Unexpected sub-request type!"},
                 {0x80000038, 2, "Unexpected sub-request type!"},
                 {0x80000039, 13, "Unexpected sub-request type!"},
                 {0x80000040, 1, "Unexpected request type!"}};
    for (const auto& c : cases) {
        const Answer a = ask(c.code, c.type, 1, 7);
        ASSERT_EQ(a.rc, 0) << c.text << " " << c.type;
        EXPECT_EQ(a.ca.sqlcode, SQLUS_RC_KIND_NOT_BUILT) << "never a reply of success";
        EXPECT_EQ(std::string(a.ca.sqlerrmc, size_t(a.ca.sqlerrml)), c.text);
        EXPECT_EQ(a.number, -1) << "the reply section took nothing";
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    EXPECT_TRUE(g_seen.empty());
    EXPECT_EQ(g_results, std::vector<int>(std::size(cases), 0));
    EXPECT_NE(diag.all().find("Unexpected request type!"), std::string::npos);
    (void)kvtPartRegisterRequest(0x80000040, nullptr);
}

// A kind whose factory is not there yet answers -901 with its name; a run
// that put -204 in its sqlca replies -204 (its run's own failure code does
// not replace it).
TEST_F(SubAgentRouter, AKindNotBuiltAndARunThatFailedReplyTheirCodes) {
    sqlusSetSubAgentFactory(0x80000039, 4, nullptr);
    const Answer notBuilt = ask(0x80000039, 4, 2, 1);
    EXPECT_EQ(notBuilt.ca.sqlcode, SQLUS_RC_KIND_NOT_BUILT);
    EXPECT_EQ(std::string(notBuilt.ca.sqlerrmc, size_t(notBuilt.ca.sqlerrml)), "kvtlpart");
    const Answer failed = ask(0x80000039, 7, 1, 204);
    EXPECT_EQ(failed.ca.sqlcode, -204);
    EXPECT_EQ(failed.text, "kvtlload") << "the reply section still went";
    std::lock_guard<std::mutex> lock(g_mutex);
    EXPECT_EQ(g_results, (std::vector<int>{0, 5}));
}

// The dispatcher's refresh releases what a previous sub-agent left, in its
// order, and sets the block up for a load sub-agent with the registry's mode.
TEST(SubAgentRouterRefresh, TheRelationalBlockIsReleasedInOrderAndSetUpForALoad) {
    zqtest::KvtTestInstall install{1, {}, {}};
    setenv("KVT_LOAD_SUBAGENT_MODE", "5x", 1);
    sqlo_force_refresh_env();
    sqle_agent_privatecb agent{};
    sqle_appcb application{};
    agent.application = &application;
    sqlrr_cb* cb = sqlrrAgentCb(&agent);
    ASSERT_NE(cb, nullptr);
    auto block = [] {
        void* b = nullptr;
        EXPECT_EQ(sqlogmblk(nullptr, 16, 0, &b), 0);
        return b;
    };
    cb->agentKind = SQLRR_AGENT_KIND_LOAD;
    cb->keptWord = 0x5A5A;
    cb->procedures[1] = cb;
    cb->procedureBlock = block();
    cb->sequenceState = block();
    cb->heldBlocks[0] = block();
    cb->authInfo = block();
    sqlca ca{};
    ASSERT_EQ(sqlusRefreshAgentForLoad(&agent, cb, &ca), 0);
    EXPECT_EQ(std::vector<uint8_t>(cb->calls, cb->calls + cb->callCount),
              (std::vector<uint8_t>{SQLRR_CALL_DEALLOC_SP_PTRS, SQLRR_CALL_SEQ_CLEANUP, SQLRR_CALL_RELEASE_AUTHINFO,
                                    SQLRR_CALL_NN_GLOBALS_REFRESH}));
    EXPECT_EQ(cb->agentKind, uint32_t(SQLRR_AGENT_KIND_LOAD));
    EXPECT_EQ(cb->keptWord, 0x5A5Au);
    EXPECT_EQ(cb->mode, 5u);
    EXPECT_EQ(std::vector<uint8_t>(cb->small, cb->small + SQLRR_SMALL_FIELDS), (std::vector<uint8_t>{31, 2, 1, 0, 0}));
    EXPECT_NE(cb->list, nullptr);
    EXPECT_EQ(cb->agent, &agent);
    EXPECT_EQ(cb->procedureBlock, nullptr);
    EXPECT_EQ(cb->heldBlocks[0], nullptr);
    // A fresh block of another kind: nothing to release, only the refresh.
    sqle_agent_privatecb other{};
    sqlrr_cb* fresh = sqlrrAgentCb(&other);
    unsetenv("KVT_LOAD_SUBAGENT_MODE");
    sqlo_force_refresh_env();
    ASSERT_EQ(sqlusRefreshAgentForLoad(&other, fresh, &ca), 0);
    EXPECT_EQ(std::vector<uint8_t>(fresh->calls, fresh->calls + fresh->callCount),
              std::vector<uint8_t>{SQLRR_CALL_NN_GLOBALS_REFRESH});
    EXPECT_EQ(fresh->mode, 0u);
    (void)sqlofmblkEx(cb->list);
    (void)sqlofmblkEx(fresh->list);
    (void)sqlofmblkEx(cb);
    (void)sqlofmblkEx(fresh);
}

}  // namespace
