// The buffer manipulators' write path on a real database: chains of page
// buffers written into a table's data object and read back through the
// engine, the hand-over of each buffer to exactly one queue, and the
// headers that are refused before anything is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <memory>
#include <thread>
#include <vector>

#include "KvtEngineHarness.h"
#include "PipelineTestSupport.h"
#include "ScratchFolder.h"
#include "kvtcatalog.h"
#include "kvtfault.h"
#include "sqlosync.h"
#include "sqlulbm.h"

namespace {

// Patterns start behind the first 48 bytes of a page, so the page header that sqlbpini lays out
// stays intact while the rest can be overwritten freely.
constexpr size_t kBody = 48;
// The room each test buffer has, whatever it holds. A count above this passed to pageBuffer would
// write past the block.
constexpr int kPagesPerBuffer = 3;

// Each test gets a database of its own with one table, and a manipulator control block wired to
// the queues of blocks_. Most tests call the manipulator's routines directly on the test's thread.
class BufferManipulator : public ::testing::Test {
protected:
    void SetUp() override {
        harness_ = std::make_unique<zqtest::KvtEngineHarness>(scratch_.folder("db"));
        sqlca ca{};
        KVT_CATALOG* catalog = harness_->database().catalog;
        ASSERT_EQ(kvtCatalogExecute(catalog, "KVTOWNER", "CREATE TABLE BMT (C1 INTEGER)", &ca), 0);
        KVT_CATALOG_SNAPSHOT* snap = nullptr;
        uint16_t pool = 0, table = 0;
        ASSERT_EQ(kvtCatalogSnapshotTake(catalog, &snap), 0);
        ASSERT_EQ(kvtCatalogSnapshotFind(snap, "KVTOWNER", "BMT", &pool, &table), 0);
        kvtCatalogSnapshotRelease(snap);
        globals_ = harness_->database().globals;
        object_.poolId = object_.tablePoolId = pool;
        object_.objectId = object_.tableObjectId = table;
        object_.kind = SQLB_OBJ_DATA;
        // The ids and the kind must be in the descriptor before this call; pageSize() and all page
        // building depend on what it fills in.
        ASSERT_EQ(sqlbSetupObjDesc(&object_, globals_), 0);
        blocks_.openMessageFile();
        bm_.cacb = &blocks_.cacb;
        bm_.globals = globals_;
        bm_.dataObj = &object_;
        bm_.bmQ = blocks_.table.bmQ;
        bm_.freeQ = blocks_.table.freeQ;
        bm_.copyQ = blocks_.table.copyQ;
        bm_.state = SQLU_BM_STATE_RUNNING;
        sqloinca(&bm_.ca);
    }
    // The queues carry pointers, so the tests never free a buffer; the blocks go here, while the
    // pool they came from still exists. The harness is reset by hand because member destruction
    // would otherwise take blocks_ and thread_ before it.
    void TearDown() override {
        for (void* b : made_) (void)sqlofmblkEx(b);
        harness_.reset();
    }

    uint32_t pageSize() const { return object_.pageSize; }
    // A page buffer as the RIDder hands it on: pages of object pages
    // first..first+count-1 behind the object header, each body a pattern.
    SQLU_TBUF* pageBuffer(uint32_t first, int count, uint8_t pattern) {
        // Sized for a full buffer even when count is smaller, so bufferSize and usedSize differ
        // for a partly filled one.
        const int32_t dataSize = SQLU_TBUF_OBJ_HEADER + kPagesPerBuffer * int32_t(pageSize());
        void* block = nullptr;
        EXPECT_EQ(sqlogmblk(blocks_.pool, sqlulTbufBlockSize(dataSize), 0, &block), 0);
        // Clearing the structure also leaves ptrNext null: a new buffer is a chain of one until a
        // test links another behind it.
        std::memset(block, 0, sizeof(SQLU_TBUF));
        made_.push_back(block);
        auto* buf = static_cast<SQLU_TBUF*>(block);
        buf->eyeCatcher = SQLU_TBUF_EYECATCHER;
        buf->bufferSize = dataSize;
        buf->bufClass = SQLU_TBUF_CLASS_PAGES;
        buf->ptrBuffer = sqlulTbufAlignedData(buf);
        for (int i = 0; i < count; ++i) {
            uint8_t* page = buf->ptrBuffer + SQLU_TBUF_OBJ_HEADER + size_t(i) * pageSize();
            uint32_t poolPage = 0;
            // Each page is made with both its object page number and its pool page number, since
            // the tests write the same buffers in object-relative and in extent mode.
            EXPECT_EQ(sqlbLoadGetExtent(globals_, &object_, first + i, &poolPage, nullptr), 0);
            EXPECT_EQ(sqlbpini(reinterpret_cast<SQLB_PAGE*>(page), &object_, first + i, poolPage), 0);
            // Each page's pattern is one higher than the page before it, so a page written to the
            // wrong place shows. pageBuffer(3, 2, 0x13) fills page 3 with 0x13 and page 4 with
            // 0x14.
            std::memset(page + kBody, pattern + i, pageSize() - kBody);
        }
        // Type and firstPage stay zero whatever `first` is; the page numbers are given to sqlbpini
        // for the pages themselves.
        SQLU_OBJ_HEADER_FIELDS h{};
        h.dataOffset = SQLU_TBUF_OBJ_HEADER;
        h.dataLength = uint32_t(count) * pageSize();
        h.poolId = object_.poolId;
        h.objectId = object_.objectId;
        sqlulWriteObjHeader(buf->ptrBuffer, &h);
        // Counts the object header and the filled pages, not the buffer's room: with two pages it
        // is the header plus two page sizes.
        buf->usedSize = int32_t(h.dataLength) + SQLU_TBUF_OBJ_HEADER;
        return buf;
    }
    // The body byte of object page n as the engine reads it (checksum verified); -1 when unreadable.
    int bodyOf(uint32_t n) {
        SQLB_PAGE* page = nullptr;
        EXPECT_EQ(kvtStorageAllocPages(1, pageSize(), &page), 0);
        const int rc = sqluDirectRead(globals_, &object_, page, n, 1, SQLB_ADDR_OBJECT, 0,
                                      SQLU_TOLERATE_END_OF_FILE | SQLU_TOLERATE_NOT_FOUND);
        // One byte stands for the whole body. A failed read gives -1, which no pattern byte (0 to
        // 255) equals, so a check for "not written" holds for a missing page and for one with
        // older content alike.
        const int body = rc == 0 ? reinterpret_cast<uint8_t*>(page)[kBody] : -1;
        kvtStorageFreePages(page);
        return body;
    }
    // The end of the load behind what is queued (at the buffers' priority).
    void endBehindBuffers() {
        SQLU_CTL_MSG m;
        sqlulMsgHeader(&m.head, sizeof m, sqluKind::SQLU_END_OF_LOAD_MSG, kvtEduCurrentId());
        m.reserved = 0;
        // A message that overtook the buffers would end the loop before they were written, hence
        // the same priority as theirs.
        ASSERT_EQ(sqlowque(&blocks_.table.bmQ->desc, &m, SQLU_MSG_PRIORITY_BUFFER), 0);
    }
    // Stops at an empty queue or at the first message of another kind, and that message is
    // consumed too. After a failed run one call therefore removes the remaining buffers together
    // with the end-of-load message behind them.
    std::vector<SQLU_TBUF*> drain(SQLU_QUEUE_REC* q) {
        std::vector<SQLU_TBUF*> out;
        SQLU_MSG_AREA area;
        while (pipetest::LoadBlocks::take(q, &area) == sqluKind::SQLU_BUFADDR_MSG) out.push_back(area.bufaddr.buffer);
        return out;
    }

    // What a failed run left queued goes, and the manipulator runs again
    // from a clean state: for the next case of a table.
    void resetAfterFailedRun() {
        (void)drain(blocks_.table.bmQ);
        // A failed loop leaves the state at STOPPING and its code in the sqlca, so both are put
        // back, and no buffer or header of the failed case is carried into the next.
        bm_.state = SQLU_BM_STATE_RUNNING;
        bm_.hasAhead = 0;
        bm_.currentBuf = nullptr;
        bm_.header = nullptr;
        sqloinca(&bm_.ca);
    }

    // Declared before the harness so that the folder is destroyed after the database that lives in
    // it.
    zqtest::ScratchFolder scratch_{"bufmanip"};
    std::unique_ptr<zqtest::KvtEngineHarness> harness_;
    pipetest::AdoptedThread thread_;
    // sqluFlushBMData sends one flush message for each manipulator counted here, so the count must
    // agree with the threads that the consistency-point test starts.
    pipetest::LoadBlocks blocks_{pipetest::LoadBlocks::Counts{.formatters = 1, .bms = 3, .mediaWriters = 0}};
    SQLB_GLOBALS* globals_ = nullptr;
    SQLB_OBJECT_DESC object_{};
    sqlulBMCB bm_{};
    std::vector<void*> made_;
};

TEST(BufferManipulatorHeader, FieldsLieAtTheirOffsets) {
    uint8_t h[SQLU_TBUF_OBJ_HEADER] = {};
    // The values have distinct bytes so that the byte order shows: 512 is 0x0200, stored low byte
    // first as 00 at offset 16 and 02 at 17. The object id's high byte 0x55 is the last of its
    // four, at 303.
    SQLU_OBJ_HEADER_FIELDS in{.dataOffset = 512, .dataLength = 0x3000, .poolId = 0x0203, .type = 12,
                              .firstPage = 0x11223344, .objectId = 0x55667788};
    sqlulWriteObjHeader(h, &in);
    // Fifteen bytes are compared: thirteen letters, the blank and the null.
    EXPECT_EQ(std::memcmp(h, "SQLUBROBJHEAD \0", 15), 0);
    EXPECT_EQ(h[16], 0x00);
    EXPECT_EQ(h[17], 0x02);
    EXPECT_EQ(h[21], 0x30);
    EXPECT_EQ(h[28], 0x03);
    EXPECT_EQ(h[29], 0x02);
    EXPECT_EQ(h[30], 12);
    EXPECT_EQ(h[296], 0x44);
    EXPECT_EQ(h[303], 0x55);
    SQLU_OBJ_HEADER_FIELDS out;
    sqlulReadObjHeader(h, &out);
    EXPECT_EQ(out.dataLength, in.dataLength);
    EXPECT_EQ(out.firstPage, in.firstPage);
    EXPECT_EQ(out.objectId, in.objectId);
    EXPECT_TRUE(sqlulObjHeaderValid(h));
    // Byte 12 is the last letter of the eye catcher; one wrong byte is enough to make the header
    // invalid.
    h[12] = 'X';
    EXPECT_FALSE(sqlulObjHeaderValid(h));
}

TEST_F(BufferManipulator, AChainOfPageBuffersIsWrittenAndEveryBufferGoesBackFree) {
    for (int relative : {0, 1}) {
        SCOPED_TRACE(relative);
        bm_.tsRelative = relative;
        // The second pass writes the same pages 0 to 4, so it needs other bytes (0x40 to 0x44
        // after 0x10 to 0x14); otherwise the first pass's content would satisfy it.
        const uint8_t base = relative ? 0x40 : 0x10;
        SQLU_TBUF* a = pageBuffer(0, 3, base);
        SQLU_TBUF* b = pageBuffer(3, 2, base + 3);
        a->ptrNext = b;
        ASSERT_EQ(sqluSetCBitsAndWriteBuf(&bm_, a), 0);
        for (uint32_t n = 0; n < 5; ++n) EXPECT_EQ(bodyOf(n), base + int(n)) << "page " << n;
        EXPECT_EQ(drain(blocks_.table.freeQ), (std::vector<SQLU_TBUF*>{a, b}));
        EXPECT_EQ(a->state, SQLU_TBUF_IN_QUEUE);
        EXPECT_EQ(b->usedSize, int32_t(SQLU_TBUF_OBJ_HEADER + 2 * pageSize()));
        EXPECT_EQ(bm_.currentBuf, nullptr);
    }
}

// The buffers queued behind one another whose pages follow (pool pages in
// extent mode, object pages otherwise) go out as one write: with the second
// write failing, the first two buffers' pages are all on disk (one request
// carried them) and the third, whose pages do not follow, is the write that
// fails, after them.
TEST_F(BufferManipulator, QueuedBuffersWhosePagesFollowAreWrittenAsOne) {
    uint8_t base = 0x10;
    for (int relative : {1, 0}) {
        SCOPED_TRACE(relative ? "extent mode" : "object-relative");
        bm_.tsRelative = relative;
        SQLU_TBUF* a = pageBuffer(0, 3, base);
        SQLU_TBUF* b = pageBuffer(3, 3, uint8_t(base + 3));
        SQLU_TBUF* c = pageBuffer(10, 2, uint8_t(base + 10));
        // The three go in as separate messages with no links between them, so any joining is done
        // by the loop as it reads the queue, not by following a chain.
        for (SQLU_TBUF* x : {a, b, c}) ASSERT_EQ(sqlulPutBuff(&blocks_.cacb, x, blocks_.table.bmQ, nullptr), 0);
        endBehindBuffers();
        // Set once the buffers are built and queued, so that the loop's writes are the ones
        // counted. Were a and b written separately, the second write would be b's: pages 3 to 5
        // would be missing and only a would come back free.
        kvtFaultFailWrite(2, KVT_FAULT_WRITE_EIO);
        EXPECT_LT(sqlulBMMainLoop(&bm_), 0) << "the third buffer's write fails";
        kvtFaultReset();
        for (uint32_t n = 0; n < 6; ++n) EXPECT_EQ(bodyOf(n), base + int(n)) << "page " << n;
        for (uint32_t n = 10; n < 12; ++n) EXPECT_NE(bodyOf(n), base + int(n)) << "page " << n;
        EXPECT_EQ(drain(blocks_.table.freeQ), (std::vector<SQLU_TBUF*>{a, b}))
            << "the written buffers back free, in order";
        resetAfterFailedRun();
        base = uint8_t(base + 0x20);
    }
}

// Buffers whose pages do not follow are each their own write, and a
// message behind a gathered run is handled after it: the end of the load
// ends the loop once every buffer is written.
TEST_F(BufferManipulator, BuffersThatDoNotFollowAreWrittenAloneInTheOrderTheyCame) {
    struct Case {
        const char* what;
        int relative;
        // The first buffer covers pages 0 to 2, so 3 would follow it. 5 leaves a gap, and 1 goes
        // back over pages 1 and 2.
        uint32_t second;  // the second buffer's first page
    } cases[] = {{"object-relative, a gap", 0, 5}, {"extent mode, a gap", 1, 5}, {"object-relative, a step back", 0, 1}};
    uint8_t base = 0x20;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        bm_.tsRelative = k.relative;
        SQLU_TBUF* a = pageBuffer(0, 3, base);
        SQLU_TBUF* b = pageBuffer(k.second, 2, uint8_t(base + 8));
        for (SQLU_TBUF* x : {a, b}) ASSERT_EQ(sqlulPutBuff(&blocks_.cacb, x, blocks_.table.bmQ, nullptr), 0);
        endBehindBuffers();
        // If the two buffers were joined there would be no second write to fail, and the loop
        // would reach the end of the load without an error.
        kvtFaultFailWrite(2, KVT_FAULT_WRITE_EIO);
        EXPECT_LT(sqlulBMMainLoop(&bm_), 0) << "the second buffer is a write of its own";
        kvtFaultReset();
        // In the step-back case this also shows that the failed buffer did not reach pages 1 and
        // 2: they still hold base + 1 and base + 2, not its base + 8 and base + 9.
        for (uint32_t n = 0; n < 3; ++n) EXPECT_EQ(bodyOf(n), base + int(n)) << "page " << n;
        EXPECT_EQ(drain(blocks_.table.freeQ), (std::vector<SQLU_TBUF*>{a}));
        resetAfterFailedRun();
        base = uint8_t(base + 0x20);
    }
}

TEST_F(BufferManipulator, HeadersItCannotWriteAreRefusedBeforeAnyWrite) {
    // Page 0 gets a known body first. The refused buffers are aimed at the same page with 0x77, so
    // a write that slipped through would change it.
    SQLU_TBUF* good = pageBuffer(0, 1, 0x21);
    ASSERT_EQ(sqluSetCBitsAndWriteBuf(&bm_, good), 0);
    (void)drain(blocks_.table.freeQ);
    struct Case {
        const char* what;
        uint8_t type;
        uint32_t objectId;  // 0: the table's
        int32_t lengthDelta;
        int32_t usedDelta;
        int expected;
    } cases[] = {
        {"a long-field header type 2", 2, 0, 0, 0, SQLU_SQLCODE_BAD_BUFFER},
        {"type 12 naming no object of the table", SQLU_OBJHDR_BY_POOL, 999, 0, 0, SQLU_SQLCODE_BAD_BUFFER},
        {"a length of no whole page", SQLU_OBJHDR_DATA, 0, -100, 0, SQLU_SQLCODE_INTERNAL},
        {"a length past the used size", SQLU_OBJHDR_DATA, 0, 0, -4096, SQLU_SQLCODE_INTERNAL},
        {"a length past the buffer", SQLU_OBJHDR_DATA, 0, int32_t(8 * 32768), int32_t(8 * 32768),
         SQLU_SQLCODE_INTERNAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sqloinca(&bm_.ca);
        SQLU_TBUF* buf = pageBuffer(0, 1, 0x77);
        SQLU_OBJ_HEADER_FIELDS h;
        sqlulReadObjHeader(buf->ptrBuffer, &h);
        h.type = c.type;
        if (c.objectId) h.objectId = c.objectId;
        // The sum is made in signed arithmetic so that a negative delta shortens the length. The
        // last case adds 262144 to the length and to usedSize alike, so the two still agree and
        // only the buffer's own size is exceeded.
        h.dataLength = uint32_t(int32_t(h.dataLength) + c.lengthDelta);
        sqlulWriteObjHeader(buf->ptrBuffer, &h);
        buf->usedSize += c.usedDelta;
        // sqluWriteBufToDB takes its buffer and header from the control block, so they are set by
        // hand here in place of the chain walk.
        bm_.currentBuf = buf;
        bm_.header = buf->ptrBuffer;
        EXPECT_EQ(sqluWriteBufToDB(&bm_), c.expected);
        EXPECT_EQ(bm_.ca.sqlcode, c.expected);
        EXPECT_EQ(bodyOf(0), 0x21) << "nothing written";
        if (c.expected == SQLU_SQLCODE_BAD_BUFFER) {
            // The literal is split because \xff1 would be read as one hexadecimal escape. The
            // length comes from sqlerrml, as the token text need not end in a null.
            EXPECT_EQ(std::string(bm_.ca.sqlerrmc, bm_.ca.sqlerrml), std::string("buffer\xff" "1"));
        }
    }
    const auto messages = blocks_.messages();
    ASSERT_FALSE(messages.empty());
    // The first case in the table is a bad-buffer one, so its message must be the first written.
    EXPECT_EQ(messages.front().sqlcode, SQLU_SQLCODE_BAD_BUFFER);
}

TEST_F(BufferManipulator, ABufferToBeCopiedGoesToTheCopyOrAfterReturnAllOnlyBackFree) {
    // With a copy wanted, a written buffer goes on to the copy queue instead of the free queue,
    // unless returnAll is set. Each case checks both queues, so a buffer handed to two of them
    // would be noticed.
    bm_.copyRequested = 1;
    struct Case {
        int returnAll;
        bool toCopy;
    } cases[] = {{0, true}, {1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.returnAll);
        bm_.returnAll = c.returnAll;
        SQLU_TBUF* a = pageBuffer(0, 2, 0x31);
        SQLU_TBUF* b = pageBuffer(2, 1, 0x33);
        a->ptrNext = b;
        ASSERT_EQ(sqluSetCBitsAndWriteBuf(&bm_, a), 0);
        const auto copied = drain(blocks_.table.copyQ);
        const auto freed = drain(blocks_.table.freeQ);
        const std::vector<SQLU_TBUF*> both{a, b}, none;
        EXPECT_EQ(copied, c.toCopy ? both : none);
        EXPECT_EQ(freed, c.toCopy ? none : both);
        for (uint32_t n = 0; n < 3; ++n) EXPECT_EQ(bodyOf(n), 0x31 + int(n));
    }
}

TEST(BufferManipulatorBalance, AConsistencyPointEvensTheChainsOutThenFlushesEveryManipulator) {
    struct Case {
        // nulls is what brings the chains up to a multiple of the manipulators: 7 chains for 3
        // leave a remainder of 1, so 2 are added; 9 for 3 need none.
        int32_t bms, chains, nulls;
    } cases[] = {{3, 7, 2}, {3, 9, 0}, {2, 5, 1}, {2, 4, 0}, {1, 7, 0}, {4, 6, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bms << " BMs, " << c.chains << " chains");
        pipetest::AdoptedThread thread;
        pipetest::LoadBlocks blocks{pipetest::LoadBlocks::Counts{.formatters = 1, .bms = c.bms, .mediaWriters = 0}};
        blocks.acb.bmListsSinceBalance = c.chains;
        ASSERT_EQ(sqluFlushBMData(&blocks.cacb, blocks.table.bmQ), 0);  // no consistency-point set: no wait
        EXPECT_EQ(blocks.acb.bmListsSinceBalance, 0);
        std::vector<int32_t> kinds;
        SQLU_MSG_AREA area;
        // take gives a negative value once the queue is empty, which ends the loop; the kinds are
        // kept in order because the null buffers must come before the flushes.
        for (int32_t k; (k = pipetest::LoadBlocks::take(blocks.table.bmQ, &area)) >= 0;) {
            kinds.push_back(k);
            if (k == sqluKind::SQLU_BUFADDR_MSG) {
                EXPECT_EQ(area.bufaddr.buffer, nullptr);
            }
        }
        std::vector<int32_t> expected(size_t(c.nulls), sqluKind::SQLU_BUFADDR_MSG);
        expected.insert(expected.end(), size_t(c.bms), sqluKind::SQLU_FLUSH_BMS_MSG);
        EXPECT_EQ(kinds, expected);
    }
}

TEST_F(BufferManipulator, ThreeThreadsWriteEveryChainSentBeforeTheConsistencyPoint) {
    constexpr int kBMs = 3, kChains = 7;
    SQLO_SYNC_OBJ cp{};
    // One place for each manipulator and one for this thread, which waits inside sqluFlushBMData.
    ASSERT_EQ(sqloInitSyncObj(&cp, kBMs + 1, SQLO_SYNC_SPIN), 0);
    blocks_.acb.cpSyncSet = &cp;
    // Each thread works on its own copy, since the loop changes its control block; the queue
    // pointers in the copies still lead to the same queues.
    std::vector<sqlulBMCB> bms(kBMs, bm_);
    // Starts at 1, so a thread that stored no result cannot pass for one that ended with 0.
    std::vector<int> results(kBMs, 1);
    std::vector<std::thread> threads;
    for (int i = 0; i < kBMs; ++i)
        threads.emplace_back([&, i] {
            pipetest::AdoptedThread edu;
            bms[size_t(i)].bmIndex = i;
            results[size_t(i)] = sqlulBMMainLoop(&bms[size_t(i)]);
        });
    std::vector<SQLU_TBUF*> sent;
    for (int c = 0; c < kChains; ++c) {
        // Chains of one and two buffers, pages 2 apart per buffer.
        SQLU_TBUF* a = pageBuffer(uint32_t(c) * 4, 2, uint8_t(c * 16));
        sent.push_back(a);
        if (c % 2) {
            // Linked before the chain is queued: from then on a running manipulator may take it at
            // any moment.
            a->ptrNext = pageBuffer(uint32_t(c) * 4 + 2, 2, uint8_t(c * 16 + 2));
            sent.push_back(a->ptrNext);
        }
        ASSERT_EQ(sqlulPutBuff(&blocks_.cacb, a, blocks_.table.bmQ, nullptr), 0);
        // The sender keeps this count, and the flush evens the chains out by it: 7 chains for 3
        // manipulators.
        ++blocks_.acb.bmListsSinceBalance;
    }
    ASSERT_EQ(sqluFlushBMData(&blocks_.cacb, blocks_.table.bmQ), 0);
    // Past the barrier every page sent before it is on disk.
    for (uint32_t n = 0; n < kChains * 4; ++n) {
        const int chain = int(n / 4), slot = int(n % 4);
        // Even chains have one buffer, so their slots 2 and 3 were never sent and are skipped.
        // Page 14 is chain 3, slot 2, and must hold 3 * 16 + 2 = 50.
        const int expected = (slot >= 2 && chain % 2 == 0) ? -1 : chain * 16 + slot;
        if (expected >= 0) {
            EXPECT_EQ(bodyOf(n), expected) << "page " << n;
        }
    }
    // Each loop ends on a message of its own, so there is one for each thread.
    for (int i = 0; i < kBMs; ++i) pipetest::LoadBlocks::sendCtl(blocks_.table.bmQ, sqluKind::SQLU_END_OF_LOAD_MSG);
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(results, std::vector<int>(kBMs, 0));
    auto freed = drain(blocks_.table.freeQ);
    // The threads return buffers in no fixed order. Sorted, the two lists are equal only when no
    // buffer is missing and none came back twice.
    std::sort(freed.begin(), freed.end());
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(freed, sent) << "every buffer back once";
    EXPECT_EQ(sqloTermSyncObj(&cp), 0);
}

TEST_F(BufferManipulator, AFailureOrAStopEndsTheLoopAndOnlyAFailureWakesTheBarrier) {
    struct Case {
        const char* what;
        int expected;
        bool interrupts;
    } cases[] = {
        {"an object header without its eye catcher", SQLU_SQLCODE_INTERNAL, true},
        {"a transfer buffer without its eye catcher", SQLU_SQLCODE_INTERNAL, true},
        {"a record list", -999, true},
        {"an unexpected message", SQLU_SQLCODE_QUEUE, true},
        {"a terminate with reason 3", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SQLO_SYNC_OBJ cp{};
        // Set up for two, but just this thread will come to it: sqloSyncUp below returns only
        // because the failing loop interrupted the set. After a terminate nothing interrupts it,
        // so that case must not wait there.
        ASSERT_EQ(sqloInitSyncObj(&cp, 2, SQLO_SYNC_SLEEP), 0);
        blocks_.acb.cpSyncSet = &cp;
        // A fresh copy for each case, because the loop leaves its block in the stopping state.
        sqlulBMCB bm = bm_;
        const int before = bodyOf(0);
        SQLU_TBUF* buf = pageBuffer(0, 1, 0x55);
        const std::string what = c.what;
        // The case's text selects what is sent, so rewording an entry of the table can change what
        // it tests.
        if (what.find("terminate") != std::string::npos) {
            pipetest::LoadBlocks::sendCtl(blocks_.table.bmQ, sqluKind::SQLU_TERMINATE_MSG, SQLU_TERM_REASON_ABORT);
        } else if (what.find("message") != std::string::npos) {
            pipetest::LoadBlocks::sendCtl(blocks_.table.bmQ, sqluKind::SQLU_DATA_REQUEST_MSG);
        } else {
            buf->bufClass = what.find("record") != std::string::npos ? SQLU_TBUF_CLASS_LIST_END : SQLU_TBUF_CLASS_PLAIN;
            // Spoils the U of the object header's eye catcher while the transfer buffer's own
            // stays valid; the next line does the reverse for its case.
            if (what.find("object header") != std::string::npos) buf->ptrBuffer[3] = 'x';
            if (what.find("transfer buffer") != std::string::npos) buf->eyeCatcher = 0xBAD;
            ASSERT_EQ(sqlulPutBuff(&blocks_.cacb, buf, blocks_.table.bmQ, nullptr), 0);
        }
        EXPECT_EQ(sqlulBMMainLoop(&bm), c.expected);
        EXPECT_EQ(bm.state, SQLU_BM_STATE_STOPPING);
        EXPECT_EQ(bodyOf(0), before) << "nothing written";
        if (c.interrupts) {
            EXPECT_EQ(sqloSyncUp(&cp), SQLU_SYNC_INTERRUPT_CODE) << "a waiter is not left waiting";
            EXPECT_EQ(bm.ca.sqlcode, c.expected);
        }
        EXPECT_EQ(sqloTermSyncObj(&cp), 0);
        // The set is local to this pass, so the control block must not keep its address.
        blocks_.acb.cpSyncSet = nullptr;
    }
}

}  // namespace
