// The buffer manipulator threads as the agent spawns them: real EDUs
// "kvtlbm<n>" that open their queues by name, write what the shared queue
// brings into a real table, meet at the consistency point and report their
// end to the agent's queue; and the index build's walk over a page.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "KvtEngineHarness.h"
#include "PipelineTestSupport.h"
#include "ScratchFolder.h"
#include "kvtcatalog.h"
#include "sqld.h"
#include "sqlosync.h"
#include "sqlulbm.h"

namespace {

constexpr size_t kBody = 48;
constexpr int kPagesPerBuffer = 2;

struct Final {
    uint32_t kind = 0;
    int32_t status = -1;
    int32_t sqlcode = 0;
};

class BufferManipulatorThread : public ::testing::Test {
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
        tcb_.poolId = int16_t(pool);
        tcb_.tableId = int16_t(table);
        SQLB_OBJECT_DESC& d = tcb_.dataObject;
        d.poolId = d.tablePoolId = pool;
        d.objectId = d.tableObjectId = table;
        d.kind = SQLB_OBJ_DATA;
        ASSERT_EQ(sqlbSetupObjDesc(&d, globals_), 0);
        blocks_.openMessageFile();
        blocks_.cacb.tableTCB = &tcb_;
        blocks_.cacb.pDbCB = &harness_->database();
        for (int idx : {SQLU_SYNC_CP, SQLU_SYNC_BM_BALANCE}) {
            sets_[idx] = std::make_unique<SQLO_SYNC_OBJ>();
            ASSERT_EQ(sqloInitSyncObj(sets_[idx].get(), sqlulSyncMembers(&blocks_.cacb, idx), SQLO_SYNC_SPIN), 0);
            *sqlulSyncSet(&blocks_.acb, idx) = sets_[idx].get();
        }
        sqluEduEntries[SQLU_ENTRY_BM] = sqlulBMMain;
    }
    void TearDown() override {
        (void)sqlulWaitForEDUs(&blocks_.cacb, SQLU_LOADRC_DONE);
        sqlulResetEduEntries();
        for (int idx = 0; idx < SQLU_SYNC_COUNT; ++idx) {
            if (sets_[idx]) (void)sqloTermSyncObj(sets_[idx].get());
            *sqlulSyncSet(&blocks_.acb, idx) = nullptr;
        }
        for (void* b : made_) (void)sqlofmblkEx(b);
        harness_.reset();
    }
    void spawn() {
        SQLU_EDU_PARMS parms{};
        parms.context = &blocks_.cacb;
        SQLO_EDU_SPAWN_ATTRS attrs{};
        int32_t n = blocks_.table.numBMs;
        ASSERT_EQ(sqlulInitNBM(&blocks_.cacb, blocks_.table.pBMEDU, &parms, &attrs, &n, &blocks_.ca), 0);
    }
    uint32_t pageSize() const { return tcb_.dataObject.pageSize; }
    SQLU_TBUF* pageBuffer(uint32_t first, uint8_t pattern) {
        const int32_t dataSize = SQLU_TBUF_OBJ_HEADER + kPagesPerBuffer * int32_t(pageSize());
        void* block = nullptr;
        EXPECT_EQ(sqlogmblk(blocks_.pool, sqlulTbufBlockSize(dataSize), SQLO_MEM_CLEAR, &block), 0);
        made_.push_back(block);
        auto* buf = static_cast<SQLU_TBUF*>(block);
        buf->eyeCatcher = SQLU_TBUF_EYECATCHER;
        buf->bufferSize = dataSize;
        buf->bufClass = SQLU_TBUF_CLASS_PAGES;
        buf->ptrBuffer = sqlulTbufAlignedData(buf);
        for (int i = 0; i < kPagesPerBuffer; ++i) {
            uint8_t* page = buf->ptrBuffer + SQLU_TBUF_OBJ_HEADER + size_t(i) * pageSize();
            uint32_t poolPage = 0;
            EXPECT_EQ(sqlbLoadGetExtent(globals_, &tcb_.dataObject, first + i, &poolPage, nullptr), 0);
            EXPECT_EQ(sqlbpini(reinterpret_cast<SQLB_PAGE*>(page), &tcb_.dataObject, first + i, poolPage), 0);
            std::memset(page + kBody, pattern + i, pageSize() - kBody);
        }
        SQLU_OBJ_HEADER_FIELDS h{};
        h.dataOffset = SQLU_TBUF_OBJ_HEADER;
        h.dataLength = kPagesPerBuffer * pageSize();
        h.poolId = tcb_.dataObject.poolId;
        h.objectId = tcb_.dataObject.objectId;
        sqlulWriteObjHeader(buf->ptrBuffer, &h);
        buf->usedSize = int32_t(h.dataLength) + SQLU_TBUF_OBJ_HEADER;
        return buf;
    }
    int bodyOf(uint32_t n) {
        SQLB_PAGE* page = nullptr;
        EXPECT_EQ(kvtStorageAllocPages(1, pageSize(), &page), 0);
        const int rc = sqluDirectRead(globals_, &tcb_.dataObject, page, n, 1, SQLB_ADDR_OBJECT, 0,
                                      SQLU_TOLERATE_END_OF_FILE | SQLU_TOLERATE_NOT_FOUND);
        const int body = rc == 0 ? reinterpret_cast<uint8_t*>(page)[kBody] : -1;
        kvtStorageFreePages(page);
        return body;
    }
    // The final messages of every manipulator, within a generous bound.
    std::vector<Final> finals() {
        std::vector<Final> out;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (int32_t(out.size()) < blocks_.table.numBMs && std::chrono::steady_clock::now() < until) {
            SQLU_MSG_AREA a;
            a.capacity = SQLU_MSG_AREA_SIZE;
            const int rc = sqlorque2(&blocks_.table.pAgentEDU->queue->desc, &a, SQLU_MSG_READ_OPTION, 1);
            if (rc != 0) continue;
            if (a.head.kind == sqluKind::SQLU_END_OF_LOAD_MSG) out.push_back({a.head.kind, a.end.code, 0});
            if (a.head.kind == sqluKind::SQLU_ERROR_MSG) out.push_back({a.head.kind, -1, a.error.ca.sqlcode});
        }
        EXPECT_EQ(int32_t(out.size()), blocks_.table.numBMs) << "every manipulator reports its end in time";
        return out;
    }
    // Ends the load: every manipulator ends without a failure, and each of
    // the buffers sent is back on the free queue exactly once.
    void endAndExpectEveryBufferBackOnce(std::vector<SQLU_TBUF*> sent) {
        sendAll(sqluKind::SQLU_END_OF_LOAD_MSG);
        for (const Final& f : finals()) {
            EXPECT_EQ(f.kind, uint32_t(sqluKind::SQLU_END_OF_LOAD_MSG));
            EXPECT_EQ(f.status, 0);
        }
        std::vector<SQLU_TBUF*> freed;
        SQLU_MSG_AREA area;
        while (pipetest::LoadBlocks::take(blocks_.table.freeQ, &area) == sqluKind::SQLU_BUFADDR_MSG)
            freed.push_back(area.bufaddr.buffer);
        std::sort(freed.begin(), freed.end());
        std::sort(sent.begin(), sent.end());
        EXPECT_EQ(freed, sent) << "every buffer back once";
    }
    void sendAll(int32_t kind, int32_t word = 0) {
        for (int i = 0; i < blocks_.table.numBMs; ++i) pipetest::LoadBlocks::sendCtl(blocks_.table.bmQ, kind, word);
    }

    zqtest::ScratchFolder scratch_{"bmthread"};
    std::unique_ptr<zqtest::KvtEngineHarness> harness_;
    pipetest::AdoptedThread thread_;
    pipetest::LoadBlocks blocks_{pipetest::LoadBlocks::Counts{.formatters = 1, .bms = 3, .mediaWriters = 0}};
    SQLB_GLOBALS* globals_ = nullptr;
    SQLD_TCB tcb_{};
    std::unique_ptr<SQLO_SYNC_OBJ> sets_[SQLU_SYNC_COUNT];
    std::vector<void*> made_;
};

TEST_F(BufferManipulatorThread, ThreadsWriteEveryChainThroughTheConsistencyPointAndEndWithStatusZero) {
    spawn();
    std::vector<SQLU_TBUF*> sent;
    for (int c = 0; c < 7; ++c) {
        SQLU_TBUF* a = pageBuffer(uint32_t(c) * kPagesPerBuffer, uint8_t(0x10 + c * 4));
        sent.push_back(a);
        ASSERT_EQ(sqlulPutBuff(&blocks_.cacb, a, blocks_.table.bmQ, nullptr), 0);
        ++blocks_.acb.bmListsSinceBalance;
    }
    // The test takes the placing thread's seat at the consistency point.
    ASSERT_EQ(sqluFlushBMData(&blocks_.cacb, blocks_.table.bmQ), 0);
    for (uint32_t n = 0; n < 7 * kPagesPerBuffer; ++n)
        EXPECT_EQ(bodyOf(n), 0x10 + int(n / kPagesPerBuffer) * 4 + int(n % kPagesPerBuffer)) << "page " << n;
    endAndExpectEveryBufferBackOnce(sent);
}

// An MDC load: every buffer of a block names the manipulator that writes it
// and goes to that one's own queue; each manipulator reads its own queue
// and the shared one, and at every consistency point it has written all its
// own queue held before the point was sent. A block sent twice before a
// point is written in the order sent: the later pages stay.
TEST_F(BufferManipulatorThread, AnMdcLoadsBlocksAreWrittenByTheirOwnManipulatorInOrderByEveryPoint) {
    blocks_.cacb.mdcTable = 1;
    constexpr uint32_t kBlocks = 7;
    const int32_t n = blocks_.table.numBMs;
    std::vector<SQLU_TBUF*> sent;
    std::vector<int> expected(kBlocks * kPagesPerBuffer, -1);
    auto send = [&](uint32_t block, uint8_t pattern) {
        SQLU_TBUF* b = pageBuffer(block * kPagesPerBuffer, pattern);
        b->bmIndex = int32_t(block % uint32_t(n));
        sent.push_back(b);
        ASSERT_EQ(sqlulPutBuff(&blocks_.cacb, b, blocks_.table.bmQ, nullptr), 0);
        for (int i = 0; i < kPagesPerBuffer; ++i) expected[block * kPagesPerBuffer + uint32_t(i)] = pattern + i;
    };
    // Before the manipulators run: the buffers wait on their own queues only.
    for (uint32_t b = 0; b < kBlocks; ++b) send(b, uint8_t(0x08 + 2 * b));
    for (int32_t i = 0; i < n; ++i)
        EXPECT_EQ(pipetest::LoadBlocks::waiting(&blocks_.table.bmOwnQ[i]), (kBlocks - uint32_t(i) + uint32_t(n) - 1) / uint32_t(n));
    EXPECT_EQ(pipetest::LoadBlocks::waiting(blocks_.table.bmQ), 0u);
    spawn();
    for (int round = 1; round <= 24; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Some blocks twice (the second pages stay), some not at all.
        for (uint32_t b = uint32_t(round) % 3; b < kBlocks; b += 2) {
            send(b, uint8_t(0x20 + (round * 16 + int(b) * 2) % 0xC0));
            if (b % 3 == 0) send(b, uint8_t(0x21 + (round * 16 + int(b) * 2) % 0xC0));
        }
        ASSERT_EQ(sqluFlushBMData(&blocks_.cacb, blocks_.table.bmQ), 0);
        for (uint32_t p = 0; p < expected.size(); ++p) ASSERT_EQ(bodyOf(p), expected[p]) << "page " << p;
    }
    endAndExpectEveryBufferBackOnce(sent);
}

TEST_F(BufferManipulatorThread, AnInterruptAtTheBarrierEndsWithStatusThreeAndAFailureWithItsError) {
    struct Case {
        const char* what;
    } cases[] = {{"interrupt at the consistency point"}, {"a bad eye catcher"}, {"terminate reason 2 then end"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string what = c.what;
        spawn();
        if (what.find("interrupt") != std::string::npos) {
            // Every manipulator waits at the consistency point; the load is interrupted.
            sendAll(sqluKind::SQLU_FLUSH_BMS_MSG);
            ASSERT_EQ(sqloInterruptSyncSet(sets_[SQLU_SYNC_CP].get(), SQLU_SYNC_INTERRUPT_CODE), 0);
            for (const Final& f : finals()) {
                EXPECT_EQ(f.kind, uint32_t(sqluKind::SQLU_END_OF_LOAD_MSG)) << "an interrupt is no error";
                EXPECT_EQ(f.status, 3);
            }
        } else if (what.find("eye catcher") != std::string::npos) {
            const int before = bodyOf(0);
            SQLU_TBUF* bad = pageBuffer(0, 0x77);
            bad->bufClass = SQLU_TBUF_CLASS_PLAIN;
            bad->ptrBuffer[2] = 'x';
            ASSERT_EQ(sqlulPutBuff(&blocks_.cacb, bad, blocks_.table.bmQ, nullptr), 0);
            // The failing one wakes the consistency point: the others are told to end.
            EXPECT_EQ(sqloSyncUp(sets_[SQLU_SYNC_CP].get()), SQLU_SYNC_INTERRUPT_CODE);
            for (int i = 1; i < blocks_.table.numBMs; ++i)
                pipetest::LoadBlocks::sendCtl(blocks_.table.bmQ, sqluKind::SQLU_END_OF_LOAD_MSG);
            auto f = finals();
            const auto errors = std::count_if(f.begin(), f.end(), [](const Final& x) {
                return x.kind == sqluKind::SQLU_ERROR_MSG && x.sqlcode == SQLU_SQLCODE_INTERNAL;
            });
            EXPECT_EQ(errors, 1);
            EXPECT_EQ(bodyOf(0), before) << "nothing written";
        } else {
            sendAll(sqluKind::SQLU_TERMINATE_MSG, SQLU_TERM_REASON_STOP);
            sendAll(sqluKind::SQLU_END_OF_LOAD_MSG);
            for (const Final& f : finals()) EXPECT_EQ(f.status, 0);
        }
        ASSERT_EQ(sqlulWaitForEDUs(&blocks_.cacb, SQLU_LOADRC_DONE), 0);
        // A fresh pair of sets for the next case.
        for (int idx : {SQLU_SYNC_CP, SQLU_SYNC_BM_BALANCE}) {
            (void)sqloTermSyncObj(sets_[idx].get());
            ASSERT_EQ(sqloInitSyncObj(sets_[idx].get(), sqlulSyncMembers(&blocks_.cacb, idx), SQLO_SYNC_SPIN), 0);
        }
        SQLU_MSG_AREA area;
        while (pipetest::LoadBlocks::take(blocks_.table.bmQ, &area) >= 0) {
        }
    }
}

// A page laid out as the load builds it: slots of rows, an empty slot, a
// control record and a pointer.
TEST(BufferManipulatorNextRecord, TheWalkTakesRowsAndPointersAndEndsWithFive) {
    std::vector<uint8_t> page(4096, 0);
    const uint32_t dph = 48, area = dph + 20;
    page[0] = uint8_t(dph);
    struct Rec {
        uint8_t kind;
        uint16_t length;
    } recs[] = {{0, 12}, {0, 0}, {1, 8}, {2, 8}, {0x10, 10}, {0, 4}};
    uint32_t end = 4096 - area;
    for (size_t s = 0; s < std::size(recs); ++s) {
        if (recs[s].length == 0) continue;  // an empty slot
        end -= recs[s].length;
        page[area + 2 * s] = uint8_t(end);
        page[area + 2 * s + 1] = uint8_t(end >> 8);
        page[area + end] = recs[s].kind;
        page[area + end + 2] = uint8_t(recs[s].length);
    }
    page[dph] = uint8_t(std::size(recs));
    std::vector<uint32_t> found;
    uint32_t position = 0, target = 0;
    const uint8_t* record = nullptr;
    while (sqluNextRecOnPage(page.data(), 4096, 0, &position, &record, &target) == 0) {
        found.push_back(position);
        EXPECT_EQ(record, page.data() + area + (page[area + 2 * position] | page[area + 2 * position + 1] << 8));
        ++position;
    }
    // Rows (the flag bit 0x10 aside) and the pointer; not the empty slot, the
    // control record or a record without a row.
    EXPECT_EQ(found, (std::vector<uint32_t>{0, 3, 4}));
    EXPECT_EQ(target, uint32_t(SQLD_NO_RID));
    position = 5;
    EXPECT_EQ(sqluNextRecOnPage(page.data(), 4096, SQLU_NEXTREC_PLAIN_ONLY, &position, &record, &target), SQLU_NEXTREC_END);
}

}  // namespace
