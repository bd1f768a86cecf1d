// The agent's message loop against scripted peer EDUs on real queues: the
// queue read and its failures, unknown senders and EDU types, interrupts,
// the liveness scan, the start phase, and the end of a load by the
// responses of every stage.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <cstring>
#include <thread>
#include <vector>

#include "DiagnosticFolder.h"
#include "LoadPipelineHarness.h"
#include "kvtclock.h"
#include "kvtnumbers.h"
#include "sqleagent.h"

namespace {

using looptest::Pipeline;
using looptest::Step;
using Counts = pipetest::LoadBlocks::Counts;

constexpr uint32_t kEnd = sqluKind::SQLU_END_OF_LOAD_MSG;

// Engine time runs fast so that the loop's three-second reads take milliseconds.
struct FastClock {
    FastClock() { (void)kvtClockSetScale(1000); }
    ~FastClock() { kvtClockReset(); }
};

// The binary's diagnostic log goes to a scratch folder of its own.
const auto* const g_diagnostics = zqtest::divertDiagnostics("loadloopdiag");

// The diagnostic log's text so far.
std::string diagnostics() {
    char folder[SQLT_DIAG_PATH_SIZE];
    if (sqltGetDiagPath(folder, 1) != 0 || folder[0] == '\0') return {};
    std::ifstream in(std::string(folder) + "/kvtdiag.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(LoadAgentLoop, AMessageFromAnUnknownSenderGivesToken4) {
    const size_t before = diagnostics().size();
    Pipeline p(Counts{});
    SQLU_QUEUE_REC* agentQ = p.blocks.table.pAgentEDU->queue;
    SQLU_CTL_MSG m;
    sqlulMsgHeader(&m.head, sizeof m, kEnd, 0xBEEF);
    ASSERT_EQ(sqlowque(&agentQ->desc, &m, 15), 0);
    EXPECT_EQ(p.poll(), SQLU_LOADRC_FAILED);
    EXPECT_EQ(p.blocks.req.action, SQLU_AGENT_STATE_LEAVE);
    const auto r = p.blocks.messages();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].sqlcode, -2044);
    EXPECT_EQ(Pipeline::tokens(r[0]), "4");
    EXPECT_EQ(std::string(r[0].sqlerrp, 8), "sqlulRea");
    // The three entries that name the stranger.
    const std::string log = diagnostics().substr(before);
    for (const char* entry : {"unexpected Child PID. 48879", "Child's message: 7", "Child Q type -1"})
        EXPECT_NE(log.find(entry), std::string::npos) << entry;
    p.expectNothingLeft();
}

TEST(LoadAgentLoop, ReadQFailuresByQueueState) {
    Pipeline p(Counts{});
    SQLU_QUEUE_REC* agentQ = p.blocks.table.pAgentEDU->queue;
    SQLU_MSG_AREA a;
    SQLU_LOAD_EDU_ENTRY* sender = nullptr;
    int32_t kind = -1;
    // Nothing waiting: the engine's empty code comes back as it is.
    EXPECT_EQ(sqlulReadQ(&p.blocks.cacb, agentQ, &a, 0x16, 0, &sender, &kind, &p.blocks.ca), int(SQLO_QUEUE_EMPTY));
    // The agent's own message names the agent's entry.
    pipetest::LoadBlocks::sendCtl(agentQ, kEnd);
    EXPECT_EQ(sqlulReadQ(&p.blocks.cacb, agentQ, &a, 0x16, 0, &sender, &kind, &p.blocks.ca), 0);
    EXPECT_EQ(sender, p.blocks.table.pAgentEDU);
    EXPECT_EQ(kind, int32_t(kEnd));
    // States 2, 3 and 5 are not read: token "7".
    for (int32_t state : {SQLU_QSTATE_ENDED, SQLU_QSTATE_FAILED, SQLU_QSTATE_NOT_CREATED}) {
        agentQ->state = state;
        EXPECT_EQ(sqlulReadQ(&p.blocks.cacb, agentQ, &a, 0x16, 0, &sender, &kind, &p.blocks.ca), -2044);
    }
    agentQ->state = SQLU_QSTATE_CREATED;
    const auto r = p.blocks.messages();
    ASSERT_EQ(r.size(), 3u);
    for (const auto& m : r) EXPECT_EQ(Pipeline::tokens(m), "7");
    EXPECT_EQ(sqlulQueueUsable(agentQ), 1);
}

// An EDU's end notice may still be queued behind the error the agent took as
// its end: the ended EDU is a known sender and its late message is passed over.
TEST(LoadAgentLoop, ALateMessageOfAnEndedEduIsPassedOver) {
    Pipeline p(Counts{});
    SQLU_QUEUE_REC* agentQ = p.blocks.table.pAgentEDU->queue;
    SQLU_LOAD_EDU_ENTRY& formatter = p.blocks.table.pFrmEDU[0];
    formatter.eduId = 0;
    formatter.endedId = 0x4242;
    SQLU_CTL_MSG late;
    sqlulMsgHeader(&late.head, sizeof late, kEnd, 0x4242);
    ASSERT_EQ(sqlowque(&agentQ->desc, &late, SQLU_MSG_PRIORITY_CONTROL), 0);
    pipetest::LoadBlocks::sendCtl(agentQ, kEnd);
    SQLU_MSG_AREA a;
    SQLU_LOAD_EDU_ENTRY* sender = nullptr;
    int32_t kind = -1;
    EXPECT_EQ(sqlulReadQ(&p.blocks.cacb, agentQ, &a, 0x16, 0, &sender, &kind, &p.blocks.ca), 0);
    EXPECT_EQ(sender, p.blocks.table.pAgentEDU);  // the message after it
    EXPECT_TRUE(p.blocks.messages().empty());
    EXPECT_EQ(p.blocks.ca.sqlcode, 0);
    // Alone in the queue, it leaves the read as empty as it found it.
    ASSERT_EQ(sqlowque(&agentQ->desc, &late, SQLU_MSG_PRIORITY_CONTROL), 0);
    EXPECT_EQ(sqlulReadQ(&p.blocks.cacb, agentQ, &a, 0x16, 0, &sender, &kind, &p.blocks.ca), int(SQLO_QUEUE_EMPTY));
    formatter.endedId = 0;
}

TEST(LoadAgentLoop, AFailingQueueReadGivesToken2AndState3) {
    Pipeline p(Counts{});
    SQLU_QUEUE_REC* agentQ = p.blocks.table.pAgentEDU->queue;
    SQLO_QUE_DESC keep = agentQ->desc;
    (void)sqlodque(&agentQ->desc);  // the handle is stale now
    EXPECT_EQ(p.poll(), SQLU_LOADRC_FAILED);
    EXPECT_EQ(agentQ->state, SQLU_QSTATE_FAILED);
    const auto r = p.blocks.messages();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(Pipeline::tokens(r[0]), "2");
    (void)keep;
    // Already gone: closed, with no handle left to close.
    std::memset(&agentQ->desc, 0, sizeof agentQ->desc);
    p.expectNothingLeft();
}

TEST(LoadAgentLoop, AnUnexpectedEduTypeGivesToken4) {
    Pipeline p(Counts{});
    // A peer on the scanner entry whose queue record claims type 6.
    SQLU_LOAD_EDU_ENTRY* e = p.blocks.table.pTscEDU;
    p.spawn(e, SQLU_EDU_TSCAN, {{Step::Send, kEnd}});
    e->queue->type = 6;
    EXPECT_EQ(p.poll(), -2044);
    const auto r = p.blocks.messages();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(Pipeline::tokens(r[0]), "4");
    EXPECT_EQ(std::string(r[0].sqlerrp, 8), "sqlulPol");
    p.expectNothingLeft();
}

TEST(LoadAgentLoop, AnInterruptWhileWaitingGives3005AndAForce1224) {
    struct Case {
        bool forced;
        int32_t code;
    };
    FastClock fast;
    for (const Case k : {Case{false, -3005}, Case{true, -1224}}) {
        Pipeline p(Counts{});
        // A peer that keeps the loop waiting: it sends nothing.
        p.spawn(p.blocks.table.pTscEDU, SQLU_EDU_TSCAN, {{Step::Expect, sqluKind::SQLU_TERMINATE_MSG}});
        sqle_appcb app{};
        sqle_agent_privatecb agent{};
        agent.application = &app;
        if (k.forced) app.forced = 1;
        p.blocks.cacb.pAgentCB = &agent;
        // The interrupt comes while the loop waits on its queue.
        std::thread interrupter([&] {
            while (kvtClockSleepers() == 0) std::this_thread::yield();
            (void)kvtAgentInterrupt(&app);
        });
        EXPECT_EQ(p.poll(), SQLU_LOADRC_FAILED);
        interrupter.join();
        EXPECT_EQ(p.blocks.cacb.interrupted, 1);
        const auto r = p.blocks.messages();
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].sqlcode, k.code);
        EXPECT_EQ(r[0].sqlerrml, 0);
        p.blocks.cacb.pAgentCB = nullptr;
        p.expectNothingLeft();
    }
}

TEST(LoadAgentLoop, AnEduGoneSilentEndsTheLoadAndOneThatLeftItsMessageDoesNot) {
    FastClock fast;
    {
        Pipeline p(Counts{});
        // The scanner ends without a word while its queue stays usable.
        p.spawn(p.blocks.table.pTscEDU, SQLU_EDU_TSCAN, {{Step::Vanish}});
        EXPECT_EQ(p.poll(), SQLU_LOADRC_FAILED);
        const auto r = p.blocks.messages();
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].sqlcode, -2038);
        EXPECT_EQ(Pipeline::tokens(r[0]), "-2044");
        p.expectNothingLeft();
    }
    {
        Pipeline p(Counts{});
        p.blocks.table.tscActive = 1;
        // Its last message, the scanner's end, is read before any scan: the
        // RIDder's scan queue gets END_OF_DATA and the loop goes on until the
        // scanner is marked ended, then ends on the silence of nobody.
        p.spawn(p.blocks.table.pTscEDU, SQLU_EDU_TSCAN, {{Step::Send, sqluKind::SQLU_EDU_END_MSG}});
        p.blocks.table.ridScanQ->state = SQLU_QSTATE_USABLE;
        // A second message ends the loop on purpose: an unknown sender.
        std::thread late([&] {
            while (pipetest::LoadBlocks::waiting(p.blocks.table.ridScanQ) == 0) std::this_thread::yield();
            SQLU_CTL_MSG m;
            sqlulMsgHeader(&m.head, sizeof m, kEnd, 0xBEEF);
            (void)sqlowque(&p.blocks.table.pAgentEDU->queue->desc, &m, 15);
        });
        (void)p.poll();
        late.join();
        for (const auto& m : p.blocks.messages()) EXPECT_NE(m.sqlcode, -2038);
        EXPECT_EQ(pipetest::LoadBlocks::take(p.blocks.table.ridScanQ), int32_t(sqluKind::SQLU_END_OF_DATA_MSG));
    }
}

// What the loop's time-out hook saw, and the message it sends at a count.
struct TimeoutWatch {
    std::vector<int32_t> counts;
    int32_t sendAt = 0;      // the count at which the dead scanner's end is sent (0: never)
    uint32_t deadId = 0;
    SQLU_QUEUE_REC* agentQ = nullptr;
    bool sent = false;
};
TimeoutWatch* watch = nullptr;

void sendAs(SQLU_QUEUE_REC* q, uint32_t kind, uint32_t sender) {
    SQLU_EDU_END_MSG m{};
    sqlulMsgHeader(&m.head, sizeof m, kind, sender);
    (void)sqlowque(&q->desc, &m, 15);
}

void onTimeout(sqlucacb*, int32_t n) {
    TimeoutWatch& w = *watch;
    w.counts.push_back(n);
    if (!w.sent && n == w.sendAt) {
        // The scanner's end comes late, after `n` silent waits.
        sendAs(w.agentQ, sqluKind::SQLU_EDU_END_MSG, w.deadId);
        w.sent = true;
    } else if (w.sent && n == 2) {
        sendAs(w.agentQ, kEnd, 0xBEEF);  // ends the loop: an unknown sender
    }
}

TEST(LoadAgentLoop, ElevenSilentWaitsStartTheLivenessScanAndTenDoNot) {
    FastClock fast;
    for (const int32_t sendAt : {10, 0}) {
        Pipeline p(Counts{});
        squeduinfo& t = p.blocks.table;
        t.tscActive = 1;
        t.ridScanQ->state = SQLU_QSTATE_USABLE;
        p.spawn(t.pTscEDU, SQLU_EDU_TSCAN, {{Step::Vanish}});
        const uint32_t dead = t.pTscEDU->eduId;
        for (int i = 0; i < 6000 && sqlo_does_thread_exist_as_an_EDU(dead); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_FALSE(sqlo_does_thread_exist_as_an_EDU(dead)) << "the scanner did not end";
        TimeoutWatch w;
        w.sendAt = sendAt;
        w.deadId = dead;
        w.agentQ = t.pAgentEDU->queue;
        watch = &w;
        sqlulPollTimeoutHook = onTimeout;
        EXPECT_EQ(p.poll(), SQLU_LOADRC_FAILED);
        sqlulPollTimeoutHook = nullptr;
        watch = nullptr;
        std::vector<int32_t> expected;
        for (int32_t i = 1; i <= (sendAt ? sendAt : 11); ++i) expected.push_back(i);
        if (sendAt) expected.insert(expected.end(), {1, 2});
        EXPECT_EQ(w.counts, expected) << sendAt;
        const auto r = p.blocks.messages();
        ASSERT_EQ(r.size(), 1u) << sendAt;
        if (sendAt) {
            // No scan ran: the late end was taken, the loop ended on the stranger.
            EXPECT_EQ(r[0].sqlcode, -2044);
            EXPECT_EQ(Pipeline::tokens(r[0]), "4");
            EXPECT_EQ(pipetest::LoadBlocks::take(t.ridScanQ), int32_t(sqluKind::SQLU_END_OF_DATA_MSG));
        } else {
            EXPECT_EQ(r[0].sqlcode, -2038);
            EXPECT_EQ(Pipeline::tokens(r[0]), "-2044");
        }
        p.expectNothingLeft();
    }
}

// A formatter's end with status 6 carrying `code` in its sqlca.
Step earlyEnd(int32_t code) {
    std::vector<uint8_t> body(4 + sizeof(struct sqlca), 0);
    const int32_t status = 6;
    std::memcpy(body.data(), &status, 4);
    struct sqlca ca;
    sqloinca(&ca);
    ca.sqlcode = code;
    std::memcpy(body.data() + 4, &ca, sizeof ca);
    return Step{Step::Send, kEnd, 0, body};
}

TEST(LoadAgentLoop, MessagesOfTheStartPhaseAreReplayedFirstInTheirOrder) {
    Pipeline p(Counts{2, 1, 0});
    SQLU_QUEUE_REC* agentQ = p.blocks.table.pAgentEDU->queue;
    p.blocks.cacb.tbufSize = 0;
    // The first formatter ends before the media header; the media reader's
    // error then ends the start phase.
    p.spawn(&p.blocks.table.pFrmEDU[0], SQLU_EDU_FORMATTER, {earlyEnd(-1111)});
    while (pipetest::LoadBlocks::waiting(agentQ) == 0) std::this_thread::yield();
    p.spawn(p.blocks.table.pMREDU, SQLU_EDU_MR, {{Step::Send, sqluKind::SQLU_ERROR_MSG}});
    EXPECT_EQ(p.poll(), SQLU_LOADRC_FAILED);
    ASSERT_NE(p.blocks.acb.earlyMsgs, nullptr);
    EXPECT_EQ(p.blocks.acb.earlyMsgs->area.head.kind, kEnd);
    EXPECT_EQ(p.blocks.acb.earlyMsgs->next, nullptr);
    // The main call: the kept end of the first formatter comes before the
    // second formatter's end that is queued now, so the first error is the
    // one kept.
    p.blocks.cacb.tbufSize = 4096;
    p.blocks.req.action = 0;
    sqloinca(p.blocks.cacb.pSqlca);
    p.spawn(&p.blocks.table.pFrmEDU[1], SQLU_EDU_FORMATTER, {earlyEnd(-2222)});
    while (pipetest::LoadBlocks::waiting(agentQ) == 0) std::this_thread::yield();
    p.spawn(p.blocks.table.pRidderEDU, SQLU_EDU_RIDDER, {{Step::Send, kEnd}});
    auto& bm = p.spawn(&p.blocks.table.pBMEDU[0], SQLU_EDU_BM, {{Step::Expect, kEnd}, {Step::Send, kEnd}});
    EXPECT_EQ(p.poll(), 0);
    EXPECT_EQ(p.blocks.acb.earlyMsgs, nullptr);
    EXPECT_EQ(p.blocks.table.activeFormatters, 0);
    EXPECT_EQ(p.blocks.cacb.pSqlca->sqlcode, -1111);
    EXPECT_EQ(bm.kinds(), (std::vector<uint32_t>{kEnd}));
}

}  // namespace
