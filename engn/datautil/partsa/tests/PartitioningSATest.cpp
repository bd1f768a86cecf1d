// The partitioning loop over formatted data blocks in memory: every record
// reaches the output stream of the partition that the test's own CRC-32 of
// its documented key bytes and the map name, unchanged; the counters, the
// bucket table, the progress message, null keys, rejected records in the
// middle, partitions outside the output list and the analyse mode.
#include <algorithm>

#include "DatautilTestSupport.h"
#include "partsatestsupport.h"

namespace {

using partsatest::blocksOf;
using partsatest::bucketOf;
using partsatest::Rig;
using partsatest::testMap;

struct Row {
    int32_t number;
    std::string text;
    std::string line() const { return std::to_string(number) + "," + text + ",tail\n"; }
};

std::vector<Row> rowsOf(int n) {
    std::vector<Row> rows;
    for (int i = 0; i < n; ++i) rows.push_back({i * 7919 - 100000, "k" + std::to_string(i % 977)});
    return rows;
}

TEST(PartitioningSA, EveryRecordReachesItsPartitionUnchanged) {
    datautiltest::DiagCapture diag;
    const std::vector<Row> rows = rowsOf(50000);
    std::vector<std::string> input;
    std::vector<std::string> expected[3];
    std::vector<uint32_t> counts(SQLUS_BUCKETS, 0);
    for (const Row& r : rows) {
        input.push_back(r.line());
        const uint32_t b = bucketOf(r.number, r.text);
        expected[testMap(b)].push_back(r.line());
        ++counts[b];
    }
    Rig rig(blocksOf(input));
    EXPECT_EQ(rig.sa.partitionLoop(), SQLUS_RR_END_OF_DATA);
    EXPECT_EQ(rig.sa.ca.sqlcode, 0);
    EXPECT_EQ(rig.sa.recordsRead, 50000u);
    EXPECT_EQ(rig.sa.partitioned, 50000u);
    EXPECT_EQ(rig.sa.rejected, 0u);
    for (size_t n = 0; n < 3; ++n) {
        bool ended = false;
        EXPECT_EQ(partsatest::lines(rig.out.records(n, &ended)), expected[n]) << "partition " << n;
        EXPECT_TRUE(ended) << "every output stream ends with its end mark";
        EXPECT_FALSE(expected[n].empty());
    }
    for (uint32_t b = 0; b < SQLUS_BUCKETS; ++b) ASSERT_EQ(rig.sa.buckets.countOf(b), counts[b]) << b;
    EXPECT_EQ(rig.count(SQLUS_MSG_PROGRESS), 1) << "one progress message for 50000 records";
    for (auto& m : rig.messagesWritten())
        if (m.first == SQLUS_MSG_PROGRESS) EXPECT_EQ(m.second, "50000");
}

TEST(PartitioningSA, KeysThatDoNotConvert) {
    datautiltest::DiagCapture diag;
    uint8_t nullInt[8];
    const uint32_t n = sqlusNullKeyBytes(1, nullInt);
    const std::string nullKey(reinterpret_cast<char*>(nullInt), n);
    struct Case {
        bool nullable;
        uint64_t partitioned, rejected;
        int badFieldMessages;
    };
    const Case cases[] = {{true, 1, 0, 0}, {false, 0, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nullable);
        Rig rig(blocksOf({"abc,x,1\n"}), c.nullable);
        EXPECT_EQ(rig.sa.partitionLoop(), SQLUS_RR_END_OF_DATA);
        EXPECT_EQ(rig.sa.partitioned, c.partitioned);
        EXPECT_EQ(rig.sa.rejected, c.rejected);
        EXPECT_EQ(rig.count(SQLUS_RC_BAD_FIELD), c.badFieldMessages);
        if (c.nullable) {
            // Hashed as null: the null bytes of INTEGER, then the text.
            const uint32_t b = parthashtest::bucketOf(nullKey + "x");
            EXPECT_EQ(rig.sa.buckets.countOf(b), 1u);
            EXPECT_EQ(rig.out.records(size_t(testMap(b))), "abc,x,1\n");
            EXPECT_EQ(rig.sa.ca.sqlcode, 0);
        } else {
            for (auto& m : rig.messagesWritten())
                if (m.first == SQLUS_RC_BAD_FIELD) EXPECT_EQ(m.second, "abc|INTEGER|3");
            EXPECT_EQ(rig.sa.ca.sqlcode, SQLUS_WARN_REJECTED);
        }
    }
}

TEST(PartitioningSA, ARejectedRecordInTheMiddleLeavesTheWarning) {
    datautiltest::DiagCapture diag;
    Rig rig(blocksOf({"1,a,x\n", "2,b,x\n", "zz,c,x\n", "4,d,x\n", "5,e,x\n"}));
    EXPECT_EQ(rig.sa.partitionLoop(), SQLUS_RR_END_OF_DATA) << "a rejected record does not stop the run";
    EXPECT_EQ(rig.sa.ca.sqlcode, SQLUS_WARN_REJECTED);
    EXPECT_EQ(rig.sa.recordsRead, 5u);
    EXPECT_EQ(rig.sa.partitioned, 4u);
    EXPECT_EQ(rig.sa.rejected, 1u);
    std::string all;
    for (size_t n = 0; n < 3; ++n) all += rig.out.records(n);
    EXPECT_EQ(all.find("zz,"), std::string::npos);
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 4);
}

TEST(PartitioningSA, APartitionOutsideTheOutputListIsCountedOnly) {
    datautiltest::DiagCapture diag;
    // Only partitions 0 and 1 take output; rows of partition 2 stay behind.
    std::vector<std::string> input;
    uint64_t toTwo = 0;
    for (const Row& r : rowsOf(300)) {
        input.push_back(r.line());
        toTwo += testMap(bucketOf(r.number, r.text)) == 2;
    }
    ASSERT_GT(toTwo, 0u);
    Rig rig(blocksOf(input), false, 2);
    EXPECT_EQ(rig.sa.partitionLoop(), SQLUS_RR_END_OF_DATA);
    EXPECT_EQ(rig.sa.rejected, 0u) << "not rejected";
    EXPECT_EQ(rig.sa.ca.sqlcode, 0);
    uint64_t counted = 0;
    for (uint32_t b = 0; b < SQLUS_BUCKETS; ++b) counted += rig.sa.buckets.countOf(b);
    EXPECT_EQ(counted, 300u) << "but counted in its bucket";
    const size_t sent = partsatest::lines(rig.out.records(0)).size() + partsatest::lines(rig.out.records(1)).size();
    EXPECT_EQ(sent, 300u - toTwo);
}

TEST(PartitioningSA, AnalyseAndEmptyInput) {
    datautiltest::DiagCapture diag;
    struct Case {
        uint32_t mode;
        std::vector<std::string> lines;
    };
    const Case cases[] = {{SQLUS_MODE_ANALYZE, {"1,a,x\n", "2,b,x\n"}}, {0, {}}, {SQLUS_MODE_ANALYZE, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Rig rig(c.lines.empty() ? std::vector<std::string>{partloadtest::endMark(0)} : blocksOf(c.lines));
        rig.sa.options.mode = c.mode;
        EXPECT_EQ(rig.sa.partitionLoop(), SQLUS_RR_END_OF_DATA);
        EXPECT_EQ(rig.sa.recordsRead, c.lines.size());
        EXPECT_EQ(rig.sa.ca.sqlcode, 0) << "no warning";
        uint64_t counted = 0;
        for (uint32_t b = 0; b < SQLUS_BUCKETS; ++b) counted += rig.sa.buckets.countOf(b);
        EXPECT_EQ(counted, c.lines.size());
        for (size_t n = 0; n < 3; ++n)
            if (c.mode == SQLUS_MODE_ANALYZE) EXPECT_TRUE(rig.out.sent[n].empty()) << "nothing is sent";
    }
}

}  // namespace
