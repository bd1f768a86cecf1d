// The load and partitioning nodes of a partitioned load, as tables of
// cases over an instance of twelve nodes (its node configuration in the
// kernel block; nothing runs on the other nodes), the table's nodes, the
// busy nodes of other loads and the failed nodes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LdReqDesc.h"
#include "catalogdb.h"
#include "sqluCatalog.h"
#include "sqluLoadParms.h"
#include "sqluModifierSection.h"
#include "sqluMppLoad.h"
#include "sqlzkrcb.h"
#include "tableinfofill.h"

namespace {

using cattest::Pool;

// The thread serves a partitioned instance of nodes 0 to 11 for the
// object's life.
struct Instance {
    // Nodes 0 to 11 are followed by -1, which nodeCount leaves out. The block is served last, so
    // the thread first sees it with its node list complete.
    Instance() {
        kvtKrcbInit(&block);
        block.instanceType = SQLZ_INSTANCE_PARTITIONED;
        for (int n = 0; n < 12; ++n) block.nodeList[n] = int16_t(n);
        block.nodeList[12] = -1;
        block.nodeCount = 12;
        kvtKrcbServe(&block);
    }
    // The block is a member of this object, so the thread has to let go of it before its storage
    // ends.
    ~Instance() { kvtKrcbServe(nullptr); }
    SQLZ_KRCB block{};
};

// What one selection works on: the table information with the given table nodes, a load input and
// the modifiers. Everything lives in the caller's pool, which therefore has to outlive the object.
struct Selection {
    explicit Selection(Pool& pool, std::vector<int> table) : p(pool) {
        t = p.make<sqluTableInfo>();
        EXPECT_EQ(t->newTableNodes(), 0);
        for (int n : table) t->tableNodes->append(n);
        EXPECT_EQ(sqluCreateChild(p.pool, &in), 0);
        // With -1 no run-statistics node is named, and a successful selection puts the first load
        // node here. A case that names a node overwrites it and has it checked instead.
        in->runStatPartition = -1;
        // 25 is more than any case here needs, so the maximum takes effect only where a case
        // lowers it.
        in->maxAgents = 25;
        mods = p.make<sqluModifierSection>();
    }
    ~Selection() {
        // Both lists point into vectors of the tests, which are declared after the Selection and
        // so are already destroyed when this runs. They are emptied before term() so that it finds
        // no pointer to them.
        in->outputNodes = {};
        in->partitioningNodes = {};
        (void)in->term();
        (void)sqlofmblkEx(in);
        p.drop(mods);
        p.drop(t);
    }
    // A missing list reads as an empty one, so a case expecting {} does not tell the two apart;
    // the tests check for nullptr separately where that matters.
    std::vector<int> nodes(const sqluNodeArray* list) const {
        std::vector<int> out;
        for (int32_t i = 0; list && i < list->count(); ++i) out.push_back(list->nodeAt(i));
        return out;
    }
    Pool& p;
    sqluTableInfo* t = nullptr;
    sqluMppLoadInput* in = nullptr;
    sqluModifierSection* mods = nullptr;
};

// Each case runs sqluSetOutputNodes on fresh objects over a table on nodes 1, 3 and 5. An empty
// user list yields the table's nodes, any other its own nodes in order of first mention. So {5, 3,
// 5} becomes {5, 3}, and runStatPartition goes from -1 to 5, the first entry and not the lowest.
TEST(NodeSelection, TheOutputNodesComeFromTheUsersListOrTheTable) {
    Pool p;
    const struct Case {
        const char* what;
        std::vector<uint16_t> output;
        int16_t runStat;
        int mode;
        int32_t rc;
        std::vector<int> loads;
        int16_t runStatAfter;
    } cases[] = {
        {"the table's nodes", {}, -1, 0, 0, {1, 3, 5}, 1},
        {"a node twice gives one entry", {5, 3, 5}, -1, 0, 0, {5, 3}, 5},
        {"a node without the table", {3, 4}, -1, 0, -6561, {}, -1},
        {"a run-statistics node that loads", {}, 3, 0, 0, {1, 3, 5}, 3},
        {"a run-statistics node that does not load", {}, 4, 0, -27959, {}, 4},
        {"mode 1 does not look at it", {}, 4, 1, 0, {1, 3, 5}, 4},
        {"nor mode 4", {}, 4, 4, 0, {1, 3, 5}, 4},
    };
    for (const Case& c : cases) {
        Selection s(p, {1, 3, 5});
        std::vector<uint16_t> output = c.output;
        s.in->outputNodes = {output.data(), uint16_t(output.size())};
        s.in->runStatPartition = c.runStat;
        s.in->mode = uint16_t(c.mode);
        sqlca ca{};
        EXPECT_EQ(sqluSetOutputNodes(1, s.t, s.in, &ca), c.rc) << c.what;
        EXPECT_EQ(s.nodes(s.t->loadNodes), c.loads) << c.what;
        EXPECT_EQ(s.in->runStatPartition, c.runStatAfter) << c.what;
        // The token names the listed node that the table is not on: of {3, 4} against {1, 3, 5}
        // that is 4.
        if (c.rc == -6561) { EXPECT_EQ(cattest::tokens(ca), std::vector<std::string>{"4"}); }
        if (c.rc == -27959) { EXPECT_EQ(cattest::tokens(ca), (std::vector<std::string>{"RUN_STAT_DBPARTNUM", "12"})); }
        if (c.rc) {
            // sqlerrp is eight characters without a terminator, hence the explicit length.
            EXPECT_EQ(std::string(ca.sqlerrp, 8), "SQLUSVNL");
            EXPECT_EQ(s.t->loadNodes, nullptr) << c.what;
        }
    }
}

// At status 1 the nodes in failedNodeMask drop out of the choice: {2, 4} without 2 leaves {4}.
// Once 4 has failed too, the second call finds nobody left, raises the status to 2 and also
// removes the list that the first call had made.
TEST(NodeSelection, FailedLoadNodesLeaveAndNoneLeftIsMinus1229) {
    Pool p;
    Selection s(p, {2, 4});
    s.t->failedNodeStatus = 1;
    sqluNodeSetInMask(s.t->failedNodeMask, 2);
    sqlca ca{};
    EXPECT_EQ(sqluSetOutputNodes(1, s.t, s.in, &ca), 0);
    EXPECT_EQ(s.nodes(s.t->loadNodes), std::vector<int>{4});
    sqluNodeSetInMask(s.t->failedNodeMask, 4);
    EXPECT_EQ(sqluSetOutputNodes(1, s.t, s.in, &ca), -1229);
    EXPECT_EQ(s.t->failedNodeStatus, 2);
    EXPECT_EQ(s.t->loadNodes, nullptr);
}

// A user's list wins and keeps its order. Without one, ANYORDER spreads the work: 9 load nodes ask
// for 9 / 4 + 1 = 3 nodes, and a maximum of 2 cuts that to {1, 2}. The spread passes over home
// node 0 but does not favour nodes 9 to 11, which load nothing. A user's list beyond the maximum
// is refused, not cut.
TEST(NodeSelection, ThePartitioningNodesComeFromTheListOrAreSpreadOverFreeNodes) {
    Instance instance;
    Pool p;
    const std::vector<int> nine = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    const struct Case {
        const char* what;
        std::vector<int> loads;
        std::vector<uint16_t> list;
        bool anyOrder;
        int16_t home;
        uint16_t maxAgents;
        int mode;
        int32_t rc;
        std::vector<int> chosen;
    } cases[] = {
        {"9 load nodes, ANYORDER, 25 agents: 9 / 4 + 1", nine, {}, true, 0, 25, 0, 0, {1, 2, 3}},
        {"9 load nodes, ANYORDER, 2 agents", nine, {}, true, 0, 2, 0, 0, {1, 2}},
        {"without ANYORDER, the home node loads: the lowest other", nine, {}, false, 0, 25, 0, 0, {1}},
        {"without ANYORDER, the home node does not load: itself", {1, 2}, {}, false, 9, 25, 0, 0, {9}},
        {"one load node: the home node", {4}, {}, true, 4, 25, 0, 0, {4}},
        {"the user's list in its order, a node twice once", nine, {7, 3, 7}, false, 0, 25, 0, 0, {7, 3}},
        {"mode 4 takes the first listed", nine, {7, 3}, false, 0, 25, 4, 0, {7}},
        {"a node outside the instance", nine, {3, 12}, false, 0, 25, 0, -6560, {}},
        {"beyond the maximum", nine, {1, 2, 3}, false, 0, 2, 0, -27991, {}},
    };
    for (const Case& c : cases) {
        Selection s(p, nine);
        // The load nodes have to be in place before the call, because their number and whether the
        // home node is among them decide the choice.
        ASSERT_EQ(s.t->newLoadNodes(), 0);
        for (int n : c.loads) s.t->loadNodes->append(n);
        std::vector<uint16_t> list = c.list;
        s.in->partitioningNodes = {list.data(), uint16_t(list.size())};
        s.in->maxAgents = c.maxAgents;
        s.in->mode = uint16_t(c.mode);
        s.mods->options.anyOrder = c.anyOrder;
        sqlca ca{};
        // No agent and no load parameters are passed here; the test of busy nodes further down
        // supplies both.
        EXPECT_EQ(sqluSetPartitioningNodes(nullptr, nullptr, s.t, s.in, s.mods, c.home, &ca), c.rc) << c.what;
        EXPECT_EQ(s.nodes(s.t->partitioningNodes), c.chosen) << c.what;
        // The instance ends at node 11, so 12 is the first number outside it.
        if (c.rc == -6560) { EXPECT_EQ(cattest::tokens(ca), std::vector<std::string>{"12"}); }
        if (c.rc == -27991) {  // one empty token
            const auto t = cattest::tokens(ca);
            EXPECT_TRUE(t.empty() || t == std::vector<std::string>{""});
        }
        // A refusal also takes away the load nodes the test had set, so no half-made selection
        // stays behind.
        if (c.rc) { EXPECT_EQ(s.t->loadNodes, nullptr) << c.what; }
    }
}

// Node 5 is the only partitioning node listed and it has failed, so its removal empties the list.
// Load nodes 0 and 1 are still good, yet the selection ends with -1229, both lists gone and the
// status moved from 1 to 2.
TEST(NodeSelection, FailedPartitioningNodesLeaveAndNoneLeftIsMinus1229) {
    Instance instance;
    Pool p;
    Selection s(p, {0, 1});
    ASSERT_EQ(s.t->newLoadNodes(), 0);
    s.t->loadNodes->append(0);
    s.t->loadNodes->append(1);
    std::vector<uint16_t> list = {5};
    s.in->partitioningNodes = {list.data(), 1};
    s.t->failedNodeStatus = 1;
    sqluNodeSetInMask(s.t->failedNodeMask, 5);
    sqlca ca{};
    EXPECT_EQ(sqluSetPartitioningNodes(nullptr, nullptr, s.t, s.in, s.mods, 0, &ca), -1229);
    EXPECT_EQ(s.t->partitioningNodes, nullptr);
    EXPECT_EQ(s.t->loadNodes, nullptr);
    EXPECT_EQ(s.t->failedNodeStatus, 2);
}

}  // namespace

namespace {

// Another load's job on the table makes its partitioning nodes busy.
class NodeSelectionBusy : public cattest::CatalogDatabase {};

// The other job is filed under pool 3 and object 77 with node 2 in use, and the table information
// has to carry the same two ids for it to be found. From the list {2, 3} a strict load gets {3}, a
// relaxed one {2, 3}.
TEST_F(NodeSelectionBusy, ABusyListedNodeIsSkippedUnlessRelaxed) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        Instance instance;
        Pool p;
        // The array stays in scope until the job is removed at the end, so it holds good even if
        // the job list keeps only its address.
        uint16_t busy[] = {2};
        SQLU_LOAD_JOB job{};
        job.counts[1] = 1;
        job.partitions[1] = busy;
        ASSERT_EQ(sqlullstAddJob(agent, 3, 77, &job), 0);
        for (uint16_t relaxed : {0, 1}) {
            Selection s(p, {0, 1, 2, 3});
            s.t->poolId = 3;
            s.t->objectId = 77;
            ASSERT_EQ(s.t->newLoadNodes(), 0);
            s.t->loadNodes->append(0);
            s.t->loadNodes->append(1);
            auto* parms = p.make<sqluLoadParms>();
            ASSERT_EQ(sqluCreateChild(p.pool, &parms->options), 0);
            parms->options->h.relaxed = relaxed;
            std::vector<uint16_t> list = {2, 3};
            s.in->partitioningNodes = {list.data(), 2};
            sqlca ca{};
            EXPECT_EQ(sqluSetPartitioningNodes(agent, parms, s.t, s.in, s.mods, 0, &ca), 0);
            EXPECT_EQ(s.nodes(s.t->partitioningNodes), relaxed ? (std::vector<int>{2, 3}) : (std::vector<int>{3}));
            sqluLoadOptionsSection* options = parms->options;
            // Detached first, so that dropping the parameters does not meet a pointer to the
            // section released just before.
            parms->options = nullptr;
            p.drop(options);
            p.drop(parms);
        }
        sqlullstRemoveJob(agent, 3, 77);
    });
}

}  // namespace
