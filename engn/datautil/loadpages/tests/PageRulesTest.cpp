// The placement and page-construction rules on a table of a real database:
// slots, the free-space reserve, ROWCOUNT, SAVECOUNT at extent boundaries,
// the list order of several formatters, page buffers of whole pages that
// never span an extent, FSCR pages, the page limit, the consistency point's
// deferred terminate, and the object initialisation by mode.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "DatautilTestSupport.h"
#include "kvtfault.h"
#include "loadpagesrig.h"
#include "sqlp.h"
#include "sqlulridder.h"

namespace {

using pagetest::Rig;
using pagetest::ridOf;

// Offset of the data page header within a page. The tests read the page's free byte count as 16
// bits at kDph + 2.
constexpr uint32_t kDph = 48;

// Both readers put little-endian values together byte by byte, so the address needs no alignment.
// Bytes 0A 01 give 0x010A, which is 266.
uint32_t get16(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8); }
uint32_t get32(const uint8_t* p) { return get16(p) | get16(p + 2) << 16; }

// Follows the next links from the head, so a test can address single records by index. The vector
// only borrows them: the rig frees their buffers. A null head gives an empty vector.
std::vector<SQLU_RECLIST_REC*> records(SQLU_RECLIST_REC* head) {
    std::vector<SQLU_RECLIST_REC*> out;
    for (SQLU_RECLIST_REC* r = head; r; r = r->next) out.push_back(r);
    return out;
}

TEST(RidderEdu, APageTakesTwoHundredFiftyFiveRecordsAndTheNextGoesOnANewPage) {
    // Pages of 16 KB hold more than 255 short records.
    Rig rig("S16", 1, {"CREATE BUFFERPOOL BP16 SIZE 100 PAGESIZE 16 K",
                       "CREATE TABLESPACE S16 PAGESIZE 16 K MANAGED BY SYSTEM USING ('s16') BUFFERPOOL BP16"});
    ASSERT_EQ(rig.init(), 0);
    // With no minimum length the records stay short enough that the slot limit, not the space,
    // ends the page.
    rig.ps_.minRecordLength = 0;
    SQLU_RECLIST_REC* l = rig.list(std::vector<uint32_t>(256, 0));
    const auto recs = records(l);
    ASSERT_EQ(rig.place(l), 0);
    // A RID is the page number shifted left by 8 with the slot in the low byte. If the first page
    // is 1, record 0 has RID 0x100, record 254 has 0x1FE and record 255 has 0x200.
    const uint32_t first = ridOf(recs[0]) >> 8;
    for (int i = 0; i < 255; ++i) EXPECT_EQ(ridOf(recs[size_t(i)]), first << 8 | uint32_t(i)) << i;
    EXPECT_EQ(ridOf(recs[255]), (first + 1) << 8) << "the 256th record starts a new page";
}

TEST(RidderEdu, ARecordThatFitsOnlyWithoutThePageFreeSpaceReserveGoesOnANewPage) {
    Rig rig;
    ASSERT_EQ(rig.init(), 0);
    SQLU_RECLIST_REC* first = rig.list({100});
    ASSERT_EQ(rig.place(first), 0);
    const uint32_t page = ridOf(first) >> 8;
    // Read after the first record went in, so this is what the current page has left for the
    // probe.
    const uint32_t free = get16(rig.ps_.currentPage + kDph + 2);
    // The next record needs S = its length + 2; the reserve leaves S - 1.
    SQLU_RECLIST_REC* probe = rig.list({40});
    const uint32_t need = uint32_t(std::max<int32_t>(probe->length, rig.ps_.minRecordLength)) + 2;
    // Leaves the probe exactly one byte short. With 3000 bytes free and a need of 60, the reserve
    // is 2941, and 3000 - 2941 = 59 is not enough, although the record would fit without the
    // reserve.
    rig.ps_.pageFreeReserve = int32_t(free - need + 1);
    ASSERT_EQ(rig.place(probe), 0);
    EXPECT_EQ(ridOf(probe) >> 8, page + 1);
    // On the new page the reserve is not asked for.
    EXPECT_EQ(ridOf(probe) & 0xFF, 0u);
}

TEST(RidderEdu, RowCountLoadsThatManyRowsAndWritesItsMessageOnce) {
    Rig rig;
    rig.blocks_.options.rowCountLimit = 7;
    ASSERT_EQ(rig.init(), 0);
    SQLU_RECLIST_REC* a = rig.list(std::vector<uint32_t>(5, 10));
    SQLU_RECLIST_REC* b = rig.list(std::vector<uint32_t>(5, 10), 5);
    // The first list uses 5 of the 7 rows, so rb[0] and rb[1] are the last ones loaded and rb[2]
    // to rb[4] are past the count.
    const auto rb = records(b);
    ASSERT_EQ(rig.place(a), 0);
    ASSERT_EQ(rig.place(b), 0);
    EXPECT_EQ(rig.blocks_.acb.stats.rowsLoaded, 7);
    EXPECT_EQ(rig.count(SQLU_MSG_ROWCOUNT_REACHED), 1);
    EXPECT_EQ(rb[2]->rejected, 1) << "the rows past the count get no page";
    EXPECT_EQ(rb[4]->rejected, 1);
    EXPECT_EQ(rig.blocks_.acb.stopFlag, 1);
}

TEST(RidderEdu, SaveCountTakesConsistencyPointsOnlyAtExtentBoundaries) {
    Rig rig;
    // This test never empties the manipulators' queue itself, so running manipulators have to take
    // the page buffers and answer the flush of each point.
    rig.spawnBMs();
    rig.blocks_.options.saveCount = 50;
    ASSERT_EQ(rig.init(), 0);
    // Points taken during the initialisation are left out of the boundary check, but the message
    // count at the end includes them.
    const int32_t before = rig.ps_.consistencyPoints;
    const uint32_t extent = rig.ps_.extentSize;
    std::vector<uint32_t> boundaries;
    for (int k = 0; k < 8; ++k) {
        ASSERT_EQ(rig.place(rig.list(std::vector<uint32_t>(400, 150), k * 400)), 0);
        // The boundary is one field of the page state, so it is sampled after each list, and a
        // list adds one entry at most.
        if (rig.ps_.consistencyPoints > before + int32_t(boundaries.size())) boundaries.push_back(rig.ps_.cpBoundaryPage);
    }
    EXPECT_GT(rig.ps_.consistencyPoints, before + 1);
    for (uint32_t b : boundaries) EXPECT_EQ(b % extent, 0u) << b;
    EXPECT_EQ(rig.count(SQLU_MSG_CP_DONE), rig.ps_.consistencyPoints);
}

TEST(RidderEdu, AListOfAPositionBeforeItsTurnIsHeldAndPlacedAfterTheListBeforeIt) {
    Rig rig;
    ASSERT_EQ(rig.init(), 0);
    SQLU_RIDDER_CB rid{};
    rid.cacb = &rig.blocks_.cacb;
    rid.parallelism = 3;
    rid.pages = &rig.ps_;
    // The rig counts one formatter, so all three positions share its return queue.
    for (int f = 0; f < 3; ++f) rid.frmRet[f] = rig.blocks_.table.frmRetQ[0];
    SQLU_RECLIST_REC* p0 = rig.list({20, 20}, 0);
    SQLU_RECLIST_REC* p2 = rig.list({20, 20}, 4);
    SQLU_RECLIST_REC* p1a = rig.list({20}, 2);
    SQLU_RECLIST_REC* p1b = rig.list({20}, 3);
    // The records are collected before any list is handed over, so the order can be checked by
    // record afterwards.
    const auto r0 = records(p0), r2 = records(p2), r1a = records(p1a), r1b = records(p1b);
    ASSERT_EQ(sqluRidderOrderList(&rid, p0, 0, SQLU_TBUF_CLASS_LIST_END, 0), 0);
    ASSERT_EQ(sqluRidderOrderList(&rid, p2, 2, SQLU_TBUF_CLASS_LIST_END, 2), 0);
    EXPECT_EQ(r2[0]->page, nullptr) << "position 2 waits for position 1";
    ASSERT_EQ(sqluRidderOrderList(&rid, p1a, 1, SQLU_TBUF_CLASS_LIST_PART, 1), 0);
    EXPECT_EQ(r2[0]->page, nullptr) << "a partial list does not end the turn";
    ASSERT_EQ(sqluRidderOrderList(&rid, p1b, 1, SQLU_TBUF_CLASS_LIST_END, 1), 0);
    ASSERT_NE(r2[0]->page, nullptr);
    // RIDs grow with the page and then with the slot, so strictly rising RIDs prove the placing
    // order even if the lists cross a page.
    const std::vector<SQLU_RECLIST_REC*> order{r0[0], r0[1], r1a[0], r1b[0], r2[0], r2[1]};
    for (size_t i = 1; i < order.size(); ++i) EXPECT_LT(ridOf(order[i - 1]), ridOf(order[i])) << i;
    // The turn moves on once per finished list and wraps at the parallelism: 0, 1, 2, then 0
    // again.
    EXPECT_EQ(rid.expected, 0) << "the rotation came round";
}

TEST(PageConstruction, ABufferHoldsWholePagesAndInExtentModeNeverSpansAnExtent) {
    struct Case {
        const char* space;
        const char* ddl;
        // The 100 bytes beyond five pages must stay unused: (5 * 4096 + 100) / 4096 is still 5.
        // The second case has five-page buffers over extents of 8 pages, which do not divide
        // evenly, so some buffers have to be cut short at an extent's end.
        int32_t size;  // the page buffers' data size
    } cases[] = {{"", nullptr, SQLU_TBUF_OBJ_HEADER + 5 * 4096 + 100},
                 {"D4", "CREATE TABLESPACE D4 MANAGED BY DATABASE USING (FILE 'd4.dat' 2000) EXTENTSIZE 8",
                  SQLU_TBUF_OBJ_HEADER + 5 * 4096}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.space);
        Rig rig(c.space, 1, c.ddl ? std::vector<std::string>{c.ddl} : std::vector<std::string>{});
        // Replaces the four-page size set by the rig's constructor, and has to come before init,
        // which prepares the load's objects.
        rig.blocks_.acb.pageBufSize = c.size;
        ASSERT_EQ(rig.init(), 0);
        const uint32_t e = rig.ps_.extentSize, most = uint32_t(c.size - SQLU_TBUF_OBJ_HEADER) / rig.pageSize();
        bool someFull = false;
        size_t seen = 0;
        for (int k = 0; k < 6; ++k) {
            ASSERT_EQ(rig.place(rig.list(std::vector<uint32_t>(300, 150), k * 300)), 0);
            // The test plays the manipulators: it looks at each buffer and gives it back.
            for (SQLU_TBUF* b : rig.sent()) {
                ++seen;
                SQLU_OBJ_HEADER_FIELDS h;
                sqlulReadObjHeader(b->ptrBuffer, &h);
                const uint32_t pages = h.dataLength / rig.pageSize();
                // The first page follows the object header, and a page carries its own number at
                // offset 16.
                const uint32_t first = get32(b->ptrBuffer + SQLU_TBUF_OBJ_HEADER + 16);
                EXPECT_EQ(h.dataLength % rig.pageSize(), 0u);
                EXPECT_LE(pages, most);
                someFull |= pages == most;
                if (rig.ps_.extentMode) {
                    // Integer division gives the extent number. With extents of 8, pages 8 to 12
                    // are both in extent 1, while a buffer of pages 13 to 17 would touch extents 1
                    // and 2.
                    EXPECT_EQ(first / e, (first + pages - 1) / e) << "pages " << first << " to " << first + pages - 1;
                }
                for (uint32_t i = 0; i < pages; ++i)
                    EXPECT_EQ(get32(b->ptrBuffer + SQLU_TBUF_OBJ_HEADER + size_t(i) * rig.pageSize() + 16), first + i);
                // Each buffer goes back to the free queue before the next list is placed, since
                // placing draws its buffers from there.
                ASSERT_EQ(sqlulPutBuff(&rig.blocks_.cacb, b, rig.blocks_.table.freeQ, nullptr), 0);
            }
        }
        EXPECT_GT(seen, 4u);
        EXPECT_TRUE(someFull) << "a buffer of B bytes holds (B - 512) / page size pages";
    }
}

TEST(PageConstruction, PageFiveHundredStartsAnFscrPageAndPageZeroIsWrittenStraight) {
    Rig rig;
    rig.blocks_.acb.pageBufSize = SQLU_TBUF_OBJ_HEADER + 16 * int32_t(rig.pageSize());
    ASSERT_EQ(rig.init(), 0);
    // Every record takes a page of its own.
    rig.ps_.minRecordLength = int32_t(rig.pageSize()) - 200;
    // 600 records at one page each go past page 500 but stay well below page 1000, so the FSCR
    // page in use at the end is the one of the second group.
    for (int k = 0; k < 6; ++k) {
        ASSERT_EQ(rig.place(rig.list(std::vector<uint32_t>(100, 20), k * 100)), 0);
        rig.giveBack();
    }
    ASSERT_EQ(rig.ps_.fscrPageNumber, 500u);
    // Once the second group has started, the current FSCR page is a different buffer from the one
    // kept for page 0.
    EXPECT_NE(rig.ps_.fscrPage, rig.ps_.page0);
    EXPECT_NE(sqlulFscrEntries(rig.ps_.fscrPage, rig.pageSize(), 500), nullptr) << "page 500 holds its group's record";
    // Page 0 on disk notes the pages of its group as used.
    SQLB_PAGE* page = nullptr;
    ASSERT_EQ(kvtStorageAllocPages(1, rig.pageSize(), &page), 0);
    // Reads page 0 from the storage rather than from the page state, to show that it was really
    // written.
    ASSERT_EQ(sqluDirectRead(rig.ps_.globals, &rig.ps_.dataObj, page, 0, 1, SQLB_ADDR_OBJECT, 0, 0), 0);
    const uint8_t* e = sqlulFscrEntries(reinterpret_cast<uint8_t*>(page), rig.pageSize(), 0);
    ASSERT_NE(e, nullptr);
    // Entries are 16 bits wide, so page 400's is at byte 800. It holds a free space figure, and a
    // used page's is below that of an empty page.
    EXPECT_LT(get16(e + 2 * 400), sqlulEmptyPageFree(rig.pageSize())) << "page 400's entry is that of a used page";
    // Both pages hold one record of the same length, so their entries must agree.
    EXPECT_EQ(get16(e + 2 * 400), get16(e + 2 * 401));
    kvtStorageFreePages(page);
}

TEST(PageConstruction, ThePagePastTheLastPoolPageEndsTheLoadWithItsCode) {
    Rig rig;
    ASSERT_EQ(rig.init(), 0);
    // Moves the next page close to the limit after the initialisation, so that four records of a
    // page each are enough to meet it.
    rig.ps_.nextPage = SQLU_MAX_POOL_PAGE - rig.ps_.extentSize;
    rig.ps_.minRecordLength = int32_t(rig.pageSize()) - 100;
    int rc = 0;
    datautiltest::DiagCapture diag;
    // Gives the load an agent while it places the list; outside onAgent the load's agent pointer
    // is null.
    rig.onAgent([&] { rc = rig.place(rig.list(std::vector<uint32_t>(4, 10))); });
    EXPECT_LT(rc, 0);
    // The page limit's code 0x8404000A through the load's mapping.
    sqlca limit;
    sqloinca(&limit);
    // The expected SQLCODE comes from the load's own mapping instead of a fixed number, so the
    // test follows a change of that mapping.
    rig.onAgent([&] { (void)sqlulErrToSqlca(&rig.blocks_.cacb, &limit, "SQLULDAT", SQLU_RC_MAX_PAGE); });
    EXPECT_LT(limit.sqlcode, 0);
    EXPECT_EQ(rig.ca_.sqlcode, limit.sqlcode);
    EXPECT_EQ(rig.ca_.sqlcode, rc);
    bool reported = false;
    for (const auto& e : diag.entries())
        reported = reported || e.body.find("The maximum pool page number has been reached.") != std::string::npos;
    EXPECT_TRUE(reported);
    EXPECT_NE(rig.ps_.unplaced, nullptr) << "the unplaced rest is kept";
}

TEST(ConsistencyPoint, ATerminateWithReasonTwoDuringThePointLetsItCompleteThenEndsTheLoad) {
    Rig rig;
    ASSERT_EQ(rig.init(), 0);
    // The test plays the one manipulator: it takes the flush, asks for the
    // deferred terminate, then meets the point at its barrier.
    SQLO_SYNC_OBJ cp{};
    // The barrier has two members: the placing thread and this test in the manipulator's role.
    ASSERT_EQ(sqloInitSyncObj(&cp, 2, SQLO_SYNC_SPIN), 0);
    rig.blocks_.acb.cpSyncSet = &cp;
    ASSERT_EQ(rig.place(rig.list(std::vector<uint32_t>(50, 30))), 0);
    // Empties the queue, so the flush message read below can only belong to the point started by
    // the thread.
    rig.giveBack();  // the first point's flush as well
    int result = 0;
    // The point waits at the barrier until the test arrives, so it needs a thread of its own; on
    // the same thread it would wait forever.
    std::thread placing([&] {
        pipetest::AdoptedThread self;
        result = sqlulpcrPutBuf(&rig.blocks_.cacb, &rig.ps_, SQLU_CP_SAVECOUNT, 1);
    });
    SQLU_MSG_AREA a;
    // Reads past whatever is queued before the flush. The area's capacity is set again for every
    // read, and k starts at -1 so that the loop runs at least once.
    for (int k = -1; k != int(sqluKind::SQLU_FLUSH_BMS_MSG);) {
        a.capacity = SQLU_MSG_AREA_SIZE;
        ASSERT_EQ(sqlorque2(&rig.blocks_.table.bmQ->desc, &a, SQLU_MSG_READ_OPTION, 60), 0) << "the flush comes";
        k = int(a.head.kind);
    }
    (void)sqloxltcEx(&rig.blocks_.acb.cpLatch);
    // State 1 means a point is in progress, and 2 asks for the terminate after it. Both are
    // handled under the latch, and before the test enters the barrier: after that the point could
    // complete without seeing the request.
    EXPECT_EQ(rig.blocks_.acb.cpState, 1);
    rig.blocks_.acb.cpState = 2;
    (void)sqloxultEx(&rig.blocks_.acb.cpLatch);
    EXPECT_EQ(sqloSyncUp(&cp), 0);
    // The result is written by the other thread and may be read only after the join.
    placing.join();
    EXPECT_EQ(result, SQLU_RC_DEFERRED_TERMINATE);
    EXPECT_EQ(rig.count(SQLU_MSG_CP_DONE), 2) << "the first point and this one completed";
    EXPECT_EQ(rig.blocks_.acb.cpState, 0);
    // cp is a local that goes away before the rig does, so the load must no longer point to it
    // when the rig's destructor runs.
    rig.blocks_.acb.cpSyncSet = nullptr;
    (void)sqloTermSyncObj(&cp);
}

TEST(ConsistencyPoint, ThePointSyncsTheObjectBeforeItCompletes) {
    Rig rig;
    rig.spawnBMs();
    ASSERT_EQ(rig.init(), 0);
    ASSERT_EQ(rig.place(rig.list(std::vector<uint32_t>(400, 100))), 0);
    SQLB_STORAGE_STATS before{}, after{};
    // Taken after the list is placed, so syncs caused by placing do not count for the point.
    ASSERT_EQ(kvtStorageGetStats(rig.ps_.globals, &before), 0);
    const int done = rig.count(SQLU_MSG_CP_DONE);
    ASSERT_EQ(sqlulpcrPutBuf(&rig.blocks_.cacb, &rig.ps_, SQLU_CP_SAVECOUNT, 1), 0);
    ASSERT_EQ(kvtStorageGetStats(rig.ps_.globals, &after), 0);
    EXPECT_GT(after.syncs, before.syncs) << "the pages the point names are synced";
    EXPECT_EQ(rig.count(SQLU_MSG_CP_DONE), done + 1);
    EXPECT_EQ(rig.count(SQLU_MSG_CP_ROWS), done + 1);
}

TEST(LoadObjectInit, TheModeDecidesTheStartPageAndTheFscrPage) {
    struct Case {
        char mode;
        uint64_t bits;
        // Mode ' ' leaves the choice to the control bits: bit 10 alone starts over, while bit 15
        // beside it keeps the existing rows. 'X' must be refused.
        bool replaced;
    } cases[] = {{'I', 0, false}, {'R', 0, true}, {' ', 1u << 10, true}, {' ', (1u << 10) | (1u << 15), false},
                 {'X', 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode '" << c.mode << "' bits " << c.bits);
        // Every case needs a fresh database, since each one fills the table and prepares it in its
        // own mode.
        Rig rig;
        // Rows in the table first: pages 1 to some n.
        rig.harness_->run([&](sqle_agent_privatecb* agent) {
            for (int32_t i = 0; i < 300; ++i) {
                std::string text(100, 'y');
                SQLD_VALUE v[2]{};
                v[0].column = 0;
                v[0].value = {SQLV_TYPE_INTEGER, 4, 0, 0, &i};
                v[1].column = 1;
                v[1].value = {SQLV_TYPE_VARCHAR, int16_t(text.size()), 0, 0, text.data()};
                SQLD_VALUE* values[] = {&v[0], &v[1]};
                uint32_t rid = 0;
                // A failed ASSERT leaves only this lambda, not the test. The page count check
                // below then stops the case.
                ASSERT_EQ(sqldRowInsert(agent, rig.fixed_, values, 2, &rid), 0);
            }
            ASSERT_EQ(sqldFlushTable(rig.fixed_), 0);
            ASSERT_EQ(sqlrr_commit(agent, nullptr), 0);
        });
        uint32_t pages = 0;
        ASSERT_EQ(sqldTablePageCount(rig.fixed_, &pages), 0);
        // With a single page, appending and replacing would both start at page 1 and the cases
        // could not be told apart.
        ASSERT_GT(pages, 2u);
        rig.blocks_.acb.ctlBits = c.bits;
        const int rc = rig.init(c.mode);
        if (c.mode == 'X') {
            EXPECT_EQ(rc, SQLU_SQLCODE_INTERNAL) << "Unsupported load mode";
            continue;
        }
        ASSERT_EQ(rc, 0);
        // Pages count from 0, so the page count is also the number of the first page after the
        // existing ones. A replaced table starts again at page 1, behind the FSCR page 0.
        EXPECT_EQ(rig.ps_.startPage, c.replaced ? 1u : pages);
        EXPECT_EQ(rig.ps_.fscrPageNumber, 0u);
    }
}

TEST(LoadObjectInit, AStartPageOfFiveHundredAndOneMarksEntriesOneToFourNinetyNine) {
    Rig rig;
    ASSERT_EQ(rig.init(), 0);
    SQLB_PAGE* block = nullptr;
    ASSERT_EQ(kvtStorageAllocPages(1, rig.pageSize(), &block), 0);
    uint8_t* page = reinterpret_cast<uint8_t*>(block);
    // The block is built as page 500, the first of the second group, so its entry i stands for
    // page 500 + i.
    ASSERT_EQ(sqlbpini(block, &rig.ps_.dataObj, 500, 500), 0);
    sqlulInitDataPage(&rig.blocks_.cacb, &rig.ps_, page, 1);
    uint8_t* e = sqlulFscrEntries(page, rig.pageSize(), 500);
    ASSERT_NE(e, nullptr);
    // Zeroes all 500 entries of 2 bytes, so that each one the fill writes can be seen.
    std::memset(e, 0, 1000);
    // Works on a copy, so the rig's own state keeps its FSCR page and its destructor never meets
    // this block.
    SQLU_PAGE_STATE ps = rig.ps_;
    ps.fscrPage = page;
    ps.fscrPageNumber = 500;
    sqlulFillFSCR(&ps, 501);
    EXPECT_EQ(get16(e), 0u) << "entry 0 stays";
    for (int i = 1; i < 500; ++i) ASSERT_EQ(get16(e + 2 * i), sqlulEmptyPageFree(rig.pageSize())) << i;
    kvtStorageFreePages(block);
}

}  // namespace

namespace {

TEST(RidderEdu, ARidBlockIsWrittenAtItsFiveHundredTenthEntryWithAChecksumThatVerifies) {
    zqtest::ScratchFolder scratch{"ridfile"};
    const std::string path = scratch.file("load.rid");
    struct sqlca ca;
    sqloinca(&ca);
    SQLU_RID_FILE f{};
    ASSERT_EQ(sqloopenp(path.c_str(), SQLO_OPEN_CREATE | SQLO_OPEN_WRITE, 0600, &f.handle), 0);
    f.ca = &ca;
    sqluInitRIDBlock(&f, 3, 7, 0);
    // A block has room for 510 entries: the 16-byte header plus 510 * 8 bytes makes 4096. After
    // 509 of them nothing may have been written.
    for (uint32_t i = 0; i < 509; ++i) ASSERT_EQ(sqluAddRIDEntry(&f, 0x100 + i, i * 3), 0);
    EXPECT_EQ(std::filesystem::file_size(path), 0u) << "nothing before the block is full";
    ASSERT_EQ(sqluAddRIDEntry(&f, 0x100 + 509, 509 * 3), 0);
    EXPECT_EQ(f.writes, 1);
    EXPECT_EQ(get32(f.block + 12), 0u) << "the entries are cleared after the write";
    (void)sqloclose(f.handle);
    std::vector<uint8_t> disk(SQLU_RIDFILE_BLOCK);
    std::ifstream(path, std::ios::binary).read(reinterpret_cast<char*>(disk.data()), SQLU_RIDFILE_BLOCK);
    uint32_t count = 0;
    ASSERT_EQ(sqluCheckRIDBlock(disk.data(), 0, &count), 0);
    EXPECT_EQ(count, 510u);
    EXPECT_EQ(get16(disk.data() + 4), 3u);
    EXPECT_EQ(get16(disk.data() + 6), 7u);
    EXPECT_EQ(get32(disk.data() + 8), 1u);
    // Entry 509, the last one, starts at 16 + 8 * 509 = 4088 and begins with its RID.
    EXPECT_EQ(get32(disk.data() + 16 + 8 * 509), 0x100u + 509);
    // A block changed on disk, or one that claims more entries than it holds, is refused.
    struct Bad {
        size_t at;
        uint8_t value;
    } bad[] = {{100, 0x5A}, {12, 0xFF}};
    for (const Bad& b : bad) {
        std::vector<uint8_t> copy = disk;
        copy[b.at] = b.value;
        if (b.at == 12) {
            // A count past the room with a checksum that fits it.
            uint32_t x = 0;
            // The checksum is the XOR of all 32-bit words after the first, which holds the
            // checksum itself. Renewing it makes sure that the count check, not the checksum,
            // refuses this block.
            for (size_t k = 4; k < SQLU_RIDFILE_BLOCK; k += 4) x ^= get32(copy.data() + k);
            std::memcpy(copy.data(), &x, 4);
        }
        EXPECT_EQ(sqluCheckRIDBlock(copy.data(), 0, &count), SQLU_SQLCODE_INTERNAL) << b.at;
        EXPECT_EQ(count, 0u);
    }
}

TEST(RidderEdu, AFailedRidFileWriteGivesMinus3007AndClearsTheBlock) {
    zqtest::ScratchFolder scratch{"ridfile"};
    const std::string path = scratch.file("load.dlr");
    struct sqlca ca;
    sqloinca(&ca);
    SQLU_RID_FILE f{};
    ASSERT_EQ(sqloopenp(path.c_str(), SQLO_OPEN_CREATE | SQLO_OPEN_WRITE, 0600, &f.handle), 0);
    f.ca = &ca;
    sqluInitRIDBlock(&f, 3, 7, 1);
    uint8_t entry[SQLU_DLRFILE_ENTRY] = {1, 2, 3};
    // Stops one entry short of a full block, so the next entry is the one that causes the write.
    for (int i = 0; i < SQLU_DLRFILE_ENTRIES - 1; ++i) ASSERT_EQ(sqluAddDLREntry(&f, entry), 0);
    // Armed only now, so that the failure hits the block's write. It is reset right after the call
    // to keep later writes out of it.
    kvtFaultFailWrite(1, KVT_FAULT_WRITE_EIO);
    EXPECT_EQ(sqluAddDLREntry(&f, entry), SQLU_RC_RIDFILE_WRITE);
    kvtFaultReset();
    EXPECT_EQ(ca.sqlcode, SQLU_SQLCODE_RIDFILE);
    // sqlerrp is a field of 8 characters without a terminator, so the length has to be given.
    EXPECT_EQ(std::string(ca.sqlerrp, 8), "SQLUWDLR");
    EXPECT_EQ(get32(f.block + 16), 0u) << "the block is cleared either way";
    EXPECT_EQ(sqluAddRIDEntry(&f, 1, 1), SQLU_SQLCODE_INTERNAL) << "a RID entry does not go into a DLR block";
    (void)sqloclose(f.handle);
}

}  // namespace
