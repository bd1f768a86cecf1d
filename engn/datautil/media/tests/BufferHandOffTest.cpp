// The buffer hand-off over real queues, with doubles of the load's
// pre-parser and partition header calls (`ctest -R BufferHandOff`): the
// round robin over three receivers, keeping a receiver, a load copy buffer
// still held, the pre-parser's end of data, a first buffer holding only a
// partition header, and the buffer reads that find no buffer.
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "handoffdoubles.h"
#include "kvtclock.h"
#include "kvtnumbers.h"

namespace {

// Drives sqlumPutBuffer and sqlumGetBufferAddress on a hand-built control block whose three full
// queues, return queue and agent queue are real. SetUp joins the block to the fixture's queues,
// put() sends a buffer to whichever full queue the block currently points at, and drain() counts
// what arrived by taking it off. The answers of the pre-parser and of the header calls come from
// handoffdouble, so a test sets them before its first put. Tests that need a second clean start
// call TearDown and SetUp themselves.
class BufferHandOff : public testing::Test {
protected:
    void SetUp() override {
        handoffdouble::reset();
        state_ = sqlumPreparseState{};
        for (auto& q : full_) ASSERT_EQ(sqluCreateQueue(&q, name_), 0);
        ASSERT_EQ(sqluCreateQueue(&empty_, name_), 0);
        ASSERT_EQ(sqluCreateQueue(&agent_, name_), 0);
        b_ = std::make_unique<sqlumciblkh>();
        b_->action = SQLU_ACTION_LOAD;
        b_->writer = 0;
        b_->queues.full = full_.data();
        b_->queues.fullCount = 3;
        b_->queues.empty = empty_;
        b_->queues.agent = agent_;
        // currentFull points into full_ itself, so the round robin moves by changing this pointer.
        // put() reads it anew at each call and so follows the move made by the previous put.
        b_->currentFull = &b_->queues.full[0];
        b_->returnQueue = &b_->queues.empty;
        b_->rr.queueCount = 3;
        b_->rr.mode = SQLU_RR_ROUND_ROBIN;
        b_->preparseState = &state_;
        // All six buffers share one byte area, since the tests follow descriptors and counts, not
        // contents. The 100 used bytes are what the header lengths of the partition header test
        // are measured against.
        for (auto& x : buffers_) x.used = 100, x.size = 4096, x.data = bytes_.data();
    }
    void TearDown() override {
        for (auto& q : full_) (void)sqluDestroyQueue(&q);
        (void)sqluDestroyQueue(&empty_);
        (void)sqluDestroyQueue(&agent_);
        // The block lives on after its queues are destroyed, so its copies of the descriptors are
        // blanked here.
        b_->queues = SQLU_MEDIA_QUEUES{};
        kvtClockReset();
    }
    // How many buffer addresses wait on a queue (taken off it).
    int drain(SQLO_QUE_DESC* q) {
        // Counting empties the queue: a second drain reports only what was sent since the first. A
        // message that is not a buffer ends the count as well, because any answer but 0 stops the
        // loop.
        int n = 0;
        SQLU_BUF_ADDR_MSG m{};
        int32_t notABuffer = 0;
        while (sqluReadBufAddr(q, &m, 25, 0, &notABuffer, nullptr) == 0) ++n;
        return n;
    }
    int32_t put(size_t i) { return sqlumPutBuffer(b_.get(), &buffers_[i], b_->currentFull); }

    std::array<SQLO_QUE_DESC, 3> full_{};
    SQLO_QUE_DESC empty_{}, agent_{};
    char name_[SQLO_QUEUE_NAME_SIZE] = {};
    std::unique_ptr<sqlumciblkh> b_;
    sqlumPreparseState state_{};
    std::array<SQLU_XFER_BUFFER, 6> buffers_{};
    std::array<uint8_t, 8192> bytes_{};
};

TEST_F(BufferHandOff, ThreeReceiversInRoundRobinGetBuffersInTurn) {
    // Four puts over three queues wrap around once: receivers 0, 1, 2 and 0 again, which leaves
    // two buffers on the first queue and one on each of the others.
    for (size_t i = 0; i < 4; ++i) ASSERT_EQ(put(i), 0);
    EXPECT_EQ(buffers_[0].receiver, 0);
    EXPECT_EQ(buffers_[1].receiver, 1);
    EXPECT_EQ(buffers_[2].receiver, 2);
    EXPECT_EQ(buffers_[3].receiver, 0);
    EXPECT_EQ(drain(&full_[0]), 2);
    EXPECT_EQ(drain(&full_[1]), 1);
    EXPECT_EQ(drain(&full_[2]), 1);
    EXPECT_EQ(b_->buffersProcessed, 4u);
    EXPECT_EQ(buffers_[0].taken, 0u);
}

TEST_F(BufferHandOff, AKeepReceiverConditionKeepsTheNextBufferOnTheSameReceiver) {
    struct Case {
        const char* what;
        int32_t keepFlag;
        uint32_t flagWord;
        int32_t count;
        bool preparse;
    } cases[] = {
        {"the load's flag word bit 4", 1, 0x4, 0, false},
        {"the load's count", 1, 0, 2, false},
        {"a buffer that ends inside a record", 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        // Each case needs the round robin back at receiver 0 and the double's answers cleared.
        SetUp();
        b_->keepFlag = c.keepFlag;
        b_->keepFlagWord = c.flagWord;
        b_->keepCount = c.count;
        if (c.preparse) {
            b_->preparse = '1';
            // The double answers once per buffer: 1 keeps the receiver after the first buffer, 0
            // lets it move on after the second.
            handoffdouble::keepAnswers = {1, 0};
        }
        ASSERT_EQ(put(0), 0);
        // The condition counts at the moment of a put and decides where the next buffer goes.
        // Cleared here, it has already kept buffer 1 on receiver 0, and buffer 2 moves on to
        // receiver 1.
        b_->keepFlagWord = 0;
        b_->keepCount = 0;
        ASSERT_EQ(put(1), 0);
        ASSERT_EQ(put(2), 0);
        EXPECT_EQ(buffers_[0].receiver, 0) << c.what;
        EXPECT_EQ(buffers_[1].receiver, 0) << c.what << ": kept";
        EXPECT_EQ(buffers_[2].receiver, 1) << c.what;
        TearDown();
    }
    // The last pass ended in TearDown, and the framework runs TearDown once more after the body,
    // so there must be queues for it to destroy.
    SetUp();
}

TEST_F(BufferHandOff, ALoadCopyBufferStillHeldIsNeitherSentNorCounted) {
    b_->writer = 1;
    SQLO_LATCH latch{};
    buffers_[0].latch = &latch;
    buffers_[0].pending = 1;
    buffers_[0].holdCount = 1;
    EXPECT_EQ(sqlumPutBuffer(b_.get(), &buffers_[0], &b_->queues.empty), 0);
    // The put clears pending even though the buffer is held back. With holdCount at 0, the second
    // put sends and counts it.
    EXPECT_EQ(buffers_[0].pending, 0u);
    EXPECT_EQ(b_->buffersProcessed, 0u);
    EXPECT_EQ(drain(&empty_), 0);
    buffers_[0].holdCount = 0;
    EXPECT_EQ(sqlumPutBuffer(b_.get(), &buffers_[0], &b_->queues.empty), 0);
    EXPECT_EQ(b_->buffersProcessed, 1u);
    EXPECT_EQ(drain(&empty_), 1);
}

TEST_F(BufferHandOff, AfterThePreParsersEndOfDataThatBufferIsSentAndNoLaterOne) {
    b_->preparse = '1';
    // The second answer ends the data: buffers 0 and 1 are sent, while the puts of 2 and 3 still
    // answer 0 but neither reach the pre-parser nor a queue.
    handoffdouble::preparseAnswers = {0, SQLU_PREPARSE_DATA_ENDED};
    for (size_t i = 0; i < 4; ++i) ASSERT_EQ(put(i), 0);
    EXPECT_EQ(b_->buffersProcessed, 2u);
    EXPECT_EQ(handoffdouble::preparseCalls, 2);
    EXPECT_EQ(drain(&full_[0]) + drain(&full_[1]) + drain(&full_[2]), 2);
    // Any other answer of the pre-parser is an error to the agent.
    TearDown();
    SetUp();
    b_->preparse = '1';
    handoffdouble::preparseAnswers = {-3005};
    EXPECT_EQ(put(0), -3005);
    EXPECT_EQ(b_->state, SQLUM_ST_ERROR);
}

TEST_F(BufferHandOff, AFirstBufferOfOnlyAPartitionHeaderGoesToTheReturnQueue) {
    b_->headerOnly = 1;
    b_->isFirstBuf = 1;
    handoffdouble::headerLength = 100;  // the whole buffer
    ASSERT_EQ(put(0), 0);
    EXPECT_EQ(drain(&empty_), 1);
    EXPECT_EQ(b_->buffersProcessed, 1u);
    EXPECT_EQ(drain(&full_[0]), 0);
    // A first buffer with data after its header keeps the header and goes on.
    handoffdouble::headerLength = 40;
    // Here 40 of the 100 used bytes are header and 60 are data. The buffer goes on whole, with its
    // length and data pointer unchanged.
    ASSERT_EQ(put(1), 0);
    EXPECT_EQ(handoffdouble::allocCalls, 1);
    EXPECT_EQ(buffers_[1].used, 100u);
    EXPECT_EQ(buffers_[1].data, bytes_.data());
    EXPECT_EQ(drain(&empty_), 0);
}

TEST_F(BufferHandOff, BufferReadsThatFindNoBufferAnswerFour) {
    // The first read has to run out its wait on an empty queue, so the clock is scaled beforehand;
    // TearDown resets it even when an assertion ends the test early.
    ASSERT_EQ(kvtClockSetScale(1000), 0);
    SQLU_XFER_BUFFER* got = nullptr;
    EXPECT_EQ(sqlumGetBufferAddress(b_.get(), &got, &empty_), 4) << "nothing in time";
    SQLU_CTL_MSG control{};
    ASSERT_EQ(sqluSendCtlMsg(&empty_, &control.head, sqluKind::SQLU_CONTINUE_MSG, 0, 0, nullptr), 0);
    EXPECT_EQ(sqlumGetBufferAddress(b_.get(), &got, &empty_), 4) << "not a buffer";
    // Both failures answer 4; this flag records that a message did arrive but was no buffer.
    EXPECT_EQ(b_->notABuffer, 1);
    SQLU_BUF_ADDR_MSG m{};
    m.head.kind = sqluKind::SQLU_BUFADDR_MSG;
    m.buffer = &buffers_[5];
    ASSERT_EQ(sqluWriteBufAddr(&empty_, &m, nullptr), 0);
    EXPECT_EQ(sqlumGetBufferAddress(b_.get(), &got, &empty_), 0);
    EXPECT_EQ(got, &buffers_[5]);
    EXPECT_EQ(got->taken, 1u);
    // Fewer than two queues: the next full queue stays the first.
    b_->queues.fullCount = 1;
    sqlumNextFullQueue(b_.get());
    EXPECT_EQ(b_->currentFull, &b_->queues.full[0]);
}

}  // namespace
