// The started/ended signal pair, with a real EDU posting it (`ctest -R EduSignals`).
#include <gtest/gtest.h>

#include <cstring>

#include "edusignals.h"
#include "kvtnumbers.h"
#include "sqloedu.h"
#include "utilqueues.h"

namespace {

// Follows a signal pair through its states, first on one thread and then between an agent and an
// EDU. Init makes the pair ready, started and ended are posted once each, and term clears it.
// Posts stay visible to later waits, while abandoning the pair makes waits return a conflict. In
// the last test a queue message decides when the EDU ends, so the running state can be checked
// without a race.
TEST(EduSignals, RunningMeansStartedAndNotEnded) {
    SQLU_EDU_SIGNALS s;
    ASSERT_EQ(sqluEduSignalsInit(&s), 0);
    EXPECT_FALSE(sqluEduIsRunning(&s));
    sqluEduPostStarted(&s);
    EXPECT_TRUE(sqluEduIsRunning(&s));
    sqluEduPostEnded(&s);
    EXPECT_FALSE(sqluEduIsRunning(&s));
    EXPECT_EQ(sqluEduWaitStarted(&s, 0), 0);
    EXPECT_EQ(sqluEduWaitEnded(&s, 0), 0);
    sqluEduSignalsTerm(&s);
    EXPECT_EQ(s.startedReady + s.endedReady, 0);
}

TEST(EduSignals, AnAbandonedPairAnswersAtOnce) {
    SQLU_EDU_SIGNALS s;
    ASSERT_EQ(sqluEduSignalsInit(&s), 0);
    sqluEduPostStarted(&s);
    sqluEduAbandon(&s);
    EXPECT_FALSE(sqluEduIsRunning(&s));
    // No time limit, and nobody posts: the answer comes at once.
    EXPECT_EQ(sqluEduWaitEnded(&s, -1), SQLO_LATCH_CONFLICT);
    // Started was posted before the pair was abandoned, yet the wait reports the conflict:
    // abandoning outweighs an earlier post.
    EXPECT_EQ(sqluEduWaitStarted(&s, -1), SQLO_LATCH_CONFLICT);
    sqluEduPostEnded(&s);  // nothing happens
    sqluEduSignalsTerm(&s);
}

TEST(EduSignals, InitTwiceKeepsAReadySignal) {
    SQLU_EDU_SIGNALS s;
    ASSERT_EQ(sqluEduSignalsInit(&s), 0);
    sqluEduPostStarted(&s);
    ASSERT_EQ(sqluEduSignalsInit(&s), 0);
    EXPECT_EQ(sqluEduWaitStarted(&s, 0), 0) << "the post survives a second init";
    // Shows that the wait above succeeded through the kept post, since the signal that was not
    // posted times out.
    EXPECT_EQ(sqluEduWaitEnded(&s, 0), SQLO_TIMED_OUT);
    sqluEduSignalsTerm(&s);
}

struct ThreadParms {
    // The EDU posts through this pointer, so the pair must outlive it.
    SQLU_EDU_SIGNALS* signals;
    char listen[SQLO_QUEUE_NAME_SIZE];
};

// A thread that posts started, waits for its agent's word, posts ended.
void threadBody(void* p, uint32_t) {
    auto* parms = static_cast<ThreadParms*>(p);
    // Posted before the queue is opened, so the agent's wait for the start does not depend on the
    // queue.
    sqluEduPostStarted(parms->signals);
    SQLO_QUE_DESC listen{};
    SQLU_QUEUE_STATS stats{};
    if (sqluOpenQueue(&listen, parms->listen, 0) == 0) {
        SQLU_END_MSG m{};
        m.head.length = sizeof m;
        (void)sqluReadMsg(&listen, &m.head, 1, -1, &stats);
        (void)sqluCloseQueue(&listen);
    }
    // Outside the if, so that it is posted even when the open fails. The agent waits for it
    // without a time limit.
    sqluEduPostEnded(parms->signals);
}

TEST(EduSignals, AnAgentSeesItsThreadComeUpAndEnd) {
    SQLU_EDU_SIGNALS s;
    ASSERT_EQ(sqluEduSignalsInit(&s), 0);
    SQLO_QUE_DESC listen{};
    ThreadParms parms{&s, {}};
    // Fills in the queue name in parms, so it has to come before the spawn.
    ASSERT_EQ(sqluCreateQueue(&listen, parms.listen), 0);
    SQLO_EDU_SPAWN_ATTRS attrs{};
    std::strcpy(attrs.name, "kvtbm.3.0");
    uint32_t id = 0;
    ASSERT_EQ(sqloSpawnEDU(threadBody, &parms, sizeof parms, &attrs, &id), 0);
    ASSERT_EQ(sqluEduWaitStarted(&s, 60000), 0);
    // Reliable here because the EDU cannot end before the message below is sent.
    EXPECT_TRUE(sqluEduIsRunning(&s));
    SQLU_CTL_MSG go{};
    SQLU_QUEUE_STATS stats{};
    ASSERT_EQ(sqluSendCtlMsg(&listen, &go.head, sqluKind::SQLU_TERMINATE_MSG, 0, 0, &stats), 0);
    EXPECT_EQ(sqluEduWaitEnded(&s, -1), 0);
    EXPECT_FALSE(sqluEduIsRunning(&s));
    // Ended is posted while the body is still running, so the join comes before the pair is taken
    // down.
    EXPECT_EQ(kvtEduJoin(id), 0);
    sqluEduSignalsTerm(&s);
    (void)sqluDestroyQueue(&listen);
}

}  // namespace
