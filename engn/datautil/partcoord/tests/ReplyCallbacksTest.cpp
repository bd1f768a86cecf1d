// The reply callbacks: a table of replies and what each callback records
// of them (node lists' details, ports and states, the statistics' totals
// with their carries, status entries); then start replies over three
// in-process nodes of the harness, whose sub-agents answer with a data
// port in a fixed order and read the coordinator's answer: the sequence
// numbers follow the arrival order, and a failed start reply records
// nothing and gets no answer.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

#include "KvtEngineHarness.h"
#include "KvtTestInstall.h"
#include "ScratchFolder.h"
#include "boundedwait.h"
#include "partloadtestsupport.h"
#include "sqleagent.h"
#include "sqloedu.h"
#include "sqluNodeArray.h"
#include "sqluint.h"
#include "sqlusBDSChannel.h"
#include "sqlusReplyCallbacks.h"
#include "sqlusReplyDescs.h"
#include "sqlzkrcb.h"

namespace {

using partloadtest::TestPool;

sqlca withCode(int32_t code) {
    sqlca ca{};
    std::memcpy(ca.sqlcaid, "SQLCA   ", 8);
    ca.sqlcabc = sizeof ca;
    ca.sqlcode = code;
    return ca;
}

uint32_t statusFlags(const std::vector<uint8_t>& table, int node) {
    uint32_t f = 0;
    std::memcpy(&f, table.data() + size_t(node) * SQLUS_STATUS_ENTRY_SIZE, 4);
    return f;
}

struct Lists {
    explicit Lists(TestPool& pool) {
        EXPECT_EQ(loading.init(pool.pool), 0);
        EXPECT_EQ(partitioning.init(pool.pool), 0);
        for (int n : {0, 3, 7}) {
            loading.append(n);
            partitioning.append(n);
        }
    }
    ~Lists() {
        (void)loading.term();
        (void)partitioning.term();
    }
    sqluNodeArray loading, partitioning;
};

// Resources 0x1, 0x4 and 0x10 each reach their target; 0x5 fills both
// lists; a node of 1000 or above is ignored.
TEST(ReplyCallbacks, InitRepliesFillTheListsTheirResourcesName) {
    TestPool pool;
    Lists lists(pool);
    sqlca prePart = withCode(0);
    sqlusInitReplyCallback callback(&lists.loading, &lists.partitioning, &prePart);
    sqlusInitReplyDesc reply;
    ASSERT_EQ(reply.init(pool.pool), 0);
    struct Case {
        int32_t node;
        uint32_t resources;
        bool loading, partitioning, prePart;
    } cases[] = {{0, 0x1, true, false, false},  {3, 0x5, true, true, false},   {7, 0x4, false, true, false},
                 {7, 0x10, false, false, true}, {1000, 0x15, false, false, false}};
    for (const Case& c : cases) {
        reply.flag = 1;
        reply.value = 40 + c.node;
        std::memset(reply.loadState, 0x30 + c.node % 10, sizeof reply.loadState);
        reply.resources = c.resources;
        prePart = withCode(0);
        const sqlca ca = withCode(-(100 + c.node));
        ASSERT_EQ(callback.onReply(c.node, &reply, nullptr, &ca), 0) << c.node;
        EXPECT_EQ(prePart.sqlcode, c.prePart ? ca.sqlcode : 0) << c.node;
        for (auto [list, expected] : {std::pair{&lists.loading, c.loading}, {&lists.partitioning, c.partitioning}}) {
            const sqluNodeDetail* d = list->detail(c.node);
            if (!expected) {
                if (d && c.resources != 0x10) EXPECT_EQ(d->initValue, 0) << c.node;
                continue;
            }
            ASSERT_NE(d, nullptr) << "the details are made on first use";
            EXPECT_TRUE(list->words[1] & SQLU_NODE_DETAILS_PRESENT);
            EXPECT_EQ(d->initState, 1);
            EXPECT_EQ(d->initValue, 40 + c.node);
            EXPECT_EQ(d->finalValue, 0);
            EXPECT_EQ(d->ca.sqlcode, ca.sqlcode);
            EXPECT_EQ(d->loadState[12], uint8_t(0x30 + c.node % 10)) << "the 13th byte at byte 160";
        }
    }
    (void)reply.term();
}

// A RESTART's init replies name where each node resumes: a node that
// answered well gets its status character and, in the load phase, its
// committed rows as the catalog value; an unknown character reads blank;
// a node that failed keeps what it had.
TEST(ReplyCallbacks, InitRepliesOfARestartRecordEachNodesPhaseAndRestartPoint) {
    TestPool pool;
    Lists lists(pool);
    sqlca prePart = withCode(0);
    sqlusInitReplyCallback callback(&lists.loading, &lists.partitioning, &prePart);
    sqlusInitReplyDesc reply;
    ASSERT_EQ(reply.init(pool.pool), 0);
    struct Case {
        int32_t node;
        int32_t sqlcode;
        char status;
        uint32_t committed;
        char expectedStatus;
        int32_t expectedValue;
    } cases[] = {{0, 0, 'L', 1200, 'L', 1200}, {3, 3107, 'D', 9, 'D', 0}, {7, 0, 'Z', 5, ' ', 0},
                 {7, -1229, 'L', 77, ' ', 0}};
    for (const Case& c : cases) {
        reply.resources = 0x1;
        reply.restartStatus = c.status;
        reply.restartCount = c.committed;
        const sqlca ca = withCode(c.sqlcode);
        ASSERT_EQ(callback.onReply(c.node, &reply, nullptr, &ca), 0) << c.node;
        const sqluNodeDetail* d = lists.loading.detail(c.node);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->status, c.expectedStatus) << c.node << " " << c.sqlcode;
        EXPECT_EQ(d->catalogValue, c.expectedValue) << c.node << " " << c.sqlcode;
    }
    EXPECT_EQ(lists.loading.count('L'), 1);
    (void)reply.term();
}

// The load and partitioning totals carry from the low to the high word;
// final values land in the details; status entries lose their flags.
TEST(ReplyCallbacks, FinalRepliesAddTheirCountersAndClearTheirStatusEntries) {
    TestPool pool;
    Lists lists(pool);
    ASSERT_EQ(lists.loading.ensureDetails(), 0);
    sqlusCoordStatsDesc stats;
    ASSERT_EQ(stats.init(pool.pool), 0);
    stats.loadTotals[0] = 0xFFFFFFFFull;
    stats.loadTotals[5] = 0x1FFFFFFFFull;
    stats.partTotals[2] = 0xFFFFFFFEull;
    std::vector<uint8_t> table(SQLUS_MAX_NODES * SQLUS_STATUS_ENTRY_SIZE, 0);
    for (int n : {0, 3, 7}) table[size_t(n) * SQLUS_STATUS_ENTRY_SIZE] = 0x21;

    sqlusLoadReplyCallback load(&lists.loading, &stats);
    sqlusLoadReplyDesc loadReply;
    ASSERT_EQ(loadReply.init(pool.pool), 0);
    loadReply.finalValue = 9;
    for (uint64_t& c : loadReply.counters) c = 1;
    loadReply.counters[5] = 0xFFFFFFFFull;
    const sqlca ok = withCode(0);
    ASSERT_EQ(load.onReply(3, &loadReply, nullptr, &ok), 0);
    ASSERT_EQ(load.onReply(1000, &loadReply, nullptr, &ok), 0) << "counted, not indexed";
    EXPECT_EQ(lists.loading.detail(3)->finalValue, 9);
    EXPECT_EQ(stats.loadTotals[0], 0x100000001ull);
    EXPECT_EQ(stats.loadTotals[1], 2u);
    EXPECT_EQ(stats.loadTotals[5], 0x1FFFFFFFFull + 2 * 0xFFFFFFFFull);

    sqlusPartReplyCallback part(table.data(), &stats);
    sqlusPartReplyDesc partReply;
    ASSERT_EQ(partReply.init(pool.pool), 0);
    partReply.counters[0] = 5;
    partReply.counters[2] = 3;
    ASSERT_EQ(part.onReply(7, &partReply, nullptr, &ok), 0);
    EXPECT_EQ(statusFlags(table, 7), 0u);
    EXPECT_EQ(stats.partTotals[0], 5u);
    EXPECT_EQ(stats.partTotals[2], 0x100000001ull);

    sqlusStatusReplyCallback status(table.data());
    ASSERT_EQ(status.onReply(0, nullptr, nullptr, &ok), 0);
    ASSERT_EQ(status.onReply(1000, nullptr, nullptr, &ok), 0);
    EXPECT_EQ(statusFlags(table, 0), 0u);
    EXPECT_EQ(statusFlags(table, 3), 0x21u) << "only the replying node's entry";
    (void)loadReply.term();
    (void)partReply.term();
    (void)stats.term();
}

// A start reply whose status SQLCODE is negative records nothing and sends
// nothing (here: no channel to send on).
TEST(ReplyCallbacks, ANegativeStartReplyRecordsNothing) {
    TestPool pool;
    Lists lists(pool);
    sqlusPortReplyCallback callback(&lists.partitioning);
    sqlusPortReplyDesc reply;
    ASSERT_EQ(reply.init(pool.pool), 0);
    reply.port = 6001;
    const sqlca failed = withCode(-3005);
    EXPECT_EQ(callback.onReply(3, &reply, nullptr, &failed), 0);
    EXPECT_EQ(lists.partitioning.ports[3], 0);
    EXPECT_EQ(lists.partitioning.states[3], 1u);
    EXPECT_EQ(lists.partitioning.words[2], 0u);
    (void)reply.term();
}

// ------------------------------------------------------- three nodes

constexpr uint32_t kType = 4;  // the partitioning kind's sub-request
std::atomic<int32_t> g_code[3];
std::atomic<bool> g_replied[3];
std::atomic<int32_t> g_sequence[3];
std::atomic<int32_t> g_answerPort[3];
std::atomic<int> g_after[3];  // the node whose answer this node waits for first (-1: none)

int ownNode() { return sqlz_krcbp ? sqlz_krcbp->nodeNumber : -1; }

// The sub-agent: the head, a start reply with port 6000 + node once the
// node it follows has its answer, then the coordinator's answer.
int startReplier(sqle_agent_privatecb* agent, uint32_t) {
    const int node = ownNode();
    TestPool pool;
    sqlusBDSChannel channel;
    if (node < 0 || node > 2 || channel.init(pool.pool, agent, agent->partTransport) != 0 ||
        channel.allocReply() != 0)
        return -901;
    uint32_t type = 0;
    char loadId[SQLUS_LOAD_ID_SIZE] = {};
    sqluSectionEntry head[2] = {{&type, 4}, {loadId, SQLUS_LOAD_ID_SIZE}};
    const sqluSectionEntryList headList{head, 2, 2};
    sqluBlockCache cache(pool.pool);
    int rc = channel.transfer(SQLUS_MODE_RECEIVE_DATA, &headList, &cache);
    if (const int after = g_after[node]; rc == 0 && after >= 0)
        if (!zqtest::waitUntil([&] { return g_sequence[after] >= 0 || g_code[after] < 0; }, "the earlier answer"))
            rc = -901;
    sqlca ca = withCode(rc ? rc : g_code[node].load());
    sqlusPortReplyDesc reply;
    sqlusPortAnswerDesc answer;
    (void)reply.init(pool.pool);
    (void)answer.init(pool.pool);
    reply.port = 6000 + node;
    if (channel.prepareReply(&ca) == 0 && reply.transfer(&channel, SQLUS_MODE_SEND_REPLY) == 0 &&
        channel.completeSend(1) == 0) {
        g_replied[node] = true;
        if (ca.sqlcode >= 0 && answer.transfer(&channel, SQLUS_MODE_RECEIVE_DATA) == 0) {
            g_answerPort[node] = answer.port;
            g_sequence[node] = answer.sequence;
        }
    }
    (void)reply.term();
    (void)answer.term();
    (void)cache.term();
    return channel.term();
}

class ReplyCallbacksNodes : public testing::Test {
protected:
    void SetUp() override {
        for (int n = 0; n < 3; ++n) {
            g_code[n] = 0;
            g_replied[n] = false;
            g_sequence[n] = -1;
            g_answerPort[n] = 0;
            g_after[n] = -1;
        }
        hooks.sqlusSubAgentRouter = reinterpret_cast<void*>(&startReplier);
        kvtDatautilRegister(&hooks);
        ASSERT_EQ(harness.servePartitions(), 0);
        ASSERT_EQ(list.init(listPool.pool), 0);
        for (int n : {0, 1, 2}) list.append(n);
    }
    void TearDown() override { (void)list.term(); }
    // The start replies of nodes 0, 1, 2 collected on node 0 with the port
    // callback over `list`.
    // On a clean application (no failed node, no interrupt, its next
    // sequence); a node counted failed fails the test.
    void collect(sqluNodeArray* list, sqlca* merged, int* rc) {
        sqle_appcb& app = harness.application(0);
        std::memset(app.failedNodes, 0, sizeof app.failedNodes);
        app.failedCount = 0;
        std::atomic_ref<uint8_t>(app.interrupted).store(0);
        ++app.applicationSequence;
        for (int n = 0; n < 3; ++n) {
            g_replied[n] = false;
            g_sequence[n] = -1;
            g_answerPort[n] = 0;
            list->ports[n] = 0;
            list->states[n] = 1;
        }
        list->words[2] = 0;
        *merged = withCode(0);
        collectOnce(list, merged, rc);
        EXPECT_EQ(app.failedCount, 0) << "a node failed that no test killed";
    }
    void collectOnce(sqluNodeArray* list, sqlca* merged, int* rc) {
        harness.run(
            [&](sqle_agent_privatecb* agent) {
                TestPool pool;
                sqlusBDSChannel channel;
                uint8_t mask[SQLUS_NODE_MASK_BYTES] = {};
                list->toMask(mask);
                std::vector<sqlusPortReplyDesc> replies(3);
                std::vector<sqluCSection*> slots(SQLUS_MAX_NODES, nullptr);
                for (int n = 0; n < 3; ++n) {
                    (void)replies[n].init(pool.pool);
                    slots[n] = &replies[n];
                }
                std::vector<uint8_t> table(SQLUS_MAX_NODES * SQLUS_STATUS_ENTRY_SIZE, 0);
                sqlusPortReplyCallback callback(list);
                *rc = channel.init(pool.pool, agent, nullptr);
                if (*rc == 0) *rc = channel.create(kSubAgentCode, kType, 3, 0, mask, nullptr);
                if (*rc == 0) *rc = channel.sendRequest();
                if (*rc == 0)
                    *rc = channel.receive(slots.data(), SQLUS_RECEIVE_ALL | SQLUS_RECEIVE_NO_WORD16, &callback, merged,
                                          table.data(), nullptr);
                if (*rc == 0 && agent->application->failedCount == 0)
                    EXPECT_TRUE(zqtest::waitUntil(
                        [&] {
                            for (int n = 0; n < 3; ++n)
                                if (!g_replied[n] || (g_code[n] >= 0 && g_sequence[n] < 0)) return false;
                            return true;
                        },
                        "every sub-agent's answer"));
                (void)channel.term();
                for (auto& r : replies) (void)r.term();
            },
            0);
    }
    static constexpr uint32_t kSubAgentCode = 0x80000039;

    zqtest::KvtTestInstall install{3, {}, {}};
    zqtest::ScratchFolder scratch{"replycallbacks"};
    zqtest::KvtEngineHarness harness{scratch.folder("db"), 3};
    KVT_DATAUTIL_HOOKS hooks{};
    // The nodes 0, 1, 2 whose start replies the tests collect.
    TestPool listPool;
    sqluNodeArray list;
};

// Node 2 answers first, then node 0, then node 1: their sequence numbers
// are 0, 1 and 2, each answer carries the node's own port, the list holds
// the ports with state 2 and its reply counter at 3.
TEST_F(ReplyCallbacksNodes, StartRepliesGetSequenceNumbersInArrivalOrder) {
    g_after[0] = 2;
    g_after[1] = 0;
    sqlca merged = withCode(0);
    int rc = -1;
    collect(&list, &merged, &rc);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(merged.sqlcode, 0);
    EXPECT_EQ(g_sequence[2], 0);
    EXPECT_EQ(g_sequence[0], 1);
    EXPECT_EQ(g_sequence[1], 2);
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(g_answerPort[n], 6000 + n);
        EXPECT_EQ(list.ports[n], 6000 + n);
        EXPECT_EQ(list.states[n], 2u);
    }
    EXPECT_EQ(list.words[2], 3u);
}

// Node 1 fails its start: nothing of it is recorded, it gets no answer,
// the others are numbered 0 and 1 in their order, the merged sqlca has
// node 1's code.
TEST_F(ReplyCallbacksNodes, AFailedStartReplyIsNotNumbered) {
    g_code[1] = -3005;
    g_after[0] = 1;
    g_after[2] = 0;
    sqlca merged = withCode(0);
    int rc = -1;
    collect(&list, &merged, &rc);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(merged.sqlcode, -3005);
    EXPECT_EQ(g_sequence[1], -1);
    EXPECT_EQ(list.ports[1], 0);
    EXPECT_EQ(list.states[1], 1u);
    EXPECT_EQ(g_sequence[0], 0);
    EXPECT_EQ(g_sequence[2], 1);
    EXPECT_EQ(list.words[2], 2u);
}

}  // namespace
