// The agent's answers to the pipeline EDUs, run by the message loop
// against scripted peers: the end of a load through every stage, early
// ends, the formatters' sqlca and warnings, the scanners' end of data;
// and the termination of every EDU and the drain of a queue.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "LoadPipelineHarness.h"
#include "sqluident.h"

namespace {

using looptest::Pipeline;
using looptest::Step;
using Counts = pipetest::LoadBlocks::Counts;

constexpr uint32_t kEnd = sqluKind::SQLU_END_OF_LOAD_MSG;
constexpr uint32_t kTerm = sqluKind::SQLU_TERMINATE_MSG;

Step endWith(int32_t status) { return Step{Step::Send, kEnd, status}; }

// Spins until at least `n` messages are on the queue. Called between spawns, it fixes the order in
// which messages from different peers arrive, which their threads alone would not do.
void waitFor(SQLU_QUEUE_REC* q, uint32_t n) {
    while (pipetest::LoadBlocks::waiting(q) < n) std::this_thread::yield();
}

TEST(EduResponses, TheEndOfALoadThroughEveryStage) {
    struct Case {
        int32_t formatters;
        int32_t bms;
        int32_t writers;
    };
    // The cases cover one formatter and several, one buffer manipulator and several, and loads
    // with and without media writers.
    for (const Case k : {Case{1, 1, 0}, Case{4, 3, 0}, Case{1, 3, 0}, Case{1, 1, 2}, Case{4, 3, 2}}) {
        Pipeline p(Counts{k.formatters, k.bms, k.writers});
        squeduinfo& t = p.blocks.table;
        for (int32_t i = 0; i < k.formatters; ++i) p.spawn(&t.pFrmEDU[i], SQLU_EDU_FORMATTER, {endWith(0)});
        // The ridder takes part only when there are two or more formatters, so a case with one
        // formatter must end without its message.
        if (k.formatters >= 2) p.spawn(t.pRidderEDU, SQLU_EDU_RIDDER, {endWith(0)});
        std::vector<looptest::Peer*> bms;
        for (int32_t i = 0; i < k.bms; ++i)
            bms.push_back(&p.spawn(&t.pBMEDU[i], SQLU_EDU_BM, {{Step::Expect, kEnd}, endWith(0)}));
        // With a load copy: the writer that reads the tail on the copy queue
        // answers END_LOAD_W_READ, and every other writer then gets its end.
        std::vector<looptest::Peer*> writers;
        for (int32_t i = 0; i < k.writers; ++i) {
            std::vector<Step> script = {{Step::Expect, kEnd}, endWith(0)};
            if (i == 0)
                script = {{Step::Expect, sqluKind::SQLU_END_LOAD_W_READ_MSG, 0, {}, t.copyQ->name},
                          {Step::Send, sqluKind::SQLU_END_LOAD_W_READ_MSG}};
            writers.push_back(&p.spawn(&t.pMWEDU[i], SQLU_EDU_MW, script));
        }
        EXPECT_EQ(p.poll(), 0) << k.formatters << " formatters";
        EXPECT_EQ(t.activeMediaWriters, 0);
        // Writer 0 must have received the read request alone, with no END_OF_LOAD besides, while
        // writer 1 gets just the END_OF_LOAD.
        for (int32_t i = 0; i < k.writers; ++i)
            EXPECT_EQ(writers[size_t(i)]->kinds(),
                      (std::vector<uint32_t>{i == 0 ? uint32_t(sqluKind::SQLU_END_LOAD_W_READ_MSG) : kEnd}));
        EXPECT_EQ(p.blocks.req.action, SQLU_AGENT_STATE_LEAVE);
        EXPECT_EQ(t.activeFormatters, 0);
        EXPECT_EQ(t.activeBMs, 0);
        EXPECT_EQ(t.numRidder, 0);
        EXPECT_EQ(t.bmQ->state, SQLU_QSTATE_ENDED);
        // Each buffer manipulator is told to end exactly once, however many formatters ended
        // before it.
        for (auto* b : bms) EXPECT_EQ(b->kinds(), (std::vector<uint32_t>{kEnd}));
        EXPECT_TRUE(p.blocks.messages().empty());
    }
}

TEST(EduResponses, AnEndWarningEndsTheLoadWith3532) {
    Pipeline p(Counts{1, 1, 0});
    squeduinfo& t = p.blocks.table;
    // This is the only difference from the plain case of one formatter and one buffer manipulator
    // above, where the same scripts make the loop return 0.
    p.blocks.acb.ridFileCount = 3;  // rows wait for the delete phase
    p.spawn(&t.pFrmEDU[0], SQLU_EDU_FORMATTER, {endWith(0)});
    p.spawn(&t.pBMEDU[0], SQLU_EDU_BM, {{Step::Expect, kEnd}, endWith(0)});
    EXPECT_EQ(p.poll(), SQLU_LOADRC_DONE_WARN);
    EXPECT_EQ(p.blocks.cacb.pSqlca->sqlcode, 3532);
}

TEST(EduResponses, StatusSixCopiesTheFormattersSqlcaUnlessWarningsWereCounted) {
    for (const bool counted : {false, true}) {
        Pipeline p(Counts{1, 1, 0});
        squeduinfo& t = p.blocks.table;
        if (counted) p.blocks.acb.rowWarnings = 2;
        // The body is a 4-byte status followed by a whole sqlca. The status 6 therefore travels in
        // the body, and the status field of the step stays 0.
        std::vector<uint8_t> body(4 + sizeof(struct sqlca), 0);
        const int32_t status = 6;
        std::memcpy(body.data(), &status, 4);
        struct sqlca ca;
        sqloinca(&ca);
        ca.sqlcode = -1234;
        std::memcpy(body.data() + 4, &ca, sizeof ca);
        p.spawn(&t.pFrmEDU[0], SQLU_EDU_FORMATTER, {Step{Step::Send, kEnd, 0, body}});
        p.spawn(&t.pBMEDU[0], SQLU_EDU_BM, {{Step::Expect, kEnd}, endWith(0)});
        // The loop returns 0 in both runs, even where the sqlca it leaves holds -1234, so the
        // outcome has to be read from the sqlca.
        EXPECT_EQ(p.poll(), 0);
        const struct sqlca& got = *p.blocks.cacb.pSqlca;
        // With `rowWarnings` at 2 the agent's own 3107 stands and the formatter's -1234 is not
        // copied over it; with no warnings counted, -1234 comes through.
        EXPECT_EQ(got.sqlcode, counted ? 3107 : -1234);
        if (counted) {
            EXPECT_EQ(std::string(got.sqlerrp, 8), "sqlulFRM");
        }
    }
}

TEST(EduResponses, ABufferManipulatorEndingEarlyIsCountedOnce) {
    Pipeline p(Counts{1, 2, 0});
    squeduinfo& t = p.blocks.table;
    // Status 2 arrives while no END_OF_LOAD has been sent, as no formatter has ended. The load
    // fails, and the count of active buffer manipulators drops by one only.
    p.spawn(&t.pBMEDU[0], SQLU_EDU_BM, {endWith(2)});
    EXPECT_EQ(p.poll(), SQLU_LOADRC_FAILED);
    EXPECT_EQ(t.activeBMs, 1);  // the other one still runs
    EXPECT_EQ(t.pBMEDU[0].eduId, 0u);
    p.expectNothingLeft();
}

TEST(EduResponses, ABufferManipulatorEndingNormallyWhileRunningIsUnexpected) {
    Pipeline p(Counts{1, 1, 0});
    // Status 0 is a normal end, but the formatter has not ended and so nobody asked for it. Unlike
    // the early end with status 2 above, this test also expects one message, -2044.
    p.spawn(&p.blocks.table.pBMEDU[0], SQLU_EDU_BM, {endWith(0)});
    EXPECT_EQ(p.poll(), SQLU_LOADRC_FAILED);
    const auto r = p.blocks.messages();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].sqlcode, -2044);
    EXPECT_EQ(Pipeline::tokens(r[0]), "4");
    EXPECT_EQ(std::string(r[0].sqlerrp, 8), "sqlulBMR");
    p.expectNothingLeft();
}

TEST(EduResponses, TheScannersEndOfDataGoesOutAfterTheLastFlagClears) {
    Pipeline p(Counts{1, 1, 0});
    squeduinfo& t = p.blocks.table;
    // All three scanners count as active, so the first two end messages must not yet send the end
    // of data.
    t.tscActive = t.lfsActive = t.lbsActive = 1;
    t.ridScanQ->state = SQLU_QSTATE_USABLE;
    SQLU_QUEUE_REC* agentQ = t.pAgentEDU->queue;
    p.spawn(t.pTscEDU, SQLU_EDU_TSCAN, {{Step::Send, sqluKind::SQLU_EDU_END_MSG}});
    // Each wait lets the previous end message reach the agent's queue before the next peer starts,
    // so the loop handles table scan, long field scan and LOB scan in that order, then the
    // formatter.
    waitFor(agentQ, 1);
    p.spawn(t.pFsEDU, SQLU_EDU_LFSCAN, {{Step::Send, sqluKind::SQLU_EDU_END_MSG}});
    waitFor(agentQ, 2);
    p.spawn(t.pBsEDU, SQLU_EDU_LBSCAN, {{Step::Send, sqluKind::SQLU_EDU_END_MSG}});
    waitFor(agentQ, 3);
    // Then the formatter and the buffer manipulator end the load.
    p.spawn(&t.pFrmEDU[0], SQLU_EDU_FORMATTER, {endWith(0)});
    waitFor(agentQ, 4);
    p.spawn(&t.pBMEDU[0], SQLU_EDU_BM, {{Step::Expect, kEnd}, endWith(0)});
    EXPECT_EQ(p.poll(), 0);
    // Three scanners ended, yet exactly one END_OF_DATA may be on the queue: it is sent once for
    // the group, not once per scanner.
    EXPECT_EQ(pipetest::LoadBlocks::waiting(t.ridScanQ), 1u);
    EXPECT_EQ(pipetest::LoadBlocks::take(t.ridScanQ), int32_t(sqluKind::SQLU_END_OF_DATA_MSG));
}

TEST(EduResponses, TheIdentityManagerIsResetToNoColumn) {
    sqluident m;
    // The fill makes every field start with a value that is neither 0, -1 nor null, so a field
    // that `construct` leaves untouched fails its check below.
    std::memset(&m, 0xA5, sizeof m);
    EXPECT_EQ(m.construct(), &m);
    EXPECT_EQ(m.pool, nullptr);
    EXPECT_EQ(m.load, nullptr);
    EXPECT_EQ(m.entries, nullptr);
    EXPECT_EQ(m.identityColumn, -1);
    for (const int32_t w : {m.initialised, m.active, m.identityRef, int32_t(m.formatterCount), m.waitPost})
        EXPECT_EQ(w, 0);
}

// ------------------------------------------------------------ termination

TEST(LoadTermination, ReasonTwoSkipsTheRidderAfterTheFirstFormatterTookItsTerminate) {
    for (const int32_t reason : {SQLU_TERM_REASON_STOP, SQLU_TERM_REASON_ABORT}) {
        Pipeline p(Counts{2, 1, 0});
        squeduinfo& t = p.blocks.table;
        // These peers take nothing from their queues, so what the termination sends stays there to
        // be counted and read.
        for (int32_t i = 0; i < 2; ++i) p.spawn(&t.pFrmEDU[i], SQLU_EDU_FORMATTER, {{Step::Vanish}});
        p.spawn(t.pRidderEDU, SQLU_EDU_RIDDER, {{Step::Vanish}});
        p.spawn(&t.pBMEDU[0], SQLU_EDU_BM, {{Step::Vanish}});
        int32_t state = 0;
        EXPECT_EQ(sqlulTermAll(&p.blocks.cacb, &state, reason), 0);
        EXPECT_EQ(state, SQLU_AGENT_STATE_TERMINATING);
        // With the STOP reason the ridder's queue stays empty once a formatter has accepted its
        // terminate; with ABORT the ridder gets its own terminate as well.
        EXPECT_EQ(pipetest::LoadBlocks::waiting(t.ridQ), reason == SQLU_TERM_REASON_STOP ? 0u : 1u);
        SQLU_MSG_AREA a;
        EXPECT_EQ(pipetest::LoadBlocks::take(t.pFrmEDU[0].queue, &a), int32_t(kTerm));
        // The reason travels in the `reserved` word of the control message.
        EXPECT_EQ(int32_t(a.ctl.reserved), reason);
        EXPECT_EQ(pipetest::LoadBlocks::waiting(t.freeQ), 2u);  // once per formatter
    }
}

TEST(LoadTermination, TheDrainPutsBackOnlyWhatItDrained) {
    Pipeline p(Counts{1, 1, 0});
    squeduinfo& t = p.blocks.table;
    SQLU_QUEUE_REC* q = t.copyQ;
    // Only an END_OF_DATA: it alone comes back.
    pipetest::LoadBlocks::sendCtl(q, sqluKind::SQLU_END_OF_DATA_MSG);
    EXPECT_EQ(sqlulCleanupBufs(&p.blocks.cacb, *q), 0);
    EXPECT_EQ(pipetest::LoadBlocks::waiting(q), 1u);
    EXPECT_EQ(pipetest::LoadBlocks::take(q), int32_t(sqluKind::SQLU_END_OF_DATA_MSG));
    // Every kept kind comes back, the terminate with its reason.
    pipetest::LoadBlocks::sendCtl(q, sqluKind::SQLU_END_OF_LOAD_MSG);
    pipetest::LoadBlocks::sendCtl(q, sqluKind::SQLU_END_OF_DATA_MSG);
    pipetest::LoadBlocks::sendCtl(q, kTerm, SQLU_TERM_REASON_ABORT);
    pipetest::LoadBlocks::sendCtl(q, sqluKind::SQLU_END_LOAD_W_READ_MSG);
    EXPECT_EQ(sqlulCleanupBufs(&p.blocks.cacb, *q), 0);
    std::vector<int32_t> back;
    SQLU_MSG_AREA a;
    int32_t reason = 0;
    // `take` answers a negative number once the queue is empty, which ends the loop.
    for (int32_t k; (k = pipetest::LoadBlocks::take(q, &a)) >= 0;) {
        back.push_back(k);
        if (k == int32_t(kTerm)) reason = int32_t(a.ctl.reserved);
    }
    // Sorting leaves the order of the returned messages out of the test. The expected list must
    // therefore stand in ascending order of the kinds' values, and a change to those values means
    // reordering it.
    std::sort(back.begin(), back.end());
    EXPECT_EQ(back, (std::vector<int32_t>{int32_t(kEnd), int32_t(sqluKind::SQLU_END_OF_DATA_MSG), int32_t(kTerm),
                                          int32_t(sqluKind::SQLU_END_LOAD_W_READ_MSG)}));
    EXPECT_EQ(reason, SQLU_TERM_REASON_ABORT);
}

// A kind that the drain neither keeps nor knows how to release is an error for the caller, not
// something to discard silently.
TEST(LoadTermination, AnUnknownKindStopsTheDrainWithMinus2044) {
    Pipeline p(Counts{1, 1, 0});
    SQLU_QUEUE_REC* q = p.blocks.table.copyQ;
    pipetest::LoadBlocks::sendCtl(q, sqluKind::SQLU_PORT_MSG);
    EXPECT_EQ(sqlulCleanupBufs(&p.blocks.cacb, *q), -2044);
}

}  // namespace
