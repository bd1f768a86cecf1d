// The client API's contexts (`ctest -R ApiContexts`, also under tsan):
// begin, attach to a thread, detach and end; a context current on at most
// one thread; forged and ended values refused; client settings per
// context; the application environment prepared once under threads.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "AdminTesting.h"
#include "sqle.h"
#include "sqlectx.h"

namespace {

using kvtapptest::sqlcodeOf;

// Runs the context calls through small wrappers that answer each call's SQL code, then checks the
// codes and the values left behind. A context is current on a thread, not in the process, so the
// tests that make one current do it on threads started for the purpose: such a thread begins with
// none, and what it leaves current ends with it. Settings are read back through the same thread
// that set them, which shows the context they went to.
void* currentContext(int32_t* code = nullptr) {
    // Starts as a marker that is not null, so that a null answer shows the call wrote it rather
    // than left it alone.
    void* ctx = reinterpret_cast<void*>(uintptr_t{1});
    const int32_t rc = sqlcodeOf([&](sqlca* ca) { return sqleGetCurrentCtx(&ctx, nullptr, ca); });
    if (code) *code = rc;
    return ctx;
}

// The default only makes the context; options of 0 also make it current on the calling thread.
int32_t beginCtx(void** ctx, int32_t options = SQL_CTX_CREATE_ONLY) {
    return sqlcodeOf([&](sqlca* ca) { return sqleBeginCtx(ctx, options, nullptr, ca); });
}
// With the default, a context current on the calling thread is ended too; with 0 it is refused as
// in use.
int32_t endCtx(void** ctx, int32_t options = SQL_CTX_END_ALL) {
    return sqlcodeOf([&](sqlca* ca) { return sqleEndCtx(ctx, options, nullptr, ca); });
}
int32_t attachCtx(void* ctx) { return sqlcodeOf([&](sqlca* ca) { return sqleAttachToCtx(ctx, nullptr, ca); }); }
int32_t detachCtx(void* ctx) { return sqlcodeOf([&](sqlca* ca) { return sqleDetachFromCtx(ctx, nullptr, ca); }); }

int32_t setAttachNode(uint16_t node) {
    const sqle_conn_setting setting{SQL_ATTACH_NODE, node};
    return sqlcodeOf([&](sqlca* ca) { return sqlesetc_api(&setting, 1, ca); });
}
uint16_t attachNode() {
    // The type selects the setting to read, and the answer replaces the 0.
    sqle_conn_setting setting{SQL_ATTACH_NODE, 0};
    EXPECT_EQ(sqlcodeOf([&](sqlca* ca) { return sqleqryc_api(&setting, 1, ca); }), 0);
    return setting.value;
}

// Runs `work` on a thread of its own and waits for it.
template <typename Work>
void onThread(Work work) {
    // The join comes before the return because the work captures the test's locals by reference. A
    // failed ASSERT in the work leaves that work only, and the test goes on after the join.
    std::thread(work).join();
}

TEST(ApiContexts, AThreadHasNoCurrentContextUntilOneIsAttached) {
    onThread([] {
        int32_t rc = 0;
        EXPECT_EQ(currentContext(&rc), nullptr);
        EXPECT_EQ(rc, SQLE_RC_NO_CURRENT_CTX);
    });
}

TEST(ApiContexts, BeginAttachDetachEndAndTheEndedValueIsRefused) {
    onThread([] {
        void* ctx = nullptr;
        ASSERT_EQ(beginCtx(&ctx), 0);
        ASSERT_NE(ctx, nullptr);
        int32_t rc = 0;
        EXPECT_EQ(currentContext(&rc), nullptr) << "create only: not made current";
        EXPECT_EQ(attachCtx(ctx), 0);
        EXPECT_EQ(currentContext(&rc), ctx);
        EXPECT_EQ(rc, 0);
        // Even the context that is already current is refused: a thread has to detach before it
        // attaches again.
        EXPECT_EQ(attachCtx(ctx), SQLE_RC_THREAD_HAS_CTX);
        EXPECT_EQ(detachCtx(ctx), 0);
        EXPECT_EQ(detachCtx(ctx), SQLE_RC_CTX_NOT_VALID) << "not current any more";
        // Ending sets the caller's pointer to null, so the old value is copied first for the
        // checks below.
        void* ended = ctx;
        EXPECT_EQ(endCtx(&ctx), 0);
        EXPECT_EQ(ctx, nullptr);
        // An ended value names nothing, now or after more contexts are made.
        void* later = nullptr;
        ASSERT_EQ(beginCtx(&later), 0);
        EXPECT_NE(later, ended);
        EXPECT_EQ(attachCtx(ended), SQLE_RC_CTX_NOT_VALID);
        EXPECT_EQ(endCtx(&ended), SQLE_RC_CTX_NOT_VALID);
        EXPECT_EQ(endCtx(&later), 0);
    });
}

// None of these values came from a begin call. Reading through one such as 8 or all bits set would
// normally end the process instead of failing an expectation, so the refusal has to come without a
// read.
TEST(ApiContexts, ForgedValuesAreRefusedAndNeverRead) {
    for (uintptr_t forged : {uintptr_t{0}, uintptr_t{0xDEADBEEF}, ~uintptr_t{0}, uintptr_t{8}}) {
        void* value = reinterpret_cast<void*>(forged);
        EXPECT_EQ(attachCtx(value), SQLE_RC_CTX_NOT_VALID) << forged;
        EXPECT_EQ(detachCtx(value), SQLE_RC_CTX_NOT_VALID) << forged;
        EXPECT_EQ(endCtx(&value), SQLE_RC_CTX_NOT_VALID) << forged;
    }
}

TEST(ApiContexts, BeginWithoutCreateOnlyMakesItCurrent) {
    onThread([] {
        void* ctx = nullptr;
        ASSERT_EQ(beginCtx(&ctx, 0), 0);
        EXPECT_EQ(currentContext(), ctx);
        void* second = nullptr;
        EXPECT_EQ(beginCtx(&second, 0), SQLE_RC_THREAD_HAS_CTX);
        EXPECT_EQ(second, nullptr) << "a context not made current is not made at all";
        // Without END_ALL the current context is not ended from under its thread.
        EXPECT_EQ(endCtx(&ctx, 0), SQLE_RC_CTX_IN_USE);
        // The same call with END_ALL ends the context on the thread that holds it and leaves that
        // thread with none.
        EXPECT_EQ(endCtx(&ctx), 0);
        int32_t rc = 0;
        EXPECT_EQ(currentContext(&rc), nullptr);
        EXPECT_EQ(rc, SQLE_RC_NO_CURRENT_CTX);
    });
}

TEST(ApiContexts, CurrentOnOneThreadAtMostUntilThatThreadEnds) {
    void* ctx = nullptr;
    ASSERT_EQ(beginCtx(&ctx), 0);
    onThread([&] { ASSERT_EQ(attachCtx(ctx), 0); });  // the thread ends with it current
    // A thread's end gives its context up.
    onThread([&] {
        EXPECT_EQ(attachCtx(ctx), 0);
        // Runs while the outer thread still holds the context. The outer thread detaches only
        // after the join, so the in-use answers do not depend on timing.
        std::thread other([&] {
            EXPECT_EQ(attachCtx(ctx), SQLE_RC_CTX_IN_USE);
            // END_ALL does not reach a context held by another thread. The call gets a copy
            // because a successful end would null the shared pointer.
            void* copy = ctx;
            EXPECT_EQ(endCtx(&copy), SQLE_RC_CTX_IN_USE);
            // Detaching is judged by the calling thread's own context, so this answers not valid
            // rather than in use.
            EXPECT_EQ(detachCtx(ctx), SQLE_RC_CTX_NOT_VALID);
        });
        other.join();
        EXPECT_EQ(detachCtx(ctx), 0);
    });
    EXPECT_EQ(endCtx(&ctx), 0);
}

TEST(ApiContexts, SettingsBelongToTheCurrentContext) {
    onThread([] {
        // Kept for comparison, since the default context may already carry a value.
        const uint16_t before = attachNode();  // the default context's
        void* ctx = nullptr;
        ASSERT_EQ(beginCtx(&ctx, 0), 0);
        EXPECT_EQ(attachNode(), SQL_NODE_NOT_SET);
        EXPECT_EQ(setAttachNode(3), 0);
        EXPECT_EQ(attachNode(), 3);
        // A type outside the settings changes none of them.
        const sqle_conn_setting mixed[] = {{SQL_ATTACH_NODE, 5}, {99, 1}};
        EXPECT_EQ(sqlcodeOf([&](sqlca* ca) { return sqlesetc_api(mixed, 2, ca); }), SQLE_RC_PARAMETER_NOT_VALID);
        // The first element, 5, is acceptable by itself. The value is still 3, so a list with one
        // bad type is refused as a whole.
        EXPECT_EQ(attachNode(), 3);
        EXPECT_EQ(detachCtx(ctx), 0);
        EXPECT_EQ(attachNode(), before);
        EXPECT_EQ(endCtx(&ctx), 0);
    });
}

// Each thread uses its own number as the node value, so reading back another number would mean
// that one thread's setting reached another's context. Failures are counted in an atomic and
// judged once, after the joins.
TEST(ApiContexts, EightThreadsEachWithContextsOfTheirOwn) {
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (uint16_t t = 0; t < 8; ++t)
        threads.emplace_back([t, &wrong] {
            for (int round = 0; round < 50; ++round) {
                void* ctx = nullptr;
                sqlca ca;
                // The return value tells that the call ran and sqlcode how it ended, so both are
                // checked. Options of 0 make the context current, which the two setting calls
                // below depend on.
                if (sqleBeginCtx(&ctx, 0, nullptr, &ca) != 0 || ca.sqlcode != 0) ++wrong;
                const sqle_conn_setting setting{SQL_ATTACH_NODE, t};
                sqlesetc_api(&setting, 1, &ca);
                sqle_conn_setting read{SQL_ATTACH_NODE, 0};
                sqleqryc_api(&read, 1, &ca);
                if (read.value != t) ++wrong;
                sqleEndCtx(&ctx, SQL_CTX_END_ALL, nullptr, &ca);
                if (ca.sqlcode != 0 || ctx) ++wrong;
            }
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(ApiContexts, ApplicationEnvironmentIsPreparedOnceUnderThreads) {
    std::vector<std::thread> threads;
    std::atomic<int> failed{0};
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            int32_t word = 0;
            if (sqleuApplicationInit(0, &word, nullptr) != 0) ++failed;
            // Each thread must see the flag at 1 once its own call returns, whichever thread did
            // the preparing. The atomic load keeps this read free of a race with a thread still
            // inside the call.
            if (__atomic_load_n(&cApplicationEnvironmentInited, __ATOMIC_ACQUIRE) != 1) ++failed;
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failed.load(), 0);
}

}  // namespace
