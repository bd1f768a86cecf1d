// Wait/post areas: a post before the wait, waits on the engine clock, the
// end of an area under its waiters, the area inside a caller's record, an
// IPC area between two processes, and a ping-pong stress run.
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kvtclock.h"
#include "kvtnumbers.h"
#include "logreader.h"
#include "sqloedu.h"
#include "sqlowaitpost.h"

namespace {

// Copies at most one byte less than the field holds. The structure starts zeroed, so a name that
// is too long is cut but still ends in a zero byte.
SQLO_EDU_SPAWN_ATTRS attributes(const char* name) {
    SQLO_EDU_SPAWN_ATTRS a{};
    std::strncpy(a.name, name, sizeof a.name - 1);
    return a;
}

// Waits until the EDU waits on something.
void untilWaiting(uint32_t id) {
    // Polls once a millisecond until the EDU's record names what it waits on. There is no
    // deadline, so call this only for an EDU that is sure to block.
    KVT_EDU_INFO info{};
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // A failed assertion here returns from this helper only; the calling test carries on.
        ASSERT_EQ(kvtEduGetInfo(id, &info), 0);
    } while (info.waitingOn[0] == '\0');
}

class KvtWaitPostTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::unsetenv("KVT_TIME_SCALE");
        kvtClockReset();
        ASSERT_EQ(sqloInitEDUWaitPost(&area_, 0), 0);
    }
    void TearDown() override {
        // EDUs hold a plain pointer to area_, so they must have ended before the fixture is
        // destroyed. They also go before the clock reset, since a timed wait may still depend on
        // the clock.
        kvtEduJoinAll();
        kvtClockReset();
    }
    SQLO_WAITPOST_AREA area_{};
};

// The timeout argument selects the kind of wait: 0 only looks, -1 waits without limit, and any
// other negative value, here -2, is refused. A second post replaces the code of the first, so 76
// becomes 123.
TEST_F(KvtWaitPostTest, APostBeforeTheWaitIsKeptUntilAReset) {
    int32_t code = -1;
    EXPECT_EQ(sqloWaitIPCWaitPost(&area_, &code, 0, 0), SQLO_TIMED_OUT);
    ASSERT_EQ(sqloPostIPCWaitPost(&area_, 76), 0);
    // With no limit on the wait, this call would hang if the earlier post had been lost.
    EXPECT_EQ(sqloWaitIPCWaitPost(&area_, &code, -1, 0), 0);
    EXPECT_EQ(code, 76);
    EXPECT_EQ(sqloWaitIPCWaitPost(&area_, &code, 0, 0), 0);  // a post stays
    ASSERT_EQ(sqloPostIPCWaitPost(&area_, 123), 0);
    EXPECT_EQ(sqloWaitIPCWaitPost(&area_, &code, 0, 0), 0);
    EXPECT_EQ(code, 123);
    ASSERT_EQ(sqloResetIPCWaitPost(&area_), 0);
    EXPECT_EQ(sqloWaitIPCWaitPost(&area_, &code, 0, 0), SQLO_TIMED_OUT);
    EXPECT_EQ(sqloWaitIPCWaitPost(&area_, &code, -2, 0), SQLO_CALL_FAILED);
    EXPECT_EQ(sqloTermEDUWaitPost(&area_), 0);
}

// One waiter's run: waits on the area and reports the answer and the code.
struct WaitRun {
    SQLO_WAITPOST_AREA* area;
    // The answers go out through atomics because the EDU writes them while the test thread may be
    // reading.
    std::atomic<int>* rc;
    std::atomic<int>* code;
    // In milliseconds; -1 waits without limit.
    int32_t timeout;
};

void waitAndReport(void* block, uint32_t) {
    const WaitRun run = *static_cast<WaitRun*>(block);
    // -1 is a code that no test here posts, so a wait that sets no code can be told from one that
    // delivers 0.
    int32_t code = -1;
    *run.rc = sqloWaitIPCWaitPost(run.area, &code, run.timeout, 0);
    *run.code = code;
}

TEST_F(KvtWaitPostTest, APostWakesTheWaiterWithItsCode) {
    std::atomic<int> rc{-1}, code{-1};
    WaitRun run{&area_, &rc, &code, -1};
    SQLO_EDU_SPAWN_ATTRS a = attributes("tcpprotocm");
    uint32_t id = 0;
    ASSERT_EQ(sqloSpawnEDU(waitAndReport, &run, sizeof run, &a, &id), 0);
    untilWaiting(id);
    KVT_EDU_INFO info{};
    ASSERT_EQ(kvtEduGetInfo(id, &info), 0);
    // rfind with position 0 is a prefix test; the address that follows differs from run to run.
    EXPECT_EQ(std::string(info.waitingOn).rfind("wait/post area 0x", 0), 0u) << info.waitingOn;
    // Code 0 is posted on purpose: both atomics and the waiter's local code start at -1, so a 0
    // afterwards must have come from the post.
    ASSERT_EQ(sqloPostIPCWaitPost(&area_, 0), 0);
    ASSERT_EQ(kvtEduJoin(id), 0);
    EXPECT_EQ(rc.load(), 0);
    EXPECT_EQ(code.load(), 0);
    EXPECT_EQ(sqloTermEDUWaitPost(&area_), 0);
}

// The clock is moved by hand in microseconds: the wait of 60000 ms is 60 * 1000000 units, reached
// in steps of 59 and 1 million. The first step must not come before the EDU sleeps on the clock,
// or its deadline would be counted from the later time and the second step would fall short of it.
TEST_F(KvtWaitPostTest, ATimedWaitCountsMillisecondsOfEngineTime) {
    kvtClockUseManual(0);
    std::atomic<int> rc{-1}, code{-1};
    WaitRun run{&area_, &rc, &code, 60000};
    SQLO_EDU_SPAWN_ATTRS a = attributes("kvtmed");
    uint32_t id = 0;
    ASSERT_EQ(sqloSpawnEDU(waitAndReport, &run, sizeof run, &a, &id), 0);
    while (kvtClockSleepers() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(kvtClockAdvance(59 * 1000000), 0);
    // This is real time, not engine time: it gives a waiter that woke too early the chance to
    // store its answer before the check.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(rc.load(), -1);  // a second is left
    ASSERT_EQ(kvtClockAdvance(1000000), 0);
    ASSERT_EQ(kvtEduJoin(id), 0);
    EXPECT_EQ(rc.load(), SQLO_TIMED_OUT);

    // At a scale of 1000, 20 seconds of engine time are about 20 ms.
    ASSERT_EQ(kvtClockSetScale(1000), 0);
    int32_t posted = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(sqloWaitIPCWaitPost(&area_, &posted, 20000, 0), SQLO_TIMED_OUT);
    const auto waited = std::chrono::steady_clock::now() - start;
    // One millisecond of slack is left below the expected 20. The upper limit is wide enough for a
    // loaded machine, yet far below the 20 seconds that an unscaled wait would take.
    EXPECT_GE(waited, std::chrono::milliseconds(19));
    EXPECT_LT(waited, std::chrono::seconds(2));
    EXPECT_EQ(sqloTermEDUWaitPost(&area_), 0);
}

TEST_F(KvtWaitPostTest, TheEndWakesEveryWaiterWithACode) {
    // The area lives in a heap record that is freed right after the end.
    auto record = std::make_unique<SQLO_WAITPOST_AREA>();
    ASSERT_EQ(sqloInitEDUWaitPost(record.get(), 0), 0);
    std::atomic<int> rc[4], code[4];
    std::vector<uint32_t> ids;
    for (int i = 0; i < 4; ++i) {
        // Set before the spawn, because the EDU may store its answer at any moment afterwards.
        rc[i] = -1;
        // Even waiters have a limit of ten minutes and odd ones have none, so the end has to wake
        // both kinds. The variable run dies with each iteration, so this works only if the spawn
        // gives the EDU its own copy of the block.
        WaitRun run{record.get(), &rc[i], &code[i], i % 2 ? -1 : 600000};
        SQLO_EDU_SPAWN_ATTRS a = attributes(("kvtbm" + std::to_string(i)).c_str());
        uint32_t id = 0;
        ASSERT_EQ(sqloSpawnEDU(waitAndReport, &run, sizeof run, &a, &id), 0);
        ids.push_back(id);
    }
    // All four must be blocked before the area ends. A late one would find an ended area and get
    // SQLO_CALL_FAILED instead of SQLO_LATCH_CONFLICT.
    for (uint32_t id : ids) untilWaiting(id);
    ASSERT_EQ(sqloTermEDUWaitPost(record.get()), 0);
    // The bytes of the ended area are copied out for the checks below, then the record is freed
    // before the waiters are joined. A waiter that touched the area again after waking would
    // therefore read freed memory.
    SQLO_WAITPOST_AREA ended = *record;
    record.reset();
    for (uint32_t id : ids) ASSERT_EQ(kvtEduJoin(id), 0);
    for (auto& r : rc) EXPECT_EQ(r.load(), SQLO_LATCH_CONFLICT);

    // An ended area is no area until it is set up again.
    int32_t c = 0;
    EXPECT_EQ(sqloWaitIPCWaitPost(&ended, &c, 0, 0), SQLO_CALL_FAILED);
    EXPECT_EQ(sqloPostIPCWaitPost(&ended, 1), SQLO_CALL_FAILED);
    EXPECT_EQ(sqloResetIPCWaitPost(&ended), SQLO_CALL_FAILED);
    EXPECT_EQ(sqloTermIPCWaitPost(&ended), SQLO_CALL_FAILED);
    EXPECT_EQ(sqloInitEDUWaitPost(&ended, 0), 0);
    EXPECT_EQ(sqloPostIPCWaitPost(&ended, 5), 0);
    EXPECT_EQ(sqloTermEDUWaitPost(&ended), 0);
    EXPECT_EQ(sqloTermEDUWaitPost(&area_), 0);
    EXPECT_EQ(sqloInitEDUWaitPost(nullptr, 0), SQLO_CALL_FAILED);
}

TEST_F(KvtWaitPostTest, TheAreaKeepsToItsSixteenBytesInsideTheCallersRecord) {
    // A listener's manager entry: the area at byte 12 of 196.
    unsigned char entry[196];
    // The area starts out as 0x5A bytes and not as zeros, so setting it up must not rely on
    // cleared memory.
    std::memset(entry, 0x5A, sizeof entry);
    auto* area = reinterpret_cast<SQLO_WAITPOST_AREA*>(entry + 12);
    ASSERT_EQ(sqloInitIPCWaitPost(area, 1), 0);
    ASSERT_EQ(sqloResetIPCWaitPost(area), 0);
    ASSERT_EQ(sqloPostIPCWaitPost(area, 76), 0);
    int32_t code = 0;
    ASSERT_EQ(sqloWaitIPCWaitPost(area, &code, -1, 0), 0);
    EXPECT_EQ(code, 76);
    ASSERT_EQ(sqloTermIPCWaitPost(area), 0);
    for (size_t i = 0; i < sizeof entry; ++i) {
        // The area covers bytes 12 to 27 (12 + 16 = 28); everything on either side must still hold
        // the pattern.
        if (i < 12 || i >= 28) {
            ASSERT_EQ(entry[i], 0x5A) << "byte " << i;
        }
    }
}

TEST_F(KvtWaitPostTest, AnIpcAreaInSharedMemoryWakesAnotherProcess) {
    // The mapping must be shared: with a private one, parent and child would each have their own
    // copy after the fork and the post would never reach the child.
    void* shared = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(shared, MAP_FAILED);
    auto* area = static_cast<SQLO_WAITPOST_AREA*>(shared);
    ASSERT_EQ(sqloInitIPCWaitPost(area, 1), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int32_t code = 0;
        const int rc = sqloWaitIPCWaitPost(area, &code, -1, 0);
        // _exit keeps the child from running the rest of the test program. The code travels as the
        // exit status, which carries only 8 bits, so it must be small; 99 stands for a failed
        // wait.
        _exit(rc == 0 ? code : 99);
    }
    // The pause lets the child block first. If it is slower than that, the post is kept and the
    // child still ends with 42.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(sqloPostIPCWaitPost(area, 42), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 42);
    EXPECT_EQ(sqloTermIPCWaitPost(area), 0);
    munmap(shared, 4096);
}

// Two EDUs hand a turn back and forth through two areas.
struct PingPong {
    SQLO_WAITPOST_AREA* ping;
    SQLO_WAITPOST_AREA* pong;
    std::atomic<int>* failures;
};
constexpr int kRounds = 10000;

// The ping area must be reset before the pong is posted. The other side posts its next ping as
// soon as it sees the pong, and a reset after that would wipe the new post out.
void answerPings(void* block, uint32_t) {
    PingPong run = *static_cast<PingPong*>(block);
    for (int i = 0; i < kRounds; ++i) {
        int32_t code = -1;
        // Mistakes are counted and the loop goes on, so the partner still gets its pong and does
        // not wait forever.
        if (sqloWaitIPCWaitPost(run.ping, &code, -1, 0) != 0 || code != i) ++*run.failures;
        sqloResetIPCWaitPost(run.ping);
        sqloPostIPCWaitPost(run.pong, i);
    }
}

TEST_F(KvtWaitPostTest, PingPongBetweenTwoEdusLosesNoPost) {
    SQLO_WAITPOST_AREA ping{}, pong{};
    ASSERT_EQ(sqloInitEDUWaitPost(&ping, 0), 0);
    ASSERT_EQ(sqloInitEDUWaitPost(&pong, 0), 0);
    std::atomic<int> failures{0};
    PingPong run{&ping, &pong, &failures};
    SQLO_EDU_SPAWN_ATTRS a = attributes("kvtpong");
    uint32_t id = 0;
    ASSERT_EQ(sqloSpawnEDU(answerPings, &run, sizeof run, &a, &id), 0);
    for (int i = 0; i < kRounds; ++i) {
        ASSERT_EQ(sqloPostIPCWaitPost(&ping, i), 0);
        int32_t code = -1;
        ASSERT_EQ(sqloWaitIPCWaitPost(&pong, &code, -1, 0), 0);
        ASSERT_EQ(code, i);
        // Reset before the next ping goes out; otherwise the next wait would return at once with
        // the code of this round.
        ASSERT_EQ(sqloResetIPCWaitPost(&pong), 0);
    }
    ASSERT_EQ(kvtEduJoin(id), 0);
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(sqloTermEDUWaitPost(&ping), 0);
    EXPECT_EQ(sqloTermEDUWaitPost(&pong), 0);
    EXPECT_EQ(sqloTermEDUWaitPost(&area_), 0);
}

}  // namespace
