// The block map of an MDC load on a real database: where a new extent
// starts (a free block, then past the highest page, the map searched no
// more once it had none), a block's load bits, the repair at terminate and
// restart, the replay hooks (a page not older than the record is left
// alone) and the bytes of the load's MDC log records.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "KvtEngineHarness.h"
#include "ScratchFolder.h"
#include "kvtcatalog.h"
#include "sqlp.h"
#include "sqlumdc.h"
#include "targetpaths.h"

namespace {

uint32_t get32(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24); }

class MdcBlockMap : public ::testing::Test {
protected:
    void SetUp() override {
        harness_ = std::make_unique<zqtest::KvtEngineHarness>(scratch_.folder("db"));
        sqlca ca{};
        KVT_CATALOG* catalog = harness_->database().catalog;
        ASSERT_EQ(kvtCatalogExecute(catalog, "KVTOWNER",
                                    "CREATE TABLE MDC1 (REGION INTEGER, CITY "
                                    "VARCHAR(8), AMOUNT INTEGER) "
                                    "ORGANIZE BY DIMENSIONS (REGION, CITY)",
                                    &ca),
                  0)
            << ca.sqlcode;
        KVT_CATALOG_SNAPSHOT* snap = nullptr;
        ASSERT_EQ(kvtCatalogSnapshotTake(catalog, &snap), 0);
        ASSERT_EQ(kvtCatalogSnapshotFind(snap, "KVTOWNER", "MDC1", &pool_, &table_), 0);
        kvtCatalogSnapshotRelease(snap);
    }
    void TearDown() override { harness_.reset(); }

    // Runs `fn` on an agent with the table fixed and a stage over it.
    void withTable(const std::function<void(sqle_agent_privatecb*, SQLD_TCB*, SQLU_MDC_STAGE&)>& fn) {
        const sqlca ca = harness_->run([&](sqle_agent_privatecb* agent) {
            SQLD_TCB* tcb = nullptr;
            ASSERT_EQ(sqldFixTCB(agent, pool_, table_, 0, 0, &tcb), 0);
            sqluMDCLoadCB* load = nullptr;
            ASSERT_EQ(sqluMDCCreateLoadCB(nullptr, &load), 0);
            SQLU_MDC_STAGE s{};
            s.agent = agent;
            s.table = tcb;
            s.load = load;
            s.pageSize = tcb->pageSize;
            s.extentSize = tcb->extentSize;
            s.dataObj = tcb->dataObject;
            EXPECT_EQ(sqldbInitWork(agent, tcb, &load->ridderInfo->mapWork), 0);
            fn(agent, tcb, s);
            sqluMDCFreeLoadCB(load);
            EXPECT_EQ(sqlrr_commit(agent, nullptr), 0);
            EXPECT_EQ(sqldUnfixTCB(agent, tcb), 0);
        });
        EXPECT_EQ(ca.sqlcode, 0);
    }
    static std::vector<uint8_t> bits(SQLDB_WORK* work) {
        uint32_t n = 0;
        EXPECT_EQ(sqldbBlockCount(work, &n), 0);
        std::vector<uint8_t> out(n);
        for (uint32_t b = 0; b < n; ++b) EXPECT_EQ(sqldbBlockBits(work, b, &out[b]), 0);
        return out;
    }
    // An exclusive fix of one page of `object`, read from disk when it is not cached.
    static SQLB_FIX_REQUEST fixOf(const SQLB_OBJECT_DESC& object, uint32_t page) {
        SQLB_FIX_REQUEST r{};
        r.mode = SQLB_FIX_EXCLUSIVE;
        r.option = SQLB_FIX_READ | SQLB_FIX_NEW_OK;
        r.objectPage = page;
        r.poolPage = SQLB_NO_PAGE;
        r.poolId = object.poolId;
        r.objectId = object.objectId;
        r.kind = object.kind;
        r.object = object;
        return r;
    }
    static void appendBlocks(SQLDB_WORK* work, std::initializer_list<uint8_t> blocks) {
        for (uint8_t b : blocks) {
            uint32_t got = 0;
            ASSERT_EQ(sqldbAppendBlock(work, b, &got), 0);
        }
    }

    zqtest::ScratchFolder scratch_{"mdcblockmap"};
    std::unique_ptr<zqtest::KvtEngineHarness> harness_;
    uint16_t pool_ = 0, table_ = 0;
};

TEST_F(MdcBlockMap, NewExtentsTakeFreeBlocksThenGoPastTheHighestPageWithoutMoreSearches) {
    withTable([&](sqle_agent_privatecb*, SQLD_TCB* tcb, SQLU_MDC_STAGE& s) {
        SQLDB_WORK* work = &s.load->ridderInfo->mapWork;
        const uint32_t es = tcb->extentSize;
        ASSERT_GT(es, 1u);
        appendBlocks(work, {SQLDB_FREE, SQLDB_IN_USE, SQLDB_FREE, SQLDB_IN_USE});
        s.load->ridderInfo->highPage = 4 * es - 1;
        uint32_t first = 0;
        ASSERT_EQ(sqluMDCFindFreeBlock(&s, &first), 0);
        EXPECT_EQ(first, 2 * es);  // block 0 keeps page 0: never a cell's
        ASSERT_EQ(sqluMDCUpdateBlockMap(&s, first, 1), 0);
        EXPECT_EQ(bits(work), (std::vector<uint8_t>{0, 0x90, 0x90, 0x90}));
        ASSERT_EQ(sqluMDCFindFreeBlock(&s, &first), 0);
        EXPECT_EQ(first, 4 * es);
        EXPECT_EQ(s.load->ridderInfo->noFreeBlock, 1);
        const int32_t searches = s.load->ridderInfo->searches;
        // A block freed now is not looked for: the flag holds for the stage.
        ASSERT_EQ(sqldb_updateBitsForBlockNum(work, 3, SQLDB_IN_USE, 0), 0);
        s.load->ridderInfo->highPage = 4 * es;
        ASSERT_EQ(sqluMDCFindFreeBlock(&s, &first), 0);
        EXPECT_EQ(first, 5 * es);
        EXPECT_EQ(s.load->ridderInfo->searches, searches);
        // A block past the map is appended, the ones between it left free.
        ASSERT_EQ(sqluMDCUpdateBlockMap(&s, 6 * es, 1), 0);
        EXPECT_EQ(bits(work), (std::vector<uint8_t>{0, 0x90, 0x90, 0, 0, 0, 0x90}));
        ASSERT_EQ(sqluMDCUpdateBlockMap(&s, 6 * es, 0), 0);
        EXPECT_EQ(bits(work).back(), 0);
        ASSERT_EQ(sqluMDCUpdateBlockMap(&s, 9 * es, 0),
                  0);  // not full past the map: nothing
        EXPECT_EQ(bits(work).size(), 7u);
    });
}

TEST_F(MdcBlockMap, TheRepairClearsTheLoadsBitsAndShrinksTheMapAsItsModeSays) {
    struct Case {
        const char* name;
        int32_t mode;
        uint32_t minValue;  // in extents of the table
        std::vector<uint8_t> before, after;
    } cases[] = {
        {"terminate", SQLU_MDC_CLEANUP_TERMINATE, 0, {0, 0x80, 0x98, 0x90, 0x90}, {0, 0x80, 0}},
        {"restart from the .min file", SQLU_MDC_CLEANUP_RESTART, 4, {0, 0x98, 0x10, 0x90, 0x90}, {0, 0x80, 0, 0x80}},
        {"restart without a .min value keeps every block",
         SQLU_MDC_CLEANUP_RESTART,
         0,
         {0, 0x98, 0x90},
         {0, 0x80, 0x80}},
        {"normal end", SQLU_MDC_CLEANUP_END, 0, {0, 0x98, 0x90}, {0, 0x80, 0x80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        withTable([&](sqle_agent_privatecb* agent, SQLD_TCB* tcb, SQLU_MDC_STAGE& s) {
            SQLDB_WORK* work = &s.load->ridderInfo->mapWork;
            const uint32_t es = tcb->extentSize;
            uint32_t blocks = 0;
            ASSERT_EQ(sqldbBlockCount(work, &blocks), 0);
            if (blocks) {
                ASSERT_EQ(sqldbTruncate(work, 0), 0);
            }
            for (uint8_t b : c.before) appendBlocks(work, {b});
            // The table had three extents before the load.
            ASSERT_EQ(sqluMDCCleanupBlockMap(agent, tcb, c.mode, c.minValue * es, 3 * es), 0);
            EXPECT_EQ(bits(work), c.after);
        });
    }
}

TEST_F(MdcBlockMap, ReplayedBlockInitsAndMapCountsLeaveNewerPagesAlone) {
    withTable([&](sqle_agent_privatecb* agent, SQLD_TCB* tcb, SQLU_MDC_STAGE&) {
        const uint32_t es = tcb->extentSize;
        SQLP_LSN older{}, newer{};
        std::memcpy(older.bytes, "\0\0\0\0\0\2", 6);
        std::memcpy(newer.bytes, "\0\0\0\0\x7F\0", 6);
        // Block 2's pages laid out at the newer LSN with a mark in their body.
        ASSERT_EQ(sqluMDCInitBlock(tcb, nullptr, &newer, 2, 0), 0);
        SQLB_FIX_REQUEST r = fixOf(tcb->dataObject, 2 * es);
        ASSERT_EQ(sqlbfix(&r), 0);
        uint8_t* page = reinterpret_cast<uint8_t*>(r.page);
        EXPECT_EQ(std::memcmp(page + 10, newer.bytes, 6), 0);
        EXPECT_EQ(page[48], 1);  // the block's first page: its bitmap
        page[48 + 4] = 0x5A;     // a mark in the data-page header
        ASSERT_EQ(sqlbufix(&r, 1, 1), 0);
        // A redo at the older LSN changes nothing; one at a newer LSN lays the
        // pages out again.
        ASSERT_EQ(sqluMDCInitBlock(tcb, nullptr, &older, 2, 1), 0);
        ASSERT_EQ(sqlbfix(&r), 0);
        page = reinterpret_cast<uint8_t*>(r.page);
        EXPECT_EQ(page[48 + 4], 0x5A);
        ASSERT_EQ(sqlbufix(&r, 0, 1), 0);
        SQLP_LSN newest{};
        std::memcpy(newest.bytes, "\0\0\0\0\x7F\x10", 6);
        ASSERT_EQ(sqluMDCInitBlock(tcb, nullptr, &newest, 2, 1), 0);
        ASSERT_EQ(sqlbfix(&r), 0);
        page = reinterpret_cast<uint8_t*>(r.page);
        EXPECT_EQ(page[48 + 4], 0);
        EXPECT_EQ(std::memcmp(page + 10, newest.bytes, 6), 0);
        ASSERT_EQ(sqlbufix(&r, 0, 1), 0);

        // The map's counts: map page 1 takes 3 entries; a redo older than its pages
        // changes nothing.
        SQLDB_WORK work{};
        ASSERT_EQ(sqldbInitWork(agent, tcb, &work), 0);
        appendBlocks(&work, {0x90, 0x90, 0x90, 0x90, 0x90});
        ASSERT_EQ(sqluModifyBlockMap(tcb, &work, &newer, 0, 2, 1, 3, 0), 0);
        uint32_t blocks = 0;
        ASSERT_EQ(sqldbBlockCount(&work, &blocks), 0);
        EXPECT_EQ(blocks, 3u);
        ASSERT_EQ(sqluModifyBlockMap(tcb, &work, &older, 0, 2, 1, 5, 1), 0);
        ASSERT_EQ(sqldbBlockCount(&work, &blocks), 0);
        EXPECT_EQ(blocks, 3u);
        ASSERT_EQ(sqluModifyBlockMap(tcb, &work, &newest, 1, 2, 1, 4, 1), 0);
        ASSERT_EQ(sqldbBlockCount(&work, &blocks), 0);
        EXPECT_EQ(blocks, 4u);
    });
}

// The engine's replay of the map's records: 85 brings an older map page's
// entry forward and leaves a newer one alone; 82 lays out again only a free
// block whose pages are older (a block that holds a cell keeps its pages,
// which a load stamps with its own older LSN); 78 sets the counts; each a
// second time changes nothing.
TEST_F(MdcBlockMap, TheReplayOfTheMapsRecordsChangesOnlyOlderPagesAndNeverACellsBlock) {
    KVT_BLOCKMAP_LOAD_CALLBACKS hooks{sqluMDCInitBlock, sqluModifyBlockMap, nullptr};
    kvtBlockMapSetLoadCallbacks(&hooks);
    withTable([&](sqle_agent_privatecb* agent, SQLD_TCB* tcb, SQLU_MDC_STAGE&) {
        SQLDB_WORK work{};
        ASSERT_EQ(sqldbInitWork(agent, tcb, &work), 0);
        appendBlocks(&work, {0x90, 0x90, 0x90, 0x90, 0x90});
        auto page = [&](const SQLB_OBJECT_DESC& object, uint32_t number, const std::vector<uint8_t>* put) {
            SQLB_FIX_REQUEST r = fixOf(object, number);
            EXPECT_EQ(sqlbfix(&r), 0);
            auto* bytes = reinterpret_cast<uint8_t*>(r.page);
            std::vector<uint8_t> image(bytes, bytes + object.pageSize);
            if (put) std::memcpy(bytes, put->data(), put->size());
            EXPECT_EQ(sqlbufix(&r, put ? 1 : 0, 1), 0);
            return image;
        };
        auto lsnOf = [](const std::vector<uint8_t>& p) {
            SQLP_LSN l{};
            std::memcpy(l.bytes, p.data() + 10, 6);
            return l;
        };
        auto body = [&](uint8_t type, std::initializer_list<uint32_t> words) {
            std::vector<uint8_t> b = {10, type, uint8_t(tcb->blockMapDesc.poolId), uint8_t(tcb->blockMapDesc.poolId >> 8),
                                      uint8_t(tcb->blockMapDesc.objectId), uint8_t(tcb->blockMapDesc.objectId >> 8), 0, 0};
            for (uint32_t w : words)
                for (int i = 0; i < 4; ++i) b.push_back(uint8_t(w >> (8 * i)));
            return b;
        };
        auto redo = [&](const std::vector<uint8_t>& b, const SQLP_LSN& lsn) {
            EXPECT_EQ(kvtBlockMapRedo(agent, b.data(), uint32_t(b.size()), &lsn, nullptr), 0);
        };
        // 85: block 2 goes to 0x80; the map page is then written back as it was.
        const std::vector<uint8_t> old = page(tcb->blockMapDesc, 1, nullptr);
        ASSERT_EQ(sqldb_updateBitsForBlockNum(&work, 2, 0x10, 0), 0);
        const SQLP_LSN changedAt = lsnOf(page(tcb->blockMapDesc, 1, nullptr));
        page(tcb->blockMapDesc, 1, &old);
        redo(body(8, {2u << 8 | 0x80}), changedAt);
        EXPECT_EQ(bits(&work), (std::vector<uint8_t>{0x90, 0x90, 0x80, 0x90, 0x90}));
        const std::vector<uint8_t> once = page(tcb->blockMapDesc, 1, nullptr);
        redo(body(8, {2u << 8 | 0x10}), changedAt);  // not newer than the page now
        EXPECT_EQ(page(tcb->blockMapDesc, 1, nullptr), once);

        // 82: block 3 holds a cell, block 4 is free; both laid out at an older
        // LSN with a mark in their first page.
        SQLP_LSN older{}, newer{};
        std::memcpy(older.bytes, "\0\0\0\0\0\2", 6);
        std::memcpy(newer.bytes, "\0\0\0\0\x7F\0", 6);
        const uint32_t es = tcb->extentSize;
        for (uint32_t b : {3u, 4u}) {
            ASSERT_EQ(sqluMDCInitBlock(tcb, nullptr, &older, b, 0), 0);
            std::vector<uint8_t> p = page(tcb->dataObject, b * es, nullptr);
            p[48 + 4] = 0x5A;
            page(tcb->dataObject, b * es, &p);
        }
        ASSERT_EQ(sqldb_updateBitsForBlockNum(&work, 4, 0xF8, 0), 0);
        redo(body(9, {3}), newer);
        redo(body(9, {4}), newer);
        EXPECT_EQ(page(tcb->dataObject, 3 * es, nullptr)[48 + 4], 0x5A) << "a cell's block was laid out again";
        const std::vector<uint8_t> laid = page(tcb->dataObject, 4 * es, nullptr);
        EXPECT_EQ(laid[48 + 4], 0) << "the free block's pages were not laid out again";
        EXPECT_EQ(std::memcmp(laid.data() + 10, newer.bytes, 6), 0);
        redo(body(9, {4}), newer);
        EXPECT_EQ(page(tcb->dataObject, 4 * es, nullptr), laid);

        // 78: the map cut to three blocks from map page 1, entry 3.
        SQLP_LSN newest{};
        std::memcpy(newest.bytes, "\0\0\0\x7F\0\0", 6);
        redo(body(10, {1, 3, 1, 4}), newest);
        uint32_t blocks = 0;
        ASSERT_EQ(sqldbBlockCount(&work, &blocks), 0);
        EXPECT_EQ(blocks, 3u);
        redo(body(10, {1, 1, 1, 4}), newest);  // not newer than the pages now
        ASSERT_EQ(sqldbBlockCount(&work, &blocks), 0);
        EXPECT_EQ(blocks, 3u);
    });
    kvtBlockMapSetLoadCallbacks(nullptr);
}

TEST_F(MdcBlockMap, TheLoadsLogRecordsCarryTheirBodies) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        SQLP_LSN lsns[3]{};
        const uint32_t four[4] = {1, 7, 2, 9};
        ASSERT_EQ(sqluMDCLogBlockMapUpdate(agent, 3, 17, 0x1290, &lsns[0]), 0);
        ASSERT_EQ(sqluMDCLogExtentAlloc(agent, 3, 17, 18, &lsns[1]), 0);
        ASSERT_EQ(sqluMDCLogExtentFree(agent, 3, 17, four, &lsns[2]), 0);
        EXPECT_LT(std::memcmp(lsns[0].bytes, lsns[1].bytes, 6), 0);
        EXPECT_LT(std::memcmp(lsns[1].bytes, lsns[2].bytes, 6), 0);
        ASSERT_EQ(sqlrr_commit(agent, nullptr), 0);
        ASSERT_EQ(sqlpflog(agent, nullptr), 0);
        std::vector<uint8_t> buffer(1 << 20);
        SQLP_RLOG_INFO info{};
        sqlca ca{};
        ASSERT_EQ(sqlp_AsyncLogReadAPI(agent, SQLP_RLOG_READ, nullptr, nullptr, buffer.data(), uint32_t(buffer.size()),
                                       &info, 0, &ca),
                  0)
            << ca.sqlcode;
        struct Expected {
            uint16_t kind;
            std::vector<uint8_t> body;
        } expected[] = {
            {SQLP_LR_MDC_BLOCK_MAP, {10, 8, 3, 0, 17, 0, 0, 0, 0x90, 0x12, 0, 0}},
            {SQLP_LR_MDC_EXTENT_ALLOC, {10, 9, 3, 0, 17, 0, 0, 0, 18, 0, 0, 0}},
            {SQLP_LR_MDC_EXTENT_RELEASE, {10, 10, 3, 0, 17, 0, 0, 0, 1, 0, 0, 0, 7, 0, 0, 0, 2, 0, 0, 0, 9, 0, 0, 0}},
        };
        size_t next = 0;
        for (uint32_t at = 0; at + 20 <= info.byteCount && next < 3;) {
            const uint32_t length = get32(&buffer[at]);
            ASSERT_GE(length, 20u);
            const uint16_t kind = uint16_t(buffer[at + 4] | buffer[at + 5] << 8);
            if (kind == expected[next].kind) {
                EXPECT_EQ(std::vector<uint8_t>(buffer.begin() + at + 20, buffer.begin() + at + length),
                          expected[next].body)
                    << kind;
                EXPECT_EQ(length, 20 + expected[next].body.size());
                ++next;
            }
            at += length;
        }
        EXPECT_EQ(next, 3u) << "the three records in the log";
    });
}

// The engine takes the hooks from the library it loads: its block-map
// slots call the library's routines on the engine's own table.
TEST_F(MdcBlockMap, TheEngineReachesTheReplayHooksOfTheLibraryItLoads) {
    ASSERT_EQ(harness_->registerDatautil(DATAUTIL_LIBRARY), 0);
    KVT_BLOCKMAP_LOAD_CALLBACKS slots{};
    kvtBlockMapLoadCallbacks(&slots);
    ASSERT_NE(slots.initBlock, nullptr);
    ASSERT_NE(slots.modifyBlockMap, nullptr);
    EXPECT_NE(reinterpret_cast<void*>(slots.modifyBlockMap), reinterpret_cast<void*>(&sqluModifyBlockMap));
    withTable([&](sqle_agent_privatecb* agent, SQLD_TCB* tcb, SQLU_MDC_STAGE&) {
        SQLDB_WORK work{};
        ASSERT_EQ(sqldbInitWork(agent, tcb, &work), 0);
        appendBlocks(&work, {0x90, 0x90, 0x90});
        SQLP_LSN lsn{};
        std::memset(lsn.bytes, 0x7F, sizeof lsn.bytes);
        ASSERT_EQ(slots.modifyBlockMap(tcb, &work, &lsn, 1, 2, 1, 1, 0), 0);
        uint32_t blocks = 0;
        ASSERT_EQ(sqldbBlockCount(&work, &blocks), 0);
        EXPECT_EQ(blocks, 1u);
        ASSERT_EQ(slots.initBlock(tcb, nullptr, &lsn, 1, 0), 0);
        // A replay at an older LSN leaves the pages the first call stamped.
        SQLP_LSN older{};
        ASSERT_EQ(slots.initBlock(tcb, nullptr, &older, 1, 1), 0);
    });
}

TEST_F(MdcBlockMap, TheCellsBlockIndexKeyOfAFullBlockIsMarkedFull) {
    withTable([&](sqle_agent_privatecb*, SQLD_TCB* tcb, SQLU_MDC_STAGE& s) {
        SQLDB_WORK* work = &s.load->ridderInfo->mapWork;
        appendBlocks(work, {SQLDB_FREE, SQLDB_IN_USE, SQLDB_IN_USE | SQLDB_FULL});
        const uint32_t es = tcb->extentSize;
        constexpr unsigned kCell = SQLD_IDEF_BLOCK | SQLD_IDEF_CELL;
        struct Case {
            uint32_t page;
            unsigned indexFlags;
            bool withLoad;
            uint32_t flags;
        } cases[] = {
            {2 * es, kCell, true, SQLI_KEYDATA_FULL},                // a full block
            {2 * es + es - 1, kCell, false, SQLI_KEYDATA_FULL},      // any page of it, without the load's work area
            {es, kCell, true, 0},                                    // in use, not full
            {5 * es, kCell, true, 0},                                // past the map
            {2 * es, SQLD_IDEF_BLOCK, true, 0},                      // a dimension's block index
            {2 * es, 0, true, 0},                                    // another index
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.page) + " flags " + std::to_string(c.indexFlags));
            SQLI_KEYDATA key{c.page << 8 | 3, 0x1};
            ASSERT_EQ(sqluMDCSetFullBit(c.withLoad ? s.load : nullptr, tcb, &key, c.indexFlags), 0);
            EXPECT_EQ(key.flags, 0x1 | c.flags);
            EXPECT_EQ(key.rid, c.page << 8 | 3);
        }
    });
}

// The load's end gives every loaded object the commit's life LSN: the block
// map's too.
TEST_F(MdcBlockMap, TheBlockMapTakesTheLoadsLifeLsn) {
    withTable([&](sqle_agent_privatecb* agent, SQLD_TCB* tcb, SQLU_MDC_STAGE&) {
        SQLP_LSN lsn{};
        std::memcpy(lsn.bytes, "\0\0\0\1\2\3", 6);
        ASSERT_EQ(sqldChangeLifeLSN(agent, tcb, SQLB_OBJ_BLOCK_MAP, &lsn, 4), 0);
        EXPECT_EQ(std::memcmp(tcb->blockMapDesc.lifeLSN.bytes, lsn.bytes, 6), 0);
    });
}

}  // namespace
