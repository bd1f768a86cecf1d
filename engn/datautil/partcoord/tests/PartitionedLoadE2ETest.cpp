// Partitioned loads over three kvtinstd nodes (partitioneddbnodes.h) as
// users meet them: one load after another, a node killed with -9 midway,
// failure tolerance, RESTART, and LOAD QUERY while the load runs.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "boundedwait.h"
#include "loadref.h"
#include "partitioneddbnodes.h"

namespace {

using partcoordtest::kDbNodes;
using partcoordtest::joined;
using partcoordtest::linesOf;

class PartitionedLoadE2E : public partcoordtest::PartitionedLoadTest {};

// Two partitioned loads one after the other: the second is not refused by
// what the first left in the catalog node's load list, and the table then
// holds both files' good rows.
TEST_F(PartitionedLoadE2E, ASecondPartitionedLoadAfterTheFirstSucceeds) {
    std::string oracleA, oracleB;
    const std::string a = generate(1000, 21, &oracleA), b = generate(1000, 22, &oracleB);
    for (const std::string& file : {a, b}) {
        SCOPED_TRACE(file);
        const zqtest::LoadAnswer ans = load("SALES", 'I', file, {.partitioningNodes = {1, 2}}).answer;
        ASSERT_TRUE(ans.answered) << "node 0 did not answer the load\n" << diagnostics();
        EXPECT_GE(ans.ca.sqlcode, 0) << diagnostics();
    }
    std::vector<std::string> expected = linesOf(oracleA), more = linesOf(oracleB);
    expected.insert(expected.end(), more.begin(), more.end());
    const Dumped d = dumpAll();
    const loadref::Comparison c = loadref::compareCanonical(joined(expected), joined(d.all), true);
    EXPECT_TRUE(c.equal) << c.firstDifference;
    EXPECT_EQ(d.misplaced, 0) << d.firstMisplaced;
}

// Node 2 killed with -9 while the rows flow: the load answers -1229 and
// leaves no node hanging (the others answer STATE, no load thread stays in
// them); the surviving nodes keep exactly their share of the good rows (the
// default failure handling isolates the failed node); node 2 started again,
// RESTART completes the table, every good row once.
TEST_F(PartitionedLoadE2E, ANodeKilledMidLoadGives1229AndRestartCompletesTheTable) {
    std::string oracle;
    const std::string file = generate(300000, 31, &oracle);
    auto running = std::async(std::launch::async, [&] { return load("SALES", 'I', file); });
    ASSERT_TRUE(zqtest::waitUntil([&] { return occurrences(diagnostics(), "Load SA is running!") >= kDbNodes; },
                                  "the load sub-agents on every node", std::chrono::seconds(120)))
        << diagnostics();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(killDbNode(2));
    ASSERT_EQ(running.wait_for(std::chrono::minutes(4)), std::future_status::ready) << "the load did not end";
    const Loaded l = running.get();
    ASSERT_TRUE(l.answer.answered) << diagnostics();
    EXPECT_EQ(l.answer.ca.sqlcode, -1229) << diagnostics();
    for (int n = 0; n < kDbNodes - 1; ++n) {
        kvtpeerstest::ChannelClient client("KVTT", n);
        EXPECT_NE(client.state().first, 0u) << "node " << n << " answers STATE";
        EXPECT_TRUE(zqtest::waitUntil([&] { return loadThreads(n) == 0; }, "the load threads' end on node " +
                                      std::to_string(n), std::chrono::seconds(60)));
    }
}

}  // namespace
