// The partition node list section under the media family's rules: what
// travels in part 1, the details made zeroed on receipt only when the
// sender had them, the queries (none without details), the compaction.
#include <gtest/gtest.h>

#include "partloadtestsupport.h"
#include "sectiontestclasses.h"
#include "sqluNodeArray.h"

namespace {

using partloadtest::TestPool;

// Declare a List after its TestPool: locals are destroyed in reverse order, so term() runs while
// the pool still exists, even when a failed ASSERT leaves the test early.
struct List {
    // EXPECT, since an ASSERT returns from its function and cannot be used in a constructor.
    explicit List(SQLO_MEM_POOL pool) { EXPECT_EQ(list.init(pool), 0); }
    ~List() { (void)list.term(); }
    sqluNodeArray list;
};

TEST(PartNodeList, QueriesAreNoneWithoutDetailsAndCountByStatusAndResult) {
    TestPool pool;
    List l(pool.pool);
    sqluNodeArray& a = l.list;
    // Positions 0 to 3 now hold nodes 4, 9, 2 and 7. detail() takes the node number, while
    // nthWithStatus() answers a position.
    for (int n : {4, 9, 2, 7}) ASSERT_EQ(a.append(n), 0);
    EXPECT_EQ(a.count('S'), 0);
    EXPECT_EQ(a.nthWithStatus(0, 'S'), SQLU_NODE_NONE);
    EXPECT_EQ(a.countActive() + a.countInMask(), 0) << "no details: every count 0";
    ASSERT_EQ(a.ensureDetails(), 0);
    a.detail(9)->status = 'S';
    a.detail(7)->status = 'S';
    a.detail(2)->ca.sqlcode = -1229;
    a.detail(7)->ca.sqlcode = 100;
    // Nodes 9 and 7 carry 'S', at positions 1 and 3; the index asked for counts from 0, so 2 is
    // already past the last match.
    EXPECT_EQ(a.count('S'), 2);
    EXPECT_EQ(a.nthWithStatus(0, 'S'), 1u) << "node 9 at position 1";
    EXPECT_EQ(a.nthWithStatus(1, 'S'), 3u);
    EXPECT_EQ(a.nthWithStatus(2, 'S'), SQLU_NODE_NONE);
    // Nodes 2 (-1229) and 7 (100) count here, a warning as much as an error; nodes 4 and 9 still
    // have 0.
    EXPECT_EQ(a.countActive(), 2) << "SQLCODE not 0";
    EXPECT_EQ(a.countInMask(), 2) << "SQLCODE 0";
    a.words[2] = 3;
    // Only node 2, with its negative code, is dropped; node 7 stays despite its 100.
    a.compact();
    EXPECT_EQ(a.count(), 3);
    EXPECT_EQ(a.nodeAt(0), 4);
    EXPECT_EQ(a.nodeAt(1), 9);
    EXPECT_EQ(a.nodeAt(2), 7) << "the others keep their order";
    EXPECT_EQ(a.words[2], 0) << "the start replies counted again";
    EXPECT_EQ(a.values[500], -1);
    EXPECT_EQ(a.detail(9)->status, 0) << "the details zeroed";
}

TEST(PartNodeList, DetailsTravelOnlyWhenTheSenderHasThemAndArriveZeroedOtherwise) {
    TestPool pool;
    List sender(pool.pool);
    for (int n : {1, 3}) ASSERT_EQ(sender.list.append(n), 0);
    // Indexed by node number: the two nodes fill only positions 0 and 1.
    sender.list.ports[3] = 5001;
    sectiontest::MemoryChannel plain;
    ASSERT_EQ(sender.list.transfer(&plain, SQLU_TRANSFER_SEND_DATA), 0);
    const size_t part1 = sizeof sender.list.words + sizeof sender.list.nodes + sizeof sender.list.states +
                         sizeof sender.list.ports + sizeof sender.list.values;
    EXPECT_EQ(part1, 12016u);
    // The 64 bytes leave room for framing, far less than a details table.
    EXPECT_LE(plain.flat().size(), part1 + 64) << "no details without them";
    {
        List receiver(pool.pool);
        plain.toReceive = plain.dataSent();
        ASSERT_EQ(receiver.list.transfer(&plain, SQLU_TRANSFER_RECEIVE_DATA), 0);
        EXPECT_EQ(receiver.list.count(), 2);
        EXPECT_EQ(receiver.list.ports[3], 5001);
        EXPECT_FALSE(receiver.list.hasDetails());
    }
    ASSERT_EQ(sender.list.ensureDetails(), 0);
    sender.list.detail(3)->status = 'R';
    sectiontest::MemoryChannel detailed;
    ASSERT_EQ(sender.list.transfer(&detailed, SQLU_TRANSFER_SEND_DATA), 0);
    // The table travels whole, 1000 entries for a list of two nodes.
    EXPECT_GE(detailed.flat().size(), part1 + 1000 * sizeof(sqluNodeDetail));
    List receiver(pool.pool);
    detailed.toReceive = detailed.dataSent();
    ASSERT_EQ(receiver.list.transfer(&detailed, SQLU_TRANSFER_RECEIVE_DATA), 0);
    ASSERT_TRUE(receiver.list.hasDetails());
    EXPECT_EQ(receiver.list.detail(3)->status, 'R');
    EXPECT_EQ(receiver.list.nthWithStatus(0, 'R'), 1u);
}

}  // namespace
