// The block map of multidimensionally clustered tables: a block's bits
// follow its use, each change with its log record (85, 82, 78) inside
// savepoint 2, map pages added and taken away at their boundaries, a
// rollback puts the bits back, a page whose counts do not fit is refused.
#include "LogScanSupport.h"
#include "LogTestSupport.h"
#include "sqldbmap.h"

namespace {

using dmtest::agent;

// The tests call the block-map functions directly on one table's map and check both the map's
// answers and the log records it wrote. SetUp ties work_ to the table's descriptor, and every
// later call goes through that work area, which also keeps the count of map pages. A restart
// therefore needs sqldbInitWork again before the map is read. Changes stay in the agent's unit of
// work until the test commits or rolls back.
class KvtBlockMapTest : public logtest::LogTest {
protected:
    void SetUp() override {
        // The base class comes first, since the table and the agent used below depend on the
        // database it sets up.
        LogTest::SetUp();
        table_ = &makeTable(dmtest::peopleTable());
        ASSERT_EQ(sqldbInitWork(agent(0), &table_->tcb, &work_), 0);
    }
    uint8_t bits(uint32_t block) {
        // Starts at a value no test expects, so a failed read also fails the comparison made by
        // the caller.
        uint8_t b = 0xEE;
        EXPECT_EQ(sqldbBlockBits(&work_, block, &b), 0) << "block " << block;
        return b;
    }
    uint32_t blocks() {
        uint32_t n = 0;
        EXPECT_EQ(sqldbBlockCount(&work_, &n), 0);
        return n;
    }
    // The bodies of the log's block-map records, in log order.
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> mapRecords() {
        // The log is flushed first because scanLog reads it from the database folder, where
        // unflushed records would not be found.
        EXPECT_EQ(sqlpflog(agent(0), nullptr), 0);
        std::vector<kvt::log::Record> records;
        logtest::scanLog(dbFolder_, &records);
        std::vector<std::pair<uint16_t, std::vector<uint8_t>>> out;
        for (const kvt::log::Record& r : records) {
            const uint16_t k = r.header.kind;
            if (k == SQLP_LR_MDC_BLOCK_MAP || k == SQLP_LR_MDC_EXTENT_ALLOC || k == SQLP_LR_MDC_EXTENT_RELEASE)
                out.emplace_back(k, r.body);
        }
        return out;
    }
    static uint32_t word(const std::vector<uint8_t>& body, size_t at) {
        uint32_t w = 0;
        // Copies the four bytes in the machine's own order; the body must reach at least to at +
        // 4.
        std::memcpy(&w, body.data() + at, 4);
        return w;
    }

    dmtest::RowTable* table_ = nullptr;
    SQLDB_WORK work_{};
};

TEST_F(KvtBlockMapTest, ABlocksBitsAndTheirRecordsFollowItsUse) {
    uint32_t block = 99;
    for (uint32_t i = 0; i < 4; ++i) {
        // Block 1 is the only one appended free, so the search below has just one right answer.
        ASSERT_EQ(sqldbAppendBlock(&work_, i == 1 ? SQLDB_FREE : SQLDB_IN_USE, &block), 0);
        EXPECT_EQ(block, i);
    }
    uint32_t free = 0;
    ASSERT_EQ(sqldb_searchMap(&work_, SQLDB_SEARCH_FREE, 128, 1, &free), 0);
    EXPECT_EQ(free, 1u);
    ASSERT_EQ(sqldb_updateBitsForBlockNum(&work_, 1, SQLDB_IN_USE, 1), 0);
    ASSERT_EQ(sqldb_updateBitsForBlockNum(&work_, 1, SQLDB_FULL, 1), 0);
    EXPECT_EQ(bits(1), SQLDB_IN_USE | SQLDB_FULL);
    // Block 1 is now in use and full, and the others were never free, so the search has nothing to
    // give.
    EXPECT_EQ(sqldb_searchMap(&work_, SQLDB_SEARCH_FREE, 128, 1, &free), SQLD_NO_FREE_SPACE);
    // A last argument of 0 clears the named bits where 1 sets them. With both cleared the block is
    // free again, and the next search finds it.
    ASSERT_EQ(sqldb_updateBitsForBlockNum(&work_, 2, SQLDB_IN_USE | SQLDB_FULL, 0), 0);
    EXPECT_EQ(bits(2), SQLDB_FREE);
    ASSERT_EQ(sqldb_searchMap(&work_, SQLDB_SEARCH_FREE, 128, 1, &free), 0);
    EXPECT_EQ(free, 2u);
    // The blocks are 0 to 3, so 4 is one past the end. The refused call must not log anything,
    // which the record count below confirms.
    EXPECT_EQ(sqldb_updateBitsForBlockNum(&work_, 4, SQLDB_FULL, 1), SQLD_RECORD_NOT_FOUND);
    ASSERT_EQ(sqldbTruncate(&work_, 3), 0);
    EXPECT_EQ(blocks(), 3u);

    const auto records = mapRecords();
    // Four appends, three bit changes and one truncation; the searches and the refused change add
    // none.
    ASSERT_EQ(records.size(), 4u + 3u + 1u);
    for (const auto& [kind, body] : records) {
        EXPECT_EQ(body[0], 10);
        uint16_t pool = 0, object = 0;
        std::memcpy(&pool, body.data() + 2, 2);
        std::memcpy(&object, body.data() + 4, 2);
        EXPECT_EQ(pool, table_->tcb.blockMapDesc.poolId);
        EXPECT_EQ(object, table_->tcb.blockMapDesc.objectId);
    }
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(records[i].first, SQLP_LR_MDC_EXTENT_ALLOC);
        EXPECT_EQ(records[i].second.size(), 12u);
        EXPECT_EQ(records[i].second[1], 9);
        EXPECT_EQ(word(records[i].second, 8), i);
    }
    // The word holds the block number above the low eight bits and, in those bits, the block's
    // whole state after the change. The second change sets only the full bit, yet its record
    // carries the in-use bit too; the third leaves no bits, so its word is 2 * 256 = 512.
    const uint32_t changes[3] = {1u << 8 | SQLDB_IN_USE, 1u << 8 | (SQLDB_IN_USE | SQLDB_FULL), 2u << 8};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(records[4 + i].first, SQLP_LR_MDC_BLOCK_MAP);
        EXPECT_EQ(records[4 + i].second.size(), 12u);
        EXPECT_EQ(records[4 + i].second[1], 8);
        EXPECT_EQ(word(records[4 + i].second, 8), changes[i]);
    }
    EXPECT_EQ(records[7].first, SQLP_LR_MDC_EXTENT_RELEASE);
    ASSERT_EQ(records[7].second.size(), 24u);
    EXPECT_EQ(records[7].second[1], 10);
    // Truncating from four blocks to three takes away entry 3 alone, so the range starts and ends
    // at the same entry of map page 1.
    EXPECT_EQ(word(records[7].second, 8), 1u);   // first map page
    EXPECT_EQ(word(records[7].second, 12), 3u);  // first entry
    EXPECT_EQ(word(records[7].second, 16), 1u);  // last map page
    EXPECT_EQ(word(records[7].second, 20), 3u);  // last entry
    ASSERT_EQ(sqlrr_commit(agent(0), nullptr), 0);
}

TEST_F(KvtBlockMapTest, MapPagesComeAndGoAtTheirBoundaries) {
    // The blocks one map page can describe: each entry takes one byte, and the page header and the
    // bytes before the first entry are not available.
    const uint32_t per = 4096 - SQLB_PAGE_HEADER_SIZE - SQLDB_ENTRIES_AT;
    uint32_t block = 0;
    for (uint32_t i = 0; i < per + 10; ++i) ASSERT_EQ(sqldbAppendBlock(&work_, SQLDB_IN_USE, &block), 0);
    EXPECT_EQ(block, per + 9);
    // The first page's worth of blocks and the ten after it need two pages of entries; the third
    // page counted is page 0, as entries begin on page 1.
    EXPECT_EQ(work_.mapPages, 3u);
    // Block per is the first entry of the second entry page and per - 1 the last of the first, so
    // a wrong split would show in one of the two reads.
    ASSERT_EQ(sqldb_updateBitsForBlockNum(&work_, per, SQLDB_FULL, 1), 0);
    EXPECT_EQ(bits(per - 1), SQLDB_IN_USE);
    EXPECT_EQ(bits(per), SQLDB_IN_USE | SQLDB_FULL);
    ASSERT_EQ(sqlrr_commit(agent(0), nullptr), 0);
    // Keeping exactly one page's worth leaves the second entry page empty, and it must go with its
    // entries.
    ASSERT_EQ(sqldbTruncate(&work_, per), 0);
    EXPECT_EQ(work_.mapPages, 2u);
    EXPECT_EQ(blocks(), per);
    ASSERT_EQ(sqlrr_commit(agent(0), nullptr), 0);
    // The map is the same after a restart.
    restartAll();
    ASSERT_EQ(sqldbInitWork(agent(0), &table_->tcb, &work_), 0);
    EXPECT_EQ(blocks(), per);
    EXPECT_EQ(bits(per - 1), SQLDB_IN_USE);
    uint8_t b = 0;
    EXPECT_EQ(sqldbBlockBits(&work_, per, &b), SQLD_RECORD_NOT_FOUND);
}

TEST_F(KvtBlockMapTest, ARollbackAndTheCallersSavepointPutTheBitsBack) {
    uint32_t block = 0;
    // The three free blocks are committed, so they are the state that the full rollback at the end
    // returns to.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(sqldbAppendBlock(&work_, SQLDB_FREE, &block), 0);
    ASSERT_EQ(sqlrr_commit(agent(0), nullptr), 0);
    ASSERT_EQ(sqldb_updateBitsForBlockNum(&work_, 0, SQLDB_IN_USE, 1), 0);
    ASSERT_EQ(sqlpSpReq(agent(0), SQLP_SAVEPOINT_UTILITY), 0);
    ASSERT_EQ(sqldb_updateBitsForBlockNum(&work_, 1, SQLDB_IN_USE, 1), 0);
    ASSERT_EQ(sqldbAppendBlock(&work_, SQLDB_IN_USE, &block), 0);
    ASSERT_EQ(sqlpSpRb(agent(0), SQLP_SAVEPOINT_UTILITY), 0);
    EXPECT_EQ(bits(0), SQLDB_IN_USE) << "before the savepoint: kept";
    EXPECT_EQ(bits(1), SQLDB_FREE) << "after it: taken back";
    // The block appended after the savepoint is gone as well, not only the bit change.
    EXPECT_EQ(blocks(), 3u);
    ASSERT_EQ(sqlrr_rollback(agent(0), nullptr), 0);
    // The full rollback also takes back the change made before the savepoint, which the partial
    // one had kept.
    EXPECT_EQ(bits(0), SQLDB_FREE);
}

TEST_F(KvtBlockMapTest, AMapPageWhoseCountsDoNotFitIsRefused) {
    uint32_t block = 0;
    ASSERT_EQ(sqldbAppendBlock(&work_, SQLDB_IN_USE, &block), 0);
    ASSERT_EQ(sqlrr_commit(agent(0), nullptr), 0);
    SQLB_FIX_REQUEST fix = kvtstoragetest::fixRequest(db_, table_->tcb.blockMapDesc, 1, SQLB_FIX_EXCLUSIVE);
    ASSERT_EQ(sqlbfix(&fix), 0);
    const uint32_t tooMany = 5000;
    // Puts a count of 5000 on the first entry page. At one byte an entry that is more than a
    // 4096-byte page can hold, so no valid map has it.
    std::memcpy(kvtstoragetest::bytes(fix.page) + SQLB_PAGE_HEADER_SIZE + 8, &tooMany, 4);
    // Unfixed as dirty, so the changed page is kept and the reads below meet the bad count.
    ASSERT_EQ(sqlbufix(&fix, SQLB_UNFIX_DIRTY, SQLB_UNFIX_RELEASE), 0);
    uint8_t b = 0;
    EXPECT_EQ(sqldbBlockBits(&work_, 0, &b), SQLD_BAD_LOB_OBJECT);
    // The write path must refuse the page too, before it changes a bit on it.
    EXPECT_EQ(sqldb_updateBitsForBlockNum(&work_, 0, SQLDB_FULL, 1), SQLD_BAD_LOB_OBJECT);
}

}  // namespace
