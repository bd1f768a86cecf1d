// The communication entry list and the interruptible socket read.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "boundedwait.h"
#include "kvtnumbers.h"
#include "sqlcc.h"
#include "sqlosock.h"

namespace {

// Checks a list of sockets kept per number and kind, and a socket read that another thread can end
// through an event. The list outlives a single test, so its tests take the count first, compare
// against it and remove whatever they added. The read tests get a fresh socket pair and an open
// read record from their fixture: one end is read, the other written or closed, and the record
// links the reader with whoever interrupts it.
TEST(CommEntryList, EntriesAreAddedGivenTheirAgentAndRemoved) {
    ASSERT_EQ(sqlccInitEntryList(), 0);
    ASSERT_EQ(sqlccInitEntryList(), 0);
    const int before = sqlccEntryCount();
    int handleA = 0, handleB = 0;
    EXPECT_EQ(sqlccAddEntry(900001, SQLCC_ENTRY_SOCKET, nullptr), 0);
    EXPECT_EQ(sqlccEntryHandle(900001, SQLCC_ENTRY_SOCKET), nullptr);
    EXPECT_EQ(sqlccSetEntryAgent(900001, SQLCC_ENTRY_SOCKET, &handleA), 0);
    EXPECT_EQ(sqlccEntryHandle(900001, SQLCC_ENTRY_SOCKET), &handleA);
    EXPECT_EQ(sqlccAddEntry(900001, SQLCC_ENTRY_SOCKET, &handleB), 0);  // registered again: the new handle
    EXPECT_EQ(sqlccEntryHandle(900001, SQLCC_ENTRY_SOCKET), &handleB);
    EXPECT_EQ(sqlccSetEntryAgent(900002, SQLCC_ENTRY_SOCKET, &handleA), 0);  // registers a new socket
    // Three calls registered something, but the second add of 900001 only replaced its handle, so
    // the count grows by two.
    EXPECT_EQ(sqlccEntryCount(), before + 2);
    EXPECT_EQ(sqlccRemEntry(900001, SQLCC_ENTRY_SOCKET), 0);
    EXPECT_EQ(sqlccRemEntry(900001, SQLCC_ENTRY_SOCKET), SQLO_NOT_FOUND);
    EXPECT_EQ(sqlccRemEntry(900002, 2), SQLO_NOT_FOUND);  // another kind
    EXPECT_EQ(sqlccRemEntry(900002, SQLCC_ENTRY_SOCKET), 0);
    EXPECT_EQ(sqlccEntryCount(), before);
}

TEST(CommEntryList, ThreadsRegisterAndRemoveAtOnce) {
    const int before = sqlccEntryCount();
    std::vector<std::thread> threads;
    // Static, so the threads can use it without a capture and its address stays valid as long as
    // an entry holds it.
    static int agent = 0;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 500; ++i) {
                // Each thread has its own range, thread 3 for instance 803000 to 803499, so the
                // threads compete for the list but never for an entry.
                const int socket = 800000 + t * 1000 + i;
                sqlccAddEntry(socket, SQLCC_ENTRY_SOCKET, nullptr);
                sqlccSetEntryAgent(socket, SQLCC_ENTRY_SOCKET, &agent);
                // Odd numbers go again at once, which leaves 250 of the 500 per thread and 2000 in
                // all.
                if (i % 2) sqlccRemEntry(socket, SQLCC_ENTRY_SOCKET);
            }
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(sqlccEntryCount(), before + 8 * 250);
    for (int t = 0; t < 8; ++t)
        for (int i = 0; i < 500; i += 2) EXPECT_EQ(sqlccRemEntry(800000 + t * 1000 + i, SQLCC_ENTRY_SOCKET), 0);
    EXPECT_EQ(sqlccEntryCount(), before);
}

class CommReadInterrupt : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends_), 0);
        ASSERT_EQ(sqloOpenReadRecord(&record_), 0);
        ASSERT_GT(record_.event, 0);
    }
    void TearDown() override {
        sqloCloseReadRecord(&record_);
        EXPECT_EQ(record_.event, -1);
        // A test that closes an end itself sets it to -1, so this close cannot hit a descriptor
        // number that was reused meanwhile.
        close(ends_[0]);
        close(ends_[1]);
    }
    int ends_[2] = {-1, -1};
    SQLO_READ_RECORD record_{};
};

TEST_F(CommReadInterrupt, DataIsReadAndTheEventEndsAWait) {
    char buffer[16];
    ASSERT_EQ(write(ends_[1], "abc", 3), 3);
    EXPECT_EQ(sqloReadFileInterrupt(ends_[0], buffer, sizeof buffer, &record_, -1), 3);
    // A waiting read ends when another thread sets the event.
    int result = 0, error = 0;
    std::atomic<bool> started{false};
    zqtest::BoundedThread reader([&] {
        started = true;
        result = sqloReadFileInterrupt(ends_[0], buffer, sizeof buffer, &record_, -1);
        // errno belongs to the thread, so the reader has to copy it before it ends.
        error = errno;
    });
    ASSERT_TRUE(zqtest::waitUntil([&] { return started.load(); }, "the reader"));
    // The flag only shows that the thread runs; the pause gives it time to block in the read.
    usleep(20000);
    EXPECT_EQ(sqloInterruptRead(&record_), 0);
    reader.join("the interrupted read");
    EXPECT_EQ(result, -1);
    EXPECT_EQ(error, EINTR);
    // The event was reset: the next read waits for data again.
    EXPECT_EQ(sqloReadFileInterrupt(ends_[0], buffer, sizeof buffer, &record_, 20), -1);
    // Running into the time limit instead of EINTR proves that the first interrupt was used up.
    EXPECT_EQ(errno, ETIMEDOUT);
}

TEST_F(CommReadInterrupt, AnEventSetBeforeTheReadIsNotLost) {
    char buffer[16];
    EXPECT_EQ(sqloInterruptRead(&record_), 0);
    // No data and no time limit: only the event set earlier can end this read.
    EXPECT_EQ(sqloReadFileInterrupt(ends_[0], buffer, sizeof buffer, &record_, -1), -1);
    EXPECT_EQ(errno, EINTR);
    // A closed partner reads as 0; bad arguments are refused.
    close(ends_[1]);
    ends_[1] = -1;
    EXPECT_EQ(sqloReadFileInterrupt(ends_[0], buffer, sizeof buffer, &record_, -1), 0);
    EXPECT_EQ(sqloReadFileInterrupt(ends_[0], buffer, -1, &record_, -1), -1);
    EXPECT_EQ(errno, EINVAL);
    SQLO_READ_RECORD none{};
    EXPECT_EQ(sqloReadFileInterrupt(ends_[0], buffer, sizeof buffer, &none, -1), -1);
    EXPECT_EQ(sqloInterruptRead(&none), SQLO_CALL_FAILED);
}

TEST_F(CommReadInterrupt, ANonBlockingSocketDoesNotWait) {
    char buffer[16];
    fcntl(ends_[0], F_SETFL, fcntl(ends_[0], F_GETFL) | O_NONBLOCK);
    EXPECT_EQ(sqloReadFileInterrupt(ends_[0], buffer, sizeof buffer, &record_, -1), -1);
    EXPECT_EQ(errno, EAGAIN);
}

}  // namespace
