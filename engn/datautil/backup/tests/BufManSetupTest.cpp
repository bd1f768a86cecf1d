// A buffer manipulator's set-up, error report and tear-down
// (`ctest -R BufManSetup`) over a real queue set: what each step acquires
// is released by the tear-down, a failing queue is reported to the agent,
// and the end messages and the ended event go out as the action says.
#include <gtest/gtest.h>

#include "bufmantestenv.h"

namespace {

using bkuptest::Env;
using bkuptest::tokens;

TEST(BufManSetup, ThePoolOfARestoreManipulatorFollowsTheUtilityHeap) {
    for (auto [configured, bytes] : {std::pair{int64_t(0), uint64_t(65536)}, {16, 65536}, {17, 69632}, {32, 131072},
                                     {int64_t(0x7FFFFFFF), uint64_t(0x7FFFFFFF) * 4096}})
        EXPECT_EQ(sqlubBufManPoolSize(configured), bytes) << configured;
    Env env(65536, 1);
    ASSERT_EQ(sqlubBufManInit(&env.bm, 0), 0);
    EXPECT_TRUE(env.bm.setup.poolCreated);
    EXPECT_EQ(env.bm.poolSize, 65536u) << "no configuration read: the default";
    EXPECT_EQ(sqlubBufManTerm(&env.bm), 0);
    EXPECT_FALSE(env.bm.setup.poolCreated);
}

TEST(BufManSetup, AFailureAtTheFullBufferQueueIsReportedAndTheThreeQueuesBeforeItClosed) {
    Env env;
    std::snprintf(env.bm.fullQueue, sizeof env.bm.fullQueue, "NOSUCHQUEUE");
    EXPECT_EQ(sqlubBufManInit(&env.bm, 0), -2044);
    EXPECT_EQ(tokens(env.bm.errorRecord.ca), (std::vector<std::string>{"5"}));
    const SQLU_ERROR_MSG m = env.agentMessage();
    EXPECT_EQ(m.head.kind, uint32_t(sqluKind::SQLU_ERROR_MSG));
    EXPECT_EQ(m.head.length, 292u);
    EXPECT_EQ(m.head.action, 0);
    EXPECT_EQ(m.condition, -2044);
    EXPECT_EQ(m.ca.sqlcode, -2044);
    const SQLU_BUFMAN_SETUP s = env.bm.setup;
    EXPECT_TRUE(s.agentQueueOpen && s.listenQueueOpen && s.emptyQueueOpen);
    EXPECT_FALSE(s.fullQueueOpen || s.descriptorAllocated || s.pacingControl);
    EXPECT_EQ(sqlubBufManTerm(&env.bm), 0);
    EXPECT_FALSE(env.bm.setup.agentQueueOpen || env.bm.setup.listenQueueOpen || env.bm.setup.emptyQueueOpen);
    EXPECT_EQ(sqluEduWaitEnded(&env.bm.eduEntry->signals, 1), 0) << "the ended event is posted";
}

TEST(BufManSetup, ABackupManipulatorSetsUpAndTearsDownEveryStepItTook) {
    Env env;
    env.compress("", "level=1");
    ASSERT_EQ(sqlubBufManInit(&env.bm, 7), 0);
    const SQLU_BUFMAN_SETUP s = env.bm.setup;
    EXPECT_TRUE(s.agentQueueOpen && s.listenQueueOpen && s.emptyQueueOpen && s.fullQueueOpen);
    EXPECT_TRUE(s.descriptorAllocated && s.pacingControl && s.compressionModule && s.compressionContext);
    EXPECT_FALSE(s.poolCreated) << "a backup manipulator makes no pool";
    EXPECT_EQ(sqlubBufManTerm(&env.bm), 0);
    const uint8_t* flags = reinterpret_cast<const uint8_t*>(&env.bm.setup);
    for (size_t i = 0; i < sizeof env.bm.setup; ++i) EXPECT_EQ(flags[i], 0) << i;
    EXPECT_EQ(env.bm.compr.work, nullptr);
    EXPECT_EQ(env.agentMessage().head.kind, 0u) << "a backup manipulator sends no end message";
}

TEST(BufManSetup, EndMessagesGoOutAsTheActionAndNumberSay) {
    struct Case {
        int32_t action;
        int32_t number;
        uint32_t kind;  // 0: none
        int32_t value;
    } cases[] = {{1, 0, sqluKind::SQLU_END_OF_RESTORE_MSG, 1},
                 {1, 1, 0, 0},
                 {3, 0, sqluKind::SQLU_END_OF_COPY_MSG, 4},
                 {3, 2, sqluKind::SQLU_END_OF_COPY_MSG, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action * 10 + c.number);
        Env env(65536, c.action);
        env.bm.number = c.number;
        ASSERT_EQ(sqlubBufManInit(&env.bm, 0), 0);
        EXPECT_EQ(sqlubBufManTerm(&env.bm), 0);
        const SQLU_ERROR_MSG m = env.agentMessage();
        EXPECT_EQ(m.head.kind, c.kind);
        if (c.kind) {
            EXPECT_EQ(m.head.length, 176u);
            EXPECT_EQ(m.head.action, c.value);
            EXPECT_EQ(m.head.sender, env.bm.eduId);
        }
    }
}

TEST(BufManSetup, AnErrorReportCarriesTheValuePoolAndSqlca) {
    for (auto [action, value] : {std::pair{0, 0}, {1, 1}, {3, 4}}) {
        Env env(65536, action);
        env.openBufManQueues();
        env.bm.errorPool = 9;
        (void)sqluSetErr(1, 1, 0, &env.bm.errorRecord, -2025);
        sqlubBufManReportError(&env.bm, -2025);
        const SQLU_ERROR_MSG m = env.agentMessage();
        EXPECT_EQ(m.head.length, 292u);
        EXPECT_EQ(m.head.action, value);
        uint16_t pool = 0;
        std::memcpy(&pool, m.reserved + 4, sizeof pool);
        EXPECT_EQ(pool, 9);
        EXPECT_EQ(m.condition, -2025);
        EXPECT_EQ(m.ca.sqlcode, -2025);
        EXPECT_EQ(env.bm.state, SQLU_BM_STATE_FAILED);
    }
}

}  // namespace
