// Reply collection over three in-process nodes of the harness: sub-agents
// of a test kind, reached through datautil's router, answer with the SQL
// code the test gives their node (or wait until they are interrupted); the
// coordinator on node 0 collects the replies of a mask, merges them by
// severity, and meets a node killed before its reply with and without the
// load's failure tolerance.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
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
#include "sqloedu.h"
#include "sqluTableInfo.h"
#include "sqlusBDSChannel.h"
#include "sqlusMPPCoordinator.h"
#include "sqlusSARouter.h"
#include "sqlusSubAgent.h"
#include "sqluint.h"
#include "sqlzkrcb.h"

extern "C" int sqlusSubAgentRouter(sqle_agent_privatecb* agent, uint32_t requestCode);

namespace {

using partloadtest::TestPool;
using sectiontest::Leaf;

constexpr uint32_t kType = 3;  // the kind the tests use: "kvtlpprt"

std::atomic<int32_t> g_codes[3];
std::atomic<bool> g_block[3];
std::atomic<bool> g_running[3];
std::atomic<int> g_interrupted[3];

// The kind: its node's code in its sqlca (a blocked node waits until its
// agent is interrupted or forced first), and its node as the reply.
struct ReplyKind final : sqlusSubAgent {
    Leaf request, reply;
    int run() override {
        const int node = sqlz_krcbp ? sqlz_krcbp->nodeNumber : 0;
        if (g_block[node]) {
            g_running[node] = true;
            const auto end = std::chrono::steady_clock::now() + zqtest::kWaitBound;
            while (!sqleqint2(agent) && !sqleqfrc(agent) && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (sqleqint2(agent)) ++g_interrupted[node];
        }
        ca.sqlcode = g_codes[node];
        sectiontest::setLeaf(&reply, node, threadName);
        return 0;
    }
    int finish() override { return commonFinish(&request); }
};

int replyFactory(SQLO_MEM_POOL pool, sqle_agent_privatecb* agent, const sqlusSubAgentKind* kind, sqlusSubAgent** out) {
    ReplyKind* k = sqlusNewSubAgent<ReplyKind>(pool);
    *out = k;
    return k ? k->commonInit(kind->threadName, pool, agent, &k->request, &k->reply) : -3011;
}

std::vector<uint8_t> maskOf(std::initializer_list<int> nodes) {
    std::vector<uint8_t> m(SQLUS_NODE_MASK_BYTES);
    for (int n : nodes) m[n / 8] |= uint8_t(0x80 >> (n % 8));
    return m;
}
bool inMask(const uint8_t* m, int n) { return (m[n / 8] & (0x80 >> (n % 8))) != 0; }

int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class ReplyCollection : public testing::Test {
protected:
    void SetUp() override {
        sqlusSetSubAgentFactory(SQLUS_REQUEST_SUBAGENT, kType, &replyFactory);
        for (int n = 0; n < 3; ++n) {
            g_codes[n] = 0;
            g_block[n] = false;
            g_running[n] = false;
            g_interrupted[n] = 0;
        }
        hooks.sqlusSubAgentRouter = reinterpret_cast<void*>(&sqlusSubAgentRouter);
        kvtDatautilRegister(&hooks);
        ASSERT_EQ(harness.servePartitions(), 0);
    }
    void TearDown() override { sqlusSetSubAgentFactory(SQLUS_REQUEST_SUBAGENT, kType, nullptr); }

    // The coordinator's side on node 0: the request to `nodes`, the replies
    // collected with `mode`; `during` runs on another thread meanwhile.
    struct Collected {
        int rc = 0;
        sqlca merged{};
        int32_t last = -1;
        std::vector<int32_t> filed = std::vector<int32_t>(3, -1);
        std::vector<uint8_t> status = std::vector<uint8_t>(size_t(SQLUS_MAX_NODES) * SQLUS_STATUS_ENTRY_SIZE);
        std::vector<uint8_t> outstanding, healthy;
        sqlusGroupRecord pending;  // a group not launched yet, of the same nodes
        int requestSqlcode = 0;
    };
    Collected collect(std::initializer_list<int> nodes, uint32_t mode, uint16_t tolerance = 0,
                      const std::function<void()>& during = nullptr, int receives = 1) {
        Collected c;
        harness.run(
            [&](sqle_agent_privatecb* agent) {
                TestPool pool;
                // The coordinator as the reply collection sees it.
                LdReqDesc request;
                request.failureTolerance = tolerance;
                sqluTableInfo info;
                (void)info.init(pool.pool);
                sqlusMPPCoordinator coordinator;
                coordinator.catalog = &info;
                sqlusGroupRecord groups[2];
                coordinator.groups = groups;
                coordinator.groupCount = 2;
                sqlu_loadapi_load_cb load{};
                load.coordRequest = &request;
                load.coordinator = &coordinator;
                const std::vector<uint8_t> mask = maskOf(nodes);
                std::memcpy(load.loadNodeMask, mask.data(), SQLUS_NODE_MASK_BYTES);
                SQLO_STATIC_DATA* sd = sqlo_get_static_data();
                void* const savedControl = sd->loadControl;
                sd->loadControl = &load;

                sqlusBDSChannel channel;
                std::vector<Leaf> replies(SQLUS_MAX_NODES);
                std::vector<sqluCSection*> slots(SQLUS_MAX_NODES, nullptr);
                for (int n : nodes) {
                    (void)replies[n].init(pool.pool);
                    replies[n].number = -1;  // no reply yet
                    slots[n] = &replies[n];
                }
                Leaf ask;
                (void)ask.init(pool.pool);
                std::vector<uint8_t> targets = mask;
                c.rc = channel.init(pool.pool, agent, nullptr);
                if (c.rc == 0)
                    c.rc = channel.create(SQLUS_REQUEST_SUBAGENT, kType, uint32_t(nodes.size()), 0, targets.data(),
                                          nullptr);
                if (c.rc == 0) c.rc = ask.transfer(&channel, SQLUS_MODE_SEND_DATA);
                if (c.rc == 0) c.rc = channel.sendRequest();
                if (c.rc == 0) (void)channel.setOutstanding(slots.data());
                groups[0] = {SQLUS_GROUP_ACTIVE | SQLUS_GROUP_LAUNCHED, int32_t(nodes.size()), 0, {}, &channel,
                             c.status.data()};
                std::memcpy(groups[0].mask, mask.data(), SQLUS_NODE_MASK_BYTES);
                groups[1] = {SQLUS_GROUP_ACTIVE, int32_t(nodes.size()), 0, {}, &channel, nullptr};
                std::memcpy(groups[1].mask, mask.data(), SQLUS_NODE_MASK_BYTES);
                std::unique_ptr<zqtest::BoundedThread> side;
                if (during) side = std::make_unique<zqtest::BoundedThread>(during);
                // Further receives after the first: what they send, not what they answer.
                for (int k = 0; k < receives && (k > 0 || c.rc == 0); ++k) {
                    const int rc = channel.receive(slots.data(), mode, nullptr, &c.merged, c.status.data(), &c.last);
                    if (k == 0) c.rc = rc;
                }
                if (side) side->join("the test's side thread");
                // The channel swaps the slots: slot n holds node n's reply.
                for (int n : nodes) c.filed[n] = static_cast<Leaf*>(slots[n])->number;
                c.outstanding.assign(channel.outstandingMask(), channel.outstandingMask() + SQLUS_NODE_MASK_BYTES);
                c.healthy.assign(channel.healthyMask(), channel.healthyMask() + SQLUS_NODE_MASK_BYTES);
                c.pending = groups[1];
                c.requestSqlcode = request.requestSqlca.sqlcode;
                (void)channel.term();
                (void)ask.term();
                for (int n : nodes) (void)replies[n].term();
                (void)info.term();
                sd->loadControl = savedControl;
            },
            0);
        return c;
    }

    zqtest::KvtTestInstall install{3, {}, {}};
    zqtest::ScratchFolder scratch{"replycollect"};
    zqtest::KvtEngineHarness harness{scratch.folder("db"), 3};
    KVT_DATAUTIL_HOOKS hooks{};
};

// Replies of a mask in any order, filed by node and merged by severity: a
// warning never replaces an error, -3005 (2) never -1229 (3); mode 1
// returns after the first reply and leaves the rest outstanding; the
// outstanding mask ends with the nodes that answered without an error.
TEST_F(ReplyCollection, RepliesAreFiledByNodeAndMergedBySeverity) {
    const struct Case {
        const char* what;
        int32_t codes[3];
        uint32_t mode;
        int32_t merged;
        int failed;
    } cases[] = {
        {"all well", {0, 0, 0}, SQLUS_RECEIVE_ALL | SQLUS_RECEIVE_NO_WORD16, 0, 0},
        {"a warning then no error", {100, 0, 0}, SQLUS_RECEIVE_ALL, 100, 0},
        {"an error beats a warning", {100, -204, 100}, SQLUS_RECEIVE_ALL, -204, 1},
        {"-3005 does not replace -1229", {0, -1229, -3005}, SQLUS_RECEIVE_ALL, -1229, 2},
        {"-6555 is severity 2 too", {0, -6555, 0}, SQLUS_RECEIVE_ALL, -6555, 1},
    };
    datautiltest::DiagCapture diag;
    for (const Case& k : cases) {
        for (int n = 0; n < 3; ++n) g_codes[n] = k.codes[n];
        // Tolerance 1: an error reply alone interrupts nothing.
        const Collected c = collect({0, 1, 2}, k.mode, 1);
        EXPECT_EQ(c.rc, 0) << k.what << "\n" << (c.rc ? diag.all() : "");
        EXPECT_EQ(c.merged.sqlcode, k.merged) << k.what;
        EXPECT_EQ(c.filed, (std::vector<int32_t>{0, 1, 2})) << k.what << ": each reply under its node";
        EXPECT_EQ(sqlusCountFailedReplies(c.status.data()), k.failed) << k.what;
        for (int n = 0; n < 3; ++n) {
            sqlca kept{};
            std::memcpy(&kept, c.status.data() + n * SQLUS_STATUS_ENTRY_SIZE + SQLUS_STATUS_SQLCA_OFFSET, sizeof kept);
            EXPECT_EQ(kept.sqlcode, k.codes[n]) << k.what << " node " << n;
            EXPECT_EQ(inMask(c.outstanding.data(), n), k.codes[n] >= 0) << "the nodes that did well stay";
        }
    }
    for (int n = 0; n < 3; ++n) g_codes[n] = 0;
    const Collected one = collect({0, 1, 2}, SQLUS_RECEIVE_NO_WORD16, 1);
    EXPECT_EQ(one.rc, 0);
    int filed = 0, outstanding = 0;
    for (int n = 0; n < 3; ++n) {
        filed += one.filed[n] == n;
        outstanding += inMask(one.outstanding.data(), n);
    }
    EXPECT_EQ(filed, 1) << "mode without bit 0x1: one reply";
    EXPECT_EQ(outstanding, 2);
    EXPECT_EQ(one.filed[one.last], one.last);
}

// Every node answered an error: the all-failed note; the next receive's
// negative result then interrupts every sub-agent, once.
TEST_F(ReplyCollection, TheAllFailedNoteInterruptsOnTheNextError) {
    datautiltest::DiagCapture diag;
    for (int n = 0; n < 3; ++n) g_codes[n] = -204;
    const Collected c = collect({0, 1, 2}, SQLUS_RECEIVE_ALL, 1);
    EXPECT_EQ(c.rc, 0);
    EXPECT_EQ(c.merged.sqlcode, -204);
    EXPECT_EQ(count(diag.all(), "Interrupting all SAs"), 1) << "every answer an error: all sub-agents interrupted";
}

class NodeFailure : public ReplyCollection {
protected:
    // Node 2's sub-agent waits; the node is killed once it runs.
    Collected collectWithNode2Killed(uint16_t tolerance, int receives) {
        g_block[2] = true;
        auto kill = [&] {
            ASSERT_TRUE(zqtest::waitUntil([] { return g_running[2].load(); }, "node 2's sub-agent"));
            harness.killNode(2);
        };
        return collect({0, 1, 2}, SQLUS_RECEIVE_ALL, tolerance, kill, receives);
    }
};

// A node killed before its reply, on a load that does not tolerate it: the
// receive answers -1229 and interrupts every sub-agent once; a second
// receive sends nothing more.
TEST_F(NodeFailure, AKilledNodeEndsTheReceiveAndInterruptsOnce) {
    datautiltest::DiagCapture diag;
    const Collected c = collectWithNode2Killed(0, 2);
    const std::string log = diag.all();
    EXPECT_EQ(c.rc, SQLUS_RC_NODE_FAILURE);
    EXPECT_NE(log.find("Node failure detected"), std::string::npos);
    EXPECT_EQ(count(log, "Interrupting all SAs"), 1) << "once per load";
    EXPECT_GE(count(log, "Sending interrupt to node"), 3);
    EXPECT_EQ(c.filed[2], -1) << "no reply from the killed node";
}

// With tolerance 1 the receive answers 0: the killed node leaves the group
// not launched yet and the channel's masks, its status entry -1229 (0x21).
TEST_F(NodeFailure, ToleranceOneGoesOnWithoutTheKilledNode) {
    datautiltest::DiagCapture diag;
    const Collected c = collectWithNode2Killed(1, 1);
    const std::string log = diag.all();
    EXPECT_EQ(c.rc, 0);
    EXPECT_NE(log.find("Node failure detected"), std::string::npos);
    EXPECT_EQ(count(log, "Interrupting all SAs"), 0);
    EXPECT_EQ(c.filed[0], 0);
    EXPECT_EQ(c.filed[1], 1);
    EXPECT_EQ(c.filed[2], -1);
    EXPECT_FALSE(inMask(c.outstanding.data(), 2));
    EXPECT_FALSE(inMask(c.healthy.data(), 2));
    EXPECT_EQ(c.pending.count, 2) << "the group not launched lost the node";
    EXPECT_FALSE(inMask(c.pending.mask, 2));
    EXPECT_TRUE(inMask(c.pending.mask, 1));
    uint32_t flags = 0;
    sqlca kept{};
    std::memcpy(&flags, c.status.data() + 2 * SQLUS_STATUS_ENTRY_SIZE, 4);
    std::memcpy(&kept, c.status.data() + 2 * SQLUS_STATUS_ENTRY_SIZE + SQLUS_STATUS_SQLCA_OFFSET, sizeof kept);
    EXPECT_EQ(flags, 0x21u);
    EXPECT_EQ(kept.sqlcode, SQLUS_RC_NODE_FAILURE);
}

TEST(ReplyCollectionCounts, FailedRepliesAreErrorsWithTheirSqlca) {
    std::vector<uint8_t> status(size_t(SQLUS_MAX_NODES) * SQLUS_STATUS_ENTRY_SIZE);
    EXPECT_EQ(sqlusCountFailedReplies(nullptr), 0);
    auto put = [&](int node, uint32_t flags, int32_t code) {
        sqlca ca{};
        ca.sqlcode = code;
        std::memcpy(status.data() + node * SQLUS_STATUS_ENTRY_SIZE, &flags, 4);
        std::memcpy(status.data() + node * SQLUS_STATUS_ENTRY_SIZE + SQLUS_STATUS_SQLCA_OFFSET, &ca, sizeof ca);
    };
    put(0, 0x20, -1);
    put(5, 0x21, -1229);
    put(7, 0x00, -5);    // no sqlca recorded
    put(999, 0x20, 100); // a warning
    EXPECT_EQ(sqlusCountFailedReplies(status.data()), 2);
}

}  // namespace
