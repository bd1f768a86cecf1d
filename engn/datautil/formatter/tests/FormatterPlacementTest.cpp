// The formatter's placement check on a partitioned table: over real
// formatter threads and queues with the capturing sink, exactly the rows
// whose key hashes to another node's bucket (the test's own CRC-32 of the
// key's documented bytes) get warning 27990 and are not loaded.
#include <zlib.h>

#include "formatterpipeline.h"
#include "sqlr.h"

namespace {

using frmtest::col;
using frmtest::FormatterRun;

uint32_t bucketOf(int32_t v) {
    const uint8_t bytes[4] = {uint8_t(uint32_t(v) >> 24), uint8_t(uint32_t(v) >> 16), uint8_t(uint32_t(v) >> 8),
                              uint8_t(v)};
    return uint32_t(crc32(0L, bytes, 4)) & 0xFFF;
}

TEST(RowHasherInTheFormatter, RowsOfAnotherNodeGet27990AndAreNotLoaded) {
    for (int32_t formatters : {1, 3}) {
        SCOPED_TRACE("formatters " + std::to_string(formatters));
        frmtest::Table t({col(SQLV_TYPE_VARCHAR, 8, true), col(SQLV_TYPE_INTEGER, 4, false)});
        FormatterRun run(t, formatters);
        // The key is the second column; odd buckets belong to node 1.
        static int16_t map[4096];
        for (int i = 0; i < 4096; ++i) map[i] = int16_t(i % 2);
        sqluGenColInfoRef key{};
        key.type = SQLV_TYPE_INTEGER;
        key.maxLength = 4;
        key.columnIndex = 1;
        sqlucacb& c = run.load().blocks.cacb;
        c.partitionMap = map;
        c.partitionMapBytes = sizeof map;
        c.partKeyColumns = &key;
        c.numPartKeyColumns = 1;
        std::vector<std::string> lines;
        std::vector<int32_t> expected;  // rejected per row, in input order
        int elsewhere = 0;
        for (int i = 0; i < 60; ++i) {
            const int32_t id = i * 7919 - 1000;
            lines.push_back("n" + std::to_string(i) + "," + std::to_string(id) + "\n");
            expected.push_back(int32_t(bucketOf(id) % 2));
            elsewhere += expected.back();
        }
        ASSERT_GT(elsewhere, 5);
        run.feed(lines);
        ASSERT_TRUE(run.run());
        EXPECT_EQ(run.sqlcodes(), std::vector<int32_t>(size_t(formatters), 0));
        std::vector<int32_t> rejected;
        for (const auto& l : run.sink.ordered(formatters >= 2))
            rejected.insert(rejected.end(), l.rejected.begin(), l.rejected.end());
        EXPECT_EQ(rejected, expected);
        int warnings = 0;
        for (const auto& m : run.load().blocks.messages()) warnings += m.sqlcode == SQLU_WARN_WRONG_PARTITION;
        EXPECT_EQ(warnings, elsewhere);
        const SQLU_LOAD_STATS& s = run.load().blocks.acb.stats;
        EXPECT_EQ(s.rowsRejected, elsewhere);
        EXPECT_EQ(s.rowsLoaded + s.rowsRejected, 60);
    }
}

}  // namespace
