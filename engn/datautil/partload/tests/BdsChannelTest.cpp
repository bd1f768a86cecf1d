// The BDS channel between three in-process nodes of the harness over the
// node transport: the test's router (registered as the process's
// sub-agent router) is a sub-agent that receives the request's head and
// sections through its own channel, replies with a section that tells what
// it received and then answers conversation messages; the requester is a
// database agent of node 0.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "KvtEngineHarness.h"
#include "KvtTestInstall.h"
#include "ScratchFolder.h"
#include "partloadtestsupport.h"
#include "sectiontestclasses.h"
#include "sectiontrees.h"
#include "sqloedu.h"
#include "sqloenv.h"
#include "sqlusBDSChannel.h"
#include "sqlzkrcb.h"

namespace {

using partloadtest::TestPool;
using sectiontest::Leaf;
using sectiontest::Root;
using sectiontest::Three;
using sectiontest::Two;

constexpr uint32_t kTypeTree = 7;  // the sub-request type of the tests' requests
constexpr uint32_t kTypeQuiet = 8; // replies without reading the sections

// What the sub-agent received, as one line: the type, the load id, the
// tree and the second section.
std::string describe(uint32_t type, const char* loadId, const Root& root, const Leaf& second) {
    // The whole line is compared in the tests, so a change of order or separator here must be made
    // in their expected text too. After a quiet request both sections are still as init left them,
    // and only the leading "8|" tells anything.
    return std::to_string(type) + "|" + partloadtest::text(loadId, SQLUS_LOAD_ID_SIZE) + "|" +
           partloadtest::describeTree(root) + "|second " + std::to_string(second.number) + ":" +
           partloadtest::text(second.text, 12);
}

// Read anew at each call, because the three nodes run in one process and the same code answers for
// each of them. Without a control block the answer is -1, which cannot be taken for node 0.
int ownNode() { return sqlz_krcbp ? sqlz_krcbp->nodeNumber : -1; }

// The sub-agent: the head, the two sections, a reply with SQL code
// -(700 + node) and the description, then {x} answered with {x + node}
// until the conversation ends.
int router(sqle_agent_privatecb* agent, uint32_t) {
    // Declared first and so destroyed last: the channel, the cache and the sections below are all
    // given this pool.
    TestPool pool;
    sqlusBDSChannel channel;
    // The sub-agent's channel runs over the transport that came with its agent, while the
    // requesters below pass nullptr for it.
    if (channel.init(pool.pool, agent, agent->partTransport) != 0 || channel.allocReply() != 0) return -901;
    uint32_t type = 0;
    char loadId[SQLUS_LOAD_ID_SIZE] = {};
    // No test sends these two entries itself: the type is an argument of create and the load id
    // comes from the static data. They stand ahead of the sections in the request, so they have to
    // be received first and in this order.
    sqluSectionEntry head[2] = {{&type, 4}, {loadId, SQLUS_LOAD_ID_SIZE}};
    const sqluSectionEntryList headList{head, 2, 2};
    sqluBlockCache cache(pool.pool);
    int rc = channel.transfer(SQLUS_MODE_RECEIVE_DATA, &headList, &cache);
    Root root;
    Leaf second;
    (void)root.init(pool.pool);
    (void)second.init(pool.pool);
    // The sections are read in the order in which the requester sent them, and a failed step skips
    // the ones after it, with its code kept in rc for the reply.
    if (rc == 0 && type == kTypeTree) rc = root.transfer(&channel, SQLUS_MODE_RECEIVE_DATA);
    if (rc == 0 && type == kTypeTree) rc = second.transfer(&channel, SQLUS_MODE_RECEIVE_DATA);
    sqlca ca{};
    // A failed receive is reported with its own code. Otherwise the code names the node, for
    // example -702 from node 2, so that the requester can check that a reply is filed under the
    // right sender.
    ca.sqlcode = rc ? rc : -(700 + ownNode());
    ca.sqlerrd[0] = ownNode();
    Two answer;
    (void)answer.init(pool.pool);
    const std::string line = describe(type, loadId, root, second) + "|on " + std::to_string(ownNode());
    (void)sectiontest::setBytes(&answer, line, &answer.length, &answer.data);
    // The reply is complete only after these three steps in this order. If one fails, the
    // conversation is skipped and control goes straight to the cleanup.
    if (channel.prepareReply(&ca) == 0 && answer.transfer(&channel, SQLUS_MODE_SEND_REPLY) == 0 &&
        channel.completeSend(1) == 0) {
        for (;;) {
            Leaf question, reply;
            (void)question.init(pool.pool);
            (void)reply.init(pool.pool);
            // The only regular way out of the loop: the receive fails once there is no further
            // message.
            if (question.transfer(&channel, SQLUS_MODE_RECEIVE_DATA) != 0) break;
            // The sum shows which node answered: 40 sent to node 2 comes back as 42. The text is
            // returned unchanged.
            sectiontest::setLeaf(&reply, question.number + ownNode(), question.text);
            const bool sent = reply.transfer(&channel, SQLUS_MODE_SEND_REPLY) == 0;
            (void)question.term();
            (void)reply.term();
            if (!sent) break;
        }
    }
    (void)answer.term();
    (void)root.term();
    (void)second.term();
    (void)cache.term();
    // Ended after the sections and the cache, and its result becomes the router's own.
    return channel.term();
}

class BdsChannel : public testing::Test {
protected:
    void SetUp() override {
        // The router is registered before the partitions are served, so that it is in place when
        // the first request reaches a node.
        hooks.sqlusSubAgentRouter = reinterpret_cast<void*>(&router);
        kvtDatautilRegister(&hooks);
        ASSERT_EQ(harness.servePartitions(), 0);
    }
    void onNode0(const std::function<void(sqle_agent_privatecb*)>& fn) { harness.run(fn, 0); }

    // The order of these members matters: the harness takes its database folder from scratch, so
    // scratch has to be built before it and destroyed after it.
    zqtest::KvtTestInstall install{3, {}, {}};
    zqtest::ScratchFolder scratch{"bdschannel"};
    zqtest::KvtEngineHarness harness{scratch.folder("db"), 3};
    KVT_DATAUTIL_HOOKS hooks{};
};

// Node numbers count from the highest bit of each byte: {1, 2} gives 0x40 | 0x20 = 0x60 in byte 0,
// and node 9 would be 0x40 in byte 1. The numbers are not checked, so they must lie within the
// mask's bytes.
std::vector<uint8_t> maskOf(std::initializer_list<int> nodes) {
    std::vector<uint8_t> m(SQLUS_NODE_MASK_BYTES);
    for (int n : nodes) m[n / 8] |= uint8_t(0x80 >> (n % 8));
    return m;
}

// The reply sections of the 1000 nodes: the listed ones set.
struct Replies {
    // Nodes must be 0, 1 or 2, since the number indexes the three sections directly. The slots
    // cover every possible node because the channel is handed a bare pointer to them, without a
    // length.
    Replies(TestPool& pool, std::initializer_list<int> nodes) : slots(SQLUS_MAX_NODES, nullptr) {
        for (int n : nodes) {
            two[n].init(pool.pool);
            slots[n] = &two[n];
        }
    }
    ~Replies() {
        for (auto& t : two) (void)t.term();
    }
    // The cast holds because the slots are filled with Two sections only. A node without a section
    // and a section without data both give the empty string.
    std::string of(int node) const {
        const auto* t = static_cast<const Two*>(slots[node]);
        return t && t->data ? std::string(t->data, t->length) : "";
    }
    // The slots hold addresses inside this array, so an object of this type must not be copied or
    // moved.
    Two two[3];
    std::vector<sqluCSection*> slots;
};

TEST_F(BdsChannel, SectionsSentBeforeTheRequestArriveBehindTheTypeAndLoadIdInOrder) {
    onNode0([&](sqle_agent_privatecb* agent) {
        char loadId[SQLUS_LOAD_ID_SIZE] = "4711.2026-12-30-02.30.00.000000.0 (-1;-1)";
        // The static data keep a pointer to the local array, which is why it is set back to null
        // before the array goes out of scope.
        sqlo_get_static_data()->loadId = loadId;
        TestPool pool;
        Root root;
        Leaf second;
        partloadtest::buildTree(root, pool.pool);
        ASSERT_EQ(second.init(pool.pool), 0);
        sectiontest::setLeaf(&second, 99, "second");
        sqlusBDSChannel channel;
        ASSERT_EQ(channel.init(pool.pool, agent, nullptr), 0);
        std::vector<uint8_t> mask = maskOf({0, 1, 2});
        ASSERT_EQ(channel.create(SQLKD_REQUEST_LOAD_SUBAGENT, kTypeTree, 3, 0, mask.data(), nullptr), 0);
        EXPECT_EQ(channel.format()->targetKind, uint32_t(SQLKD_TARGET_MASK));
        EXPECT_EQ(channel.format()->targetCount, 3u);
        ASSERT_EQ(root.transfer(&channel, SQLUS_MODE_SEND_DATA), 0);
        ASSERT_EQ(second.transfer(&channel, SQLUS_MODE_SEND_DATA), 0);
        ASSERT_EQ(channel.sendRequest(), 0);
        // No reply mask was given to create, so all three targets owe a reply.
        EXPECT_EQ(channel.expectedReplies(), 3);
        Replies replies(pool, {0, 1, 2});
        EXPECT_EQ(channel.setOutstanding(replies.slots.data()), 3);
        sqlca merged{};
        // One entry for each possible node, found by node number and not by order of arrival.
        std::vector<uint8_t> status(size_t(SQLUS_MAX_NODES) * SQLUS_STATUS_ENTRY_SIZE);
        int32_t last = -1;
        // Replies may arrive in any order, so the callback records the order it sees and the
        // checks after receive are made against that record.
        struct Order final : sqlusReplyCallback {
            std::vector<int> nodes;
            int onReply(int32_t node, sqluCSection* reply, sqlusBDSChannel*, const sqlca* ca) override {
                EXPECT_EQ(ca->sqlcode, -(700 + node));
                EXPECT_NE(reply, nullptr);
                nodes.push_back(node);
                return 0;
            }
        } order;
        ASSERT_EQ(channel.receive(replies.slots.data(), SQLUS_RECEIVE_ALL, &order, &merged, status.data(), &last), 0);
        ASSERT_EQ(order.nodes.size(), 3u) << "every reply through the callback";
        const std::string expected =
            "7|4711.2026-12-30-02.30.00.000000.0 (-1;-1)|73588229205|leaf 41:first leaf|two two-part bytes|threes 2,three0,three1|second 99:second";
        for (int node = 0; node < 3; ++node) {
            EXPECT_EQ(replies.of(node), expected + "|on " + std::to_string(node)) << "filed under its node";
            sqlca kept{};
            // Copied out because the status area is plain bytes, with no promise that an sqlca in
            // it is aligned.
            std::memcpy(&kept, status.data() + node * SQLUS_STATUS_ENTRY_SIZE + SQLUS_STATUS_SQLCA_OFFSET, sizeof kept);
            EXPECT_EQ(kept.sqlcode, -(700 + node)) << "filed under the node that replied";
        }
        // The codes -700 to -702 rank alike, so the merged one depends on which node was quickest;
        // the recorded order supplies the expected value.
        EXPECT_EQ(merged.sqlcode, -(700 + order.nodes.front())) << "the first of equally severe errors stays";
        EXPECT_EQ(last, order.nodes.back());
        EXPECT_EQ(channel.term(), 0);
        (void)root.term();
        (void)second.term();
        sqlo_get_static_data()->loadId = nullptr;
    });
}

TEST_F(BdsChannel, OneNodeRequestExpectsOneReplyAndItsConversationReachesThatNode) {
    onNode0([&](sqle_agent_privatecb* agent) {
        TestPool pool;
        sqlusBDSChannel channel;
        ASSERT_EQ(channel.init(pool.pool, agent, nullptr), 0);
        // With one target and no mask the node number itself, here 2, selects the receiver.
        ASSERT_EQ(channel.create(SQLKD_REQUEST_LOAD_SUBAGENT, kTypeQuiet, 1, 2, nullptr, nullptr), 0);
        EXPECT_EQ(channel.format()->targetKind, 1u);
        EXPECT_EQ(channel.format()->targetNode, 2u);
        EXPECT_EQ(channel.format()->targetCount, 1u);
        uint32_t code = 0;
        std::memcpy(&code, channel.requestBlock(), 4);
        EXPECT_EQ(code, SQLKD_REQUEST_LOAD_SUBAGENT);
        ASSERT_EQ(channel.sendRequest(), 0);
        EXPECT_EQ(channel.expectedReplies(), 1);
        // Node 2 is the third bit from the top: 0x80 >> 2 = 0x20, the same layout as in maskOf.
        EXPECT_TRUE(agent->application->nodesInUse[0] & 0x20) << "node 2 is in use";
        // The reply to a one-node request is filed in slot 0, although node 2 sends it. Its real
        // sender is told by lastReplyNode.
        Replies replies(pool, {0});
        ASSERT_EQ(channel.receive(replies.slots.data(), SQLUS_RECEIVE_ALL, nullptr, nullptr, nullptr, nullptr), 0);
        EXPECT_EQ(channel.lastReplyNode(), 2);
        EXPECT_EQ(replies.of(0).substr(0, 2), "8|");
        // Each question is answered before the next is sent, as the router handles one message per
        // round: 5, 40 and 1000 come back as 7, 42 and 1002.
        for (int x : {5, 40, 1000}) {
            Leaf question, answer;
            ASSERT_EQ(question.init(pool.pool), 0);
            ASSERT_EQ(answer.init(pool.pool), 0);
            sectiontest::setLeaf(&question, x, "q");
            ASSERT_EQ(question.transfer(&channel, SQLUS_MODE_SEND_DATA), 0);
            ASSERT_EQ(answer.transfer(&channel, SQLUS_MODE_RECEIVE_DATA), 0);
            EXPECT_EQ(answer.number, x + 2) << "answered by node 2";
            EXPECT_STREQ(answer.text, "q");
        }
        EXPECT_EQ(channel.term(), 0);
    });
}

TEST_F(BdsChannel, EmptyListsAndEndsMoveNothingAndRequestHeaderIsFieldByField) {
    onNode0([&](sqle_agent_privatecb* agent) {
        TestPool pool;
        sqlusBDSChannel channel;
        ASSERT_EQ(channel.init(pool.pool, agent, nullptr), 0);
        std::vector<uint8_t> mask = maskOf({1, 2}), replyMask = maskOf({2});
        ASSERT_EQ(channel.create(SQLKD_REQUEST_LOAD_PARTITION, kTypeQuiet, 2, 0, mask.data(), replyMask.data()), 0);
        sqluBlockCache cache(pool.pool);
        const sqluSectionEntryList empty{};
        EXPECT_EQ(channel.transfer(SQLUS_MODE_SEND_DATA, &empty, &cache), 0);
        // An end without a list needs no cache either, so both pointers may be null here.
        EXPECT_EQ(channel.transfer(SQLUS_MODE_SEND_DATA | SQLU_CHANNEL_END, nullptr, nullptr), 0);
        EXPECT_EQ(cache.blockCount(), 0u) << "nothing was built";
        const uint8_t* h = channel.requestBlock();
        uint32_t word = 0;
        std::memcpy(&word, h + 32, 4);
        EXPECT_EQ(word, 3u);
        std::memcpy(&word, h + 56, 4);
        EXPECT_EQ(word, 1u);
        // These 20 bytes fill the gap between the two words checked above, offsets 36 to 55, and
        // are taken unchanged from the application.
        EXPECT_EQ(std::memcmp(h + 36, reinterpret_cast<const uint8_t*>(agent->application) + 24, 20), 0);
        ASSERT_EQ(channel.sendRequest(), 0);
        EXPECT_EQ(channel.expectedReplies(), 1) << "only the reply mask's nodes reply";
        // The reply mask decides here, not the target mask: two nodes get the request, but only
        // node 2 is waited for.
        EXPECT_EQ(std::vector<uint8_t>(channel.healthyMask(), channel.healthyMask() + SQLUS_NODE_MASK_BYTES), replyMask);
        EXPECT_EQ(channel.countNodes(mask.data()), 2);
        EXPECT_EQ(channel.firstOutstanding(), 2);
        // Node 2's reply has not been received at this point; term must succeed with it still
        // outstanding.
        EXPECT_EQ(channel.term(), 0);
    });
}

TEST(BdsChannelInit, TermAfterAFailedTransportInitCallsNothing) {
    TestPool pool;
    const char* was = getenv("KVTINSTANCE");
    // Copied because setenv may invalidate the pointer that getenv returned.
    const std::string saved = was ? was : "";
    setenv("KVTINSTANCE", "not an instance!", 1);
    // The changed variable takes effect only after a refresh, and so does the restored one at the
    // end, on which later tests in this process depend.
    sqlo_force_refresh_env();
    sqlusBDSChannel channel;
    EXPECT_NE(channel.init(pool.pool, nullptr, nullptr), 0);
    EXPECT_EQ(channel.transport(), nullptr);
    EXPECT_EQ(channel.term(), 0);
    if (was) setenv("KVTINSTANCE", saved.c_str(), 1);
    else unsetenv("KVTINSTANCE");
    sqlo_force_refresh_env();
    EXPECT_EQ(pool.used(), 0u);
}

// The higher rank wins a merge, so the table fixes the order: success, then 100, then two levels
// of errors, in which -1229 outranks -3005.
TEST(BdsChannelInit, SeverityOrdersTheMergedSqlca) {
    struct Case {
        int32_t code;
        int severity;
    } cases[] = {{0, 0}, {100, 1}, {-6555, 2}, {-3005, 2}, {-1044, 2}, {-952, 2}, {-1229, 3}, {-901, 3}};
    for (const Case& c : cases) EXPECT_EQ(sqlusSqlcodeSeverity(c.code), c.severity) << c.code;
}

}  // namespace
