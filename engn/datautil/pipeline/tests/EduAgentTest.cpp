// EDUs as database agents on a real harness database: the steps by the
// option bits and their progress bits, a failure at each step undoing
// exactly what was done, stand-in EDUs that become agents and end; the
// synchronisation sets left once per EDU and woken by an interrupt.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <thread>

#include "KvtEngineHarness.h"
#include "PipelineTestSupport.h"
#include "ScratchFolder.h"
#include "kvtnumbers.h"

namespace {

using pipetest::AdoptedThread;
using pipetest::LoadBlocks;
using zqtest::KvtEngineHarness;

// Longest wait for a future. Each wait_for is asserted to be ready before get() is called, so a
// waiter that is still blocked is reported as a failed assertion.
constexpr auto kBound = std::chrono::seconds(30);

class EduAgent : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // One engine serves the whole suite. The folder is made first because the harness works in
        // its path, and it is deleted last for the same reason.
        folder_ = new zqtest::ScratchFolder("eduagent");
        harness_ = new KvtEngineHarness(folder_->path());
    }
    static void TearDownTestSuite() {
        delete harness_;
        delete folder_;
    }
    // Disarms the injected step failure, so that a test that an ASSERT ends early does not make
    // the agent steps of the next test fail.
    void TearDown() override { kvtAgentFailStep(-1, 0); }

    // Runs fn on a fresh EDU thread with the harness agent as parent.
    static void onEdu(sqle_agent_privatecb* parent, const std::function<void(sqle_agent_privatecb*)>& fn) {
        // The agent is kept in the thread's static data, so each case gets a new thread that
        // starts without one. The join comes before the return: fn and parent are captured by
        // reference, and the callers count the open steps right afterwards.
        std::thread t([&] {
            AdoptedThread own;
            fn(parent);
        });
        t.join();
    }
    // Sum of the step counters. The tests compare it with a value taken beforehand instead of with
    // 0, so steps that are open before the test do not matter.
    static int openSteps() {
        int n = 0;
        for (int s = 0; s < KVT_AGENT_STEP_COUNT; ++s) n += kvtAgentStepCount(s);
        return n;
    }

    static zqtest::ScratchFolder* folder_;
    static KvtEngineHarness* harness_;
};
zqtest::ScratchFolder* EduAgent::folder_ = nullptr;
KvtEngineHarness* EduAgent::harness_ = nullptr;

TEST_F(EduAgent, TheOptionBitsChooseTheStepsAndTheTermUndoesThem) {
    ASSERT_EQ(harness_->openCode(), 0);
    // The progress word gathers one bit per step. Without options it is 0x40; the load options add
    // 0x0F and give 0x4F; the engine options add 0x30 to that and give 0x7F, and they also set the
    // relational flag.
    const struct {
        uint32_t options;
        uint32_t progress;
        uint32_t flags;
    } cases[] = {
        {SQLU_AGENT_OPTS_LOAD, 0x4F, 0},
        {SQLU_AGENT_OPTS_ENGINE, 0x7F, SQLE_AGENT_FLAG_RELATIONAL},
        {0, 0x40, 0},
    };
    const sqlca ca = harness_->run([&](sqle_agent_privatecb* parent) {
        const int before = openSteps();
        for (const auto& k : cases) {
            onEdu(parent, [&](sqle_agent_privatecb* p) {
                sqle_agent_privatecb* agent = nullptr;
                ASSERT_EQ(sqluEDUAgentInit(p, &agent, nullptr, nullptr, nullptr, nullptr, k.options), 0);
                ASSERT_NE(agent, nullptr);
                EXPECT_EQ(agent->progress, k.progress) << k.options;
                EXPECT_EQ(agent->flags & SQLE_AGENT_FLAG_RELATIONAL, k.flags);
                // This has to be checked on the EDU's own thread, because the static data belongs
                // to the thread. The termination below must clear the pointer again.
                EXPECT_EQ(sqlo_get_static_data()->agent, agent);
                EXPECT_EQ(sqlo_get_static_data()->agentWorkArea[100], 0xED);
                EXPECT_EQ(agent->database, parent->database);
                EXPECT_EQ(sqluTermLoadEDU(agent), 0);
                EXPECT_EQ(sqlo_get_static_data()->agent, nullptr);
            });
            // Read after the EDU thread was joined, so the termination has finished and each step
            // it opened must be closed again.
            EXPECT_EQ(openSteps(), before) << "steps left open by options " << k.options;
        }
    });
    EXPECT_EQ(ca.sqlcode, 0);
}

TEST_F(EduAgent, AFailureAtEachStepUndoesExactlyTheStepsDone) {
    ASSERT_EQ(harness_->openCode(), 0);
    const int32_t kMemory = SQLO_NO_MEMORY;
    const int32_t kOther = SQLO_CALL_FAILED;
    const sqlca ca = harness_->run([&](sqle_agent_privatecb* parent) {
        const int before = openSteps();
        for (int step = 0; step < KVT_AGENT_STEP_COUNT; ++step) {
            // Each step fails once for lack of memory and once for another reason. The first must
            // come out as -3011; for the second the test asks just for a negative code.
            for (int32_t code : {kMemory, kOther}) {
                kvtAgentFailStep(step, code);
                onEdu(parent, [&](sqle_agent_privatecb* p) {
                    // Fresh blocks for each failure: the sqlca starts without an earlier code, and
                    // the pool's use must be back at 0 after the failed initialisation.
                    LoadBlocks b({1, 1, 0}, false);
                    sqle_agent_privatecb* agent = nullptr;
                    // Unlike the test above, this passes the common area and a pool, so the
                    // failure code can be read from the load's sqlca and the agent record is taken
                    // from a pool whose use can be checked.
                    const int rc = sqluEDUAgentInit(p, &agent, nullptr, nullptr, &b.cacb, b.pool, SQLU_AGENT_OPTS_ENGINE);
                    EXPECT_EQ(agent, nullptr);
                    if (code == kMemory)
                        EXPECT_EQ(rc, -3011) << "step " << step;
                    else
                        EXPECT_LT(rc, 0) << "step " << step;
                    EXPECT_EQ(b.ca.sqlcode, rc) << "step " << step;
                    // sqlerrp is a field of eight characters without a terminator, so the string
                    // is built with its length.
                    EXPECT_EQ(std::string(b.ca.sqlerrp, 8), "SQLUEDUS");
                    EXPECT_EQ(sqlo_get_static_data()->agent, nullptr);
                    EXPECT_EQ(b.poolUsed(), 0u) << "the agent record went back to its pool";
                });
                // Disarmed before the next round. The count below must match for each step and
                // code, which shows that the steps done before the failing one were undone.
                kvtAgentFailStep(-1, 0);
                EXPECT_EQ(openSteps(), before) << "step " << step;
            }
        }
    });
    EXPECT_EQ(ca.sqlcode, 0);
}

TEST_F(EduAgent, StandInEdusBecomeAgentsAndEndWithTheLoad) {
    ASSERT_EQ(harness_->openCode(), 0);
    const sqlca ca = harness_->run([&](sqle_agent_privatecb* parent) {
        // Puts the default EDU entries back, so the EDUs run their own bodies and become agents.
        // The two baselines below are taken before any EDU of this load exists.
        sqlulResetEduEntries();
        const int edus = kvtEduCount();
        const int steps = openSteps();
        LoadBlocks b({2, 2, 0}, false);
        b.cacb.pAgentCB = parent;
        b.cacb.pDbCB = parent->database;
        b.acb.cpuParallelism = 2;
        b.acb.numBMsComputed = 1;
        b.options.dataBufferPages = 1;
        // The order matters: the synchronisation sets exist before the EDUs are spawned, the
        // set-up sends to queues made by the creation, and the sets are ended after the last EDU
        // is gone.
        ASSERT_EQ(sqlulInitEDUSync(&b.cacb), 0);
        ASSERT_EQ(sqlulCreateQAndEDU(&b.cacb, &b.req), 0);
        ASSERT_EQ(sqlulInitSetUp(&b.cacb, &b.req), 0);
        EXPECT_EQ(b.table.numEDUsSpawned, 6);  // two formatters, media reader, RIDder, two buffer manipulators
        EXPECT_EQ(sqlulWaitForEDUs(&b.cacb, SQLU_LOADRC_DONE), 0);
        EXPECT_EQ(kvtEduCount(), edus);
        EXPECT_EQ(openSteps(), steps) << "an EDU left an agent step open";
        // Every EDU reported its end to the agent.
        int ends = 0;
        SQLU_MSG_AREA area;
        // The agent's queue is emptied after the wait for the EDUs, when their end messages have
        // been sent. A negative result ends the loop; messages of other kinds are passed over.
        while (LoadBlocks::take(b.table.pAgentEDU->queue, &area) >= 0)
            if (area.head.kind == sqluKind::SQLU_END_OF_LOAD_MSG) ++ends;
        EXPECT_EQ(ends, 6);
        EXPECT_EQ(sqlulTermEDUSync(&b.cacb), 0);
    });
    EXPECT_EQ(ca.sqlcode, 0);
}

TEST(EduAgentSync, EachEduLeavesEachSetOnce) {
    AdoptedThread thread;
    LoadBlocks b({2, 3, 0}, false);
    b.acb.cpuParallelism = 2;
    b.acb.numBMsComputed = 1;
    ASSERT_EQ(sqlulInitEDUSync(&b.cacb), 0);
    // Two formatters and the RIDder make the 3 members of the start set; the three buffer
    // manipulators make the 3 of the balance set.
    EXPECT_EQ(sqlulSyncMembers(&b.cacb, SQLU_SYNC_FRM_START), 3u);
    EXPECT_EQ(sqlulSyncMembers(&b.cacb, SQLU_SYNC_CP), 4u);
    EXPECT_EQ(sqlulSyncMembers(&b.cacb, SQLU_SYNC_BM_BALANCE), 3u);
    EXPECT_EQ(sqlulSyncMembers(&b.cacb, SQLU_SYNC_RIDDER_FLUSH), 2u);
    // Three members of the balance set: two leave (one twice), the third passes at once.
    int32_t left1[SQLU_SYNC_COUNT] = {}, left2[SQLU_SYNC_COUNT] = {};
    // Each EDU brings its own array of sets it has left, here left2 for one and left1 for the
    // other. The get() below lets the first leave finish before the second begins.
    auto other = std::async(std::launch::async, [&] {
        AdoptedThread own;
        EXPECT_EQ(sqlulLeaveEDUSync(left2, b.acb.bmBalanceSyncSet, SQLU_SYNC_BM_BALANCE), 0);
    });
    other.get();
    EXPECT_EQ(sqlulLeaveEDUSync(left1, b.acb.bmBalanceSyncSet, SQLU_SYNC_BM_BALANCE), 0);
    // The slot in left1 is already 1, so this call must succeed without taking out another member.
    // Of 3 members 2 have left, and the single arrival below completes the set.
    EXPECT_EQ(sqlulLeaveEDUSync(left1, b.acb.bmBalanceSyncSet, SQLU_SYNC_BM_BALANCE), 0);  // left already: nothing
    EXPECT_EQ(left1[SQLU_SYNC_BM_BALANCE], 1);
    auto last = std::async(std::launch::async, [&] {
        AdoptedThread own;
        return sqloSyncUp(b.acb.bmBalanceSyncSet);
    });
    ASSERT_EQ(last.wait_for(kBound), std::future_status::ready) << "the last member waited for members that left";
    EXPECT_EQ(last.get(), 0);
    EXPECT_NE(sqlulLeaveEDUSync(left1, b.acb.bmBalanceSyncSet, 6), 0);  // "Unexpected SyncObj id"
    EXPECT_EQ(sqlulTermEDUSync(&b.cacb), 0);
}

TEST(EduAgentSync, AnInterruptWakesEveryWaiter) {
    AdoptedThread thread;
    LoadBlocks b({3, 1, 0}, false);
    b.acb.cpuParallelism = 3;
    b.acb.numBMsComputed = 1;
    ASSERT_EQ(sqlulInitEDUSync(&b.cacb), 0);
    // The start set has 3 formatters and the RIDder; three arrive and wait.
    std::vector<std::future<int>> waiters;
    // Three arrivals at a set of four are one short, so no waiter can pass before the interrupt.
    for (int i = 0; i < 3; ++i)
        waiters.push_back(std::async(std::launch::async, [&] {
            AdoptedThread own;
            return sqloSyncUp(b.acb.frmStartSync);
        }));
    for (int i = 0; i < 3; ++i)
        waiters.push_back(std::async(std::launch::async, [&] {
            AdoptedThread own;
            return sqloSyncUp(b.acb.frmEndSync);
        }));
    // Results 0 and 1 wake nobody with a failure; another result does.
    EXPECT_EQ(sqlulInterruptEDUSync(&b.cacb, -2044), 0);
    // No pause is needed before the interrupt: a thread that reaches its set late gets the same
    // code as one that was already waiting.
    for (auto& w : waiters) {
        ASSERT_EQ(w.wait_for(kBound), std::future_status::ready) << "a waiter was not woken";
        // The constant is larger than INT32_MAX and therefore unsigned; the cast turns it into the
        // negative int that sqloSyncUp returns.
        EXPECT_EQ(w.get(), int(0x800F0003));
    }
    EXPECT_EQ(sqloSyncUp(b.acb.cpSyncSet), int(0x800F0003)) << "a later arrival gets the code too";
    EXPECT_EQ(sqlulTermEDUSync(&b.cacb), 0);
    EXPECT_EQ(b.acb.frmStartSync, nullptr);
}

}  // namespace
