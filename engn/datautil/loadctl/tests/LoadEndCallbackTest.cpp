// The load's callback record when the application's request is torn down:
// a forced application's agent ends (the engine runs the chain), the load
// learns it was forced, its array input is marked ended, the route-in ends
// it and frees what it kept, and the application's own callback still runs,
// once, with its own record.
#include <gtest/gtest.h>

#include <memory>

#include "ArrayLoadFixture.h"
#include "DatautilTestSupport.h"
#include "KvtEngineHarness.h"
#include "ScratchFolder.h"

namespace {

using loadtest::AppCallback;
using loadtest::ArrayLoad;

class LoadCallbacksArrayEnd : public ::testing::Test {
protected:
    void SetUp() override { harness_ = std::make_unique<zqtest::KvtEngineHarness>(scratch_.folder("db")); }
    void TearDown() override {
        harness_->run([](sqle_agent_privatecb*) { ArrayLoad::detach(); });
        harness_.reset();
    }
    zqtest::ScratchFolder scratch_{"arrayend"};
    std::unique_ptr<zqtest::KvtEngineHarness> harness_;
};

TEST_F(LoadCallbacksArrayEnd, AForcedApplicationEndsTheLoadAndRunsItsOwnCallback) {
    datautiltest::DiagCapture diag;
    ArrayLoad load;
    SQLE_CALLBACK_RECORD* chained = nullptr;
    harness_->run([&](sqle_agent_privatecb* agent) {
        load.start(agent);
        chained = load.cb.arrayCallback;
        ASSERT_NE(chained, nullptr);
        EXPECT_EQ(chained->next, &load.app.record);
        EXPECT_EQ(chained->words[0], 100u) << "the first words come from the record it is chained in front of";
        EXPECT_EQ(chained->words[4], 104u);
        EXPECT_EQ(chained->words[SQLU_LOADCB_WORD_INTERNAL], 0u);
        EXPECT_GT(load.held(), 0u);
        // The application is forced: the agent's end runs the chain.
        EXPECT_EQ(kvtAgentForce(&harness_->application()), 1) << "its one agent";
    });
    EXPECT_EQ(AppCallback::calls, 1);
    EXPECT_EQ(AppCallback::seen, &load.app.record) << "the next function gets its own record";
    EXPECT_EQ(load.remote.requestStatus, SQLU_REMLD_ENDED);
    EXPECT_EQ(load.held(), 0u) << "the descriptor and its pool are freed";
    EXPECT_EQ(load.cb.arrayCallback, nullptr);
    EXPECT_EQ(load.cb.savedRequest, nullptr);
    EXPECT_EQ(load.cb.arrayContinues, 0);
    // The driver ended the load with the sqlca the callback set.
    EXPECT_NE(diag.all().find("Load not run: sqlcode -1224"), std::string::npos) << diag.all();
}

TEST_F(LoadCallbacksArrayEnd, WithoutALoadTheCallbackOnlyPassesTheCallOn) {
    AppCallback app;
    SQLE_CALLBACK_RECORD mine{};
    mine.next = &app.record;
    mine.function = sqluLoadAPIEndCallback;
    harness_->run([&](sqle_agent_privatecb*) {
        ArrayLoad::detach();
        EXPECT_EQ(sqluLoadAPIEndCallback(&mine), 7);
        mine.next = nullptr;
        EXPECT_EQ(sqluLoadAPIEndCallback(&mine), 0) << "the last record of the chain";
    });
    EXPECT_EQ(AppCallback::calls, 1);
}

}  // namespace
