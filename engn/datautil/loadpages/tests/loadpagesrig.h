// Test support of the load's pages: one load's blocks over a table of a
// real database (one INTEGER and one VARCHAR column), its objects prepared
// by the object initialisation, and record lists made by hand. Without
// buffer manipulators the page buffers wait on the manipulators' queue for
// the test to look at.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "KvtEngineHarness.h"
#include "PipelineTestSupport.h"
#include "ScratchFolder.h"
#include "kvtcatalog.h"
#include "sqld.h"
#include "sqlulbm.h"
#include "sqlulfrm.h"
#include "sqlulpage.h"

namespace pagetest {

// Members refer to each other, so the order matters: the constructor creates the database and
// table before filling the load's blocks, and the destructor stops the manipulators before it
// frees anything they use. Tests change options and sizes between construction and init.
class Rig {
public:
    // A table T in `space` ("" the default SMS space), `bms` manipulators
    // counted (none running unless spawned).
    explicit Rig(const char* space = "", int32_t bms = 1, std::vector<std::string> spaceDdl = {})
        : blocks_(pipetest::LoadBlocks::Counts{.formatters = 1, .bms = bms, .mediaWriters = 0}) {
        harness_ = std::make_unique<zqtest::KvtEngineHarness>(scratch_.folder("db"));
        // The extra statements run first because the table may be created in a tablespace they
        // define.
        for (const std::string& text : spaceDdl) ddl(text);
        ddl(std::string("CREATE TABLE T (C1 INTEGER NOT NULL, C2 VARCHAR(200)) IN ") + (*space ? space : "USERSPACE1"));
        KVT_CATALOG_SNAPSHOT* snap = nullptr;
        // The snapshot serves only to look up the table's pool and table numbers, and is released
        // at once.
        EXPECT_EQ(kvtCatalogSnapshotTake(harness_->database().catalog, &snap), 0);
        EXPECT_EQ(kvtCatalogSnapshotFind(snap, "KVTOWNER", "T", &pool_, &table_), 0);
        kvtCatalogSnapshotRelease(snap);
        harness_->run([&](sqle_agent_privatecb* agent) { EXPECT_EQ(sqldFixTCB(agent, pool_, table_, 0, 0, &fixed_), 0); });
        // The load works on a copy of the table's control block. The fixed original is kept for
        // the destructor to unfix.
        if (fixed_) tcb_ = *fixed_;
        blocks_.openMessageFile();
        sqlucacb& c = blocks_.cacb;
        c.tableTCB = &tcb_;
        c.pDbCB = &harness_->database();
        c.tbufRegistry.capacity = 256;
        // The registry has room for 256 buffer pointers, the same number as its capacity. The
        // array comes from the blocks' pool.
        void* array = nullptr;
        EXPECT_EQ(sqlogmblk(blocks_.pool, sizeof(SQLU_TBUF*) * 256, SQLO_MEM_CLEAR, &array), 0);
        c.tbufRegistry.array = static_cast<SQLU_TBUF**>(array);
        // By default a page buffer holds four pages behind its object header.
        blocks_.acb.pageBufSize = SQLU_TBUF_OBJ_HEADER + 4 * int32_t(tcb_.pageSize);
        blocks_.acb.formatterCount = 1;
        blocks_.options.fileType = SQLU_FILETYPE_DEL;
        sqloinca(&ca_);
        ps_.freeQ = blocks_.table.freeQ;
        ps_.bmQ = blocks_.table.bmQ;
    }
    // Order matters here. The manipulators must have ended before the page state and the sync sets
    // go away, and the table is unfixed while the database still exists.
    ~Rig() {
        (void)sqlulWaitForEDUs(&blocks_.cacb, SQLU_LOADRC_DONE);
        sqlulResetEduEntries();
        blocks_.acb.pageState = nullptr;
        sqlulFreePageState(&ps_);
        for (int idx = 0; idx < SQLU_SYNC_COUNT; ++idx) {
            if (sets_[idx]) (void)sqloTermSyncObj(sets_[idx].get());
            *sqlulSyncSet(&blocks_.acb, idx) = nullptr;
        }
        for (void* b : lists_) (void)sqlofmblkEx(b);
        if (fixed_) harness_->run([&](sqle_agent_privatecb* agent) { (void)sqldUnfixTCB(agent, fixed_); });
        // Closes the database explicitly. Left to the member order, it would outlive blocks_ and
        // thread_, which are declared after it.
        harness_.reset();
    }
    // A failed ASSERT returns from this helper only, so the constructor carries on and the test is
    // marked as failed.
    void ddl(const std::string& text) {
        sqlca ca{};
        ASSERT_EQ(kvtCatalogExecute(harness_->database().catalog, "KVTOWNER", text.c_str(), &ca), 0) << text;
    }
    // Spawns the manipulators with their consistency-point and balance sets.
    void spawnBMs() {
        // Both sets are in place before the threads start, because the manipulators find them
        // through the load's control block.
        for (int idx : {SQLU_SYNC_CP, SQLU_SYNC_BM_BALANCE}) {
            sets_[idx] = std::make_unique<SQLO_SYNC_OBJ>();
            ASSERT_EQ(sqloInitSyncObj(sets_[idx].get(), sqlulSyncMembers(&blocks_.cacb, idx), SQLO_SYNC_SPIN), 0);
            *sqlulSyncSet(&blocks_.acb, idx) = sets_[idx].get();
        }
        // The entry table is shared by the whole process; the destructor resets it.
        sqluEduEntries[SQLU_ENTRY_BM] = sqlulBMMain;
        SQLU_EDU_PARMS parms{};
        parms.context = &blocks_.cacb;
        SQLO_EDU_SPAWN_ATTRS attrs{};
        int32_t n = blocks_.table.numBMs;
        ASSERT_EQ(sqlulInitNBM(&blocks_.cacb, blocks_.table.pBMEDU, &parms, &attrs, &n, &blocks_.ca), 0);
    }
    int init(char mode = 'I') {
        blocks_.acb.loadMode = mode;
        const int rc = sqlulInitObjects(&blocks_.cacb, &ps_, &ca_);
        // Set even if the initialisation fails, so a test can look at the state either way. The
        // destructor clears the pointer again.
        blocks_.acb.pageState = &ps_;
        return rc;
    }
    // A record list of rows of the given data lengths, in record-list
    // buffers of its own; each row is C1 = its number, C2 = `length` bytes
    // of 'x'.
    SQLU_RECLIST_REC* list(const std::vector<uint32_t>& lengths, int32_t first = 0) {
        SQLU_RECLIST_REC *head = nullptr, *tail = nullptr;
        SQLU_TBUF* buf = nullptr;
        SQLU_TBUF* lastBuf = nullptr;
        int32_t number = first;
        for (uint32_t length : lengths) {
            const std::vector<uint8_t> row = rowOf(number++, length);
            // Space for the row and 4 more bytes, the same length the record states, as sized by
            // the entry macro.
            const size_t entry = SQLU_RECLIST_ENTRY(row.size() + 4);
            // Entries are never split: one that does not fit in the rest of the buffer starts a
            // new one. The block is allocated cleared, so usedSize starts at 0.
            if (buf == nullptr || size_t(buf->usedSize) + entry > size_t(buf->bufferSize)) {
                void* block = nullptr;
                EXPECT_EQ(sqlogmblk(blocks_.pool, sqlulTbufBlockSize(SQLU_TBUF_RECLIST_SIZE), SQLO_MEM_CLEAR, &block), 0);
                lists_.push_back(block);
                buf = static_cast<SQLU_TBUF*>(block);
                buf->eyeCatcher = SQLU_TBUF_EYECATCHER;
                buf->bufferSize = SQLU_TBUF_RECLIST_SIZE;
                buf->numViewers = 1;
                buf->bufClass = SQLU_TBUF_CLASS_LIST_END;
                buf->ptrBuffer = sqlulTbufPlainData(buf);
                // Buffers are chained through ptrNext and records through next, so the record
                // chain runs on across buffers.
                if (lastBuf) lastBuf->ptrNext = buf;
                lastBuf = buf;
            }
            auto* r = reinterpret_cast<SQLU_RECLIST_REC*>(buf->ptrBuffer + buf->usedSize);
            std::memset(r, 0, sizeof *r);
            r->length = int32_t(row.size() + 4);
            r->buffer = buf;
            std::memcpy(sqlulRecRow(r), row.data(), row.size());
            buf->usedSize += int32_t(entry);
            if (tail) tail->next = r;
            else head = r;
            tail = r;
        }
        // Only the head knows the tail. An empty vector of lengths gives a null list.
        if (head) head->listTail = tail;
        return head;
    }
    std::vector<uint8_t> rowOf(int32_t number, uint32_t length) {
        std::string text(length, 'x');
        SQLD_VALUE v[2]{};
        v[0].column = 0;
        v[0].value = {SQLV_TYPE_INTEGER, 4, 0, 0, &number};
        v[1].column = 1;
        v[1].value = {SQLV_TYPE_VARCHAR, int16_t(text.size()), 0, 0, text.data()};
        SQLD_VALUE* values[] = {&v[0], &v[1]};
        // Formats into a buffer sized for the longest record, then cuts it to the length reported.
        // The values point at locals, so the bytes must be complete before the return.
        std::vector<uint8_t> out(tcb_.maxRecordLength + SQLD_ROW_HEADER_SIZE + 8);
        uint32_t length2 = 0;
        EXPECT_EQ(sqldFastFormatFixedVar(&tcb_, values, 2, out.data(), uint32_t(out.size()), &length2), 0);
        out.resize(length2);
        return out;
    }
    int place(SQLU_RECLIST_REC* head) {
        return sqluRiddifyList(&blocks_.cacb, &ps_, head, &blocks_.table.frmRetQ[0], 0, 1);
    }
    // The page buffers the placing thread sent, in order (without manipulators).
    std::vector<SQLU_TBUF*> sent() {
        // Reading empties the queue, so a second call returns only buffers sent since. Messages of
        // other kinds are dropped, and a negative kind means that nothing is left.
        std::vector<SQLU_TBUF*> out;
        SQLU_MSG_AREA a;
        for (int32_t k; (k = pipetest::LoadBlocks::take(blocks_.table.bmQ, &a)) >= 0;)
            if (k == sqluKind::SQLU_BUFADDR_MSG && a.bufaddr.buffer) out.push_back(a.bufaddr.buffer);
        return out;
    }
    // Gives the sent page buffers back as written (without manipulators).
    void giveBack() {
        for (SQLU_TBUF* b : sent()) EXPECT_EQ(sqlulPutBuff(&blocks_.cacb, b, blocks_.table.freeQ, nullptr), 0);
    }
    // Runs fn with an engine agent of the database as the load's agent.
    void onAgent(const std::function<void()>& fn) {
        harness_->run([&](sqle_agent_privatecb* agent) {
            // The pointer is set only while fn runs, since the agent belongs to the harness's run.
            blocks_.cacb.pAgentCB = agent;
            fn();
            blocks_.cacb.pAgentCB = nullptr;
        });
    }
    int count(int32_t code) const {
        int n = 0;
        // Counts messages by SQLCODE, adding 1 for each match.
        for (const auto& m : blocks_.messages()) n += m.sqlcode == code;
        return n;
    }
    uint32_t pageSize() const { return tcb_.pageSize; }

    zqtest::ScratchFolder scratch_{"pagerig"};
    std::unique_ptr<zqtest::KvtEngineHarness> harness_;
    pipetest::AdoptedThread thread_;
    pipetest::LoadBlocks blocks_;
    uint16_t pool_ = 0, table_ = 0;
    SQLD_TCB* fixed_ = nullptr;
    SQLD_TCB tcb_{};
    SQLU_PAGE_STATE ps_{};
    struct sqlca ca_{};
    std::unique_ptr<SQLO_SYNC_OBJ> sets_[SQLU_SYNC_COUNT];
    std::vector<void*> lists_;
};

// The record must have been placed, because its page pointer is followed without a check. The page
// number is copied from offset 16: page 3 with slot 5 gives 0x305.
inline uint32_t ridOf(const SQLU_RECLIST_REC* r) {
    uint32_t page = 0;
    std::memcpy(&page, r->page + 16, 4);
    return page << 8 | uint32_t(r->slot);
}

}  // namespace pagetest
