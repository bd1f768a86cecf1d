// Named locks: two processes and two locks of one process kept apart on a
// file that is renamed and re-created under the lock, the time limit on the
// engine clock, and the refusals.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "ScratchFolder.h"
#include "kvtchildrun.h"
#include "kvtclock.h"
#include "kvtinterrupt.h"
#include "kvtnumbers.h"
#include "sqlonlck.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class KvtNamedLockTest : public ::testing::Test {
protected:
    void TearDown() override { kvtClockReset(); }

    zqtest::ScratchFolder folder_{"kvtnlck"};
};

// Two processes append 1,000 lines each to "kvtrhist.asc" under its named
// lock, while one renames the file away and re-creates it after every tenth
// of its appends. Every line lands once in one of the files.
TEST_F(KvtNamedLockTest, TwoProcessesLoseNoLineWhileTheFileIsRenamedAway) {
    kvttest::ChildRun children;
    const std::string file = (children.folder().path() / "kvtrhist.asc").string();
    pid_t renamer = children.start({"nlckappend", file, "a", "1000", "1"});
    pid_t writer = children.start({"nlckappend", file, "b", "1000", "0"});
    ASSERT_EQ(kvttest::ChildRun::wait(renamer), 0);
    ASSERT_EQ(kvttest::ChildRun::wait(writer), 0);

    std::multiset<std::string> lines;
    for (const fs::directory_entry& entry : fs::directory_iterator(children.folder().path())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("kvtrhist.asc", 0) != 0 || name == "kvtrhist.asc.lck") continue;
        std::ifstream in(entry.path());
        for (std::string line; std::getline(in, line);) lines.insert(line);
    }
    EXPECT_EQ(lines.size(), 2000u);
    for (const char* tag : {"a", "b"})
        for (int i = 1; i <= 1000; ++i) EXPECT_EQ(lines.count(std::string(tag) + " " + std::to_string(i)), 1u);
    EXPECT_TRUE(fs::exists(children.folder().path() / "kvtrhist.asc.lck"));
}

TEST_F(KvtNamedLockTest, TwoLocksOfOneProcessExcludeEachOther) {
    const std::string name = folder_.file("kvtrhist.asc");
    SQLO_NLCK first, second;
    ASSERT_EQ(sqloNLCKInit(&first, name.c_str()), 0);
    ASSERT_EQ(sqloNLCKInit(&second, name.c_str()), 0);
    ASSERT_EQ(sqloNLCKLock(&first, SQLO_NLCK_NO_LIMIT), 0);
    EXPECT_EQ(sqloNLCKLock(&second, SQLO_NLCK_NO_WAIT), SQLO_TIMED_OUT);
    // The lock sits on its own file; the named file is neither made nor touched.
    EXPECT_TRUE(fs::exists(name + ".lck"));
    EXPECT_FALSE(fs::exists(name));

    std::atomic<int> result{-1};
    std::thread waiter([&] { result = sqloNLCKLock(&second, SQLO_NLCK_NO_LIMIT); });
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(result.load(), -1);
    EXPECT_EQ(sqloNLCKUnlock(&first), 0);
    waiter.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_EQ(sqloNLCKTerm(&second), 0);  // gives the lock back
    EXPECT_EQ(sqloNLCKLock(&first, SQLO_NLCK_NO_WAIT), 0);
    EXPECT_EQ(sqloNLCKTerm(&first), 0);
}

// A time limit runs on the engine clock: under the manual clock the wait
// ends when the clock is moved past it, not before.
TEST_F(KvtNamedLockTest, ATimeLimitRunsOnTheEngineClock) {
    const std::string name = folder_.file("history");
    SQLO_NLCK holder, waiter;
    ASSERT_EQ(sqloNLCKInit(&holder, name.c_str()), 0);
    ASSERT_EQ(sqloNLCKInit(&waiter, name.c_str()), 0);
    ASSERT_EQ(sqloNLCKLock(&holder, SQLO_NLCK_NO_LIMIT), 0);
    kvtClockUseManual(0);
    std::atomic<int> result{-1};
    std::thread timed([&] { result = sqloNLCKLock(&waiter, 500); });
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(result.load(), -1);
    ASSERT_EQ(kvtClockAdvance(499'000), 0);
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(result.load(), -1);
    ASSERT_EQ(kvtClockAdvance(2'000), 0);
    timed.join();
    EXPECT_EQ(result.load(), SQLO_TIMED_OUT);

    // Given back within the limit, the lock is taken.
    std::thread patient([&] { result = sqloNLCKLock(&waiter, 500); });
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(sqloNLCKUnlock(&holder), 0);
    patient.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_EQ(sqloNLCKTerm(&waiter), 0);
    EXPECT_EQ(sqloNLCKTerm(&holder), 0);
}

TEST_F(KvtNamedLockTest, NamesTakeBackslashesAsSeparators) {
    fs::create_directories(folder_.path() / "db");
    std::string name = folder_.path().string() + "\\db\\kvtrhist.asc";
    SQLO_NLCK lock;
    ASSERT_EQ(sqloNLCKInit(&lock, name.c_str()), 0);
    ASSERT_EQ(sqloNLCKLock(&lock, SQLO_NLCK_NO_WAIT), 0);
    EXPECT_TRUE(fs::exists(folder_.path() / "db" / "kvtrhist.asc.lck"));
    EXPECT_EQ(sqloNLCKTerm(&lock), 0);
}

TEST_F(KvtNamedLockTest, WhatIsRefused) {
    SQLO_NLCK lock;
    EXPECT_EQ(sqloNLCKInit(&lock, nullptr), SQLO_CALL_FAILED);
    EXPECT_EQ(sqloNLCKInit(&lock, ""), SQLO_CALL_FAILED);
    EXPECT_EQ(sqloNLCKInit(nullptr, "x"), SQLO_CALL_FAILED);
    EXPECT_EQ(sqloNLCKInit(&lock, folder_.file("missing/kvtrhist.asc").c_str()), SQLO_PATH_NOT_FOUND);
    EXPECT_EQ(sqloNLCKInit(&lock, (folder_.path().string() + "/" + std::string(SQLO_NLCK_NAME_MAX, 'n')).c_str()),
              SQLO_AREA_TOO_SMALL);

    ASSERT_EQ(sqloNLCKInit(&lock, folder_.file("f").c_str()), 0);
    EXPECT_EQ(sqloNLCKUnlock(&lock), SQLO_CALL_FAILED);  // not held
    EXPECT_EQ(sqloNLCKLock(&lock, -2), SQLO_CALL_FAILED);
    ASSERT_EQ(sqloNLCKLock(&lock, SQLO_NLCK_NO_WAIT), 0);
    EXPECT_EQ(sqloNLCKLock(&lock, SQLO_NLCK_NO_WAIT), SQLO_CALL_FAILED);  // held by this lock already
    EXPECT_EQ(sqloNLCKTerm(&lock), 0);
    EXPECT_EQ(sqloNLCKLock(&lock, SQLO_NLCK_NO_WAIT), SQLO_CALL_FAILED);  // ended
    EXPECT_EQ(sqloNLCKTerm(&lock), SQLO_CALL_FAILED);

    // A link planted where the lock file goes is not followed.
    fs::create_symlink(folder_.file("elsewhere"), folder_.file("planted.lck"));
    ASSERT_EQ(sqloNLCKInit(&lock, folder_.file("planted").c_str()), 0);
    EXPECT_EQ(sqloNLCKLock(&lock, SQLO_NLCK_NO_WAIT), SQLO_ACCESS_DENIED);
    EXPECT_FALSE(fs::exists(folder_.file("elsewhere")));
    EXPECT_EQ(sqloNLCKTerm(&lock), 0);
}

// The interrupt of a blocked system call does not end a wait for the lock.
TEST_F(KvtNamedLockTest, TheSystemCallInterruptDoesNotEndAWait) {
    const std::string name = folder_.file("f");
    SQLO_NLCK holder, waiter;
    ASSERT_EQ(sqloNLCKInit(&holder, name.c_str()), 0);
    ASSERT_EQ(sqloNLCKInit(&waiter, name.c_str()), 0);
    ASSERT_EQ(sqloNLCKLock(&holder, SQLO_NLCK_NO_LIMIT), 0);
    std::atomic<int> result{-1};
    std::thread blocked([&] { result = sqloNLCKLock(&waiter, SQLO_NLCK_NO_LIMIT); });
    std::this_thread::sleep_for(30ms);
    ASSERT_EQ(kvtInterruptThread(blocked.native_handle()), 0);
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(result.load(), -1);
    EXPECT_EQ(sqloNLCKTerm(&holder), 0);
    blocked.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_EQ(sqloNLCKTerm(&waiter), 0);
}

}  // namespace
