// The restore of a load copy (sqludcpy) in its conversation with the
// rollforward: the caller actions against the agent state, the report's
// table of results, a location file that the user must correct (3799 and
// the set-up again on the next call), and a damaged control block.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "ScratchFolder.h"
#include "lccbbuilder.h"
#include "loadcopyrun.h"
#include "sqld.h"
#include "sqleagent.h"
#include "sqloenv.h"
#include "sqlp.h"

// Drives sqludcpy through refused actions, terminates and set-ups that fail, and reads the outcome
// from the sqlca's tokens and from the state block. That block carries the agent state from one
// call to the next, so the order of calls within a test matters. The table of results is checked
// apart from this, by calling the mapping function directly. The declaration is repeated here by
// hand: C linkage carries no parameter types, so one that differs from the definition would still
// link and fail only at run time.
extern "C" int sqludcpy(uint16_t action, sqle_agent_privatecb* agent, void* lrscb, void* recoveryInfo, sqlca* ca);

namespace {

using namespace rfwdtest;

std::vector<std::string> tokensOf(const sqlca& ca) {
    // Starting with one empty string makes n separators give n + 1 tokens: the three bytes X,
    // 0xFF, Y give "X" and "Y", and a length of 0 gives a single empty token.
    std::vector<std::string> out(1);
    for (int i = 0; i < ca.sqlerrml; ++i) {
        // Without the cast, a platform with signed char would read the byte as -1, which never
        // equals 0xFF, and nothing would be split.
        if (uint8_t(ca.sqlerrmc[i]) == 0xFF) out.emplace_back();
        else out.back() += ca.sqlerrmc[i];
    }
    return out;
}

class LoadCopyRestore : public ::testing::Test {
protected:
    void SetUp() override {
        std::snprintf(db_.path, sizeof db_.path, "%s", scratch_.path().c_str());
        agent_.database = &db_;
        lccb_ = lccbOf(LccbSpec{});
        // The state borrows the vector's bytes, so `lccb_` must not be resized or replaced without
        // setting pointer and length again.
        state_.lccb = lccb_.data();
        state_.lccbLength = uint32_t(lccb_.size());
    }
    // Also called in the middle of a test by the table of actions. The environment belongs to the
    // whole process, so a path left set would reach the tests that follow.
    void TearDown() override {
        (void)sqloputenv2(SQLO_ENV_KVTLOADREC, "");
        // The pointer is not cleared here, so whoever calls this early must reset `state_` before
        // it runs again, or the run would be freed twice.
        if (state_.copyRun && state_.copyRunFree) state_.copyRunFree(state_.copyRun);
    }
    int call(uint16_t action) { return sqludcpy(action, &agent_, &state_, &recovery_, &ca_); }

    zqtest::ScratchFolder scratch_{"loadcopy"};
    sqle_dbcb db_{};
    sqle_agent_privatecb agent_{};
    std::vector<uint8_t> lccb_;
    SQLP_LRSCB state_{};
    SQLD_RECOV_INFO recovery_{};
    sqlca ca_{};
};

// The agent state is set by hand, with no run behind it. The answers agree with the table of
// results further down: a start in state 1 comes out like result -9 (reason -2038, info "-9"), and
// an action that does not fit comes out like result -12 (3799, reason 3798, info "action").
TEST_F(LoadCopyRestore, CallerActionsAgainstTheAgentState) {
    struct Case {
        const char* what;
        uint32_t state;
        uint16_t action;
        int rc;
        const char* reason;
        const char* info;
        uint32_t status;
    } const cases[] = {
        {"start in state 1", SQLUD_CPY_SET_UP, SQLUD_CPY_ACTION_START, -3785, "-2038", "-9", SQLUD_CPY_STATUS_FAILED},
        {"terminate", SQLUD_CPY_SET_UP, SQLUD_CPY_ACTION_TERMINATE, -3785, "0", "terminated by caller",
         SQLUD_CPY_STATUS_TERMINATED},
        {"terminate at the start", SQLUD_CPY_START, SQLUD_CPY_ACTION_TERMINATE, -3785, "0", "terminated by caller",
         SQLUD_CPY_STATUS_TERMINATED},
        {"device done without a warning", SQLUD_CPY_RESTORING, SQLUD_CPY_ACTION_DEVICE_DONE, 3799, "3798", "action", 0},
        {"device done in state 1", SQLUD_CPY_SET_UP, SQLUD_CPY_ACTION_DEVICE_DONE, 3799, "3798", "action", 0},
        {"an unknown action", SQLUD_CPY_SET_UP, 7, 3799, "3798", "action", 0},
        {"continue in state 3", SQLUD_CPY_EDUS_STARTED, SQLUD_CPY_ACTION_CONTINUE, 3799, "3798", "action", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        state_ = SQLP_LRSCB{};
        state_.lccb = lccb_.data();
        state_.lccbLength = uint32_t(lccb_.size());
        state_.agentState = c.state;
        EXPECT_EQ(call(c.action), c.rc);
        EXPECT_EQ(ca_.sqlcode, c.rc);
        // sqlerrp is a field of eight characters without a terminator, so the length has to be
        // given.
        EXPECT_EQ(std::string(ca_.sqlerrp, 8), "SQLUDCPY");
        const auto t = tokensOf(ca_);
        // Stops the test here if tokens are missing, since t[4] would otherwise read past the
        // vector.
        ASSERT_EQ(t.size(), 5u);
        EXPECT_EQ(t[0], "APP.LOADED");
        EXPECT_EQ(t[1], "20261230010203");
        EXPECT_EQ(t[3], c.reason);
        EXPECT_EQ(t[4], c.info);
        EXPECT_EQ(state_.recoveryStatus, c.status);
        // A refused action runs no step: a warning leaves the state as it was.
        if (c.rc == 3799) EXPECT_EQ(state_.agentState, c.state);
    }
}

TEST_F(LoadCopyRestore, TheReportsTableOfResults) {
    // Each possible source holds a different value: -2025 and the text X, 0xFF, Y from the child,
    // 77 from the spawn, 13 from the system. The reason and info of a row therefore show where the
    // mapping took them from.
    SQLUD_CPY_RUN run;
    run.childCa.sqlcode = -2025;
    std::memcpy(run.childCa.sqlerrmc, "X\xFFY", 3);
    run.childCa.sqlerrml = 3;
    run.spawnCode = 77;
    struct Case {
        const char* what;
        int32_t result, errorCode;
        // The state can change the answer: result 5 with code 97 is a warning, 3799, in state 4
        // but ends the restore with -3785 in state 6.
        uint32_t state;
        int32_t sqlcode, reason, errorClass;
        const char* info;
    } const cases[] = {
        {"manipulator warning", 2, 0, 4, -3785, -2025, -3785, "X\xFFY"},
        {"class 3 warning class", 3, 96, 4, -3785, 2058, 3, "X\xFFY"},
        {"class 4 warning class", 4, 98, 4, 3799, -2068, 4, "X\xFFY"},
        {"class 5 warning class", 5, 97, 4, 3799, 2058, 5, "X\xFFY"},
        {"class 4 condition 99", 4, 99, 4, 3799, -2025, 4, "X\xFFY"},
        {"class 3 condition 99", 3, 99, 4, -3785, -2025, 3, "X\xFFY"},
        {"header mismatch", 4, -2532, 2, 3799, -2532, 4, "4"},
        {"positive code", 5, 2060, 4, 3799, 2060, 5, "5"},
        {"queue", -2044, 0, 4, -3785, -2044, -3785, "4"},
        {"read", -14, 0, 4, -3785, -2044, -3785, "2"},
        {"spawn", -2043, 0, 1, -3785, -2043, -3785, "77"},
        {"child error", -31, 0, 4, -3785, -2025, -3785, "X\xFFY"},
        {"manipulator error", -30, 0, 4, -3785, -2025, -3785, "X\xFFY"},
        {"action", -12, 0, 4, 3799, 3798, 5, "action"},
        {"location key", -2, 0, 1, 3799, -3784, 4, "1"},
        {"location value", -3, 0, 1, 3799, -3784, 4, "2"},
        {"location end", -7, 0, 1, 3799, -3784, 4, "3"},
        {"location read", -8, 0, 1, 3799, -3784, 4, "4"},
        {"location open", -1, 0, 1, 3799, -3783, 4, "13"},
        {"terminated", -32, 0, 4, -3785, 0, -3785, "terminated by caller"},
        {"device done with nothing left", -3785, 2065, 4, -3785, 2065, -3785, "-3785"},
        {"anything else", -9, 0, 1, -3785, -2038, -3785, "-9"},
        {"a warning after the clean-up", 5, 97, 6, -3785, 2058, -3785, "X\xFFY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run.errorCode = c.errorCode;
        // The state comes before the result here, the reverse of the table's columns. Both are
        // integers, so swapping them would still compile.
        const SQLUD_CPY_MAPPED m = sqludCpyMapResult(&run, c.state, c.result, 13);
        EXPECT_EQ(m.sqlcode, c.sqlcode);
        EXPECT_EQ(m.reason, c.reason);
        EXPECT_EQ(m.errorClass, c.errorClass);
        EXPECT_STREQ(m.info, c.info);
    }
}

TEST_F(LoadCopyRestore, ALocationFileToCorrectIs3799AndTheNextCallSetsUpAgain) {
    const std::string file = scratch_.file("loadrec.txt");
    // LOC 0 is a bad value, the "location value" row of the table above, hence reason -3784 and
    // info "2".
    std::ofstream(file) << entryLines("LOADED", "BUF NULL\nSES NULL\nTYP L\nLOC 0\n");
    ASSERT_EQ(sqloputenv2(SQLO_ENV_KVTLOADREC, file.c_str()), 0);
    EXPECT_EQ(call(SQLUD_CPY_ACTION_START), 3799);
    auto t = tokensOf(ca_);
    ASSERT_EQ(t.size(), 5u);
    EXPECT_EQ(t[3], "-3784");
    EXPECT_EQ(t[4], "2");
    // Staying in the set-up state is what lets the continue below read the file again.
    EXPECT_EQ(state_.agentState, SQLUD_CPY_SET_UP);
    // Still wrong: the same answer from the set-up again.
    EXPECT_EQ(call(SQLUD_CPY_ACTION_CONTINUE), 3799);
    EXPECT_EQ(tokensOf(ca_)[4], "2");
    EXPECT_EQ(state_.agentState, SQLUD_CPY_SET_UP);
    // A start while it waits is refused and ends the restore.
    EXPECT_EQ(call(SQLUD_CPY_ACTION_START), -3785);
    EXPECT_EQ(tokensOf(ca_)[4], "-9");
    EXPECT_EQ(state_.recoveryStatus, SQLUD_CPY_STATUS_FAILED);
}

TEST_F(LoadCopyRestore, WithoutADatabaseTheBlockCannotBeBuilt) {
    agent_.database = nullptr;
    EXPECT_EQ(call(SQLUD_CPY_ACTION_START), -3785);
    EXPECT_EQ(tokensOf(ca_)[4], "-4");
    EXPECT_EQ(state_.restoreAgent, nullptr);
}

TEST_F(LoadCopyRestore, ADamagedControlBlockIsRefusedBeforeItIsRead) {
    struct Case {
        const char* what;
        uint32_t at, value;
    } const cases[] = {
        {"seven table spaces", SQLUD_LCCB_POOL_COUNT_AT, 7},
        {"a variable part past the block", SQLUD_LCCB_LENGTH_AT, 1u << 20},
        {"more media entries than the block holds", SQLUD_LCCB_MEDIA_COUNT_AT, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad = lccb_;
        put32(bad.data() + c.at, c.value);
        // The old state still points into the previous row's `bad`, which no longer exists.
        // Dropping it without freeing a run is right only because a refused block leaves `copyRun`
        // null, as checked below.
        state_ = SQLP_LRSCB{};
        state_.lccb = bad.data();
        state_.lccbLength = uint32_t(bad.size());
        EXPECT_EQ(call(SQLUD_CPY_ACTION_START), -3785);
        EXPECT_EQ(tokensOf(ca_).at(3), "-2038");
        EXPECT_EQ(state_.agentState, SQLUD_CPY_START);
        EXPECT_EQ(state_.copyRun, nullptr);
    }
    // A block shorter than its fixed part.
    state_ = SQLP_LRSCB{};
    state_.lccb = lccb_.data();
    // Only the stated length shrinks while the bytes stay in place, so the refusal has to come
    // from `lccbLength`.
    state_.lccbLength = 300;
    EXPECT_EQ(call(SQLUD_CPY_ACTION_START), -3785);
}

}  // namespace
