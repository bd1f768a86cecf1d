// The checks of a table-level request before it runs, on a real agent and
// table (SMS and DMS): each option rule as a table of cases; every path
// leaves no lock and no fix behind, and a lock the load held before the
// check stays; an automatic restart takes its phase from the control file
// of a load that was started and left load pending.
#include <gtest/gtest.h>

#include <string>

#include "LoadTableFixture.h"
#include "ctllayout.h"
#include "sqluvtld.h"

namespace {

using loadtabletest::LoadTableTest;

// The message area is read by its length field, since tokens are split by 0xFF and need no closing
// zero. A negative length is raised to 0 first, because cast to size_t it would ask for a huge
// string.
std::string token(const sqlca& ca) { return std::string(ca.sqlerrmc, size_t(std::max<int16_t>(0, ca.sqlerrml))); }

// Value initialisation zeroes the rest, but a zero byte is not a blank, so the character options
// are set to ' ' by hand. Tests start from this and change only what they are about.
SQLU_LOAD_DRIVER_OPTIONS plain() {
    SQLU_LOAD_DRIVER_OPTIONS o{};
    o.mode = SQLU_LDMODE_NEW;
    o.restartPhase = ' ';
    o.statsOpt = ' ';
    return o;
}

// The bool parameter chooses the pool kind, false for SMS and true for DMS, so each test below
// runs twice.
class LoadChecks : public LoadTableTest {
protected:
    void SetUp() override {
        LoadTableTest::SetUp();
        open();
        makeTable(false, 3);
    }
    // Each call starts from a reset sqlca and a zeroed control block, so one case cannot pass its
    // error on to the next. The options go in by pointer and the check rewrites some of them,
    // which is why callers look at mode and restartPhase afterwards.
    int check(sqle_agent_privatecb* agent, SQLU_LOAD_DRIVER_OPTIONS& o, char action, sqlca& ca) {
        sqloinca(&ca);
        sqlu_loadapi_load_cb lb{};
        return sqluCheckLoadRequest(agent, &lb, &o, action, "KVTOWNER", "T", pool_, table_, &ca);
    }
    // Reading the count needs a fix of its own, which is taken off the result: with two other
    // fixes the counter reads 3 and this returns 2. It returns -1 when the table cannot be fixed.
    int32_t fixCount(sqle_agent_privatecb* agent) {
        SQLD_TCB* tcb = nullptr;
        if (sqldFixTCB(agent, pool_, table_, 0, 0, &tcb)) return -1;
        const int32_t n = __atomic_load_n(&tcb->fixCount, __ATOMIC_SEQ_CST);
        (void)sqldUnfixTCB(agent, tcb);
        return n - 1;
    }
};

TEST_P(LoadChecks, EachOptionRuleRefusesOrPassesAndLeavesNoLockOrFix) {
    struct Case {
        const char* what;
        int16_t mode;
        // A blank phase and a blank statistics option mean that none was given.
        char phase, stats, action;
        // 0 passes although it is below the smallest accepted size. The rows on both sides of each
        // limit pin the range to 8 through 250000.
        uint32_t dataBuffer;
        uint16_t indexing;
        int32_t sqlcode;
        // Two tokens are joined by 0xFF. INSERT carries a trailing blank that makes it as long as
        // RESTART, seven characters, and the comparison counts it.
        const char* tokens;
        // Differs from mode in one row only: mode 5 with phase 'D' comes back as mode 6.
        int16_t modeAfter;
        // A blank phase comes back as 'L' even where the request is then refused, as with data
        // buffer 7, so the phase is filled in before that rule is tested. A refused phase stays as
        // it was given.
        char phaseAfter;
    } cases[] = {
        {"plain insert", 0, ' ', ' ', 'I', 0, 0, 0, "", 0, 'L'},
        {"data buffer 7", 0, ' ', ' ', 'I', 7, 0, -2032, "DATA BUFFER", 0, 'L'},
        {"data buffer 8", 0, ' ', ' ', 'I', 8, 0, 0, "", 0, 'L'},
        {"data buffer 250000", 0, ' ', ' ', 'I', 250000, 0, 0, "", 0, 'L'},
        {"data buffer 250001", 0, ' ', ' ', 'I', 250001, 0, -2032, "DATA BUFFER", 0, 'L'},
        {"statistics with insert", 0, ' ', 'Y', 'I', 0, 0, -3525, "STATISTICS\xFFINSERT ", 0, 'L'},
        {"statistics with replace", 0, ' ', 'Y', 'R', 0, 0, 0, "", 0, 'L'},
        {"statistics with 'A'", 0, ' ', 'D', 'A', 0, 0, 0, "", 0, 'L'},
        {"unknown statistics option", 0, ' ', 'Q', 'R', 0, 0, -2032, "statsopt", 0, 'L'},
        {"indexing mode 3", 0, ' ', ' ', 'I', 0, 3, 0, "", 0, 'L'},
        {"indexing mode 4", 0, ' ', ' ', 'I', 0, 4, -2032, "indexing_mode", 0, 'L'},
        {"new load in the delete phase", 0, 'D', ' ', 'I', 0, 0, -2032, "restartphase", 0, 'D'},
        {"new load in the build phase", 0, 'B', ' ', 'I', 0, 0, -2032, "restartphase", 0, 'B'},
        {"restart phase 'D' is mode 6", 5, 'D', ' ', ' ', 0, 0, 0, "", 6, 'D'},
        {"restart phase 'X'", 5, 'X', ' ', ' ', 0, 0, -2032, "restartphase", 5, 'X'},
        {"statistics with restart", 5, 'L', 'Y', ' ', 0, 0, -3525, "STATISTICS\xFFRESTART", 5, 'L'},
        {"'B' in mode 6", 6, 'B', ' ', ' ', 0, 0, -2032, "restartphase", 6, 'B'},
        {"'B' in mode 8", 8, 'B', ' ', ' ', 0, 0, -2032, "restartphase", 8, 'B'},
        {"'A' in mode 8 is 'L'", 8, 'A', ' ', ' ', 0, 0, 0, "", 8, 'L'},
        {"mode 4 checks nothing", 4, 'X', 'Q', 'I', 7, 9, 0, "", 4, 'X'},
    };
    harness_->run([&](sqle_agent_privatecb* agent) {
        // The count before the first case is the baseline, so fixes held by others do not matter
        // as long as they stay the same.
        const int32_t fixes = fixCount(agent);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            SQLU_LOAD_DRIVER_OPTIONS o = plain();
            o.mode = c.mode;
            o.restartPhase = c.phase;
            o.statsOpt = c.stats;
            o.dataBuffer = c.dataBuffer;
            o.indexingMode = c.indexing;
            // 7 is neither 0 nor 1, so a 0 found afterwards must have been stored by the check.
            o.zeroOrOne = 7;
            sqlca ca;
            const int rc = check(agent, o, c.action, ca);
            EXPECT_EQ(ca.sqlcode, c.sqlcode);
            EXPECT_EQ(rc, c.sqlcode);
            EXPECT_EQ(token(ca), c.tokens);
            // The first eight bytes are taken by length, as sqlerrp is a fixed field without a
            // closing zero.
            if (c.sqlcode) EXPECT_EQ(std::string(ca.sqlerrp, 8), "SQLUVTLD");
            EXPECT_EQ(o.mode, c.modeAfter);
            EXPECT_EQ(o.restartPhase, c.phaseAfter);
            // Mode 4 is left out because it returns with the options untouched, though its row
            // holds values that other rows see refused, such as data buffer 7 and statistics
            // option 'Q'.
            if (c.sqlcode == 0 && c.mode != 4) EXPECT_EQ(o.zeroOrOne, 0) << "the 0-or-1 word is set to 0";
            // Looked at after each case, within the same run, so a leftover lock is reported under
            // the case that first left it.
            EXPECT_EQ(heldMode(agent, SQLP_KIND_TABLE, pool_, table_), 0u) << "no table lock left";
            EXPECT_EQ(fixCount(agent), fixes) << "no fix left";
        }
    });
}

TEST_P(LoadChecks, ACopyNeedsARecoverableDatabaseAndAHeldLockStays) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        SQLU_LOAD_DRIVER_OPTIONS o = plain();
        o.copyYes = 1;
        sqlca ca;
        EXPECT_EQ(check(agent, o, 'I', ca), -3522);
        EXPECT_EQ(ca.sqlcode, -3522);
        // A lock the load holds across its commits outlives the check.
        SQLP_LOCK_REQUEST held{};
        held.poolId = pool_;
        held.objectId = table_;
        held.kind = SQLP_KIND_TABLE;
        held.mode = SQLP_MODE_X;
        held.duration = SQLP_DURATION_UNIT;
        held.mark = SQLP_REQUEST_MARK;
        ASSERT_GE(sqlplrq(agent, &held), 0);
        // The options start afresh because copyYes would bring -3522 again. Data buffer 7 makes
        // the check fail, so the held lock is tested on an error path.
        o = plain();
        o.dataBuffer = 7;
        EXPECT_EQ(check(agent, o, 'I', ca), -2032);
        // Had the check released the table lock without regard to who took it, the mode here would
        // be 0.
        EXPECT_EQ(heldMode(agent, SQLP_KIND_TABLE, pool_, table_), uint32_t(SQLP_MODE_X));
        (void)sqlplrl(agent, &held);
    });
}

TEST_P(LoadChecks, AnOnlineLoadOfAnIndexedTableWithoutType2IndexesIsRefused) {
    ddl("CREATE INDEX TX ON T (C1)");
    harness_->run([&](sqle_agent_privatecb* agent) {
        SQLU_LOAD_DRIVER_OPTIONS o = plain();
        o.table.online = 1;
        sqlca ca;
        EXPECT_EQ(check(agent, o, 'I', ca), -2205);
        EXPECT_EQ(token(ca), "3");
        EXPECT_EQ(heldMode(agent, SQLP_KIND_TABLE, pool_, table_), 0u);
        // Only the online flag changes between the two calls, so the refusal above comes from the
        // index rule and not from another option.
        o.table.online = 0;
        EXPECT_EQ(check(agent, o, 'I', ca), 0) << "offline it passes";
    });
}

TEST_P(LoadChecks, AnAutomaticRestartOfATableThatIsNotLoadPendingIs27902) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        SQLU_LOAD_DRIVER_OPTIONS o = plain();
        // The phase stays blank here, while the next test asks with 'A'. The table was only just
        // made, so no load has left it pending.
        o.mode = SQLU_LDMODE_RESTART;
        sqlca ca;
        EXPECT_EQ(check(agent, o, ' ', ca), -27902);
        EXPECT_EQ(ca.sqlcode, -27902);
        EXPECT_EQ(heldMode(agent, SQLP_KIND_TABLE, pool_, table_), 0u);
    });
}

TEST_P(LoadChecks, AnAutomaticRestartTakesItsPhaseFromTheControlFile) {
    struct Case {
        const char* what;
        // Bits set in the control file image. With none the restart begins at 'L'; each of the
        // other combinations leads to 'B'.
        std::vector<int> bits;
        char phase;
        int16_t mode;
        uint32_t utilityState;
    } cases[] = {
        {"no phase ended", {}, 'L', 5, SQLE_UTILITY_LOAD},
        {"the load phase ended", {17}, 'B', 5, SQLE_UTILITY_LOAD},
        {"the build phase began", {18}, 'B', 5, SQLE_UTILITY_LOAD},
        // The delete phase shares the load's unit of work with the index
        // build, so restart recovery took both back: the RESTART builds the
        // indexes again and runs the delete phase whole.
        {"the delete phase ended", {21}, 'B', 5, SQLE_UTILITY_LOAD},
        {"the delete phase began", {20, 18}, 'B', 5, SQLE_UTILITY_LOAD},
    };
    harness_->run([&](sqle_agent_privatecb* agent) {
        Load l;
        ASSERT_EQ(startLoad(agent, l), 0) << l.ca.sqlcode;
        // Held locks outlive a commit, so they are given up first. The commit then ends the unit
        // of work and the table stays load pending, which every case below needs.
        ASSERT_EQ(sqluUnholdLocks(agent), 0);
        ASSERT_EQ(sqlrr_commit(agent, nullptr), 0);
        ASSERT_NE(tableFlags(agent) & SQLD_TCB_LOAD_PENDING, 0u);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            {
                // The manager lives in its own block and is closed and ended there, so the check
                // further down opens the control file itself and sees what was written.
                sqlulCtrlFileMgr mgr;
                int32_t initialised = 0;
                sqlca ca;
                sqloinca(&ca);
                ASSERT_EQ(sqluOpenCtrlFileForRestart(agent, pool_, table_, &mgr, &initialised, &ca), 0);
                // All five bits are cleared first, since the file keeps what the previous case
                // wrote.
                for (int bit : {17, 18, 19, 20, 21}) sqlulCtlClearBit(mgr.image(), bit);
                for (int bit : c.bits) sqlulCtlSetBit(mgr.image(), bit);
                // Rows read 50, skipped 0, committed 42 (32-bit counters).
                uint8_t progress[72] = {};
                // Only the lowest byte of each little-endian counter is set, which is enough for
                // values below 256. The skipped count at offset 4 stays 0.
                progress[0] = 50;
                progress[8] = 42;
                ASSERT_EQ(mgr.setCounters(progress, 1), 0);
                // The record is written after both the bits and the counters are in place, and
                // before the file is closed.
                ASSERT_EQ(mgr.writeRecord(SQLUL_CTL_PHASE), 0);
                ASSERT_EQ(mgr.close(), 0);
                ASSERT_EQ(mgr.term(), 0);
            }
            agent->utilityState = SQLE_UTILITY_LOAD;
            SQLU_LOAD_DRIVER_OPTIONS o = plain();
            o.mode = SQLU_LDMODE_RESTART;
            o.restartPhase = 'A';
            sqlca ca;
            EXPECT_EQ(check(agent, o, ' ', ca), 0) << ca.sqlcode;
            EXPECT_EQ(o.restartPhase, c.phase);
            EXPECT_EQ(o.mode, c.mode);
            EXPECT_EQ(agent->utilityState, c.utilityState);
            // The restart goes on from the 42 committed rows, not from the 50 that were read.
            if (c.phase == 'L') EXPECT_EQ(o.restartCount, 42u) << "the committed count";
            if (c.phase == 'B') EXPECT_EQ(o.secondMode, 0);
            EXPECT_EQ(heldMode(agent, SQLP_KIND_TABLE, pool_, table_), 0u);
        }
        // The cases leave the agent in the load state, so it is taken out again at the end.
        agent->utilityState = SQLE_UTILITY_NONE;
    });
}

TEST_P(LoadChecks, ARestartWithoutALocationFileIs3508WithItsName) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        sqlulCtrlFileMgr mgr;
        int32_t initialised = 0;
        sqlca ca;
        sqloinca(&ca);
        EXPECT_EQ(sqluOpenCtrlFileForRestart(agent, pool_, table_, &mgr, &initialised, &ca), -3508);
        EXPECT_EQ(initialised, 0);
        char loc[SQLU_NAME_SIZE] = {};
        sqluBuildLocFileName(loc, pool_, table_, agent);
        // The literal is split because a hex escape takes in every hex digit after it, and the 1
        // would become part of \xFF.
        const std::string head = std::string("RESTART/TERMINATE INFO\xFF" "1\xFF"), t = token(ca);
        ASSERT_EQ(t.substr(0, head.size()), head);
        const std::string name = t.substr(head.size());
        // Every string ends with the empty string, so the length is tested before the comparison
        // below can mean anything.
        EXPECT_GE(name.size(), 20u);
        // The message area has 70 bytes and the head uses 25, which leaves 45 for the name. A
        // longer path is cut at its front, so only its tail is compared.
        EXPECT_TRUE(std::string(loc).ends_with(name)) << name << " is the tail of " << loc;
    });
}

INSTANTIATE_TEST_SUITE_P(Pools, LoadChecks, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "DMS" : "SMS"; });

}  // namespace
