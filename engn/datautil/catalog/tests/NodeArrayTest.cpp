// The node list section: the mask's bit order, append and membership, the
// reads outside 0 to 999, the counts by status and result, the compaction,
// the nodes kept by status and the transfer with and without the details.
#include <gtest/gtest.h>

#include <utility>

#include "catalogtestutil.h"
#include "sqluNodeArray.h"

namespace {

TEST(NodeArray, TheMaskHoldsNodeZeroInTheHighBitAndNodeNineNinetyNineInTheLastByte) {
    uint8_t mask[SQLU_NODE_MASK_BYTES] = {};
    sqluNodeSetInMask(mask, 0);
    // Node n is in byte n / 8, counted from the high bit. For 999 that is byte 124 with remainder
    // 7, the lowest bit, so the byte reads 0x01.
    sqluNodeSetInMask(mask, 999);
    sqluNodeSetInMask(mask, 1000);  // never stored
    sqluNodeSetInMask(mask, -1);
    EXPECT_EQ(mask[0], 0x80);
    EXPECT_EQ(mask[124], 0x01);
    int bits = 0;
    // Counts all the bits, so a stray one set by the two nodes out of range would make the sum
    // more than 2.
    for (int n = 0; n < 1000; ++n) bits += sqluNodeInMask(mask, n);
    EXPECT_EQ(bits, 2);
    EXPECT_FALSE(sqluNodeInMask(mask, 1000));
    sqluNodeClearInMask(mask, 0);
    EXPECT_EQ(mask[0], 0);
}

TEST(NodeArray, AppendKeepsOrderSkipsDuplicatesAndReadsOutsideTheRangeAsMinusOne) {
    cattest::Pool p;
    auto* list = p.make<sqluNodeArray>();
    // `append` gives 0 for a node added, 1 for one already there and -1 for a number outside 0 to
    // 999. Only the first changes the list.
    EXPECT_EQ(list->append(7), 0);
    EXPECT_EQ(list->append(3), 0);
    EXPECT_EQ(list->append(7), 1);
    EXPECT_EQ(list->append(1000), -1);
    EXPECT_EQ(list->append(-5), -1);
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(list->nodeAt(0), 7);
    EXPECT_EQ(list->nodeAt(1), 3);
    // Position 2 is the first one past the two entries. The others lie below zero or far beyond,
    // and none of them may read stored data.
    for (int32_t position : {-1, 2, 999, 1000, 70000}) EXPECT_EQ(list->nodeAt(position), -1) << position;
    EXPECT_EQ(list->membership(7), 1);
    EXPECT_EQ(list->membership(4), 0);
    // `membership` has three answers: 1, 0, and a separate value for a number that cannot be a
    // node, so its result should not be used as a plain yes or no.
    EXPECT_EQ(list->membership(-1), SQLU_NODE_NONE);
    EXPECT_EQ(list->membership(1000), SQLU_NODE_NONE);
    EXPECT_EQ(list->detail(7), nullptr);  // no details yet
    p.drop(list);
}

TEST(NodeArray, CountsAndCompactionFollowTheNodesResults) {
    cattest::Pool p;
    auto* list = p.make<sqluNodeArray>();
    for (int n : {4, 2, 9, 6}) list->append(n);
    EXPECT_EQ(list->countActive(), 0);  // no details: nothing counts
    // The details do not exist until they are asked for, and `detail` gives null before that, so
    // this has to come before the uses below.
    ASSERT_EQ(list->ensureDetails(), 0);
    // Details, `values` and `words` are indexed by node number and not by position: node 2 is at
    // position 1 of the list but at index 2 here.
    list->detail(2)->ca.sqlcode = -1229;
    list->detail(9)->ca.sqlcode = 100;
    list->detail(4)->status = 'L';
    list->detail(6)->status = 'L';
    list->values[4] = 17;
    list->words[2] = 3;
    EXPECT_EQ(list->count('L'), 2);
    EXPECT_EQ(list->countActive(), 2);
    EXPECT_EQ(list->countInMask(), 2);
    // Node 2 leaves because of its negative SQLCODE, while node 9 stays with the positive 100. The
    // list 4, 2, 9, 6 closes up to 4, 9, 6. The details and values of the remaining nodes are
    // reset as well, so they have to be read before this call.
    list->compact();
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->nodeAt(0), 4);
    EXPECT_EQ(list->nodeAt(1), 9);
    EXPECT_EQ(list->nodeAt(2), 6);
    EXPECT_FALSE(list->contains(2));
    EXPECT_EQ(list->detail(9)->ca.sqlcode, 0);  // details zeroed
    EXPECT_EQ(list->values[4], -1);
    EXPECT_EQ(list->words[2], 0);
    p.drop(list);
}

// Keeping the nodes of some statuses: the others leave the list and lose
// their membership, the kept ones keep their order and every node its
// details; a node without a status character leaves.
TEST(NodeArray, KeepingStatusesDropsTheOtherNodesAndKeepsOrderAndDetails) {
    cattest::Pool p;
    auto* list = p.make<sqluNodeArray>();
    for (int n : {5, 1, 8, 3, 0}) list->append(n);
    ASSERT_EQ(list->ensureDetails(), 0);
    const std::pair<int, char> statuses[] = {{5, 'L'}, {1, ' '}, {8, 'D'}, {3, 'L'}};  // node 0: none
    for (auto [node, status] : statuses) list->detail(node)->status = status;
    list->detail(3)->catalogValue = 42;
    // The argument is a set of status characters. Of 5, 1, 8, 3, 0 only 5, 8 and 3 have L or D, so
    // node 3 moves from position 3 to 2, and its detail stays under number 3.
    list->keepStatuses("LD");
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->nodeAt(0), 5);
    EXPECT_EQ(list->nodeAt(1), 8);
    EXPECT_EQ(list->nodeAt(2), 3);
    EXPECT_FALSE(list->contains(1));
    EXPECT_FALSE(list->contains(0));
    EXPECT_TRUE(list->contains(8));
    EXPECT_EQ(list->detail(3)->catalogValue, 42);
    // A second call works on what the first one left. Node 8 goes, and node 3 moves up from
    // position 2 to 1.
    list->keepStatuses("L");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->nodeAt(1), 3);
    EXPECT_EQ(list->count('D'), 0);
    p.drop(list);
}

TEST(NodeArray, TravelsWithItsDetailsOnlyWhenTheyExist) {
    cattest::Pool p;
    const uint64_t before = p.used();
    for (bool details : {false, true}) {
        auto* list = p.make<sqluNodeArray>();
        for (int n : {0, 5, 999}) list->append(n);
        // The port is kept per node number and has to arrive whether or not there are details.
        list->ports[5] = 5005;
        if (details) {
            ASSERT_EQ(list->ensureDetails(), 0);
            list->detail(999)->status = 'X';
        }
        auto* copy = cattest::roundTrip(p, list);
        EXPECT_EQ(copy->count(), 3);
        EXPECT_EQ(copy->nodeAt(2), 999);
        EXPECT_EQ(copy->ports[5], 5005);
        // The copy has to report the same as the sender; a receiver that always made details would
        // fail in the first pass.
        EXPECT_EQ(copy->hasDetails(), details);
        if (details) {
            EXPECT_EQ(copy->detail(999)->status, 'X');
        }
        p.drop(copy);
        p.drop(list);
    }
    EXPECT_EQ(p.used(), before);
}

TEST(NodeArray, AReceivedCountAboveOneThousandIsRefused) {
    cattest::Pool p;
    auto* list = p.make<sqluNodeArray>();
    list->append(1);
    std::vector<unsigned char> bytes = cattest::sent(list);
    const uint16_t count = 1001;
    // The sent form begins with the 2-byte count. It is overwritten with 1001, one more than there
    // are node numbers, and the rest of the stream is left as it was sent.
    memcpy(bytes.data(), &count, 2);
    auto* copy = p.make<sqluNodeArray>();
    EXPECT_EQ(copy->unpack(bytes.data(), bytes.size()), SQLU_SECTION_RC_NO_NODE);
    p.drop(copy);
    p.drop(list);
}

}  // namespace
