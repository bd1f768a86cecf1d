// The guarded call: a fault inside a loaded library's entry point comes back
// as a code and the process goes on; outside a guarded call the fault ends
// the process, through whatever handler was there before the guard's.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "kvtnumbers.h"
#include "moduletestlib.h"
#include "sqlomod.h"

namespace {

// The argument block of the guarded calls, as the compression and vendor
// library callers pack it: the entry point first and the result last.
struct Call {
    void* entry;
    int argument;
    int result;
};

void readNull(void* block) {
    Call* call = static_cast<Call*>(block);
    call->result = reinterpret_cast<int (*)(int*)>(call->entry)(nullptr);
}

void divide(void* block) {
    Call* call = static_cast<Call*>(block);
    call->result = reinterpret_cast<int (*)(int, int)>(call->entry)(call->argument, 0);
}

void illegal(void* block) { reinterpret_cast<void (*)()>(static_cast<Call*>(block)->entry)(); }

void add(void* block) {
    Call* call = static_cast<Call*>(block);
    call->result = reinterpret_cast<int (*)(int, int)>(call->entry)(call->argument, 1);
}

int guarded(SQLO_INTERRUPTIBLE_FN callback, Call& call) {
    return sqloInvokeInterruptibleFunction(callback, SQLO_GUARD_FAULTS, SQLO_GUARD_VERSION, &call,
                                           SQLO_GUARD_ONE_BLOCK);
}

class KvtGuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        module_ = kvttest::moduleNamed("Test.dll");
        ASSERT_EQ(sqloLoadModule(&module_, nullptr, 0), 0);
    }
    void TearDown() override { EXPECT_EQ(sqloUnloadModule(&module_), 0); }

    void* entry(const char* name) {
        void* address = nullptr;
        EXPECT_EQ(sqloResolveAddress(0, &module_, name, &address), 0);
        return address;
    }

    kvttest::TestInstall install_;
    SQLO_MODULE module_{};
};

TEST_F(KvtGuardTest, AFaultInsideTheCallComesBackAsACode) {
    struct Case {
        const char* entry;
        SQLO_INTERRUPTIBLE_FN callback;
    };
    const Case cases[] = {
        {"kvtTestReadNull", readNull},  // SIGSEGV
        {"kvtTestDivide", divide},      // SIGFPE
        {"kvtTestIllegal", illegal},    // SIGILL
    };
    for (const Case& c : cases) {
        Call call{entry(c.entry), 7, -1};
        EXPECT_EQ(guarded(c.callback, call), SQLO_SIGNAL_IN_CALL) << c.entry;
        EXPECT_EQ(call.result, -1);
        // The process and the thread go on, and the next call runs whole.
        Call good{entry("kvtTestAdd"), 41, -1};
        EXPECT_EQ(guarded(add, good), 0);
        EXPECT_EQ(good.result, 42);
    }
}

TEST_F(KvtGuardTest, EachThreadHasAGuardOfItsOwn) {
    void* faulty = entry("kvtTestReadNull");
    void* sound = entry("kvtTestAdd");
    std::vector<std::thread> threads;
    std::vector<int> failures(6, 0);
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                Call bad{faulty, 0, -1};
                Call good{sound, i, -1};
                if (guarded(readNull, bad) != SQLO_SIGNAL_IN_CALL) ++failures[t];
                if (guarded(add, good) != 0 || good.result != i + 1) ++failures[t];
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(failures, std::vector<int>(6, 0));
}

// A guarded call inside a guarded call: the inner fault ends the inner call only.
TEST_F(KvtGuardTest, AnInnerFaultEndsTheInnerCallOnly) {
    struct Nested {
        void* faulty;
        int inner;
        bool after;
    } nested{entry("kvtTestReadNull"), 0, false};
    auto outer = [](void* block) {
        Nested* n = static_cast<Nested*>(block);
        Call call{n->faulty, 0, -1};
        n->inner = guarded(readNull, call);
        n->after = true;
    };
    EXPECT_EQ(sqloInvokeInterruptibleFunction(outer, SQLO_GUARD_FAULTS, SQLO_GUARD_VERSION, &nested,
                                              SQLO_GUARD_ONE_BLOCK),
              0);
    EXPECT_EQ(nested.inner, SQLO_SIGNAL_IN_CALL);
    EXPECT_TRUE(nested.after);
}

TEST_F(KvtGuardTest, OtherArgumentsAreTheGuardsOwnFailure) {
    Call call{entry("kvtTestAdd"), 1, -1};
    EXPECT_EQ(sqloInvokeInterruptibleFunction(nullptr, 2, 1, &call, 1), SQLO_CALL_FAILED);
    EXPECT_EQ(sqloInvokeInterruptibleFunction(add, 1, 1, &call, 1), SQLO_CALL_FAILED);
    EXPECT_EQ(sqloInvokeInterruptibleFunction(add, 2, 2, &call, 1), SQLO_CALL_FAILED);
    EXPECT_EQ(sqloInvokeInterruptibleFunction(add, 2, 1, &call, 2), SQLO_CALL_FAILED);
    EXPECT_EQ(call.result, -1);  // never called
}

// Makes a sound guarded call, so that the guard's handlers are in place,
// then the faulting call without the guard.
void faultAfterAGuardedCall(void* sound, void* faulty) {
    Call good{sound, 1, -1};
    if (guarded(add, good) != 0) _exit(1);
    Call bad{faulty, 0, -1};
    readNull(&bad);
}

// Outside a guarded call the same fault still ends the process.
TEST_F(KvtGuardTest, AFaultOutsideTheGuardEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(faultAfterAGuardedCall(entry("kvtTestAdd"), entry("kvtTestReadNull")), "");
}

// A handler of its own that ends the process with 42.
void installOwnHandler() {
    struct sigaction own {};
    own.sa_handler = [](int) { _exit(42); };
    sigaction(SIGSEGV, &own, nullptr);
}

// A handler that was there before the guard's still gets the faults outside
// the guarded calls, as a Java virtual machine's does.
TEST_F(KvtGuardTest, TheReplacedHandlerGetsTheFaultsOutside) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT((installOwnHandler(), faultAfterAGuardedCall(entry("kvtTestAdd"), entry("kvtTestReadNull"))),
                ::testing::ExitedWithCode(42), "");
}

}  // namespace
