// The load copy's warnings against scripted media writers (a full target
// that ends one writer while the others go on, the last writer, the prompt
// for a changeable device, the mapping of the writers' codes), the user's
// end at a prompt, finding a suspended load again, and the end result of
// a call.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "LoadPipelineHarness.h"
#include "kvtfault.h"
#include "kvtnumbers.h"
#include "sqleagent.h"

namespace {

using looptest::mediaType;
using looptest::Pipeline;
using looptest::Step;
using looptest::warning;
using Counts = pipetest::LoadBlocks::Counts;

constexpr uint32_t kEnd = sqluKind::SQLU_END_OF_LOAD_MSG;
constexpr uint32_t kEndWithRead = sqluKind::SQLU_END_LOAD_W_READ_MSG;
constexpr uint32_t kTerm = sqluKind::SQLU_TERMINATE_MSG;

// Waits (at most a minute) until `n` messages wait on the queue.
void waitFor(SQLU_QUEUE_REC* q, uint32_t n) {
    for (int i = 0; i < 6000 && pipetest::LoadBlocks::waiting(q) < n; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GE(pipetest::LoadBlocks::waiting(q), n) << "the peer's message did not come";
}

// A load with `writers` media writers whose copy targets are local entries.
struct CopyLoad {
    explicit CopyLoad(int32_t writers, int32_t bms = 1) : p(Counts{1, bms, writers}), entries(216 * 4, '\0') {
        for (int32_t i = 0; i < 4; ++i) std::snprintf(&entries[size_t(i) * 216], 216, "/copy/target%d", int(i));
        targets.type = 'L';
        targets.sessions = writers;
        targets.libraryEntries = entries.data();
        p.blocks.options.copy = &targets;
        for (int32_t i = 0; i < writers; ++i) p.blocks.table.pMWEDU[i].deviceIndex = i;
    }
    SQLU_LOAD_EDU_ENTRY* writer(int32_t i) { return &p.blocks.table.pMWEDU[i]; }
    SQLU_QUEUE_REC* agentQ() { return p.blocks.table.pAgentEDU->queue; }
    Pipeline p;
    std::string entries;
    SQLU_COPY_TARGETS targets{};
};

// The reason word of the first terminate a peer received, waiting for it
// at most a minute; -1 when none came.
int32_t terminateReason(looptest::Peer& peer) {
    for (int i = 0; i < 6000; ++i) {
        {
            std::lock_guard<std::mutex> g(peer.latch);
            for (const auto& b : peer.bodies) {
                SQLU_CTL_MSG m;
                std::memcpy(&m, b.data(), std::min(b.size(), sizeof m));
                if (m.head.kind == kTerm) return int32_t(m.reserved);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

TEST(LoadTermination, AFullTargetWithTwoOtherWritersEndsThatWriterAloneAndTheLoadGoesOn) {
    CopyLoad l(3);
    squeduinfo& t = l.p.blocks.table;
    const std::string copyQ = t.copyQ->name;
    // Writer 1's disk is full before any data: it alone is told to end.
    auto& full = l.p.spawn(l.writer(1), SQLU_EDU_MW, {warning(95), {Step::Expect, kTerm}});
    waitFor(l.agentQ(), 1);
    // Then the data: the formatter ends, the tail goes on the copy queue,
    // writer 0 reads it and answers END_LOAD_W_READ, writer 2 gets its end.
    l.p.spawn(&t.pFrmEDU[0], SQLU_EDU_FORMATTER, {{Step::Send, kEnd}});
    auto& bm = l.p.spawn(&t.pBMEDU[0], SQLU_EDU_BM, {{Step::Expect, kEnd}, {Step::Send, kEnd}});
    auto& reader = l.p.spawn(l.writer(0), SQLU_EDU_MW,
                             {{Step::Expect, kEndWithRead, 0, {}, copyQ}, {Step::Send, kEndWithRead}});
    auto& last = l.p.spawn(l.writer(2), SQLU_EDU_MW, {{Step::Expect, kEnd}, {Step::Send, kEnd}});
    EXPECT_EQ(l.p.poll(), 0);
    EXPECT_EQ(terminateReason(full), SQLU_TERM_REASON_ABORT);
    EXPECT_EQ(full.kinds(), (std::vector<uint32_t>{kTerm}));
    EXPECT_EQ(l.writer(1)->queue->state, SQLU_QSTATE_ENDED);
    EXPECT_EQ(l.writer(1)->lastWarning, 95);
    EXPECT_EQ(reader.kinds(), (std::vector<uint32_t>{kEndWithRead}));
    EXPECT_EQ(last.kinds(), (std::vector<uint32_t>{kEnd}));
    EXPECT_EQ(bm.kinds(), (std::vector<uint32_t>{kEnd}));
    EXPECT_EQ(t.activeMediaWriters, 0);
    EXPECT_EQ(l.p.blocks.req.action, SQLU_AGENT_STATE_LEAVE);
    // The writer's condition (95 is disk full, 2059) is in the message file
    // but not in the load's sqlca: the load succeeded.
    const auto r = l.p.blocks.messages();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].sqlcode, 2059);
    EXPECT_EQ(l.p.blocks.cacb.pSqlca->sqlcode, 0);
    // The copy queue kept the END_OF_LOAD meant for writer 2's side.
    EXPECT_EQ(pipetest::LoadBlocks::take(t.copyQ), int32_t(kEnd));
}

TEST(LoadTermination, TheLastWriterOrAChangeableDevice) {
    struct Case {
        const char* name;
        int32_t state;      // the agent state word when the warning comes
        char device;        // the writer's device type
        int32_t code;       // the writer's warning
        int32_t result;
        int32_t sqlcode;    // the load's sqlcode afterwards
        std::vector<int32_t> records;  // the message file's sqlcodes
    };
    const Case cases[] = {
        {"disk full, last writer", 0, 'D', 95, 0, -3706, {-3706}},
        {"tape to change", 0, 'T', 2031, SQLU_LOADRC_WAIT, 3534, {2031}},
        {"tape empty in state 3", 3, 'T', 2060, 0, 0, {-2062, -2035}},
    };
    for (const Case& k : cases) {
        CopyLoad l(1);
        squeduinfo& t = l.p.blocks.table;
        l.p.blocks.req.action = k.state;
        auto& w = l.p.spawn(l.writer(0), SQLU_EDU_MW, {mediaType(k.device), warning(k.code), {Step::Expect, kTerm}});
        // The formatter and the buffer manipulator answer the orderly end.
        auto& f = l.p.spawn(&t.pFrmEDU[0], SQLU_EDU_FORMATTER, {{Step::Expect, kTerm}, {Step::Send, kEnd}});
        l.p.spawn(&t.pBMEDU[0], SQLU_EDU_BM, {{Step::Expect, kTerm}, {Step::Send, kEnd}});
        const int32_t result = l.p.poll();
        const struct sqlca& ca = *l.p.blocks.cacb.pSqlca;
        EXPECT_EQ(l.writer(0)->mediaType, uint8_t(k.device)) << k.name;
        EXPECT_EQ(ca.sqlcode, k.sqlcode) << k.name;
        std::vector<int32_t> got;
        const auto r = l.p.blocks.messages();
        for (const auto& m : r) got.push_back(m.sqlcode);
        EXPECT_EQ(got, k.records) << k.name;
        if (k.result == SQLU_LOADRC_WAIT) {
            EXPECT_EQ(result, SQLU_LOADRC_WAIT) << k.name;
            EXPECT_EQ(Pipeline::tokens(ca), std::string("2031\xFF/copy/target0\xFF")) << k.name;
            EXPECT_EQ(std::string(ca.sqlerrp, 8), "sqlulDvc") << k.name;
            EXPECT_EQ(ca.sqlerrd[0], 2031) << k.name;
            EXPECT_EQ(Pipeline::tokens(r[0]), "/copy/target0") << k.name;
            EXPECT_EQ(l.p.blocks.acb.resumeReason, SQLU_RESUME_REASON_WAITING) << k.name;
            EXPECT_EQ(t.currentMediaReader, l.writer(0)) << k.name;
            continue;
        }
        // Every EDU was told to end, the writer at once, the formatter in order.
        EXPECT_EQ(result, SQLU_LOADRC_FAILED) << k.name;
        EXPECT_EQ(terminateReason(w), SQLU_TERM_REASON_ABORT) << k.name;
        EXPECT_EQ(terminateReason(f), SQLU_TERM_REASON_STOP) << k.name;
        if (k.state == 3) {
            EXPECT_EQ(Pipeline::tokens(r[0]), "\xFF" "1") << k.name;
            EXPECT_EQ(Pipeline::tokens(r[1]), "-2062") << k.name;
        }
        l.p.expectNothingLeft();
    }
}

TEST(LoadTermination, MediaWriterCodesAreMappedBeforeTheyAreActedOn) {
    struct Case {
        int32_t state;
        int32_t code;
        int32_t carried;
        int32_t result;
        int32_t sqlcode;    // the load's sqlcode afterwards
        int32_t after;      // the agent state word afterwards
    };
    const Case cases[] = {
        {0, 99, 2059, 0, -3706, SQLU_AGENT_STATE_TERMINATING},     // the carried code: disk full
        {0, 97, 0, 0, 2416, SQLU_AGENT_STATE_TERMINATING},         // the target failed
        {SQLU_AGENT_STATE_FORMATTED, 2060, 0, SQLU_LOADRC_FAILED, -2044, SQLU_AGENT_STATE_LEAVE},
        {0, 1234, 0, SQLU_LOADRC_FAILED, 1234, SQLU_AGENT_STATE_TERMINATING},  // an EDU warning
    };
    for (const Case& k : cases) {
        CopyLoad l(1);
        l.p.blocks.req.action = k.state;
        auto& w = l.p.spawn(l.writer(0), SQLU_EDU_MW, {{Step::Expect, kTerm}});
        SQLU_MSG_AREA a;
        std::memset(&a, 0, sizeof a);
        sqlulMsgHeader(&a.head, sizeof(SQLU_WARNING_MSG), sqluKind::SQLU_WARNING_MSG, l.writer(0)->eduId);
        a.warning.warningClass = k.code;
        sqloinca(&a.warning.ca);
        a.warning.ca.sqlcode = k.carried ? k.carried : k.code;
        EXPECT_EQ(sqlulPrcMWWarning(&l.p.blocks.cacb, l.writer(0), &a), k.result) << k.code;
        EXPECT_EQ(l.p.blocks.cacb.pSqlca->sqlcode, k.sqlcode) << k.code;
        EXPECT_EQ(l.p.blocks.req.action, k.after) << k.code;
        EXPECT_EQ(l.writer(0)->lastWarning, k.code) << k.code;
        if (k.sqlcode == -2044) {
            const auto r = l.p.blocks.messages();
            ASSERT_EQ(r.size(), 1u);
            EXPECT_EQ(Pipeline::tokens(r[0]), "4");
            EXPECT_EQ(std::string(r[0].sqlerrp, 8), "sqlulPrc");
            l.p.expectNothingLeft();
            continue;
        }
        // The writer was told to end at once.
        EXPECT_EQ(terminateReason(w), SQLU_TERM_REASON_ABORT) << k.code;
        l.p.expectNothingLeft();
    }
}

TEST(LoadTermination, TheUserEndsTheLoadAtAPrompt) {
    for (const int32_t state : {0, SQLU_AGENT_STATE_FORMATTED}) {
        Pipeline p(Counts{1, 1, 0});
        squeduinfo& t = p.blocks.table;
        p.blocks.req.action = state;
        auto& f = p.spawn(&t.pFrmEDU[0], SQLU_EDU_FORMATTER, {{Step::Expect, kTerm}, {Step::Send, kEnd}});
        EXPECT_EQ(sqlulUserTerm(&p.blocks.cacb), SQLU_LOADRC_FAILED);
        const auto r = p.blocks.messages();
        ASSERT_GE(r.size(), 1u);
        EXPECT_EQ(r[0].sqlcode, -3005);
        EXPECT_EQ(r[0].sqlerrml, 0);
        EXPECT_EQ(std::string(r[0].sqlerrp, 8), "sqlulUse");
        if (state == SQLU_AGENT_STATE_FORMATTED) {
            // The formatting had ended: nothing is sent, the end steps stop the rest.
            EXPECT_EQ(p.blocks.req.action, SQLU_AGENT_STATE_FORMATTED);
            EXPECT_EQ(pipetest::LoadBlocks::waiting(t.pFrmEDU[0].queue), 0u);
            p.expectNothingLeft();
            continue;
        }
        // An orderly end, and the loop collected the formatter's answer.
        EXPECT_EQ(p.blocks.req.action, SQLU_AGENT_STATE_LEAVE);
        EXPECT_EQ(terminateReason(f), SQLU_TERM_REASON_STOP);
        EXPECT_EQ(t.activeFormatters, 0);
        p.expectNothingLeft();
    }
}

TEST(LoadTermination, ATerminateThatCannotBeSentGivesToken3AndState3) {
    for (const int32_t state : {0, SQLU_AGENT_STATE_TERMINATING}) {
        Pipeline p(Counts{1, 1, 0});
        squeduinfo& t = p.blocks.table;
        auto& f = p.spawn(&t.pFrmEDU[0], SQLU_EDU_FORMATTER, {{Step::Expect, kTerm}});
        p.blocks.req.action = state;
        SQLU_QUEUE_REC* q = t.pFrmEDU[0].queue;
        kvtFaultFailQueue(q->name, KVT_FAULT_QUEUE_WRITE, 1, 0);
        EXPECT_EQ(sqlulSndTermMsg(q, &p.blocks.cacb, SQLU_TERM_REASON_ABORT), -2044);
        kvtFaultReset();
        EXPECT_EQ(q->state, SQLU_QSTATE_FAILED);
        const auto r = p.blocks.messages();
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].sqlcode, -2044);
        EXPECT_EQ(Pipeline::tokens(r[0]), "3");
        EXPECT_EQ(std::string(r[0].sqlerrp, 8), "sqlulSnd");
        // The load's sqlca takes it unless every EDU is being terminated already.
        EXPECT_EQ(p.blocks.cacb.pSqlca->sqlcode, state == 0 ? -2044 : 0);
        // The formatter still ends: the end steps wake it on its queue.
        p.expectNothingLeft();
        EXPECT_TRUE(f.kinds().empty() || f.kinds().back() == kTerm);
    }
}

TEST(LoadTermination, AnEdusFailedSendGivesToken3InItsOwnSqlca) {
    Pipeline p(Counts{});
    SQLU_QUEUE_REC* q = p.blocks.table.freeQ;
    SQLU_CTL_MSG m;
    sqlulMsgHeader(&m.head, sizeof m, kTerm, kvtEduCurrentId());
    struct sqlca ca;
    sqloinca(&ca);
    int32_t result = -1;
    EXPECT_EQ(sqluWriteMsgToQueue(&result, &q->desc, &m, 15, "SQLULRID", &ca), 0);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(pipetest::LoadBlocks::take(q), int32_t(kTerm));
    kvtFaultFailQueue(q->name, KVT_FAULT_QUEUE_WRITE, 1, int(SQLO_QUEUE_FULL));
    EXPECT_EQ(sqluWriteMsgToQueue(&result, &q->desc, &m, 15, "SQLULRID", &ca), -2044);
    kvtFaultReset();
    EXPECT_EQ(result, int32_t(SQLO_QUEUE_FULL));
    EXPECT_EQ(ca.sqlcode, -2044);
    EXPECT_EQ(Pipeline::tokens(ca), "3");
    EXPECT_EQ(std::string(ca.sqlerrp, 8), "SQLULRID");
    EXPECT_TRUE(p.blocks.messages().empty());  // the EDU's sqlca only
}

TEST(LoadTermination, AQueueThatCannotBeClosedGivesToken8) {
    for (const bool errorKept : {false, true}) {
        Pipeline p(Counts{});
        SQLU_QUEUE_REC* q = p.blocks.table.freeQ;
        SQLO_QUE_DESC kept = q->desc;
        std::memset(&q->desc, 0, sizeof q->desc);  // its handle is lost
        if (errorKept) p.blocks.cacb.pSqlca->sqlcode = -1234;
        int32_t loadRc = 0;
        sqlulDeleteQueues(&p.blocks.cacb, &loadRc);
        EXPECT_EQ(loadRc, SQLU_LOADRC_FAILED);
        const auto r = p.blocks.messages();
        if (errorKept) {
            EXPECT_TRUE(r.empty());  // the first error stays the load's
        } else {
            ASSERT_EQ(r.size(), 1u);
            EXPECT_EQ(Pipeline::tokens(r[0]), "8");
            EXPECT_EQ(std::string(r[0].sqlerrp, 8), "sqluDele");
        }
        // Every other queue was still closed.
        squeduinfo& t = p.blocks.table;
        for (int32_t i = 0; i < t.numQueues; ++i)
            if (&t.queues[i] != q && t.queues[i].name[0]) {
                EXPECT_EQ(t.queues[i].state, SQLU_QSTATE_FAILED) << i;
            }
        EXPECT_EQ(sqluDeleteMsgQueue(&p.blocks.cacb, q), int(SQLO_QUEUE_NO_HANDLE));
        q->desc = kept;
        EXPECT_EQ(sqluDeleteMsgQueue(&p.blocks.cacb, q), 0);
    }
}

TEST(LoadTermination, ACallThatContinuesFindsTheSuspendedLoad) {
    struct Case {
        bool attached;
        int16_t resumeReason;
        int32_t state;
        int32_t result;
        int32_t after;
    };
    const Case cases[] = {
        {false, 0, 0, SQLU_LOADRC_FAILED, 0},
        {true, SQLU_RESUME_REASON_WAITING, SQLU_AGENT_STATE_LEAVE, 0, 3},  // back to the previous action
        {true, SQLU_RESUME_REASON_WAITING, SQLU_AGENT_STATE_FORMATTED, 0, SQLU_AGENT_STATE_FORMATTED},
        {true, 0, SQLU_AGENT_STATE_LEAVE, SQLU_LOADRC_FAILED, SQLU_AGENT_STATE_LEAVE},
    };
    for (const Case& k : cases) {
        Pipeline p(Counts{});
        sqlu_loadapi_load_cb lca{};
        if (k.attached) lca.commonArea = &p.blocks.cacb;
        p.blocks.acb.resumeReason = k.resumeReason;
        p.blocks.req.action = k.state;
        p.blocks.req.previousAction = 3;
        struct sqlca ca;
        sqloinca(&ca);
        sqlucacb* found = nullptr;
        EXPECT_EQ(sqlulCheckCB(&lca, &found, &ca), k.result);
        EXPECT_EQ(found, k.attached ? &p.blocks.cacb : nullptr);
        EXPECT_EQ(p.blocks.req.action, k.after);
        if (k.result == 0) {
            EXPECT_EQ(ca.sqlcode, 0);
            continue;
        }
        EXPECT_EQ(ca.sqlcode, -2008);
        EXPECT_EQ(std::string(ca.sqlerrp, 8), "sqlulChe");
        // Only a load that is there writes the refusal into its message file.
        EXPECT_EQ(p.blocks.messages().size(), k.attached ? 1u : 0u);
    }
}

TEST(LoadTermination, TheEndResultOfACall) {
    struct Case {
        const char* name;
        int32_t in;
        int32_t action;
        char mode;
        bool interrupt;
        int32_t flag;
        bool subAgent;
        bool bit11;
        int32_t sqlcode;
        int32_t indexes;
        int32_t out;
    };
    const Case cases[] = {
        {"early end, interrupted", 5, 0, 'I', true, 0, false, false, -3005, 0, 5},
        {"early end, not interrupted", 5, 0, 'I', false, 0, false, false, -3525, 0, 2},
        {"early end of a terminate", 5, 4, 'I', true, 0, false, false, -3525, 0, 2},
        {"early end of a restart", 5, 5, 'I', true, 0, false, false, -3525, 0, 2},
        {"early end in RESTART mode", 5, 0, ' ', true, 0, false, false, -3525, 0, 2},
        {"early end in TERMINATE mode", 5, 0, 'T', true, 0, false, false, -3525, 0, 2},
        {"early end with the flag", 5, 0, 'I', true, 1, false, false, -3525, 0, 2},
        {"sub-agent's early error", 2, 0, 'I', true, 0, true, true, -3005, 0, 5},
        {"sub-agent's error past bit 11", 2, 0, 'I', true, 0, true, false, -3005, 0, 2},
        {"sub-agent's error of a terminate", 2, 4, 'I', true, 0, true, true, -3005, 0, 2},
        {"sub-agent done with an error", 0, 0, 'I', false, 0, true, false, -1234, 0, 2},
        {"sub-agent done with a warning", 0, 0, 'I', false, 0, true, false, 3107, 0, 0},
        {"done, error, no sub-agent", 0, 0, 'I', false, 0, false, false, -1234, 0, 0},
        {"done with indexes to build", 0, 0, 'I', false, 0, false, false, 0, 1, 6},
        {"done with indexes, flag", 0, 13, 'I', false, 1, false, false, 0, 1, 0},
        {"failed with indexes", 2, 0, 'I', false, 0, false, false, -1234, 1, 2},
        {"waiting", 3, 0, 'I', true, 0, true, true, 3534, 1, 3},
    };
    for (const Case& k : cases) {
        Pipeline p(Counts{});
        sqle_appcb app{};
        sqle_agent_privatecb agent{};
        agent.application = &app;
        if (k.interrupt) (void)kvtAgentInterrupt(&app);
        p.blocks.acb.ctlBits = k.bit11 ? uint64_t(1) << 11 : 0;
        SQLU_REQ_STATE req{};
        req.action = k.action;
        struct sqlca ca;
        sqloinca(&ca);
        ca.sqlcode = k.sqlcode;
        const int32_t modes[2] = {1, 1};
        SQLU_END_RESULT_CTX x{};
        x.loadMode = k.mode;
        x.lastRc = -3005;
        x.reqState = &req;
        x.agent = &agent;
        x.ca = &ca;
        x.acb = &p.blocks.acb;
        x.subAgentModes = k.subAgent ? modes : nullptr;
        x.indexesToBuild = k.indexes;
        x.flag = k.flag;
        int32_t rc = k.in;
        sqlulEndResult(&rc, &x);
        EXPECT_EQ(rc, k.out) << k.name;
    }
}

}  // namespace
