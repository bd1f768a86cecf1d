// The sync_ wrappers of the metadata classes: the plain call runs under
// the metadata lock and only under it, the lock goes back on every way out
// and only when it was taken, and each form reports a lock failure as its
// report says.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "DIRBase.h"
#include "ZQabsMutexSemaphore.h"
#include "failingmutex.h"
#include "zqcodes.h"

namespace {

std::string text(const ZQSTRING& s) { return s.toAscii(); }

// The sync_ wrappers hold the metadata lock around the plain call.
class SyncWrapper : public ::testing::Test {
protected:
    // Whether another thread takes the lock (waiting up to ten seconds).
    static bool lockIsFree() {
        auto taken = std::make_shared<std::promise<void>>();
        std::future<void> done = taken->get_future();
        std::thread([taken] {
            if (DIRBase::semaphore->Acquire() == 0) {
                EXPECT_EQ(DIRBase::semaphore->Release(), 0);
                taken->set_value();
            }
        }).detach();
        return done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    }
};

TEST_F(SyncWrapper, ResultOfThePlainCallUnderTheLock) {
    std::atomic<bool> callEnded{false}, takenDuringCall{false};
    std::thread other;
    ZQRC rc = DIRBase::sync("T::sync_f", [&] {
        // Another thread waits for the lock until the wrapper gives it back.
        other = std::thread([&] {
            EXPECT_EQ(DIRBase::semaphore->Acquire(), 0);
            takenDuringCall = !callEnded;
            EXPECT_EQ(DIRBase::semaphore->Release(), 0);
        });
        // The lock is recursive: a wrapper inside a wrapper does not block.
        ZQRC inner = DIRBase::sync("T::sync_g", [] { return ZQRC(7); });
        callEnded = true;
        return inner;
    });
    other.join();
    EXPECT_EQ(rc, 7);
    EXPECT_FALSE(takenDuringCall);
    EXPECT_TRUE(lockIsFree());
}

TEST_F(SyncWrapper, AFailedReleaseReplacesTheResult) {
    // The plain call gives the lock back itself, so the wrapper's release fails.
    ZQRC rc = DIRBase::sync("T::sync_f", [] {
        EXPECT_EQ(DIRBase::semaphore->Release(), 0);
        return ZQRC();
    });
    EXPECT_NE(rc, 0);
    EXPECT_NE(text(rc.GetComment()).find("T::sync_f - Release"), std::string::npos);

    ZQRC caller;
    const int result = DIRBase::sync("T::sync_h", caller, [] {
        EXPECT_EQ(DIRBase::semaphore->Release(), 0);
        return 5;
    });
    EXPECT_EQ(result, 5);  // the method's result stands; the lock's failure is in rc
    EXPECT_NE(caller, 0);
    EXPECT_NE(text(caller.GetComment()).find("T::sync_h - Release"), std::string::npos);
    EXPECT_TRUE(lockIsFree());
}

// A class whose release comment reads otherwise names its own text.
TEST_F(SyncWrapper, AWrapperMayNameItsReleaseText) {
    const DIRBase::SyncName twoBlanks{"T::sync_f", "  - Release"};
    ZQRC rc = DIRBase::sync(twoBlanks, [] {
        EXPECT_EQ(DIRBase::semaphore->Release(), 0);
        return ZQRC();
    });
    EXPECT_NE(text(rc.GetComment()).find("T::sync_f  - Release"), std::string::npos);
    ZQRC caller;
    (void)DIRBase::sync(twoBlanks, caller, [] {
        EXPECT_EQ(DIRBase::semaphore->Release(), 0);
        return 5;
    });
    EXPECT_NE(text(caller.GetComment()).find("T::sync_f  - Release"), std::string::npos);
    EXPECT_TRUE(lockIsFree());
}

TEST_F(SyncWrapper, ALockIsNotLeftHeldWhenThePlainCallThrows) {
    EXPECT_THROW(DIRBase::sync("T::sync_f", []() -> ZQRC { throw ZQRC(99); }), ZQRC);
    EXPECT_TRUE(lockIsFree());
    ZQRC rc;
    EXPECT_THROW(DIRBase::sync("T::sync_g", rc, []() -> int { throw ZQRC(99); }), ZQRC);
    EXPECT_TRUE(lockIsFree());
    EXPECT_THROW(DIRBase::syncQuiet([]() -> int { throw ZQRC(99); }), ZQRC);
    EXPECT_TRUE(lockIsFree());
    int calls = 0;
    DIRBase::syncQuiet([&] { ++calls; });
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(lockIsFree());
}

// The metadata lock replaced, for one test, by a mutex of a factory whose
// mutexes fail.
class DirBaseSyncWithoutLock : public ::testing::Test {
protected:
    DirBaseSyncWithoutLock() : failing(factory.CreateMutexSemaphore(ZQSTRING())) {
        factory.failing = true;
        std::swap(DIRBase::semaphore, failing);
    }
    ~DirBaseSyncWithoutLock() override { std::swap(DIRBase::semaphore, failing); delete failing; }

    zqtest::FailingMutexFactory factory;
    ZQabsMutexSemaphore* failing;
};

// No form runs the plain method when the lock cannot be taken: the caller
// gets the empty result and, where the form can carry one, the failure.
TEST_F(DirBaseSyncWithoutLock, NoFormRunsThePlainMethod) {
    int calls = 0;
    const ZQRC returned = DIRBase::sync("T::sync_f", [&] {
        ++calls;
        return ZQRC();
    });
    EXPECT_EQ(returned, zqcode::kMutexNotCreated);
    EXPECT_NE(text(returned.GetComment()).find("T::sync_f - Acquire"), std::string::npos);

    ZQRC rc;
    const ZQSTRING name = DIRBase::sync("T::sync_name", rc, [&] {
        ++calls;
        return ZQSTRING("ran unlocked");
    });
    EXPECT_TRUE(name.empty());
    EXPECT_EQ(rc, zqcode::kMutexNotCreated);
    EXPECT_NE(text(rc.GetComment()).find("T::sync_name - Acquire"), std::string::npos);
    ZQRC voidRc;
    DIRBase::sync("T::sync_v", voidRc, [&] { ++calls; });
    EXPECT_EQ(voidRc, zqcode::kMutexNotCreated);
    const int* pointer = DIRBase::sync("T::sync_p", rc, [&]() -> const int* {
        ++calls;
        return &calls;
    });
    EXPECT_EQ(pointer, nullptr);

    EXPECT_EQ(DIRBase::syncQuiet([&] { return ++calls; }), 0);
    DIRBase::syncQuiet([&] { ++calls; });
    EXPECT_EQ(calls, 0);
}


// The metadata lock replaced by a scripted one for a test.
class DirBaseSyncScripted : public ::testing::Test {
protected:
    DirBaseSyncScripted() { std::swap(DIRBase::semaphore, replaced); }
    ~DirBaseSyncScripted() override { std::swap(DIRBase::semaphore, replaced); }

    // The caller's record before the wrapper: members that SetCode keeps.
    static ZQRC callerRecord() {
        ZQRC rc(7, 77, ZQRC::WhsQMD);
        rc.SetMethodName("Caller::method");
        rc.SetZQMessage("token");
        return rc;
    }

    zqtest::ScriptedMutex lock;
    ZQabsMutexSemaphore* replaced = &lock;
    int calls = 0;
};

// Whatever fails, no wrapper runs the call without the lock, none gives
// back a lock it did not take, and none keeps one it took.
TEST_F(DirBaseSyncScripted, TheCallRunsOnlyUnderTheLockAndEveryHoldEnds) {
    struct Case {
        bool failAcquire;
        bool failRelease;
        int calls;  // each of the five forms below calls once when it may
    };
    for (const Case& c : {Case{false, false, 5}, Case{true, false, 0}, Case{false, true, 5}}) {
        SCOPED_TRACE(std::to_string(c.failAcquire) + std::to_string(c.failRelease));
        lock.failAcquire = c.failAcquire;
        lock.failRelease = c.failRelease;
        calls = 0;
        auto underLock = [&] {
            EXPECT_EQ(lock.held, 1) << "the call runs under the lock";
            ++calls;
        };
        ZQRC rc;
        (void)DIRBase::sync("T::sync_a", [&] {
            underLock();
            return ZQRC();
        });
        (void)DIRBase::sync("T::sync_b", rc, [&] {
            underLock();
            return 1;
        });
        (void)DIRBase::sync({"T::sync_c", DIRBase::SyncName::SetCode}, rc, [&] {
            underLock();
            return 1;
        });
        (void)DIRBase::syncQuiet([&] { underLock(); });
        (void)DIRBase::syncQuiet(
            [&] {
                underLock();
                return 2;
            },
            1);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(lock.held, 0);
        EXPECT_EQ(lock.releasedUnheld, 0);
    }
}

// SetCode: a lock failure sets the caller's code and adds the comment; the
// caller's other members stay.
TEST_F(DirBaseSyncScripted, SetCodeKeepsTheCallersOtherMembers) {
    lock.failAcquire = true;
    ZQRC rc = callerRecord();
    const int* result = DIRBase::sync({"T::sync_p", DIRBase::SyncName::SetCode}, rc, [&]() -> const int* {
        ++calls;
        return &calls;
    });
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(rc, zqcode::kMutexNotCreated);
    EXPECT_EQ(rc.GetSecondaryCode(), 77);
    EXPECT_EQ(rc.GetDomain(), ZQRC::WhsQMD);
    EXPECT_EQ(text(rc.GetMethodName()), "Caller::method");
    EXPECT_EQ(text(rc.token(0)), "token");
    EXPECT_EQ(text(rc.GetComment()), "T::sync_p - Acquire");

    // A failed release: the code is the lock's, the result still returned.
    lock.failAcquire = false;
    lock.failRelease = true;
    rc = callerRecord();
    const long number = DIRBase::sync({"T::sync_n", DIRBase::SyncName::SetCode}, rc, [&] {
        rc = ZQRC();  // the call's own report: success
        return 42L;
    });
    EXPECT_EQ(number, 42);
    EXPECT_EQ(rc, 9012);
    EXPECT_EQ(text(rc.GetComment()), "T::sync_n - Release");
    EXPECT_EQ(rc.GetDomain(), ZQRC::WhsSrv) << "the call's record, with the release's code";
}

// Replace (the default) puts the whole lock failure into rc; AcquireOnly
// does the same but does not see a failed release.
TEST_F(DirBaseSyncScripted, ReplaceAndAcquireOnly) {
    lock.failAcquire = true;
    for (auto report : {DIRBase::SyncName::Replace, DIRBase::SyncName::AcquireOnly}) {
        ZQRC rc = callerRecord();
        EXPECT_TRUE(DIRBase::sync({"T::sync_s", report}, rc, [&] {
                        ++calls;
                        return ZQSTRING("ran");
                    }).empty());
        EXPECT_EQ(rc, zqcode::kMutexNotCreated);
        EXPECT_EQ(rc.GetSecondaryCode(), 0) << "the lock's record, not the caller's";
        EXPECT_EQ(text(rc.GetComment()), "T::sync_s - Acquire");
    }
    EXPECT_EQ(calls, 0);

    lock.failAcquire = false;
    lock.failRelease = true;
    ZQRC rc;
    EXPECT_EQ(text(DIRBase::sync({"T::sync_s", DIRBase::SyncName::AcquireOnly}, rc, [] { return ZQSTRING("ran"); })),
              "ran");
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(rc.GetComment().empty());
    EXPECT_EQ(text(DIRBase::sync("T::sync_s", rc, [] { return ZQSTRING("ran"); })), "ran");
    EXPECT_EQ(rc, 9012) << "Replace puts the release's failure into rc";
    EXPECT_EQ(text(rc.GetComment()), "T::sync_s - Release");
}

// The quiet form gives its empty value, or the one it names, without the lock.
TEST_F(DirBaseSyncScripted, QuietFormsWithoutTheLock) {
    lock.failAcquire = true;
    EXPECT_EQ(DIRBase::syncQuiet([&] { return ++calls + 5; }), 0);
    EXPECT_EQ(DIRBase::syncQuiet([&] { return ++calls + 5; }, 1), 1);
    EXPECT_EQ(calls, 0);
    lock.failAcquire = false;
    EXPECT_EQ(DIRBase::syncQuiet([&] { return ++calls + 5; }, 1), 6);
}

}  // namespace
