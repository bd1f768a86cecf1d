// sqluLoadDelete through a cursor on a row of the unique-indexed table T:
// a cursor with a change under way is refused and left as it was; an agent
// that holds all its nested work areas cannot delete; the table's other
// cursors on the deleted row lose their position, those elsewhere keep it.
// A table with a load pending is deleted from only by the agent that keeps
// every other writer out of it.
// On a table with dimensions the delete of a block's last row frees the
// block and marks the cursors in it, also in a load's delete phase on such
// a table with a unique index.
// The DATALINK columns of a deleted row give up their links unless the
// link-column list of the call's violation text names them.
#include <cstring>
#include <iterator>

#include "DeletePhaseFixture.h"
#include "sqldbmap.h"

namespace {

using namespace deletetest;

class LoadDeleteCursor : public DeletePhaseLoad {
protected:
    void SetUp() override {
        DeletePhaseLoad::SetUp();
        harness_->run([&](sqle_agent_privatecb* agent) {
            insertRows(agent, 0, kRows);
            ASSERT_EQ(sqlrr_commit(agent, nullptr), 0);
        });
    }
    // The row ids of T's rows in row order.
    std::vector<uint32_t> rids(sqle_agent_privatecb* agent, SQLD_TCB* t) {
        std::vector<uint32_t> out;
        SQLD_SCAN* s = nullptr;
        EXPECT_EQ(sqldScanOpen(agent, t, SQLD_SCAN_NO_LOCK, SQLD_NO_RID, &s), 0);
        for (SQLD_ROW r{}; s && sqldRowFetch(s, &r) == 0;) out.push_back(r.rid);
        if (s) (void)sqldmclo(s);
        return out;
    }
    bool present(sqle_agent_privatecb* agent, SQLD_TCB* t, uint32_t rid) {
        std::vector<uint8_t> record(t->maxRecordLength + 64);
        uint32_t length = 0;
        return sqldFetchDirect(agent, t, rid, record.data(), uint32_t(record.size()), &length) == 0;
    }
    // Runs `body` with T fixed, its unit rolled back afterwards.
    void withTable(const std::function<void(sqle_agent_privatecb*, SQLD_TCB*)>& body) {
        harness_->run([&](sqle_agent_privatecb* agent) {
            SQLD_TCB* t = nullptr;
            ASSERT_EQ(sqldFixTCB(agent, pool_, table_, 0, 0, &t), 0);
            body(agent, t);
            (void)sqlrr_rollback(agent, nullptr);
            (void)sqldUnfixTCB(agent, t);
        });
    }
    static constexpr int kRows = 40;
};

TEST_P(LoadDeleteCursor, ACursorWithAChangeUnderWayIsRefusedAndKeepsItsFlags) {
    withTable([&](sqle_agent_privatecb* agent, SQLD_TCB* t) {
        const std::vector<uint32_t> all = rids(agent, t);
        ASSERT_EQ(all.size(), size_t(kRows));
        for (int bit = 22; bit <= 26; ++bit) {
            SCOPED_TRACE(bit);
            SQLD_CCB c;
            ASSERT_EQ(sqldCursorInit(t, &c), 0);
            c.rid = all[3];
            c.privateFlags = (1u << bit) | SQLD_CCB_PRIV_AGENT_BOUND | SQLD_CCB_PRIV_REFETCH;
            c.positionFlags = SQLD_CCB_POS_ON_ROW;
            c.clusterFlags = SQLD_CCB_MDC_BLOCK_CHANGED | SQLD_CCB_MDC_BLOCK_EMPTIED;
            c.deleteModes[0] = 9;
            SQLD_CCB before;
            std::memcpy(static_cast<void*>(&before), &c, sizeof c);
            EXPECT_EQ(sqluLoadDelete(agent, &c, 0x5, nullptr), int(SQLD_INTERNAL_ERROR));
            EXPECT_EQ(std::memcmp(&before, &c, sizeof c), 0) << "the cursor changed";
            EXPECT_TRUE(present(agent, t, all[3]));
        }
        // Without the bits the same cursor deletes the row: its own position
        // goes, the binding and the change's bits are cleared.
        SQLD_CCB c;
        ASSERT_EQ(sqldCursorInit(t, &c), 0);
        c.rid = all[3];
        c.privateFlags = SQLD_CCB_PRIV_AGENT_BOUND | SQLD_CCB_PRIV_REFETCH | SQLD_CCB_PRIV_REPOSITION;
        c.positionFlags = SQLD_CCB_POS_ON_ROW;
        c.deleteModes[0] = 9;
        const uint64_t deleted = t->deleteCount;
        ASSERT_EQ(sqluLoadDelete(agent, &c, 0x5, nullptr), 0);
        EXPECT_FALSE(present(agent, t, all[3]));
        EXPECT_EQ(t->deleteCount, deleted + 1);
        EXPECT_EQ(c.privateFlags, uint32_t(SQLD_CCB_PRIV_AGENT_BOUND)) << std::hex << c.privateFlags;
        EXPECT_EQ(c.positionFlags, 0u);
        EXPECT_EQ(c.deleteModes[0], 9) << "the delete modes are the cursor's again";
        EXPECT_EQ(c.boundAgent, nullptr);
        EXPECT_EQ(c.iudFlags, 0x5u);
    });
}

// A table with a load pending (or running online) is deleted from only by
// the agent whose table lock keeps every other writer out, as the load's
// does; an agent that holds the table in IX is refused and the row stays.
// Its other restricting states, and a table in none, let the delete run.
TEST_P(LoadDeleteCursor, ALoadPendingTableIsDeletedFromOnlyByTheAgentThatKeepsOtherWritersOut) {
    struct Case {
        uint32_t flags, heldMode;
        int expected;
    };
    const Case cases[] = {
        {SQLD_TCB_LOAD_PENDING, SQLP_MODE_IX, int(SQLD_TABLE_STATE_REFUSED)},
        {SQLD_TCB_LOAD_PENDING, SQLP_MODE_S, int(SQLD_TABLE_STATE_REFUSED)},
        {SQLD_TCB_LOAD_PENDING | SQLD_TCB_ONLINE_LOAD, SQLP_MODE_IX, int(SQLD_TABLE_STATE_REFUSED)},
        {SQLD_TCB_LOAD_PENDING, SQLP_MODE_U, 0},
        {SQLD_TCB_LOAD_PENDING | SQLD_TCB_ONLINE_LOAD, SQLP_MODE_U, 0},
        {SQLD_TCB_LOAD_PENDING, SQLP_MODE_X, 0},
        {SQLD_TCB_LOAD_PENDING, SQLP_MODE_Z, 0},
        {SQLD_TCB_LOAD_MARK, SQLP_MODE_IX, 0},
        {SQLD_TCB_DATALINKS, SQLP_MODE_IX, 0},
        {0, SQLP_MODE_IX, 0},
    };
    withTable([&](sqle_agent_privatecb* agent, SQLD_TCB* t) {
        const std::vector<uint32_t> all = rids(agent, t);
        ASSERT_GE(all.size(), std::size(cases));
        const uint32_t flags = t->flags;
        for (size_t i = 0; i < std::size(cases); ++i) {
            const Case& k = cases[i];
            SCOPED_TRACE(testing::Message() << "case " << i << std::hex << " flags 0x" << k.flags << " mode " << k.heldMode);
            SQLP_LOCK_REQUEST lock{};
            lock.poolId = pool_;
            lock.objectId = table_;
            lock.kind = SQLP_KIND_TABLE;
            lock.mode = k.heldMode;
            lock.duration = SQLP_DURATION_UNIT;
            lock.mark = SQLP_REQUEST_MARK;
            ASSERT_EQ(sqldLockTable(agent, &lock, 0), 0);
            t->flags = flags | k.flags;
            SQLD_CCB c;
            ASSERT_EQ(sqldCursorInit(t, &c), 0);
            c.rid = all[i];
            c.positionFlags = SQLD_CCB_POS_ON_ROW;
            const uint64_t deleted = t->deleteCount;
            EXPECT_EQ(sqluLoadDelete(agent, &c, 0, nullptr), k.expected);
            t->flags = flags;
            EXPECT_EQ(present(agent, t, all[i]), k.expected != 0);
            EXPECT_EQ(t->deleteCount, deleted + (k.expected == 0 ? 1 : 0));
            EXPECT_EQ(c.privateFlags & SQLD_CCB_PRIV_BUSY, 0u) << "the cursor is free for its next change";
            EXPECT_EQ(c.positionFlags, k.expected == 0 ? 0u : uint32_t(SQLD_CCB_POS_ON_ROW));
            ASSERT_EQ(sqlrr_commit(agent, nullptr), 0) << "the unit's locks go";
        }
        EXPECT_EQ(sqldCheckTableAccess(agent, t, SQLD_ACCESS_DELETE + 1, 0, 0), int(SQLB_REQUEST_NOT_VALID));
    });
}

TEST_P(LoadDeleteCursor, AFifthNestedWorkAreaFailsTheDeleteAndTheRowStays) {
    withTable([&](sqle_agent_privatecb* agent, SQLD_TCB* t) {
        const std::vector<uint32_t> all = rids(agent, t);
        ASSERT_FALSE(all.empty());
        void* held[SQLD_WORKAREA_LEVELS] = {};
        for (void*& a : held) ASSERT_EQ(sqldGetWorkArea(agent, 256, &a), 0);
        SQLD_CCB c;
        ASSERT_EQ(sqldCursorInit(t, &c), 0);
        c.rid = all[0];
        c.positionFlags = SQLD_CCB_POS_ON_ROW;
        EXPECT_EQ(sqluLoadDelete(agent, &c, 0, nullptr), int(SQLD_WORKAREA_NESTING_TOO_DEEP));
        EXPECT_EQ(uint32_t(SQLD_WORKAREA_NESTING_TOO_DEEP), 0x87040055u);
        EXPECT_TRUE(present(agent, t, all[0])) << "the savepoint was rolled back";
        EXPECT_EQ(c.privateFlags & SQLD_CCB_PRIV_BUSY, 0u) << "the cursor is free for its next change";
        EXPECT_EQ(c.positionFlags, uint32_t(SQLD_CCB_POS_ON_ROW));
        // Only the innermost area goes back; freed, the levels are taken again.
        EXPECT_EQ(sqldFreeWorkArea(agent, held[0]), int(SQLB_REQUEST_NOT_VALID));
        for (int i = SQLD_WORKAREA_LEVELS - 1; i >= 0; --i) ASSERT_EQ(sqldFreeWorkArea(agent, held[i]), 0);
        void* again = nullptr;
        ASSERT_EQ(sqldGetWorkArea(agent, 128, &again), 0);
        EXPECT_EQ(again, held[0]) << "the level's area is reused when large enough";
        ASSERT_EQ(sqldFreeWorkArea(agent, again), 0);
        EXPECT_EQ(sqluLoadDelete(agent, &c, 0, nullptr), 0);
        EXPECT_FALSE(present(agent, t, all[0]));
    });
}

TEST_P(LoadDeleteCursor, OtherCursorsOnTheDeletedRowLoseTheirPosition) {
    withTable([&](sqle_agent_privatecb* agent, SQLD_TCB* t) {
        const std::vector<uint32_t> all = rids(agent, t);
        ASSERT_GE(all.size(), 10u);
        struct Case {
            const char* what;
            uint32_t rid;
            int16_t objectDelta;
            bool keeps;
        } cases[] = {{"on the deleted row", all[5], 0, false},
                     {"a second one on the deleted row", all[5], 0, false},
                     {"on the next row", all[6], 0, true},
                     {"on the same row id of another object", all[5], 1, true}};
        std::vector<SQLD_CCB> others(std::size(cases));
        for (size_t i = 0; i < others.size(); ++i) {
            ASSERT_EQ(sqldCursorInit(t, &others[i]), 0);
            others[i].rid = cases[i].rid;
            others[i].objectId = uint16_t(others[i].objectId + cases[i].objectDelta);
            others[i].positionFlags = SQLD_CCB_POS_ON_ROW;
            others[i].privateFlags = SQLD_CCB_PRIV_LATCHED;
            ASSERT_EQ(sqldCursorAttach(&others[i]), 0);
        }
        SQLD_CCB c;
        ASSERT_EQ(sqldCursorInit(t, &c), 0);
        c.rid = all[5];
        c.positionFlags = SQLD_CCB_POS_ON_ROW;
        ASSERT_EQ(sqldCursorAttach(&c), 0);
        EXPECT_EQ(sqldCursorAttach(&c), int(SQLB_REQUEST_NOT_VALID)) << "listed once";
        ASSERT_EQ(sqluLoadDelete(agent, &c, 0, nullptr), 0);
        EXPECT_EQ(c.positionFlags, 0u);
        for (size_t i = 0; i < others.size(); ++i) {
            SCOPED_TRACE(cases[i].what);
            EXPECT_EQ((others[i].positionFlags & SQLD_CCB_POS_ON_ROW) != 0, cases[i].keeps);
            EXPECT_EQ(others[i].privateFlags, uint32_t(SQLD_CCB_PRIV_LATCHED));
        }
        for (SQLD_CCB& o : others) ASSERT_EQ(sqldCursorDetach(&o), 0);
        ASSERT_EQ(sqldCursorDetach(&c), 0);
        EXPECT_EQ(sqldCursorDetach(&c), int(SQLB_REQUEST_NOT_VALID));
        EXPECT_EQ(t->cursors, nullptr);
        // A cursor on no list: the change reaches it alone, and it is no
        // longer waiting to be repositioned; a cursor off the list keeps its row.
        SQLD_CCB alone, off;
        ASSERT_EQ(sqldCursorInit(t, &alone), 0);
        ASSERT_EQ(sqldCursorInit(t, &off), 0);
        alone.rid = off.rid = all[7];
        alone.positionFlags = off.positionFlags = SQLD_CCB_POS_ON_ROW;
        alone.privateFlags = SQLD_CCB_PRIV_REPOSITION | SQLD_CCB_PRIV_LATCHED;
        ASSERT_EQ(sqluLoadDelete(agent, &alone, 0, nullptr), 0);
        EXPECT_EQ(alone.positionFlags, 0u);
        EXPECT_EQ(alone.privateFlags, uint32_t(SQLD_CCB_PRIV_LATCHED));
        EXPECT_EQ(off.positionFlags, uint32_t(SQLD_CCB_POS_ON_ROW));
    });
}

INSTANTIATE_TEST_SUITE_P(Sms, LoadDeleteCursor, ::testing::Values(false));

// A table with dimensions (REGION), loaded with four cells of rows, each
// cell in a block of its own (extents of 4 pages).
class LoadDeleteBlock : public DeletePhaseLoad {
protected:
    void SetUp() override {
        DeletePhaseLoad::SetUp();
        ddl("DROP TABLE T");
        ddl(dms() ? "CREATE TABLESPACE TM MANAGED BY DATABASE USING (FILE 'tmfile.dat' 2048) EXTENTSIZE 4"
                  : "CREATE TABLESPACE TM MANAGED BY SYSTEM USING ('tmdir') EXTENTSIZE 4");
        ddl("CREATE TABLE T (REGION INTEGER NOT NULL, SEQ INTEGER NOT NULL, C2 VARCHAR(20)) IN TM "
            "ORGANIZE BY DIMENSIONS (REGION)");
        KVT_CATALOG_SNAPSHOT* snap = nullptr;
        ASSERT_EQ(kvtCatalogSnapshotTake(harness_->database().catalog, &snap), 0);
        ASSERT_EQ(kvtCatalogSnapshotFind(snap, "KVTOWNER", "T", &pool_, &table_), 0);
        kvtCatalogSnapshotRelease(snap);
        std::string text;
        for (int region = 1, seq = 0; region <= 4; ++region)
            for (int i = 0; i < 6 + 2 * region; ++i, ++seq)
                text += std::to_string(region) + "," + std::to_string(seq) + ",\"r" + std::to_string(seq) + "\"\n";
        const std::string file = scratch_.file("cells.del");
        std::ofstream(file) << text;
        harness_->run([&](sqle_agent_privatecb* agent) {
            sqlca ca;
            (void)load(agent, file, 'R', ca);
            ASSERT_GE(ca.sqlcode, 0) << ca.sqlcode << " " << tokensOf(ca);
        });
        harness_.reset();  // the load wrote past the buffer pool: its rows are read anew
        open();
    }
    // Per block of T that holds rows: its row ids and its bits in the block
    // map; every block of the map without a row must be free.
    struct Block {
        std::set<int32_t> regions;
        std::vector<uint32_t> rids;
        uint8_t bits = 0;
    };
    std::map<uint32_t, Block> blocksOf(sqle_agent_privatecb* agent, SQLD_TCB* t) {
        std::map<uint32_t, Block> out;
        SQLD_SCAN* sc = nullptr;
        EXPECT_EQ(sqldScanOpen(agent, t, SQLD_SCAN_NO_LOCK, SQLD_NO_RID, &sc), 0);
        std::vector<sqlz_value> v(t->columnCount);
        for (SQLD_ROW r{}; sc && sqldRowFetch(sc, &r) == 0;) {
            EXPECT_EQ(sqldRowToValues(t, r.record, r.length, v.data(), t->columnCount), 0);
            int32_t region = 0;
            std::memcpy(&region, v[0].data, 4);
            Block& b = out[(r.rid >> SQLD_RID_SLOT_BITS) / t->extentSize];
            b.regions.insert(region);
            b.rids.push_back(r.rid);
        }
        if (sc) (void)sqldmclo(sc);
        SQLDB_WORK work{};
        EXPECT_EQ(sqldbInitWork(agent, t, &work), 0);
        uint32_t mapped = 0;
        EXPECT_EQ(sqldbBlockCount(&work, &mapped), 0);
        for (uint32_t b = 0; b < mapped; ++b) {
            uint8_t bits = 0;
            EXPECT_EQ(sqldbBlockBits(&work, b, &bits), 0);
            if (out.count(b)) out[b].bits = bits;
            else EXPECT_EQ(bits, 0) << "block " << b << " holds no row but is in use";
        }
        return out;
    }
    uint32_t blockOfRegion(const std::map<uint32_t, Block>& blocks, int32_t region) {
        for (const auto& [b, block] : blocks)
            if (block.regions.count(region)) return b;
        ADD_FAILURE() << "no block holds region " << region;
        return ~0u;
    }
    void checkIndexes(const char* expected) {
        harness_.reset();
        const zqtest::ProgramEnd check = kvteng({"check-index", db_ + "/NODE0000", "KVTOWNER.T"});
        EXPECT_EQ(check.status, 0) << check.out.substr(0, 400) << check.err;
        EXPECT_NE(check.out.find(expected), std::string::npos) << check.out;
        const zqtest::ProgramEnd all = kvteng({"check", db_ + "/NODE0000"});
        EXPECT_EQ(all.status, 0) << all.out.substr(0, 400) << all.err;
        open();
    }
};

// The rows of region 2 deleted one by one through listed cursors: only the
// delete of the last frees its block in the block map, and with it a
// cursor in that block is marked while one in region 4's block is not; the
// block index keeps no entry of the emptied block. Two rows of region 3
// go and its block stays in use.
TEST_P(LoadDeleteBlock, TheLastRowOfABlockFreesTheBlockAndTakesItsBlockIndexEntry) {
    checkIndexes("sound (1)");
    harness_->run([&](sqle_agent_privatecb* agent) {
        SQLD_TCB* t = nullptr;
        ASSERT_EQ(sqldFixTCB(agent, pool_, table_, 0, 0, &t), 0);
        ASSERT_EQ(t->extentSize, 4u);
        const std::map<uint32_t, Block> blocks = blocksOf(agent, t);
        ASSERT_EQ(blocks.size(), 4u);
        for (const auto& [b, block] : blocks) {
            EXPECT_EQ(block.regions.size(), 1u) << "block " << b << " holds the rows of one cell";
            EXPECT_NE(block.bits, 0) << "block " << b << " is in use";
        }
        const uint32_t second = blockOfRegion(blocks, 2), third = blockOfRegion(blocks, 3),
                       fourth = blockOfRegion(blocks, 4);
        ASSERT_NE(second, ~0u);
        ASSERT_NE(third, ~0u);
        ASSERT_NE(fourth, ~0u);
        const std::vector<uint32_t>& rids = blocks.at(second).rids;
        ASSERT_EQ(rids.size(), 10u);
        SQLD_CCB inBlock, elsewhere;
        ASSERT_EQ(sqldCursorInit(t, &inBlock), 0);
        ASSERT_EQ(sqldCursorInit(t, &elsewhere), 0);
        inBlock.rid = rids.back();
        elsewhere.rid = blocks.at(fourth).rids.front();
        ASSERT_EQ(sqldCursorAttach(&inBlock), 0);
        ASSERT_EQ(sqldCursorAttach(&elsewhere), 0);
        SQLDB_WORK work{};
        ASSERT_EQ(sqldbInitWork(agent, t, &work), 0);
        auto remove = [&](uint32_t rid) {
            SQLD_CCB c;
            ASSERT_EQ(sqldCursorInit(t, &c), 0);
            c.rid = rid;
            c.positionFlags = SQLD_CCB_POS_ON_ROW;
            ASSERT_EQ(sqldCursorAttach(&c), 0);
            ASSERT_EQ(sqluLoadDelete(agent, &c, 0, nullptr), 0);
            ASSERT_EQ(sqldCursorDetach(&c), 0);
        };
        for (size_t i = 0; i < rids.size(); ++i) {
            SCOPED_TRACE(i);
            remove(rids[i]);
            const bool last = i + 1 == rids.size();
            uint8_t bits = 0;
            ASSERT_EQ(sqldbBlockBits(&work, second, &bits), 0);
            EXPECT_EQ(bits == 0, last) << "the block goes free with its last row, not before";
            EXPECT_EQ((inBlock.clusterFlags & SQLD_CCB_MDC_BLOCK_EMPTIED) != 0, last);
        }
        EXPECT_EQ(elsewhere.clusterFlags & SQLD_CCB_MDC_BLOCK_EMPTIED, 0u);
        for (size_t i = 0; i < 2; ++i) remove(blocks.at(third).rids[i]);
        for (uint32_t b : {third, fourth}) {
            uint8_t bits = 0;
            ASSERT_EQ(sqldbBlockBits(&work, b, &bits), 0);
            EXPECT_NE(bits, 0) << "block " << b << " keeps rows";
        }
        ASSERT_EQ(sqldCursorDetach(&inBlock), 0);
        ASSERT_EQ(sqldCursorDetach(&elsewhere), 0);
        ASSERT_EQ(sqlrr_commit(agent, nullptr), 0);
        (void)sqldUnfixTCB(agent, t);
    });
    checkIndexes("sound (1)");
    harness_->run([&](sqle_agent_privatecb* agent) {
        SQLD_TCB* t = nullptr;
        ASSERT_EQ(sqldFixTCB(agent, pool_, table_, 0, 0, &t), 0);
        const std::map<uint32_t, Block> blocks = blocksOf(agent, t);
        EXPECT_EQ(blocks.size(), 3u) << "the committed deletes leave three blocks with rows";
        EXPECT_EQ(rowCount(agent, pool_, table_), size_t(8 + 12 - 2 + 14));
        EXPECT_EQ(sqlrr_commit(agent, nullptr), 0);
        (void)sqldUnfixTCB(agent, t);
    });
}

// A REPLACE load into the table with dimensions and a unique index on SEQ,
// with two lines whose SEQ repeats an earlier line's: one is the only row
// of region 5's cell, the other one of region 3's. The delete phase takes
// both into the exception table with the time stamp and the violation
// text; region 5's block goes free in the block map with its block-index
// entry, region 3's stays in use; the indexes pass the engine's check.
TEST_P(LoadDeleteBlock, ALoadsDeletePhaseFreesTheBlockOfACellWhoseOnlyRowRepeatsAKey) {
    ddl("CREATE UNIQUE INDEX TSEQ ON T (SEQ)");
    ddl("CREATE TABLE EM (REGION INTEGER NOT NULL, SEQ INTEGER NOT NULL, C2 VARCHAR(20), TS TIMESTAMP, "
        "MSG VARCHAR(100)) IN TM");
    KVT_CATALOG_SNAPSHOT* snap = nullptr;
    ASSERT_EQ(kvtCatalogSnapshotTake(harness_->database().catalog, &snap), 0);
    ASSERT_EQ(kvtCatalogSnapshotFind(snap, "KVTOWNER", "EM", &excPool_, &excTable_), 0);
    kvtCatalogSnapshotRelease(snap);
    std::string text;
    int lines = 0;
    for (int region = 1; region <= 4; ++region)
        for (int i = 0; i < 6 + 2 * region; ++i, ++lines)
            text += std::to_string(region) + "," + std::to_string(lines) + ",\"r" + std::to_string(lines) + "\"\n";
    text += "3,1,\"dup3\"\n5,0,\"dup5\"\n";
    const std::string file = scratch_.file("dups.del");
    std::ofstream(file) << text;
    harness_->run([&](sqle_agent_privatecb* agent) {
        sqlca ca;
        (void)load(agent, file, 'R', ca);
        ASSERT_GE(ca.sqlcode, 0) << ca.sqlcode << " " << tokensOf(ca);
    });
    std::string deleted;
    for (const auto& [code, tokens] : messages())
        if (code == 3509) deleted = tokens;
    EXPECT_EQ(deleted, "2");
    checkIndexes("sound");
    harness_->run([&](sqle_agent_privatecb* agent) {
        SQLD_TCB* t = nullptr;
        ASSERT_EQ(sqldFixTCB(agent, pool_, table_, 0, 0, &t), 0);
        const std::map<uint32_t, Block> blocks = blocksOf(agent, t);  // a block without rows is free
        EXPECT_EQ(blocks.size(), 4u) << "region 5's block holds no row";
        for (const auto& [b, block] : blocks) {
            EXPECT_EQ(block.regions.size(), 1u) << "block " << b;
            EXPECT_EQ(block.regions.count(5), 0u) << "block " << b;
            EXPECT_NE(block.bits, 0) << "block " << b << " keeps rows";
        }
        EXPECT_EQ(blocks.at(blockOfRegion(blocks, 3)).rids.size(), 12u) << "region 3 keeps its own rows";
        EXPECT_EQ(rowCount(agent, pool_, table_), size_t(lines));
        (void)sqldUnfixTCB(agent, t);
        SQLD_TCB* e = nullptr;
        ASSERT_EQ(sqldFixTCB(agent, excPool_, excTable_, 0, 0, &e), 0);
        SQLD_SCAN* sc = nullptr;
        ASSERT_EQ(sqldScanOpen(agent, e, SQLD_SCAN_NO_LOCK, SQLD_NO_RID, &sc), 0);
        std::set<std::string> names;
        std::vector<sqlz_value> v(e->columnCount);
        for (SQLD_ROW r{}; sqldRowFetch(sc, &r) == 0;) {
            ASSERT_EQ(sqldRowToValues(e, r.record, r.length, v.data(), e->columnCount), 0);
            names.insert(std::string(static_cast<const char*>(v[2].data), size_t(v[2].length)));
            EXPECT_FALSE(v[3].flags & SQLZ_VALUE_NULL) << "the load's time stamp";
            ASSERT_FALSE(v[4].flags & SQLZ_VALUE_NULL);
            const std::string msg(static_cast<const char*>(v[4].data), size_t(v[4].length));
            EXPECT_EQ(msg.rfind("00001I00005", 0), 0u) << msg;
        }
        (void)sqldmclo(sc);
        (void)sqldUnfixTCB(agent, e);
        EXPECT_EQ(names, (std::set<std::string>{"dup3", "dup5"}));
        EXPECT_EQ(sqlrr_commit(agent, nullptr), 0);
    });
}

INSTANTIATE_TEST_SUITE_P(Sms, LoadDeleteBlock, ::testing::Values(false));
INSTANTIATE_TEST_SUITE_P(Dms, LoadDeleteBlock, ::testing::Values(true));

// The link-column list of a violation text: where it starts, and how far a
// text that ends early or holds other than digits is read.
TEST(LoadDeleteLinks, TheListOfAViolationTextMarksTheColumnsItNames) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<int> marked;  // of 6 columns
    } const cases[] = {
        {"a DLR row: the list at 11", "00001L00013" "0002" "000100007" "000400009", {1, 4}},
        {"both files: the list at 25", "00002I0000500001 : L00013" "0001" "000300007", {3}},
        {"an index's row alone: no list", "00001I0000500001", {}},
        {"a count the entries do not reach", "00001L00013" "0003" "000100007", {1}},
        {"an entry cut short", "00001L00013" "0002" "000100007" "0004", {1}},
        {"a count that is not digits", "00001L00013" "00x1" "000100007", {}},
        {"a column number that is not digits", "00001L00013" "0002" "00a100007" "000200007", {2}},
        {"a column past the table's", "00001L00013" "0002" "000600007" "999900007", {}},
        {"cut before the count", "00001L0001", {}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<bool> expected(6, false);
        for (int m : c.marked) expected[size_t(m)] = true;
        EXPECT_EQ(sqluMarkedLinkColumns(c.text.c_str(), 6), expected);
    }
    EXPECT_EQ(sqluMarkedLinkColumns(nullptr, 3), std::vector<bool>(3, false));
}

// A row with a DATALINK column, deleted: a column the request text's list
// names keeps its link (nothing is asked of the linked-file services); any
// other asks them to give its link up, which this engine refuses (linked
// files are off); a value that is not a URL link is refused as such, and a
// null value has no link.
TEST(LoadDeleteLinks, ADatalinkColumnTheListNamesKeepsItsLinkAndAnyOtherIsGivenUp) {
    std::vector<SQLD_COLUMN> columns = {{SQLV_TYPE_INTEGER, 4, 0, 0}, {SQLV_TYPE_DATALINK, 64, SQLD_COLUMN_NULLABLE, 0}};
    SQLD_TCB t{};
    ASSERT_EQ(sqldLayoutColumns(columns.data(), uint32_t(columns.size()), &t.fixedLength), 0);
    t.columnCount = uint16_t(columns.size());
    t.columns = columns.data();
    t.maxRecordLength = t.fixedLength + 64 + 16;
    t.flags = SQLD_TCB_DATALINKS;
    const uint16_t linkColumns[] = {1};
    t.datalinkColumnList = linkColumns;
    t.datalinkColumnCount = 1;
    auto rowOf = [&](uint32_t linkType, bool null) {
        int32_t key = 5;
        uint8_t link[24] = {};
        std::memcpy(link + 4, &linkType, 4);
        SQLD_VALUE v[2]{};
        v[0].column = 0;
        v[0].value = {SQLV_TYPE_INTEGER, 4, 0, 0, &key};
        v[1].column = 1;
        v[1].value = {SQLV_TYPE_DATALINK, int16_t(sizeof link), uint16_t(null ? SQLZ_VALUE_NULL : 0), 0, link};
        SQLD_VALUE* p[2] = {&v[0], &v[1]};
        std::vector<uint8_t> out(t.maxRecordLength + 64);
        uint32_t length = 0;
        EXPECT_EQ(sqldFastFormatFixedVar(&t, p, 2, out.data(), uint32_t(out.size()), &length), 0);
        out.resize(length);
        return out;
    };
    const std::string kept = "00001L00013" "0001" "000100007", other = "00001L00013" "0001" "000000007";
    struct Case {
        const char* what;
        const char* text;
        uint32_t linkType;
        bool null;
        int rc;
    } const cases[] = {
        {"named by a DLR row's list", kept.c_str(), 3, false, 0},
        {"no request text", nullptr, 3, false, int(SQLD_LINKED_FILES_DISABLED)},
        {"a list naming another column", other.c_str(), 3, false, int(SQLD_LINKED_FILES_DISABLED)},
        {"an index's text, no list", "00001I0000500001", 3, false, int(SQLD_LINKED_FILES_DISABLED)},
        {"not a URL link", nullptr, 5, false, int(SQLD_DATALINK_SUBTYPE)},
        {"a null value", nullptr, 3, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> row = rowOf(c.linkType, c.null);
        sqle_agent_privatecb agent{};
        agent.requestText = c.text;
        EXPECT_EQ(sqluDeleteRowLongs(&agent, &t, row.data(), uint32_t(row.size())), c.rc);
    }
    EXPECT_EQ(uint32_t(SQLD_DATALINK_SUBTYPE), 0x87690098u);
}

}  // namespace
