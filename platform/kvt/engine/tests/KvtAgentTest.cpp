// Database agents: the set-up steps and their ends (each failing in turn),
// the static data of the agent's thread, interrupt, force and the callback
// chain, the alternate Unicode environment, the hook table's exports
// handed to the managers, and the panic.
#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <optional>

#include "KvtEngineHarness.h"
#include "ScratchFolder.h"
#include "boundedwait.h"
#include "kvtfault.h"
#include "kvtinterrupt.h"
#include "kvtnumbers.h"
#include "sqldbmap.h"
#include "sqlt.h"

namespace {

class KvtAgentTest : public ::testing::Test {
protected:
    void SetUp() override {
        kvtFaultReset();
        kvtAgentFailStep(-1, 0);
        sqltSetDiagPath(scratch_.path().c_str());
        harness_ = std::make_unique<zqtest::KvtEngineHarness>(scratch_.file("db"));
        ASSERT_EQ(harness_->openCode(), 0);
    }
    void TearDown() override {
        harness_.reset();
        kvtAgentFailStep(-1, 0);
        kvtFaultReset();
        sqltSetDiagPath(nullptr);
    }
    static int openSteps() {
        int open = 0;
        for (int step = 0; step < KVT_AGENT_STEP_COUNT; ++step) open += kvtAgentStepCount(step);
        return open;
    }

    zqtest::ScratchFolder scratch_{"kvtagent"};
    std::unique_ptr<zqtest::KvtEngineHarness> harness_;
};

TEST_F(KvtAgentTest, AgentHasEveryStepAndItsThreadNamesIt) {
    const sqlca ca = harness_->run([&](sqle_agent_privatecb* agent) {
        SQLO_STATIC_DATA* sd = sqlo_get_static_data();
        ASSERT_NE(sd, nullptr);
        EXPECT_EQ(sd->agent, agent);
        EXPECT_EQ(kvtAgentOfThread(), agent);
        EXPECT_EQ(sd->agentWorkArea[0], 0xED);
        EXPECT_EQ(sd->agentWorkArea[sizeof sd->agentWorkArea - 1], 0xED);
        EXPECT_STREQ(sd->applicationId, "*LOCAL.HARN0000");
        EXPECT_EQ(agent->progress, 0x7Fu);
        EXPECT_EQ(agent->statement, -1);
        EXPECT_EQ(agent->database, &harness_->database());
        EXPECT_EQ(agent->application, &harness_->application());
        ASSERT_NE(agent->transaction, nullptr);
        EXPECT_EQ(agent->uc.ca, &agent->ca);
        EXPECT_NE(agent->flags & SQLE_AGENT_FLAG_RELATIONAL, 0u);
        EXPECT_EQ(openSteps(), KVT_AGENT_STEP_COUNT);
        char authid[129];
        EXPECT_EQ(sqlex_get_current_authid(agent, authid), 0);
        EXPECT_STREQ(authid, "KVTOWNER");
        EXPECT_EQ(sqleqint2(agent), 0);
        EXPECT_EQ(sqleqfrc(agent), 0);
    });
    EXPECT_EQ(ca.sqlcode, 0);
    EXPECT_EQ(openSteps(), 0);
    // The thread keeps its static data but names no agent any more.
    harness_->run([](sqle_agent_privatecb*) {});
    EXPECT_EQ(openSteps(), 0);
}

TEST_F(KvtAgentTest, EachFailingStepLeavesEveryCompletedStepUndone) {
    struct Case {
        int32_t code;
        int32_t sqlcode;
    };
    for (const Case c : {Case{SQLO_CALL_FAILED, -901}, Case{SQLO_NO_MEMORY, -3011}}) {
        for (int step = 0; step < KVT_AGENT_STEP_COUNT; ++step) {
            kvtAgentFailStep(step, c.code);
            bool ran = false;
            const sqlca ca = harness_->run([&](sqle_agent_privatecb*) { ran = true; });
            EXPECT_FALSE(ran) << "step " << step;
            EXPECT_EQ(ca.sqlcode, c.sqlcode) << "step " << step;
            for (int s = 0; s < KVT_AGENT_STEP_COUNT; ++s) EXPECT_EQ(kvtAgentStepCount(s), 0) << step << "/" << s;
            // The thread is free for the next agent.
            EXPECT_EQ(harness_->run([](sqle_agent_privatecb*) {}).sqlcode, 0) << "step " << step;
        }
    }
}

TEST_F(KvtAgentTest, SecondAgentOnOneThreadIsRefused) {
    harness_->run([&](sqle_agent_privatecb*) {
        sqle_agent_privatecb* second = nullptr;
        EXPECT_EQ(kvtAgentCreate(&harness_->database(), &harness_->application(), &second), SQLO_CALL_FAILED);
        EXPECT_EQ(second, nullptr);
    });
    EXPECT_EQ(openSteps(), 0);
}

TEST_F(KvtAgentTest, AgentAllocationFailureIsNoMemory) {
    kvtFaultFailAllocation(1, nullptr, sizeof(sqle_agent_privatecb));
    EXPECT_EQ(harness_->run([](sqle_agent_privatecb*) {}).sqlcode, -3011);
    EXPECT_EQ(openSteps(), 0);
}

TEST_F(KvtAgentTest, DatabaseIsNotClosedUnderItsAgents) {
    harness_->run([&](sqle_agent_privatecb*) {
        EXPECT_EQ(kvtDatabaseClose(&harness_->database()), SQLO_SHARING_VIOLATION);
    });
}

TEST_F(KvtAgentTest, AlternateUnicodeEnvironmentIsMadeOnceOnFirstUse) {
    harness_->run([](sqle_agent_privatecb* agent) {
        EXPECT_EQ(agent->altUnicodeNls, nullptr);
        ASSERT_EQ(sqlrxiniAltUnicode(agent), 0);
        SQLRXNLS* made = agent->altUnicodeNls;
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->codepage, 1208u);
        EXPECT_EQ(sqlrxiniAltUnicode(agent), 0);
        EXPECT_EQ(agent->altUnicodeNls, made);
        EXPECT_EQ(agent->nls, &agent->database->nls);
    });
}

// An agent blocked in a wait is woken by the interrupt of its application
// and finds the mark; a force marks the agent itself.
TEST_F(KvtAgentTest, InterruptAndForceWakeABlockedAgent) {
    struct Case {
        int (*send)(sqle_appcb*);
        int (*test)(sqle_agent_privatecb*);
    };
    for (const Case c : {Case{kvtAgentInterrupt, sqleqint2}, Case{kvtAgentForce, sqleqfrc}}) {
        std::atomic<bool> waiting{false};
        int seen = 0;
        zqtest::BoundedThread waiter([&] {
            harness_->run([&](sqle_agent_privatecb* agent) {
                int fds[2];
                ASSERT_EQ(pipe(fds), 0);
                kvtInterruptHold();
                waiting = true;
                while (!c.test(agent)) kvtInterruptibleWait(fds[0], POLLIN, 0);
                seen = c.test(agent);
                close(fds[0]);
                close(fds[1]);
            });
        });
        ASSERT_TRUE(zqtest::waitUntil([&] { return waiting.load(); }, "the agent's wait"));
        EXPECT_EQ(c.send(&harness_->application()), 1);
        waiter.join("the woken agent");
        EXPECT_EQ(seen, 1);
    }
}

// The application's callback chain runs once when its request is torn
// down by an interrupt, and not at an ordinary end.
TEST_F(KvtAgentTest, CallbackChainRunsOnceWhenTheRequestIsTornDown) {
    static std::atomic<int> calls{0};
    calls = 0;
    SQLE_CALLBACK_RECORD record{};
    record.function = [](SQLE_CALLBACK_RECORD*) {
        ++calls;
        return 0;
    };
    const auto headIsGone = [](sqle_agent_privatecb*) { EXPECT_EQ(sqlo_get_static_data()->callbackChainHead, nullptr); };
    harness_->run([&](sqle_agent_privatecb*) { sqlo_get_static_data()->callbackChainHead = &record; });
    EXPECT_EQ(calls, 0);
    harness_->run(headIsGone);
    harness_->run([&](sqle_agent_privatecb*) {
        sqlo_get_static_data()->callbackChainHead = &record;
        kvtAgentInterrupt(&harness_->application());
    });
    EXPECT_EQ(calls, 1);
    harness_->run(headIsGone);
}

// The death test's child runs this test afresh: it makes nothing of its
// own (an abort would leave it behind) and works in the first one's folder.
int initBlockOfTest(SQLD_TCB*, SQLB_GLOBALS*, SQLP_LSN*, uint32_t, int) { return 0; }
int setFullBitOfTest(void*, SQLD_TCB*, void*, uint32_t) { return 0; }

// The hook table hands its exports to the managers' slots: the MDC block
// map's here (an export the table lacks leaves its slot empty), and a table
// registered empty empties them.
TEST(KvtAgentHooks, RegisteredExportsReachTheManagersSlots) {
    KVT_DATAUTIL_HOOKS hooks{};
    hooks.sqluMDCInitBlock = reinterpret_cast<void*>(&initBlockOfTest);
    hooks.sqluMDCSetFullBit = reinterpret_cast<void*>(&setFullBitOfTest);
    kvtDatautilRegister(&hooks);
    KVT_BLOCKMAP_LOAD_CALLBACKS slots{};
    kvtBlockMapLoadCallbacks(&slots);
    EXPECT_EQ(slots.initBlock, &initBlockOfTest);
    EXPECT_EQ(slots.setFullBit, &setFullBitOfTest);
    EXPECT_EQ(slots.modifyBlockMap, nullptr);
    kvtDatautilRegister(nullptr);
    kvtBlockMapLoadCallbacks(&slots);
    EXPECT_EQ(slots.initBlock, nullptr);
    EXPECT_EQ(slots.setFullBit, nullptr);
}

TEST(KvtAgentPanicDeathTest, PanicEndsTheProcessWithOneSevereEntry) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr const char* kFolder = "KVTAGENT_PANIC_FOLDER";
    std::optional<zqtest::ScratchFolder> own;
    if (!getenv(kFolder)) {
        own.emplace("kvtagentpanic");
        setenv(kFolder, own->path().c_str(), 1);
    }
    const std::string folder = getenv(kFolder);
    EXPECT_DEATH(
        {
            sqltSetDiagPath(folder.c_str());
            zqtest::KvtEngineHarness harness(folder + "/db");
            harness.run([](sqle_agent_privatecb*) { sqle_panic("stale app cb!"); });
        },
        "");
    unsetenv(kFolder);
    std::ifstream in(folder + "/kvtdiag.log", std::ios::binary);
    const std::string log{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const size_t at = log.find("Engine panic: stale app cb!");
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find("Engine panic", at + 1), std::string::npos);
    EXPECT_NE(log.find("kvtharness", at), std::string::npos) << "the thread's dump";
    EXPECT_NE(log.rfind("Severe", at), std::string::npos);
}

}  // namespace
