// The flags word as one table of cases; the groups' nodes (one node, no
// mask; several, exactly their bits) as their channel prepares them; the
// mini task's port range and the load group's data senders; the
// duplicate-port check over the test instance's node file (every node on
// one host).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "DatautilTestSupport.h"
#include "KvtTestInstall.h"
#include "partloadtestsupport.h"
#include "sqluNodeArray.h"
#include "sqlusBDSChannel.h"
#include "sqlusCoordGroups.h"
#include "sqlusFlagsWord.h"

namespace {

using partloadtest::TestPool;

// One row of the table: the input, the word it must give and the results beside the word. Whether
// a message is logged and whether there is one agent per source are not columns, since the loop
// derives them from invalid and prePartAgents.
struct FlagsCase {
    const char* name;
    sqlusFlagsInput in;
    uint16_t word;
    bool singleStream, invalid;
    int32_t prePartAgents;
};

// The plain case that the rows vary: one source of media type 'S' and the other fields zero, so a
// row shows just what differs from it.
sqlusFlagsInput input(uint16_t mode) {
    sqlusFlagsInput in{};
    in.storedWord = mode;
    in.sources = 1;
    in.mediaType = 'S';
    return in;
}
// Changes a copy of the plain input, which lets a row set several fields within one expression.
template <class F>
sqlusFlagsInput with(uint16_t mode, F change) {
    sqlusFlagsInput in = input(mode);
    change(in);
    return in;
}

TEST(CoordGroups, TheFlagsWordTable) {
    // In these rows 0x400 marks the coordinator feed, and 0x80 is set exactly where at least one
    // pre-partitioning agent is expected. A user exit adds 0x100 in modes 0, 1 and 4 (0xD0 becomes
    // 0x1D0) but changes nothing in mode 2. An invalid mode comes back as it went in, without
    // added bits, even with a user exit. A stored 0x40 gives the same 0xD0 as mode 0, so bits
    // above the low digit do not count as part of the mode.
    const FlagsCase cases[] = {
        {"mode 0", input(0), 0xD0, false, false, 1},
        {"mode 0, feed", with(0, [](auto& i) { i.coordinatorFeed = true; }), 0x450, false, false, 0},
        {"mode 0, one node", with(0, [](auto& i) { i.onePartition = true; }), 0x92, true, false, 1},
        {"mode 0, one node, feed", with(0, [](auto& i) { i.onePartition = i.coordinatorFeed = true; }), 0x412, true,
         false, 0},
        {"mode 0, input 8", with(0, [](auto& i) { i.inputCode = 8; }), 0x12, false, false, 0},
        {"mode 0, input 5 without L", with(0, [](auto& i) { i.inputCode = 5; }), 0x12, false, false, 0},
        {"mode 0, input 5 with L", with(0, [](auto& i) { i.inputCode = 5, i.anyLoadingL = true; }), 0xD0, false,
         false, 1},
        {"mode 1", input(1), 0xE1, false, false, 1},
        {"mode 1, one node", with(1, [](auto& i) { i.onePartition = true; }), 0xA1, false, false, 1},
        {"mode 1, feed", with(1, [](auto& i) { i.coordinatorFeed = true; }), 0x461, false, false, 0},
        {"mode 1, one node, feed", with(1, [](auto& i) { i.onePartition = i.coordinatorFeed = true; }), 0x421,
         false, false, 0},
        {"mode 4", input(4), 0xC4, false, false, 1},
        {"mode 4, feed", with(4, [](auto& i) { i.coordinatorFeed = true; }), 0x444, false, false, 0},
        {"mode 2", input(2), 0x12, false, false, 0},
        {"mode 3", input(3), 0x13, false, false, 0},
        {"action 4, mode 0", with(0, [](auto& i) { i.actionCode = 4, i.userExit = true; }), 0x10, false, false, 0},
        {"action 4, mode 1", with(1, [](auto& i) { i.actionCode = 4; }), 0x11, false, false, 0},
        {"mode 0 user exit", with(0, [](auto& i) { i.userExit = true; }), 0x1D0, false, false, 1},
        {"mode 1 user exit", with(1, [](auto& i) { i.userExit = true; }), 0x1E1, false, false, 1},
        {"mode 4 user exit", with(4, [](auto& i) { i.userExit = true; }), 0x1C4, false, false, 1},
        {"mode 2 user exit", with(2, [](auto& i) { i.userExit = true; }), 0x12, false, false, 0},
        {"one node user exit", with(0, [](auto& i) { i.onePartition = i.userExit = true; }), 0x192, true, false, 1},
        {"one node, action 5 without L", with(0, [](auto& i) { i.onePartition = true, i.actionCode = 5; }), 0x12,
         true, false, 0},
        {"three sources allowed", with(0, [](auto& i) { i.sources = 3, i.manyPrePartAllowed = true; }), 0xD0, false,
         false, 3},
        {"three sources not allowed", with(0, [](auto& i) { i.sources = 3; }), 0xD0, false, false, 1},
        {"three client sources", with(0, [](auto& i) { i.sources = 3, i.manyPrePartAllowed = true, i.mediaType = 'C'; }),
         0xD0, false, false, 1},
        {"mode 5", input(5), 0x5, false, true, 0},
        {"mode 6 with a user exit", with(6, [](auto& i) { i.userExit = true; }), 0x6, false, true, 0},
        {"mode 15", input(15), 0xF, false, true, 0},
        {"flags above the mode", input(0x40), 0xD0, false, false, 1},
    };
    for (const FlagsCase& c : cases) {
        // A new capture for each case, so the message of one invalid mode is not found again in
        // the next case.
        datautiltest::DiagCapture diag;
        const sqlusFlagsResult r = sqlusComputeFlagsWord(c.in);
        EXPECT_EQ(r.word, c.word) << c.name;
        EXPECT_EQ(r.singleStream, c.singleStream) << c.name;
        EXPECT_EQ(r.invalidMode, c.invalid) << c.name;
        EXPECT_EQ(r.prePartAgents, c.prePartAgents) << c.name;
        // Holds for one row only, the three allowed sources with 3 agents; the rows cut back to
        // one agent must leave it false.
        EXPECT_EQ(r.onePerSource, c.prePartAgents > 1) << c.name;
        // Compares both ways: an invalid mode must log the message and a valid one must not.
        EXPECT_EQ(diag.all().find("Invalid external load mode") != std::string::npos, c.invalid) << c.name;
    }
}

// One node: prepared for that node, no mask; three: the mask of their bits.
TEST(CoordGroups, AGroupOfOneNodeHasNoMaskAndOfSeveralExactlyTheirBits) {
    zqtest::KvtTestInstall install{3, {}, {}};
    TestPool pool;
    sqluNodeArray one, three;
    ASSERT_EQ(one.init(pool.pool), 0);
    ASSERT_EQ(three.init(pool.pool), 0);
    one.append(7);
    for (int n : {0, 3, 7}) three.append(n);
    for (auto* list : {&one, &three}) {
        // Declared before the group, which keeps a pointer to it, so the channel outlives the
        // group in each round.
        sqlusBDSChannel channel;
        ASSERT_EQ(channel.init(pool.pool, nullptr, nullptr), 0);
        sqlusGroupRecord group;
        group.requestCode = 0x80000039;
        group.subRequest = SQLUS_SUB_PARTITION;
        group.channel = &channel;
        // The nodes go in before the prepare, which derives the mask and the channel's target from
        // them.
        sqlusGroupSetNodes(&group, list);
        ASSERT_EQ(sqlusGroupPrepare(&group), 0);
        uint8_t expected[SQLUS_NODE_MASK_BYTES] = {};
        // Node n is the bit 0x80 >> n of the first byte: node 0 gives 0x80, node 3 gives 0x10 and
        // node 7 gives 0x01, together 0x91. The list of one node leaves the whole expected mask
        // zero.
        if (list == &three) expected[0] = 0x80 | 0x10 | 0x01;
        EXPECT_EQ(std::memcmp(group.mask, expected, sizeof expected), 0);
        EXPECT_EQ(group.count, list->count());
        if (list == &one) {
            EXPECT_EQ(group.node, 7);
            EXPECT_EQ(channel.format()->targetKind, 1u) << "one node";
            EXPECT_EQ(channel.format()->targetNode, 7u);
            EXPECT_EQ(channel.format()->targetMask, nullptr);
        } else {
            EXPECT_NE(channel.format()->targetKind, 1u) << "a mask";
            EXPECT_EQ(channel.countNodes(group.mask), 3);
        }
        // The request block must begin with the group's request code; copying the four bytes
        // avoids reading them through a pointer of another type.
        uint32_t code = 0;
        std::memcpy(&code, channel.requestBlock(), 4);
        EXPECT_EQ(code, 0x80000039u);
        EXPECT_EQ(channel.term(), 0);
    }
    (void)one.term();
    (void)three.term();
}

TEST(CoordGroups, MiniTaskPortRangeAndLoadDataSenders) {
    // A low port above 6063 falls back to 6000, and a high port below the low one to 6063. So
    // 7000-7100 becomes 6000-7100, 6050-6040 becomes 6050-6063, and 6064-5999 loses both ends.
    // 6063 is still kept as a low port, and 0-0 stays 0-0.
    struct Range {
        uint16_t low, high, expectLow, expectHigh;
    } ranges[] = {{0, 0, 0, 0},          {6010, 6020, 6010, 6020}, {7000, 7100, 6000, 7100},
                  {6050, 6040, 6050, 6063}, {6063, 6063, 6063, 6063}, {6064, 5999, 6000, 6063}};
    for (const Range& r : ranges) {
        uint16_t got[2] = {};
        sqlusMiniTaskPortRange(r.low, r.high, got);
        EXPECT_EQ(got[0], r.expectLow) << r.low << "-" << r.high;
        EXPECT_EQ(got[1], r.expectHigh) << r.low << "-" << r.high;
    }
    // The call passes 4 and 3, different on purpose of the check: the result shows which argument
    // it came from. 0x92 with a single stream gives the 4, while 0x450, 0xD0 and 0xE1 give the 3.
    // 0x410 and 0x412 have the feed but not 0x40 and give 1. 0x52 and 0x53 give 0 although 0x40 is
    // set, because of their low digit.
    struct Senders {
        uint16_t word;
        bool singleStream;
        int32_t expected;
    } senders[] = {{0x450, false, 3}, {0x410, false, 1}, {0x412, true, 1}, {0x92, true, 4}, {0xD0, false, 3},
                   {0x52, false, 0},  {0x53, false, 0}, {0x12, false, 0}, {0xE1, false, 3}};
    for (const Senders& s : senders)
        EXPECT_EQ(sqlusLoadDataSenders(s.word, s.singleStream, 4, 3), s.expected) << std::hex << s.word;
}

// Every node of the test instance lies on one host: equal ports give one
// entry per pair with the lists' code.
TEST(CoordGroups, EqualPortsOnOneHostAreReportedOncePerPair) {
    zqtest::KvtTestInstall install{3, {}, {}};
    TestPool pool;
    sqluNodeArray partitioning, loading;
    ASSERT_EQ(partitioning.init(pool.pool), 0);
    ASSERT_EQ(loading.init(pool.pool), 0);
    partitioning.append(0);
    partitioning.append(1);
    loading.append(2);
    loading.append(0);
    // Ports are indexed by node number, not by position in the list: loading holds nodes 2 and 0,
    // and its first entry has its port in ports[2].
    partitioning.ports[0] = 6001;
    partitioning.ports[1] = 6002;
    loading.ports[2] = 6002;
    loading.ports[0] = 0;  // skipped
    datautiltest::DiagCapture diag;
    sqlusDuplicatePort found[4] = {};
    // Only partitioning node 1 and loading node 2 share a port, 6002. 6001 has no partner and the
    // port 0 of loading node 0 takes no part, so one entry is found.
    ASSERT_EQ(sqlusCheckDuplicatePorts(&partitioning, &loading, found, 4), 1);
    EXPECT_EQ(found[0].port, 6002);
    EXPECT_EQ(found[0].lists, 0) << "one of each list";
    EXPECT_EQ(found[0].first, 1);
    EXPECT_EQ(found[0].second, 2);
    const std::string log = diag.all();
    const size_t at = log.find("Duplicate ports found:  6002");
    EXPECT_NE(at, std::string::npos) << log;
    // The search goes on one character past the first hit, so a second entry for the same pair
    // would be found.
    EXPECT_EQ(log.find("Duplicate ports found: ", at + 1), std::string::npos) << "one entry";
    // Now both loading nodes use 6010 and the earlier match on 6002 is gone, so the one entry must
    // come from within a single list.
    loading.ports[0] = 6010;
    loading.ports[2] = 6010;
    ASSERT_EQ(sqlusCheckDuplicatePorts(&partitioning, &loading, found, 4), 1);
    EXPECT_EQ(found[0].lists, 2) << "both loading";
    (void)partitioning.term();
    (void)loading.term();
}

}  // namespace
