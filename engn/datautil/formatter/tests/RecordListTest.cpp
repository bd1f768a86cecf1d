// Record-list buffers on real queues and the load pool: room for records,
// the split at the watermark (the placing side receives the partial list
// first), the limit of five own buffers, the answers of the return queue,
// the partial-record move and the writing of a record onto a page.
#include "formattersupport.h"

namespace {

using frmtest::col;

frmtest::Placed* g_placed = nullptr;

// The one formatter's placement: records copied in order, buffers kept.
int32_t capture(sqlucacb*, sqlulFRMCB*, SQLU_RECLIST_REC* head, int32_t final) {
    if (head == nullptr) {
        ++g_placed->finals;
        return 0;
    }
    g_placed->classes.push_back(head->buffer->bufClass);
    for (SQLU_RECLIST_REC* r = head; r; r = r->next) {
        uint8_t* row = sqlulRecRow(r);
        g_placed->rows.push_back(r->rejected ? std::vector<uint8_t>{} : std::vector<uint8_t>(row, row + r->length - 4));
    }
    (void)final;
    return 0;
}

struct ListLoad {
    explicit ListLoad(int16_t varcharLength) : t({col(SQLV_TYPE_INTEGER, 4, false), col(SQLV_TYPE_VARCHAR, varcharLength, true)}), l(t) {
        g_placed = &placed;
        l.blocks.acb.placeList = capture;
        EXPECT_EQ(l.setUp(), 0);
    }
    ~ListLoad() { g_placed = nullptr; }
    int add(int32_t i, const std::string& text) {
        frmtest::Row r;
        r.integer(i).text(SQLV_TYPE_VARCHAR, text);
        return sqluLoadFormat(&l.blocks.cacb, &l.frm, 2, r.values.data(), nullptr, nullptr, SQLU_FORMAT_ENGINE);
    }
    frmtest::Table t;
    frmtest::Load l;
    frmtest::Placed placed;
};

TEST(RecordList, ListReachingTheWatermarkIsSplitAndHandedOnFirst) {
    // Rows of 20,000 bytes in a table whose rows reach 30,000: the third
    // needs a second buffer, and a list may take only one.
    ListLoad x(30000);
    x.l.blocks.acb.recListWatermark = 1;
    const std::string big(20000, 'r');
    ASSERT_EQ(x.add(1, big), 0);
    ASSERT_EQ(x.add(2, big), 0);
    EXPECT_TRUE(x.placed.rows.empty());
    ASSERT_EQ(x.add(3, big), 0);
    ASSERT_EQ(x.placed.classes, std::vector<int16_t>{SQLU_TBUF_CLASS_LIST_PART});
    EXPECT_EQ(x.placed.rows.size(), 2u);
    // The third row opens a new list in a new buffer of class 1.
    ASSERT_NE(x.l.frm.listHead, nullptr);
    EXPECT_EQ(x.l.frm.listHead, x.l.frm.listTail);
    EXPECT_EQ(x.l.frm.listHead->buffer->bufClass, SQLU_TBUF_CLASS_LIST_END);
    EXPECT_EQ(x.l.frm.listHead->buffer->recordCount, 1);
    // With one formatter lists carry no sequence id.
    EXPECT_EQ(x.l.frm.listHead->buffer->recordSeqId, -1);
}

TEST(RecordList, EntriesFollowEachOtherInTheBuffer) {
    ListLoad x(100);
    ASSERT_EQ(x.add(1, "first"), 0);
    ASSERT_EQ(x.add(2, "second row"), 0);
    SQLU_RECLIST_REC* a = x.l.frm.listHead;
    SQLU_RECLIST_REC* b = a->next;
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(b) - reinterpret_cast<uint8_t*>(a), ptrdiff_t(SQLU_RECLIST_ENTRY(a->length)));
    EXPECT_EQ(a->buffer, b->buffer);
    EXPECT_EQ(a->listTail, b);
    EXPECT_EQ(a->buffer->usedSize, int32_t(SQLU_RECLIST_ENTRY(a->length) + SQLU_RECLIST_ENTRY(b->length)));
    EXPECT_EQ(a->buffer->eduId, 0);
    EXPECT_EQ(a->buffer->numViewers, 1);
}

TEST(RecordList, FormatterNeverHoldsMoreThanFiveOwnBuffers) {
    ListLoad x(100);
    sqlucacb& c = x.l.blocks.cacb;
    std::vector<SQLU_TBUF*> got;
    for (int i = 0; i < SQLU_FRM_OWN_BUFFERS; ++i) {
        SQLU_TBUF* b = nullptr;
        ASSERT_EQ(sqlulRecListNewBuffer(&c, &x.l.frm, &b), 0);
        got.push_back(b);
    }
    EXPECT_EQ(x.l.frm.ownBuffers, SQLU_FRM_OWN_BUFFERS);
    EXPECT_EQ(c.tbufRegistry.count, SQLU_FRM_OWN_BUFFERS);
    // The sixth comes from the return queue only: a buffer given back there.
    got[0]->usedSize = 8;
    ASSERT_EQ(sqlulPutBuff(&c, got[0], &x.l.frm.queues[SQLU_FRMQ_RETURN], nullptr), 0);
    SQLU_TBUF* again = nullptr;
    ASSERT_EQ(sqlulRecListNewBuffer(&c, &x.l.frm, &again), 0);
    EXPECT_EQ(again, got[0]);
    EXPECT_EQ(again->usedSize, 0);
    EXPECT_EQ(x.l.frm.ownBuffers, SQLU_FRM_OWN_BUFFERS);
    EXPECT_EQ(c.tbufRegistry.count, SQLU_FRM_OWN_BUFFERS);
}

TEST(RecordList, ReturnQueueAnswers) {
    struct Case {
        uint32_t kind;
        int32_t word;
        int32_t cpState;
        int rc;
        int32_t cpAfter;
    };
    const std::vector<Case> cases = {
        {sqluKind::SQLU_TERMINATE_MSG, SQLU_TERM_REASON_STOP, 1, SQLU_RC_STOPPED, 2},
        {sqluKind::SQLU_TERMINATE_MSG, SQLU_TERM_REASON_STOP, 0, SQLU_RC_STOPPED, 0},
        {sqluKind::SQLU_TERMINATE_MSG, SQLU_TERM_REASON_ABORT, 1, SQLU_RC_ABORTED, 1},
        {sqluKind::SQLU_END_OF_DATA_MSG, 0, 0, SQLU_SQLCODE_QUEUE, 0},
    };
    for (const Case& k : cases) {
        ListLoad x(100);
        x.l.blocks.acb.cpState = k.cpState;
        pipetest::LoadBlocks::sendCtl(&x.l.frm.queues[SQLU_FRMQ_RETURN], int32_t(k.kind), k.word);
        SQLU_TBUF* b = nullptr;
        EXPECT_EQ(sqlulRecListNewBuffer(&x.l.blocks.cacb, &x.l.frm, &b), k.rc) << k.kind;
        EXPECT_EQ(b, nullptr);
        EXPECT_EQ(x.l.blocks.acb.cpState, k.cpAfter);
        if (k.rc == SQLU_SQLCODE_QUEUE) {
            const auto m = x.l.blocks.messages();
            ASSERT_EQ(m.size(), 1u);
            EXPECT_EQ(std::string(m[0].sqlerrmc, m[0].sqlerrml), "4");
        }
    }
}

TEST(RecordList, PartialRecordMovesOnlyIntoTheRoomBeforeTheData) {
    std::vector<uint8_t> block(sizeof(SQLU_TBUF) + 4096);
    SQLU_TBUF* b = reinterpret_cast<SQLU_TBUF*>(block.data());
    b->bufferSize = 4096 - 200;
    b->ptrBuffer = sqlulTbufPlainData(b);
    const std::string bytes(150, 'p');
    SQLU_PARTIAL_REC partial{1, int32_t(bytes.size()), reinterpret_cast<const uint8_t*>(bytes.data())};
    // No room in front of the data: refused, nothing written.
    EXPECT_EQ(sqlulRecListFlushPartial(&partial, b), SQLU_SQLCODE_INTERNAL);
    EXPECT_EQ(partial.present, 1);
    EXPECT_EQ(b->ptrBuffer, sqlulTbufPlainData(b));
    b->ptrBuffer += 200;
    ASSERT_EQ(sqlulRecListFlushPartial(&partial, b), 0);
    EXPECT_EQ(b->ptrBuffer, sqlulTbufPlainData(b) + 50);
    EXPECT_EQ(b->usedSize, 150);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b->ptrBuffer), 150), bytes);
    EXPECT_EQ(partial.present, 0);
}

TEST(RecordList, RecordOnPageAndReleaseByViewers) {
    ListLoad x(100);
    ASSERT_EQ(x.add(7, "on the page"), 0);
    SQLU_RECLIST_REC* r = x.l.frm.listHead;
    std::vector<uint8_t> page(4096, 0xAA);
    const uint16_t dataOffset = 40;
    std::memcpy(page.data(), &dataOffset, 2);
    r->page = page.data();
    r->pageOffset = 100;
    SQLU_QUEUE_REC* ret = &x.l.frm.queues[SQLU_FRMQ_RETURN];
    SQLU_TBUF* buf = r->buffer;
    buf->numViewers = 2;  // another list still refers to it
    ASSERT_EQ(sqlulRecListRelease(&x.l.blocks.cacb, r, ret), 0);
    const uint8_t* at = page.data() + dataOffset + 100 + 20;
    EXPECT_EQ(at[0], 0);
    EXPECT_EQ(at[1], 0);
    uint16_t len = 0;
    std::memcpy(&len, at + 2, 2);
    EXPECT_EQ(len, r->length);
    EXPECT_EQ(std::memcmp(at + 4, sqlulRecRow(r), size_t(r->length - 4)), 0);
    EXPECT_EQ(at[r->length], 0xAA);
    EXPECT_EQ(pipetest::LoadBlocks::waiting(ret), 0u);
    EXPECT_EQ(sqlulRecListReleaseChain(&x.l.blocks.cacb, buf, ret), 0);
    EXPECT_EQ(pipetest::LoadBlocks::waiting(ret), 1u);
}

}  // namespace
