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

// One input record: number and text are the two key fields, the constant tail a field that takes
// no part in the key. line() is also the exact text expected back in the output, newline included.
struct Row {
    int32_t number;
    std::string text;
    std::string line() const { return std::to_string(number) + "," + text + ",tail\n"; }
};

// Row 0 has the number -100000 and row 13 has 2947, so both signs of INTEGER keys are hashed. The
// texts run from k0 to k976 and then repeat, but with another number: row 977 is k0 again under a
// different key. The product stays within an int for n up to about 271000.
std::vector<Row> rowsOf(int n) {
    std::vector<Row> rows;
    for (int i = 0; i < n; ++i) rows.push_back({i * 7919 - 100000, "k" + std::to_string(i % 977)});
    return rows;
}

// The expected streams and counts are built first from bucketOf and testMap, without the
// sub-agent, and then compared with what it sent and counted.
TEST(PartitioningSA, EveryRecordReachesItsPartitionUnchanged) {
    datautiltest::DiagCapture diag;
    const std::vector<Row> rows = rowsOf(50000);
    std::vector<std::string> input;
    std::vector<std::string> expected[3];
    std::vector<uint32_t> counts(SQLUS_BUCKETS, 0);
    for (const Row& r : rows) {
        input.push_back(r.line());
        const uint32_t b = bucketOf(r.number, r.text);
        // Appended in input order, so the comparison further down also checks that a partition
        // receives its records in the order they were read.
        expected[testMap(b)].push_back(r.line());
        ++counts[b];
    }
    // blocksOf packs about 4000 bytes of whole records into a block, so this input spans many
    // blocks and the loop has to go from one to the next.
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
        // Guards the test itself: with an empty expected list the comparison above would hold
        // without a record having been placed.
        EXPECT_FALSE(expected[n].empty());
    }
    // ASSERT and not EXPECT, so that a wrong hash stops at the first differing bucket instead of
    // reporting one failure per bucket.
    for (uint32_t b = 0; b < SQLUS_BUCKETS; ++b) ASSERT_EQ(rig.sa.buckets.countOf(b), counts[b]) << b;
    EXPECT_EQ(rig.count(SQLUS_MSG_PROGRESS), 1) << "one progress message for 50000 records";
    for (auto& m : rig.messagesWritten())
        if (m.first == SQLUS_MSG_PROGRESS) EXPECT_EQ(m.second, "50000");
}

// The text abc does not convert to INTEGER. In a nullable key field it counts as null and the
// record is partitioned; otherwise the record is rejected with a message and a warning. The two
// cases differ in nothing but that flag.
TEST(PartitioningSA, KeysThatDoNotConvert) {
    datautiltest::DiagCapture diag;
    uint8_t nullInt[8];
    const uint32_t n = sqlusNullKeyBytes(1, nullInt);
    // Built with an explicit length, because the null key's bytes are binary and a zero among them
    // would end a plain C string early.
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
            // Null replaces the field for hashing alone: the record goes out with its original
            // text abc.
            EXPECT_EQ(rig.out.records(size_t(testMap(b))), "abc,x,1\n");
            EXPECT_EQ(rig.sa.ca.sqlcode, 0);
        } else {
            for (auto& m : rig.messagesWritten())
                if (m.first == SQLUS_RC_BAD_FIELD) EXPECT_EQ(m.second, "abc|INTEGER|3");
            // The warning shows in the sqlca while the loop's return value stays end of data, so a
            // caller has to look at both.
            EXPECT_EQ(rig.sa.ca.sqlcode, SQLUS_WARN_REJECTED);
        }
    }
}

// The bad record is the third of five, so the counts show that the records after it are still
// handled and that their success does not clear the warning.
TEST(PartitioningSA, ARejectedRecordInTheMiddleLeavesTheWarning) {
    datautiltest::DiagCapture diag;
    Rig rig(blocksOf({"1,a,x\n", "2,b,x\n", "zz,c,x\n", "4,d,x\n", "5,e,x\n"}));
    EXPECT_EQ(rig.sa.partitionLoop(), SQLUS_RR_END_OF_DATA) << "a rejected record does not stop the run";
    EXPECT_EQ(rig.sa.ca.sqlcode, SQLUS_WARN_REJECTED);
    EXPECT_EQ(rig.sa.recordsRead, 5u);
    EXPECT_EQ(rig.sa.partitioned, 4u);
    EXPECT_EQ(rig.sa.rejected, 1u);
    // The three streams are joined because the point here is which records got through, not where
    // they went.
    std::string all;
    for (size_t n = 0; n < 3; ++n) all += rig.out.records(n);
    EXPECT_EQ(all.find("zz,"), std::string::npos);
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 4);
}

// The map still names partitions 0 to 2 while the rig opens two outputs, so a bucket can belong to
// a partition that this sub-agent does not send to.
TEST(PartitioningSA, APartitionOutsideTheOutputListIsCountedOnly) {
    datautiltest::DiagCapture diag;
    // Only partitions 0 and 1 take output; rows of partition 2 stay behind.
    std::vector<std::string> input;
    uint64_t toTwo = 0;
    for (const Row& r : rowsOf(300)) {
        input.push_back(r.line());
        // The comparison adds 1 for a row whose bucket maps to partition 2 and 0 for another.
        toTwo += testMap(bucketOf(r.number, r.text)) == 2;
    }
    // Without a row for partition 2 the rest of the test would pass and prove nothing.
    ASSERT_GT(toTwo, 0u);
    Rig rig(blocksOf(input), false, 2);
    EXPECT_EQ(rig.sa.partitionLoop(), SQLUS_RR_END_OF_DATA);
    EXPECT_EQ(rig.sa.rejected, 0u) << "not rejected";
    EXPECT_EQ(rig.sa.ca.sqlcode, 0);
    uint64_t counted = 0;
    for (uint32_t b = 0; b < SQLUS_BUCKETS; ++b) counted += rig.sa.buckets.countOf(b);
    EXPECT_EQ(counted, 300u) << "but counted in its bucket";
    const size_t sent = partsatest::lines(rig.out.records(0)).size() + partsatest::lines(rig.out.records(1)).size();
    // The rows for partition 2 are missing from the output without an error; with toTwo at 100,
    // for example, 200 lines would have been sent.
    EXPECT_EQ(sent, 300u - toTwo);
}

TEST(PartitioningSA, AnalyseAndEmptyInput) {
    datautiltest::DiagCapture diag;
    struct Case {
        uint32_t mode;
        std::vector<std::string> lines;
    };
    // Two records in analyse mode, then no input in normal mode and in analyse mode. Empty input
    // has to end as cleanly as a full one, with code 0 and zero counts.
    const Case cases[] = {{SQLUS_MODE_ANALYZE, {"1,a,x\n", "2,b,x\n"}}, {0, {}}, {SQLUS_MODE_ANALYZE, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // With no lines the medium is a lone end mark, so the reader reaches the end of data
        // before any record.
        Rig rig(c.lines.empty() ? std::vector<std::string>{partloadtest::endMark(0)} : blocksOf(c.lines));
        rig.sa.options.mode = c.mode;
        EXPECT_EQ(rig.sa.partitionLoop(), SQLUS_RR_END_OF_DATA);
        EXPECT_EQ(rig.sa.recordsRead, c.lines.size());
        EXPECT_EQ(rig.sa.ca.sqlcode, 0) << "no warning";
        uint64_t counted = 0;
        for (uint32_t b = 0; b < SQLUS_BUCKETS; ++b) counted += rig.sa.buckets.countOf(b);
        // Analysing fills the bucket table just as partitioning does; its counts are the result of
        // such a run.
        EXPECT_EQ(counted, c.lines.size());
        // Looks at the raw bytes sent and not at records(), so even a block holding nothing but an
        // end mark would fail. The normal mode is left out, as its streams do get end marks.
        for (size_t n = 0; n < 3; ++n)
            if (c.mode == SQLUS_MODE_ANALYZE) EXPECT_TRUE(rig.out.sent[n].empty()) << "nothing is sent";
    }
}

}  // namespace

namespace {

// Keeps the order of the messages, so comparing the result checks their sequence as well as their
// presence.
std::vector<int32_t> codesOf(const std::vector<std::pair<int32_t, std::string>>& messages) {
    std::vector<int32_t> out;
    for (auto& m : messages) out.push_back(m.first);
    return out;
}

std::string tokensOf(const Rig& rig, int32_t code) {
    for (auto& m : rig.messagesWritten())
        if (m.first == code) return m.second;
    return "<none>";
}

TEST(PartitioningSA, StartAndEndReports) {
    datautiltest::DiagCapture diag;
    Rig rig(blocksOf({"1,a,x\n", "2,b,x\n", "3,c,x\n"}));
    const char* names[2] = {"ID", "NAME"};
    rig.sa.keyNames = names;
    rig.sa.node = 2;
    // Unlike partitionLoop, which the tests above call directly, this writes the start and end
    // reports around the loop.
    ASSERT_EQ(rig.sa.runPartitioning(), 0);
    const auto all = rig.messagesWritten();
    // The sequence is fixed: 27921 comes once per key, hence twice, and 27939 once per output
    // partition, hence three times. The indexes into all below rely on it.
    EXPECT_EQ(codesOf(all), (std::vector<int32_t>{27903, 27950, 27914, 27920, 27921, 27921, 27910, 27935, 27936,
                                                  27937, 27939, 27939, 27939}));
    EXPECT_EQ(all[0].second.substr(0, 12), "PARTITION|2|");
    EXPECT_EQ(tokensOf(rig, 27950), "1") << "delimited input";
    EXPECT_EQ(tokensOf(rig, 27914), "PARTITION");
    EXPECT_EQ(tokensOf(rig, 27920), " 2");
    EXPECT_EQ(all[4].second, "ID|0|4|1|1");
    // The second key's values all differ and so show the order of the tokens: name, index from 0,
    // length 20, position 2, type 257, as the rig set them up.
    EXPECT_EQ(all[5].second, "NAME|1|20|2|257");
    EXPECT_EQ(tokensOf(rig, 27910), "\"|,|.|0");
    uint64_t fills = 0;
    // Entries 10 to 12 are the three 27939 messages. The first two characters are the partition
    // number and its separator; the fill count follows them.
    for (size_t i = 10; i < 13; ++i) {
        EXPECT_EQ(all[i].second.substr(0, 2), std::to_string(i - 10) + "|");
        fills += std::stoull(all[i].second.substr(2));
    }
    EXPECT_EQ(fills, 3u) << "one fill per record appended";

    // Times set by hand make the end report predictable: 3725 seconds are 1 hour, 2 minutes and 5
    // seconds, and 7450 records in 3725 seconds give a rate of 2.
    rig.sa.startTime = 1000;
    rig.sa.endTime = 1000 + 3725;
    rig.sa.recordsRead = 7450;
    rig.sa.endReport();
    // The message file is appended to, so it now holds both end reports and index 1 is the one
    // with the times set above.
    const auto again = rig.messagesWritten();
    std::vector<std::string> hms, rates;
    for (auto& m : again) {
        if (m.first == 27936) hms.push_back(m.second);
        if (m.first == 27937) rates.push_back(m.second);
    }
    ASSERT_EQ(hms.size(), 2u);
    EXPECT_EQ(hms[1], " 1| 2| 5");
    EXPECT_EQ(rates[1], "2");
}

TEST(PartitioningSA, AnalyseRunWritesBothFilesAndNothingElse) {
    datautiltest::DiagCapture diag;
    std::vector<std::string> input;
    std::vector<uint32_t> counts(SQLUS_BUCKETS, 0);
    for (const Row& r : rowsOf(5000)) {
        input.push_back(r.line());
        ++counts[bucketOf(r.number, r.text)];
    }
    Rig rig(blocksOf(input));
    const std::string mapName = rig.dir.file("out.map"), distName = rig.dir.file("out.dist");
    rig.sa.options.mode = SQLUS_MODE_ANALYZE;
    rig.sa.options.mapFile = mapName.c_str();
    rig.sa.options.distFile = distName.c_str();
    ASSERT_EQ(rig.sa.runPartitioning(), 0);
    EXPECT_EQ(tokensOf(rig, 27914), "ANALYZE");
    for (size_t n = 0; n < 3; ++n) EXPECT_TRUE(rig.out.sent[n].empty());
    // The distribution file holds the balancing's counts, which add up to the rows.
    const std::vector<std::string> lines = partsatest::lines(rig.dir.read("out.dist"));
    ASSERT_EQ(lines.size(), size_t(SQLUS_BUCKETS));
    uint64_t total = 0;
    for (const std::string& l : lines) total += std::stoull(l);
    EXPECT_EQ(total, 5000u);
    const std::string map = rig.dir.read("out.map");
    // The last line has no newline, so 409 newlines mean 410 lines.
    EXPECT_EQ(std::count(map.begin(), map.end(), '\n'), 409);
    EXPECT_NE(map.back(), '\n');
    // Not analysing: the distribution file alone, the bucket table's counts.
    Rig plain(blocksOf(input));
    const std::string dist2 = plain.dir.file("d2");
    plain.sa.options.mapFile = mapName.c_str();
    plain.sa.options.distFile = dist2.c_str();
    ASSERT_EQ(plain.sa.runPartitioning(), 0);
    std::string expected;
    for (uint32_t c : counts) expected += std::to_string(c) + "\n";
    // Here the file can be checked line by line in bucket order against counts made apart, not
    // just by its sum.
    EXPECT_EQ(plain.dir.read("d2"), expected);
}

}  // namespace

namespace {

// A record longer than its block is one record whatever the mode: its
// further pieces follow it to its partition, or are read past in analysis.
TEST(PartitioningSA, ARecordInPiecesIsOneRecordInEveryMode) {
    datautiltest::DiagCapture diag;
    const std::string head = "7,abc,", tail = "def\n";
    // The first block holds "7,abc," under a tag that says the record does not end there. The
    // second block begins with the rest, "def", and then has a whole record.
    const std::string medium = partloadtest::block(0, SQLUS_TAG_NO_RECORD_END, int32_t(head.size()),
                                                   int32_t(head.size()), 0, 0, head) +
                               partloadtest::records(0, tail + "8,b,x\n") + partloadtest::endMark(0);
    for (const uint32_t mode : {0u, uint32_t(SQLUS_MODE_ANALYZE)}) {
        SCOPED_TRACE(mode);
        Rig rig({medium});
        rig.sa.options.mode = mode;
        ASSERT_EQ(rig.sa.partitionLoop(), SQLUS_RR_END_OF_DATA);
        // Two records although three pieces were read: a continuation must not be counted again.
        EXPECT_EQ(rig.sa.recordsRead, 2u);
        EXPECT_EQ(rig.sa.partitioned, 2u);
        // Both key fields are complete in the first piece, so the record's bucket is known before
        // its remainder arrives.
        EXPECT_EQ(rig.sa.buckets.countOf(bucketOf(7, "abc")), 1u);
        EXPECT_EQ(rig.sa.buckets.countOf(bucketOf(8, "b")), 1u);
        if (mode == 0) {
            // Position 0 means that the joined record opens its partition's stream. Record 8 may
            // follow it there if both map to the same partition.
            EXPECT_EQ(rig.out.records(size_t(testMap(bucketOf(7, "abc")))).find("7,abc,def\n"), 0u)
                << "the pieces follow their record";
        }
    }
}

}  // namespace
