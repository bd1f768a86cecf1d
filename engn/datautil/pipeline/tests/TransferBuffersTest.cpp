// Transfer buffers: the families' counts and the surplus share, their first
// homes and alignment, the registry, the get's answers by message kind and
// queue, the on-demand limit, terminates on the free-buffer queue, the put's
// routing and the page-LSN raise.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <thread>

#include "PipelineTestSupport.h"
#include "kvtfault.h"
#include "kvtnumbers.h"

namespace {

using pipetest::AdoptedThread;
using pipetest::LoadBlocks;

// Drives the transfer-buffer calls against load blocks built in a scratch folder and checks return
// codes, queue contents, the registry and pool usage. The usual path sets the options, lets
// sqlulInitTbufs spread the new buffers over the queues, then moves them with sqlulGetBuff and
// sqlulPutBuff. The options have to be set before the init call, because the budget and the counts
// are worked out there. A few tests start a second thread whose get blocks on a queue, and the
// bound below limits how long they wait for it.
constexpr auto kBound = std::chrono::seconds(30);

struct CountCase {
    int32_t formatters;
    int32_t u;
    int32_t a;  // page-buffer size + 100
    int32_t mdc;
    char sourceMode;
    // Expected page-buffer count. The data and record-list counts have no field because they
    // follow from the formatters alone, 3N and 5N.
    int32_t cp;
};

// Checks the base counts before any surplus is shared out. The scale factor is 34816 / a, so a =
// 16384 gives 2.125 and one formatter's 4 page buffers become 8.5, cut to 8. Sizes at or above
// 34816 leave the count unscaled.
TEST(TransferBuffers, CountsByFormattersPageSizeAndMdc) {
    AdoptedThread thread;
    const CountCase cases[] = {
        {1, 0, 34816, 0, ' ', 4},        // a at the threshold: c unscaled
        {2, 3, 65636, 0, ' ', 11},       // U + 4N
        {1, 0, 16384, 0, ' ', 8},        // a = 16384: c x 2.125
        {3, 0, 16384, 0, ' ', 25},       // 12 x 2.125 = 25.5, truncated
        {1, 0, 34816, 1, ' ', 6},        // MDC: max(U + 6, U + 4N)
        {2, 1, 34816, 1, ' ', 9},        // MDC: max(7, 9)
        {2, 0, 34816, 0, 'I', 8},        // from an application: 12 N more bytes
    };
    for (const CountCase& k : cases) {
        LoadBlocks b({k.formatters, 1, 0}, false);
        b.options.pageBufCount = k.u;
        b.options.sourceMode = k.sourceMode;
        b.cacb.mdcTable = k.mdc;
        int32_t cd = 0, cp = 0, cr = 0;
        int64_t needed = 0;
        ASSERT_EQ(sqlulComputeTbufCounts(&b.cacb, k.a, &cd, &cp, &cr, &needed), 0);
        const int64_t n = k.formatters;
        EXPECT_EQ(cd, 3 * n);
        EXPECT_EQ(cp, k.cp) << "N " << k.formatters << " a " << k.a;
        EXPECT_EQ(cr, 5 * n);
        // For the first row this is 34816 x 4 + 3 x 69732 + 5 x 65536 = 139264 + 209196 + 327680 =
        // 676,140 bytes, the need that the surplus test starts from. The product is taken in 64
        // bits.
        EXPECT_EQ(needed, int64_t(k.a) * k.cp + 3 * n * 69732 + 5 * n * 65536 + (k.sourceMode == 'I' ? 12 * n : 0));
    }
}

TEST(TransferBuffers, BudgetFromTheOptionOrAQuarterOfTheFreePool) {
    AdoptedThread thread;
    LoadBlocks b({1, 1, 0}, false);
    b.options.dataBufferPages = 10;
    // Ten pages of 4096 bytes; a nonzero option is used without looking at the pool.
    EXPECT_EQ(sqlulGetTbufBudget(&b.cacb), 40960);
    b.options.dataBufferPages = 0;
    SQLO_MEM_POOL limited = nullptr;
    ASSERT_EQ(sqlogmpol2(nullptr, 59, 4194304, 0, 0, 0, &limited), 0);
    b.acb.memPool = limited;
    // The division comes before the multiplication: 4194304 / 100 is 41943, times 25 is 1,048,575,
    // one less than an exact quarter. Reordering the arithmetic would break this check.
    EXPECT_EQ(sqlulGetTbufBudget(&b.cacb), (4194304 / 100) * 25);
    // The blocks get their own pool back before the limited one is freed, since they live until
    // the end of the test and would otherwise be torn down with a pointer to a freed pool.
    b.acb.memPool = b.pool;
    EXPECT_EQ(sqlofpol(limited), 0);
}

// Sets up the families and counts the buffers at their first homes.
struct Homes {
    uint32_t mr = 0, free = 0, ret = 0;
};
// Counting leaves the messages on their queues, so a test can still take the buffers or count one
// queue again afterwards. The record-list figure is the sum over the return queues of all
// formatters.
Homes homes(LoadBlocks& b) {
    Homes h;
    h.mr = LoadBlocks::waiting(b.table.mrQ);
    h.free = LoadBlocks::waiting(b.table.freeQ);
    for (int32_t i = 0; i < b.table.numFormatters; ++i) h.ret += LoadBlocks::waiting(&b.table.frmRetQ[i]);
    return h;
}

TEST(TransferBuffers, ABudgetBelowTheNeedKeepsTheBaseCountsAndEveryFirstPageIsAligned) {
    AdoptedThread thread;
    LoadBlocks b({2, 1, 0});
    // One page is 4,096 bytes, while two formatters need 34816 x 8 + 6 x 69732 + 10 x 65536 =
    // 1,352,280. A budget that is too small is no error: the base counts are made regardless.
    b.options.dataBufferPages = 1;  // far below the need
    // Taken before the buffers exist, so that the comparison after the free shows that every byte
    // went back to the pool.
    const uint64_t before = b.poolUsed();
    int32_t made = 0;
    ASSERT_EQ(sqlulInitTbufs(&b.cacb, &made, 34816), 0);
    const Homes h = homes(b);
    EXPECT_EQ(h.mr, 6u);    // Cd = 3N
    EXPECT_EQ(h.free, 8u);  // Cp = c = 4N
    EXPECT_EQ(h.ret, 10u);  // Cr = 5N, half on each return queue
    EXPECT_EQ(LoadBlocks::waiting(&b.table.frmRetQ[0]), 5u);
    // 6 data, 8 page and 10 record-list buffers; the registry has to list the same 24, because the
    // free at the end works from the agent block alone.
    EXPECT_EQ(made, 24);
    EXPECT_EQ(b.cacb.tbufRegistry.count, 24);
    EXPECT_EQ(b.acb.pageBufCount, 8);
    EXPECT_EQ(b.acb.pageBufThreshold, 4);
    EXPECT_EQ(b.acb.recListWatermark, 4);  // trunc(10 x 0.8 / 2)
    for (int32_t i = 0; i < b.cacb.tbufRegistry.count; ++i) {
        SQLU_TBUF* buf = b.cacb.tbufRegistry.array[i];
        EXPECT_EQ(buf->eyeCatcher, SQLU_TBUF_EYECATCHER);
        // It is the first page behind the object header that lies on a 4096 boundary, not the
        // start of the buffer itself.
        EXPECT_EQ((reinterpret_cast<uintptr_t>(buf->ptrBuffer) + SQLU_TBUF_OBJ_HEADER) % 4096, 0u);
        // Header and data share one block that starts at the buffer's own address, so the block
        // size must also cover the bytes skipped to reach the alignment.
        EXPECT_LE(buf->ptrBuffer + buf->bufferSize,
                  reinterpret_cast<uint8_t*>(buf) + sqlulTbufBlockSize(buf->bufferSize));
        // 34716 is the 34816 passed to the init call less 100, which marks the page buffers. They
        // start with sequence -9 and the other two families with -1.
        EXPECT_EQ(buf->sequence, buf->bufferSize == 34716 ? -9 : -1);
    }
    ASSERT_EQ(sqlulFreeTbufs(&b.cacb), 0);
    EXPECT_EQ(b.cacb.tbufRegistry.count, 0);
    EXPECT_EQ(b.poolUsed(), before);
}

// The budget above the need is split in steps. A quarter of the surplus is set aside for data
// buffers, page buffers are bought from the remainder, and record lists get what is then left.
TEST(TransferBuffers, TheSurplusBuysPageDataAndRecordListBuffers) {
    AdoptedThread thread;
    LoadBlocks b({1, 1, 0});
    b.options.dataBufferPages = 1000;  // 4,096,000 bytes against 676,140 needed
    int32_t made = 0;
    ASSERT_EQ(sqlulInitTbufs(&b.cacb, &made, 34816), 0);
    const Homes h = homes(b);
    // E = 3,419,860; R = 854,965; P = 47; the rest buys 14 record lists;
    // R buys 12 data buffers.
    EXPECT_EQ(h.free, 51u);
    // The 47 page buffers cost 47 x 34816 = 1,636,352, which leaves 3,419,860 - 854,965 -
    // 1,636,352 = 928,543, room for 14 lists of 65536. The reserve of 854,965 holds 12 buffers of
    // 69732. With the base counts that makes 4 + 47 = 51, 5 + 14 = 19 and 3 + 12 = 15.
    EXPECT_EQ(h.ret, 19u);
    EXPECT_EQ(h.mr, 15u);
}

TEST(TransferBuffers, PageBuffersAreCappedAt3995) {
    AdoptedThread thread;
    LoadBlocks b({1, 1, 0});
    b.options.dataBufferPages = 10000;  // a surplus that would buy ~4,600 small page buffers
    int32_t made = 0;
    ASSERT_EQ(sqlulInitTbufs(&b.cacb, &made, 4196), 0);
    // The cap applies to the total of base and surplus buffers, and the count kept in the control
    // block has to agree with what was queued.
    EXPECT_EQ(LoadBlocks::waiting(b.table.freeQ), 3995u);
    EXPECT_EQ(b.acb.pageBufCount, 3995);
}

TEST(TransferBuffers, AnAllocationFailingMidwayFreesEveryBufferMade) {
    AdoptedThread thread;
    // One formatter gets 3 + 4 + 5 = 12 buffers, so these values make the first, a middle and the
    // last allocation fail.
    for (unsigned n : {1u, 5u, 12u}) {
        LoadBlocks b({1, 1, 0});
        b.options.dataBufferPages = 1;
        b.openMessageFile();
        // Measured after the message file is open, so that memory taken by the open is not
        // mistaken for a buffer that was not freed.
        const uint64_t before = b.poolUsed();
        kvtFaultFailAllocation(n, b.pool, 30000);  // the Nth buffer
        // Starts at -1 so that the 0 expected below must have been written by the failing call.
        int32_t made = -1;
        EXPECT_EQ(sqlulInitTbufs(&b.cacb, &made, 34816), -3011) << n;
        // The fault is switched off before the checks and before the blocks are torn down, so that
        // no later allocation meets it.
        kvtFaultReset();
        EXPECT_EQ(made, 0);
        EXPECT_EQ(b.cacb.tbufRegistry.count, 0);
        EXPECT_EQ(b.cacb.tbufRegistry.array, nullptr);
        EXPECT_EQ(b.poolUsed(), before) << n;
        const auto records = b.messages();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].sqlcode, -3011);
        EXPECT_EQ(std::string(records[0].sqlerrp, 8), "SQLULBUF");
        // The buffers sent before the failure are addresses of freed blocks: the
        // load's end deletes the queues without reading them.
    }
}

// With this file type the data buffers bypass the reader's queue and are chained through ptrNext
// on the agent's list. Their number stays 3N.
TEST(TransferBuffers, DataBuffersOfAnAgentReadInputWaitOnTheAgentsSpareList) {
    AdoptedThread thread;
    LoadBlocks b({1, 1, 0});
    b.options.dataBufferPages = 1;
    b.options.fileType = '5';  // a cursor the agent fetches
    int32_t made = 0;
    ASSERT_EQ(sqlulInitTbufs(&b.cacb, &made, 34816), 0);
    EXPECT_EQ(LoadBlocks::waiting(b.table.mrQ), 0u);
    int spare = 0;
    for (SQLU_TBUF* t = b.acb.freeBufList; t; t = t->ptrNext) ++spare;
    EXPECT_EQ(spare, 3);
}

TEST(TransferBuffers, ARegistrationBeyondTheCapacityIsRefused) {
    AdoptedThread thread;
    LoadBlocks b({1, 1, 0});
    b.options.dataBufferPages = 1;
    int32_t made = 0;
    ASSERT_EQ(sqlulInitTbufs(&b.cacb, &made, 34816), 0);
    // One buffer is registered again and again, since duplicates are accepted. The loop therefore
    // ends at the capacity and not at a repeated address.
    SQLU_TBUF extra{};
    int32_t accepted = 0;
    while (sqlulRegisterTbuf(&b.cacb, &extra, SQLU_TBUF_REG_OTHER) == 0) ++accepted;
    EXPECT_EQ(accepted, b.cacb.tbufRegistry.capacity - made);
    EXPECT_EQ(sqlulRegisterTbuf(&b.cacb, &extra, SQLU_TBUF_REG_OTHER), -3011);
    // The stack buffer must not be freed through the registry.
    b.cacb.tbufRegistry.count = made;
}

// A load with its families made and a message file.
class TransferBuffersGet : public ::testing::Test {
protected:
    // With one formatter and a budget below the need, each test starts with 4 page buffers, 3 data
    // buffers and 5 record lists. The numbers of gets in the tests below rest on these counts.
    void SetUp() override {
        b.options.dataBufferPages = 1;
        b.openMessageFile();
        int32_t made = 0;
        ASSERT_EQ(sqlulInitTbufs(&b.cacb, &made, 34816), 0);
    }
    // Takes a page buffer the way a formatter would. Once the four made at start are gone, a
    // further call makes one on demand as long as the limit of ten is not reached. A failed get is
    // recorded and gives back null.
    SQLU_TBUF* takeFree() {
        SQLU_TBUF* buf = nullptr;
        EXPECT_EQ(sqlulGetBuff(&b.cacb, &buf, b.table.freeQ, &b.ca), 0);
        return buf;
    }
    // Declared before the load blocks, so the thread is adopted when they are built and is still
    // adopted when they are destroyed.
    AdoptedThread thread;
    LoadBlocks b{LoadBlocks::Counts{1, 1, 0}};
};

// The answer depends on the pair of kind and queue: end of data is 8 on three of the inputs but
// -2044 on the buffer manipulators' queue. Rows share queues, so a get must consume the message it
// refuses, or the next row on that queue would read it.
TEST_F(TransferBuffersGet, AnswersByKindAndQueue) {
    struct Case {
        const char* what;
        SQLU_QUEUE_REC* queue;
        int32_t kind;
        int expected;
    };
    squeduinfo& t = b.table;
    const Case cases[] = {
        {"end of data on the formatter's input", &t.frmInQ[0], sqluKind::SQLU_END_OF_DATA_MSG, 8},
        {"end of data on the RIDder's input", t.ridQ, sqluKind::SQLU_END_OF_DATA_MSG, 8},
        {"end of data on the RIDder's second input", t.ridScanQ, sqluKind::SQLU_END_OF_DATA_MSG, 8},
        {"end of data on the buffer manipulators' queue", t.bmQ, sqluKind::SQLU_END_OF_DATA_MSG, -2044},
        {"end of buffers on the free-buffer queue", t.freeQ, sqluKind::SQLU_END_OF_BUFFER_MSG, 28},
        {"end of buffers on the formatter's input", &t.frmInQ[0], sqluKind::SQLU_END_OF_BUFFER_MSG, -2044},
        {"a kind outside the table", &t.frmInQ[0], 77, -2044},
        {"an initiate on a buffer queue", t.ridQ, sqluKind::SQLU_INITIATE_MSG, -2044},
        {"terminate reason 3", t.bmQ, sqluKind::SQLU_TERMINATE_MSG, -3531},
    };
    for (const Case& k : cases) {
        // With the on-demand count at its limit, a get on the emptied free-buffer queue has to
        // read the message and cannot make a buffer instead.
        SQLU_QUEUE_REC* q = k.queue;
        // The free-buffer queue holds page buffers; take them so only the message is read.
        if (q == t.freeQ) b.acb.tbufOnDemandCount = 10;
        while (q == t.freeQ && LoadBlocks::take(q) >= 0) {
        }
        // The word 3 goes out with every row; it is the reason that the terminate row is named
        // after.
        LoadBlocks::sendCtl(q, k.kind, 3);
        SQLU_TBUF* buf = nullptr;
        EXPECT_EQ(sqlulGetBuff(&b.cacb, &buf, q, &b.ca), k.expected) << k.what;
        EXPECT_EQ(buf, nullptr) << k.what;
    }
}

TEST_F(TransferBuffersGet, ARecordLongerThanTheAreaIsRefusedAndTheQueueGoesOn) {
    squeduinfo& t = b.table;
    std::vector<uint8_t> big(4000, 0);
    // The length field does not count its own four bytes, so a record of 4000 bytes carries 3996.
    // The kind is a valid one, which leaves the size as the reason for the refusal.
    const uint32_t length = uint32_t(big.size() - 4), kind = sqluKind::SQLU_BUFADDR_MSG;
    std::memcpy(big.data(), &length, 4);
    std::memcpy(big.data() + 4, &kind, 4);
    ASSERT_EQ(sqlowque(&t.ridQ->desc, big.data(), SQLU_MSG_PRIORITY_CONTROL), 0);
    LoadBlocks::sendCtl(t.ridQ, sqluKind::SQLU_END_OF_DATA_MSG);
    SQLU_TBUF* got = nullptr;
    EXPECT_EQ(sqlulGetBuff(&b.cacb, &got, t.ridQ, &b.ca), -2044);
    EXPECT_EQ(got, nullptr);
    // The oversized record must be gone from the queue, otherwise this get would meet it again and
    // never reach the end of data.
    EXPECT_EQ(sqlulGetBuff(&b.cacb, &got, t.ridQ, &b.ca), 8);
}

// A buffer with no used bytes is an error on a formatter's input but normal on its return queue.
TEST_F(TransferBuffersGet, EmptyBuffersComeBackOnlyWhereTheyMay) {
    squeduinfo& t = b.table;
    SQLU_TBUF* page = takeFree();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->state, SQLU_TBUF_HELD);
    page->usedSize = 0;
    ASSERT_EQ(sqlulPutBuff(&b.cacb, page, &t.frmInQ[0], nullptr), 0);
    SQLU_TBUF* got = nullptr;
    EXPECT_EQ(sqlulGetBuff(&b.cacb, &got, &t.frmInQ[0], &b.ca), -2044);
    EXPECT_EQ(got, nullptr);
    // The refused get handed out no pointer, but the test still holds the address and can put the
    // same buffer again.
    ASSERT_EQ(sqlulPutBuff(&b.cacb, page, &t.frmRetQ[0], nullptr), 0);
    // The return queue holds the five record lists before it.
    for (int i = 0; i < 6; ++i) ASSERT_EQ(sqlulGetBuff(&b.cacb, &got, &t.frmRetQ[0], &b.ca), 0);
    EXPECT_EQ(got, page);
}

// Fourteen gets use up the four initial buffers and the ten allowed on demand. The fifteenth has
// to block until a buffer is put back, and must not grow the registry.
TEST_F(TransferBuffersGet, TheOnDemandLimitMakesTheNextGetWaitForAReturnedBuffer) {
    squeduinfo& t = b.table;
    std::vector<SQLU_TBUF*> held;
    for (int i = 0; i < 4 + 10; ++i) held.push_back(takeFree());  // the four made at start, ten on demand
    EXPECT_EQ(b.acb.tbufOnDemandCount, 10);
    const int32_t registered = b.cacb.tbufRegistry.count;
    std::atomic<bool> done{false};
    SQLU_TBUF* got = nullptr;
    auto waiter = std::async(std::launch::async, [&] {
        // The helper thread adopts itself and uses its own sqlca, because the fixture's belongs to
        // the main thread.
        AdoptedThread own;
        struct sqlca ca;
        sqloinca(&ca);
        const int rc = sqlulGetBuff(&b.cacb, &got, t.freeQ, &ca);
        done = true;
        return rc;
    });
    // The queue is empty and the limit is reached, so the get cannot finish before the put below.
    EXPECT_FALSE(done.load());
    ASSERT_EQ(sqlulPutBuff(&b.cacb, held[3], t.freeQ, nullptr), 0);
    ASSERT_EQ(waiter.wait_for(kBound), std::future_status::ready) << "the get never took the returned buffer";
    // Collecting the result also orders the helper's write to got before the main thread reads it
    // on the next line.
    EXPECT_EQ(waiter.get(), 0);
    EXPECT_EQ(got, held[3]);
    EXPECT_EQ(b.cacb.tbufRegistry.count, registered);
}

TEST_F(TransferBuffersGet, AnOnDemandBufferThatCannotBeMadeWaitsForAReturnedOne) {
    squeduinfo& t = b.table;
    std::vector<SQLU_TBUF*> held;
    for (int i = 0; i < 4; ++i) held.push_back(takeFree());
    const int32_t registered = b.cacb.tbufRegistry.count;
    ASSERT_EQ(sqlulPutBuff(&b.cacb, held[2], t.freeQ, nullptr), 0);
    // Armed after the put, so the fault is still pending if the first get takes the waiting buffer
    // without allocating. The second get, on an empty queue, is the one that may run into it.
    kvtFaultFailAllocation(1, b.pool, 30000);
    // The queue is looked at first: the returned buffer is taken, nothing made.
    SQLU_TBUF* got = nullptr;
    EXPECT_EQ(sqlulGetBuff(&b.cacb, &got, t.freeQ, &b.ca), 0);
    EXPECT_EQ(got, held[2]);
    auto waiter = std::async(std::launch::async, [&] {
        AdoptedThread own;
        struct sqlca ca;
        sqloinca(&ca);
        SQLU_TBUF* other = nullptr;
        const int rc = sqlulGetBuff(&b.cacb, &other, t.freeQ, &ca);
        // A failed get is turned into null, so the single comparison with held[1] also catches an
        // error code.
        return rc == 0 ? other : nullptr;
    });
    ASSERT_EQ(sqlulPutBuff(&b.cacb, held[1], t.freeQ, nullptr), 0);
    ASSERT_EQ(waiter.wait_for(kBound), std::future_status::ready);
    SQLU_TBUF* second = waiter.get();
    // Reset only after the helper has finished, so the fault cannot vanish while its get is still
    // running.
    kvtFaultReset();
    // Either the allocation failed and the get waited for the returned buffer,
    // or the buffer came back before the queue was looked at.
    EXPECT_EQ(second, held[1]);
    EXPECT_EQ(b.cacb.tbufRegistry.count, registered);
}

// While cpState is 1, a stop read on the free-buffer queue moves it to 2 and the same get goes on
// to the next message. One call thus consumes both the stop and the buffer put behind it.
TEST_F(TransferBuffersGet, AStopDuringAConsistencyPointIsAbsorbedOnTheFreeBufferQueue) {
    squeduinfo& t = b.table;
    std::vector<SQLU_TBUF*> held;
    for (int i = 0; i < 4; ++i) held.push_back(takeFree());
    b.acb.tbufOnDemandCount = 10;
    b.acb.cpState = 1;
    LoadBlocks::sendCtl(t.freeQ, sqluKind::SQLU_TERMINATE_MSG, SQLU_TERM_REASON_STOP);
    ASSERT_EQ(sqlulPutBuff(&b.cacb, held[0], t.freeQ, nullptr), 0);
    SQLU_TBUF* got = nullptr;
    EXPECT_EQ(sqlulGetBuff(&b.cacb, &got, t.freeQ, &b.ca), 0);
    EXPECT_EQ(got, held[0]);
    EXPECT_EQ(b.acb.cpState, 2);
    EXPECT_EQ(LoadBlocks::waiting(t.freeQ), 0u);
    // Elsewhere, and without a consistency point, the stop is -3530.
    LoadBlocks::sendCtl(t.bmQ, sqluKind::SQLU_TERMINATE_MSG, SQLU_TERM_REASON_STOP);
    // The state is 2 here, yet the stop still ends the get, because this is not the free-buffer
    // queue.
    EXPECT_EQ(sqlulGetBuff(&b.cacb, &got, t.bmQ, &b.ca), -3530);
    b.acb.cpState = 0;
    LoadBlocks::sendCtl(t.freeQ, sqluKind::SQLU_TERMINATE_MSG, SQLU_TERM_REASON_STOP);
    EXPECT_EQ(sqlulGetBuff(&b.cacb, &got, t.freeQ, &b.ca), -3530);
}

// One abort has to reach all waiters, so the get that reads it puts it back. After two gets, on
// two threads, exactly one message is left on the queue.
TEST_F(TransferBuffersGet, AnAbortReadOnTheFreeBufferQueueIsWrittenBackForTheNextWaiter) {
    squeduinfo& t = b.table;
    for (int i = 0; i < 4; ++i) (void)takeFree();
    b.acb.tbufOnDemandCount = 10;
    LoadBlocks::sendCtl(t.freeQ, sqluKind::SQLU_TERMINATE_MSG, SQLU_TERM_REASON_ABORT);
    SQLU_TBUF* got = nullptr;
    EXPECT_EQ(sqlulGetBuff(&b.cacb, &got, t.freeQ, &b.ca), -3531);
    auto second = std::async(std::launch::async, [&] {
        AdoptedThread own;
        struct sqlca ca;
        sqloinca(&ca);
        SQLU_TBUF* other = nullptr;
        return sqlulGetBuff(&b.cacb, &other, t.freeQ, &ca);
    });
    ASSERT_EQ(second.wait_for(kBound), std::future_status::ready);
    EXPECT_EQ(second.get(), -3531);
    EXPECT_EQ(LoadBlocks::waiting(t.freeQ), 1u);
}

// Neither message ends the get: it writes a record for each and keeps reading until the data
// buffer arrives, so one call consumes three messages. The warning keeps its own code, while the
// new device becomes 3109 with the file name as its token.
TEST_F(TransferBuffersGet, WarningsAndNewDevicesOnAFormattersInputGoToTheMessageFile) {
    squeduinfo& t = b.table;
    SQLU_WARNING_MSG w;
    std::memset(&w, 0, sizeof w);
    sqlulMsgHeader(&w.head, sizeof w, sqluKind::SQLU_WARNING_MSG, 1);
    sqloinca(&w.ca);
    w.ca.sqlcode = 3107;
    ASSERT_EQ(sqlowque(&t.frmInQ[0].desc, &w, SQLU_MSG_PRIORITY_CONTROL), 0);
    SQLU_LOAD_INIT_MSG nd;
    std::memset(&nd, 0, sizeof nd);
    sqlulMsgHeader(&nd.head, sizeof nd, sqluKind::SQLU_NEW_DEVICE_MSG, 1);
    std::strcpy(nd.names, "/data/part2.del");
    ASSERT_EQ(sqlowque(&t.frmInQ[0].desc, &nd, SQLU_MSG_PRIORITY_CONTROL), 0);
    SQLU_TBUF* data = nullptr;
    ASSERT_EQ(sqlulGetBuff(&b.cacb, &data, t.mrQ, &b.ca), 0);
    // Any size above zero will do; an empty buffer on a formatter's input would be refused with
    // -2044.
    data->usedSize = 100;
    ASSERT_EQ(sqlulPutBuff(&b.cacb, data, &t.frmInQ[0], nullptr), 0);
    SQLU_TBUF* got = nullptr;
    ASSERT_EQ(sqlulGetBuff(&b.cacb, &got, &t.frmInQ[0], &b.ca), 0);
    EXPECT_EQ(got, data);
    const auto records = b.messages();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].sqlcode, 3107);
    EXPECT_EQ(records[1].sqlcode, 3109);
    EXPECT_EQ(std::string(records[1].sqlerrmc, size_t(records[1].sqlerrml)), "/data/part2.del");
    EXPECT_EQ(std::string(records[1].sqlerrp, 8), "SQLULPUT");
}

TEST_F(TransferBuffersGet, AFileHeaderAtTheStartOfAnInputIsRefusedUnlessIgnored) {
    squeduinfo& t = b.table;
    // Each round takes a fresh data buffer, and the three made at start are enough for both
    // rounds.
    for (int ignore : {0, 1}) {
        b.options.ignoreHeader = ignore;
        SQLU_TBUF* data = nullptr;
        ASSERT_EQ(sqlulGetBuff(&b.cacb, &data, t.mrQ, &b.ca), 0);
        std::string text = "0\n";
        for (int i = 0; i < 4096; ++i) text += (i % 20 == 19) ? "1 \n" : "1 ";
        // The key section between the two marker lines follows the 4096 numbers, and an ordinary
        // data row comes last. The same text is refused or passed depending on the option alone.
        text += "\n===PDB===\n1\nKey: \"ID\" 496 4 1 0\n===PDB===\n1,2\n";
        std::memcpy(data->ptrBuffer, text.data(), text.size());
        data->usedSize = int32_t(text.size());
        // Marks the buffer as the start of a file, the place where a header can stand.
        data->brFlags = SQLU_TBUF_FILE_START;
        ASSERT_EQ(sqlulPutBuff(&b.cacb, data, &t.frmInQ[0], nullptr), 0);
        SQLU_TBUF* got = nullptr;
        EXPECT_EQ(sqlulGetBuff(&b.cacb, &got, &t.frmInQ[0], &b.ca), ignore ? 0 : -27992);
    }
}

// Needs two formatters, so it builds its own load blocks next to the fixture's. In round-robin
// mode a data buffer put back on the reader's queue is preceded by a data request, and the
// caller's flag is set.
TEST_F(TransferBuffersGet, ABufferBackToTheReaderAsksForDataInRoundRobinMode) {
    LoadBlocks two({2, 1, 0});
    two.options.dataBufferPages = 1;
    int32_t made = 0;
    ASSERT_EQ(sqlulInitTbufs(&two.cacb, &made, 34816), 0);
    squeduinfo& t = two.table;
    SQLU_TBUF* data = nullptr;
    ASSERT_EQ(sqlulGetBuff(&two.cacb, &data, t.mrQ, &two.ca), 0);
    // Empties the queue so that the two takes below see nothing but what the put adds.
    while (LoadBlocks::take(t.mrQ) >= 0) {
    }
    two.acb.roundRobinFlag = 1;
    int32_t toReader = 0;
    ASSERT_EQ(sqlulPutBuff(&two.cacb, data, t.mrQ, &toReader), 0);
    EXPECT_EQ(toReader, 1);
    EXPECT_EQ(LoadBlocks::take(t.mrQ), sqluKind::SQLU_DATA_REQUEST_MSG);
    EXPECT_EQ(LoadBlocks::take(t.mrQ), sqluKind::SQLU_BUFADDR_MSG);
    two.options.fileType = '3';  // IXF: the caller's flag stays as it is
    toReader = 0;
    ASSERT_EQ(sqlulPutBuff(&two.cacb, data, t.mrQ, &toReader), 0);
    EXPECT_EQ(toReader, 0);
}

// Puts a two-page object whose first page is below the load's LSN and whose second is above it.
// The first may be raised to the load's value, depending on the object type and byte 22; the
// second must stay.
TEST_F(TransferBuffersGet, TheLsnRaiseLiftsOnlyLowerPagesOfPageObjects) {
    squeduinfo& t = b.table;
    const uint8_t loadLsn[6] = {0, 0, 0, 5, 0, 0};
    std::memcpy(b.acb.loadLSN, loadLsn, 6);
    struct Case {
        uint8_t type;
        uint8_t mark;  // byte 22 of the first page
        bool raised;
    };
    const Case cases[] = {{0, 0, true}, {1, 0, true}, {12, 0x01, true}, {12, 0x41, false}, {12, 0x02, false},
                          {14, 0, false}};
    for (const Case& k : cases) {
        // The pages are not returned to the free-buffer queue, so the six rounds use the four
        // initial buffers and two made on demand.
        SQLU_TBUF* page = takeFree();
        ASSERT_NE(page, nullptr);
        uint8_t* h = page->ptrBuffer;
        std::memset(h, 0, SQLU_TBUF_OBJ_HEADER + 2 * 4096);
        const uint32_t length = 2 * 4096;
        // The object's length is at byte 20 of the header and its type at byte 30; the pages
        // follow the header, each with its LSN at byte 10.
        std::memcpy(h + 20, &length, 4);
        h[30] = k.type;
        uint8_t* p0 = h + SQLU_TBUF_OBJ_HEADER;
        uint8_t* p1 = p0 + 4096;
        p0[22] = k.mark;
        // Lower than the load's LSN when compared from the first byte on: 4 against 5 decides,
        // although the 9s behind it are larger than the zeros. A comparison from the other end
        // would get this case wrong.
        const uint8_t low[6] = {0, 0, 0, 4, 9, 9};
        const uint8_t high[6] = {0, 0, 0, 6, 0, 0};
        std::memcpy(p0 + 10, low, 6);
        std::memcpy(p1 + 10, high, 6);
        page->writeToCopy = 1;
        page->usedSize = int32_t(length + SQLU_TBUF_OBJ_HEADER);
        ASSERT_EQ(sqlulPutBuff(&b.cacb, page, t.bmQ, nullptr), 0);
        EXPECT_EQ(std::memcmp(p0 + 10, k.raised ? loadLsn : low, 6), 0) << int(k.type) << "/" << int(k.mark);
        EXPECT_EQ(std::memcmp(p1 + 10, high, 6), 0) << "a higher LSN stays";
        EXPECT_EQ(LoadBlocks::take(t.bmQ), sqluKind::SQLU_BUFADDR_MSG);
    }
}

// A nullable column gets the base SQL type plus one, such as 497 for engine type 1 where 496 is
// the base. An unknown engine type gives type and length 0, even when it is nullable and has a
// declared length.
TEST(TransferBuffers, PartitioningColumnsByTheirEngineTypes) {
    const struct {
        uint16_t engine;
        int32_t nullable, declared, sqlType, length;
    } cases[] = {
        {0, 0, 0, 500, 2},   {1, 1, 0, 497, 4},     {2, 0, 7, 484, 7},     {3, 0, 0, 480, 8},
        {4, 1, 0, 481, 4},   {5, 0, 0, 492, 8},     {256, 0, 30, 452, 30}, {257, 1, 99, 449, 99},
        {260, 0, 0, 456, 32702}, {261, 0, 0, 384, 10}, {262, 0, 0, 388, 8}, {263, 1, 0, 393, 26},
        {264, 0, 0, 404, 0}, {270, 0, 0, 396, 0},   {512, 0, 4, 468, 4},   {514, 0, 0, 472, 32702},
        {515, 1, 0, 413, 0}, {516, 0, 0, 400, 0},   {999, 1, 8, 0, 0},
    };
    for (const auto& k : cases) {
        // Both start at -1, so the zeros expected for some rows must have been written by the
        // call.
        int32_t type = -1, length = -1;
        sqluPartColumnType(k.engine, k.nullable, k.declared, &type, &length);
        EXPECT_EQ(type, k.sqlType) << k.engine;
        EXPECT_EQ(length, k.length) << k.engine;
    }
}

TEST(TransferBuffers, TheHeaderDumpFitsItsBlock) {
    SQLU_TBUF buf{};
    buf.eyeCatcher = SQLU_TBUF_EYECATCHER;
    buf.bufferSize = 69632;
    buf.sequence = -9;
    char text[500];
    const size_t n = sqlulFormatTbufHeader(&buf, text, sizeof text);
    // The result is the text's length and must stay below the block's size; the string is then
    // built from that length and not from a terminator.
    ASSERT_LT(n, sizeof text);
    const std::string s(text, n);
    // A search from the end limited to position 0 tests whether the text starts with this line.
    EXPECT_EQ(s.rfind("Dumping tbuf header...\n", 0), 0u);
    EXPECT_NE(s.find("   eye catcher,  0x0000F00D\n"), std::string::npos);
    EXPECT_NE(s.find("   buffer size,  69632\n"), std::string::npos);
    // The latch is listed with an empty value, so the trailing blank is part of the format.
    EXPECT_NE(s.find("   writeFlagLatch,  \n"), std::string::npos);
    EXPECT_NE(s.find("   sequence,  -9\n"), std::string::npos);
}

}  // namespace
