// The persistence base without a database: kinds, limits, state, object
// ids, the quote-doubling rule and the sync_ wrappers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "DIRBase.h"
#include "ZQabsMutexSemaphore.h"
#include "failingmutex.h"
#include "qmdfailure.h"
#include "qmdtrace.h"

namespace {

// A stored-object class without table or collections.
class Plain : public DIRBase {
public:
    void setState(int s) { state = s; }
};

std::string text(const ZQSTRING& s) { return s.toAscii(); }

TEST(DirBaseKinds, TextsRoundTripAndUnknownValuesAreNone) {
    for (int kind = 1; kind <= 32; ++kind) {
        const ZQSTRING t = DIRBase::objectTypeToString(kind);
        EXPECT_NE(text(t), "None") << kind;
        EXPECT_EQ(DIRBase::objectTypeFromString(t), kind) << text(t);
    }
    EXPECT_EQ(text(DIRBase::objectTypeToString(1)), "BusinessView");
    EXPECT_EQ(text(DIRBase::objectTypeToString(11)), "PIN");
    EXPECT_EQ(text(DIRBase::objectTypeToString(32)), "DRCorrelation");
    for (int kind : {0, 33, -1}) EXPECT_EQ(text(DIRBase::objectTypeToString(kind)), "None");
    for (const char* t : {"businessview", "None", "", "BusinessView "})
        EXPECT_EQ(DIRBase::objectTypeFromString(t), DIRBase::NoType) << t;
}

TEST(DirBaseNames, LimitsCountBytesOfTheEightBitForm) {
    Plain o;
    ASSERT_EQ(o.setName("old"), 0);
    EXPECT_EQ(o.setName(std::string(80, 'n')), 0);
    EXPECT_EQ(o.getName().size(), 80u);
    ZQRC rc = o.setName(std::string(81, 'n'));
    EXPECT_EQ(rc, qmd::kTooLong);
    EXPECT_EQ(rc.GetDomain(), ZQRC::WhsQMD);
    EXPECT_EQ(text(rc.GetExecutableName()), "QMDPDIRO");
    EXPECT_EQ(o.getName().size(), 80u);  // kept
    // 80 characters, 81 bytes: refused.
    std::string wide(79, 'n');
    wide += "\xc3\xa9";
    EXPECT_EQ(ZQSTRING(wide).size(), 80u);
    EXPECT_EQ(o.setName(wide), qmd::kTooLong);
    EXPECT_EQ(o.setShortDescription(std::string(254, 's')), 0);
    EXPECT_EQ(o.setShortDescription(std::string(255, 's')), qmd::kTooLong);
    EXPECT_EQ(o.getShortDescription().size(), 254u);
}

TEST(DirBaseState, IsCreatedFollowsTheStateAndThrowsForANewObject) {
    Plain o;
    try {
        o.isCreated();
        FAIL() << "no throw";
    } catch (const ZQRC& rc) {
        EXPECT_EQ(rc, qmd::kUnknownState);
        EXPECT_EQ(rc.GetDomain(), ZQRC::WhsQMD);
        EXPECT_EQ(text(rc.GetMethodName()), "DIRBase::IsCreated");
        EXPECT_EQ(text(rc.GetSystemMessage()), "Unknown State");
    }
    o.setState(DIRBase::Read);
    EXPECT_FALSE(o.isCreated());
    o.setState(DIRBase::Inserted);
    EXPECT_TRUE(o.isCreated());
}

TEST(DirBaseState, IsNotFoundWantsCodeAndDomain) {
    EXPECT_TRUE(DIRBase::isNotFound(ZQRC(3142, 0, ZQRC::WhsQMD)));
    EXPECT_FALSE(DIRBase::isNotFound(ZQRC(3142, 0, ZQRC::ODBC)));
    EXPECT_FALSE(DIRBase::isNotFound(ZQRC(3142)));
    EXPECT_FALSE(DIRBase::isNotFound(ZQRC(3141, 0, ZQRC::WhsQMD)));
}

TEST(DirBaseState, NewObjectsAreUnsetAndCopiesOwnTheirLongDescription) {
    Plain o;
    EXPECT_TRUE(o.getDIRId().isUnset());
    EXPECT_EQ(o.getType(), DIRBase::NoType);
    o.setLongDescription("text");
    Plain copy(o);
    ZQRC rc;
    EXPECT_EQ(text(copy.getLongDescription(rc)), "text");  // in memory, no database
    EXPECT_EQ(rc, 0);
}

TEST(ObjectId, TextForms) {
    EXPECT_EQ(text(DIRId().toString()), "XXXXXXXXXX");
    EXPECT_TRUE(DIRId().isUnset());
    EXPECT_TRUE(DIRId(ZQSTRING("0000000000")).isUnset());
    EXPECT_FALSE(DIRId(ZQSTRING("0000000001")).isUnset());
    EXPECT_EQ(text(DIRId(ZQSTRING("0000000042")).toString()), "0000000042");
    EXPECT_EQ(text(DIRId(ZQSTRING("42")).toString()), "42");                 // kept short
    EXPECT_EQ(text(DIRId(ZQSTRING("123456789012")).toString()), "1234567890");  // cut to ten
    DIRId id;
    id.setNumber(41);
    EXPECT_EQ(text(id.toString()), "0000000041");
    id.getValue()[9] = '2';  // writing through the binding buffer changes the id
    EXPECT_EQ(text(id.toString()), "0000000042");
    EXPECT_TRUE(id == DIRId(ZQSTRING("0000000042")));
    EXPECT_FALSE(id == DIRId(ZQSTRING("0000000043")));
}

TEST(ObjectId, RandomIdsAreTenDigitsUpTo32767) {
    for (int i = 0; i < 2000; ++i) {
        DIRId id;
        id.setRandom();
        const std::string t = text(id.toString());
        ASSERT_EQ(t.size(), 10u);
        ASSERT_EQ(t.find_first_not_of("0123456789"), std::string::npos) << t;
        ASSERT_LE(std::stoul(t), 32767u);
    }
}

TEST(DefaultNameQuotes, LoneQuotesAreDoubledPairsStay) {
    struct Case {
        const char* in;
        const char* out;
        long added;
    };
    const Case cases[] = {
        {"a'b", "a''b", 1},      {"a''b", "a''b", 0},         {"ab'", "ab''", 1},
        {"'x''y", "''x''y", 1},  {"'''", "''''", 1},          {"plain", "plain", 0},
        {"", "", 0},             {"''''", "''''", 0},         {"'", "''", 1},
    };
    for (const Case& c : cases) {
        ZQSTRING out;
        EXPECT_EQ(DIRBase::getNameSingleQ(c.in, out), c.added) << c.in;
        EXPECT_EQ(text(out), c.out) << c.in;
    }
}

TEST(DirBaseTrace, EnterAndExitLinesAboveLevelThree) {
    DIRId id;
    ZQRC rc;
    for (int level : {3, 4}) {
        setDebugQMD(level);
        ::testing::internal::CaptureStdout();
        DIRBase::retrieveIdBase(id, DIRBase::NoType, rc);
        const std::string out = ::testing::internal::GetCapturedStdout();
        if (level == 3) {
            EXPECT_TRUE(out.empty()) << out;
            continue;
        }
        EXPECT_EQ(out.rfind("qmd: ts=", 0), 0u) << out;
        EXPECT_NE(out.find("enter method DIRBase::retrieveIdBase"), std::string::npos) << out;
        EXPECT_NE(out.find("exit method DIRBase::retrieveIdBase"), std::string::npos) << out;
    }
    setDebugQMD(0);
    EXPECT_EQ(getDebugQMD(), 0);
}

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
    EXPECT_EQ(result, 5);  // the method's result stands; the failure is a comment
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
class SyncWrapperWithoutLock : public ::testing::Test {
protected:
    SyncWrapperWithoutLock() : failing(factory.CreateMutexSemaphore(ZQSTRING())) {
        factory.failing = true;
        std::swap(DIRBase::semaphore, failing);
    }
    ~SyncWrapperWithoutLock() override { std::swap(DIRBase::semaphore, failing); delete failing; }

    zqtest::FailingMutexFactory factory;
    ZQabsMutexSemaphore* failing;
};

// No form runs the plain method when the lock cannot be taken: the caller
// gets the empty result and, where the form can carry one, the failure.
TEST_F(SyncWrapperWithoutLock, NoFormRunsThePlainMethod) {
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

}  // namespace
