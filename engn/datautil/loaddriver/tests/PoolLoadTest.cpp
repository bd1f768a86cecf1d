// The table-space-level load on a real database (SMS and DMS): the states
// a start accepts by action, as a table; a start in a unit that has logged
// refused before any lock; a REPLACE start of a quiesced table space sets
// it load pending; an INSERT into a load-pending one refused; a skipped end
// queues 15, 16 and 23 only and its commit ends load pending; an end with a
// table space that is not load pending refused; kind 10 rolls back without
// touching the states, kind 9 clears load pending first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LoadTableFixture.h"
#include "sqluvtld.h"

namespace {

using loadtabletest::LoadTableTest;

// Clamps a negative sqlerrml to zero, so the size_t conversion cannot turn it into a huge length.
std::string tokensOf(const sqlca& ca) { return std::string(ca.sqlerrmc, size_t(std::max<int16_t>(0, ca.sqlerrml))); }

// Feeds each state to the start check three times, as insert, replace and restart, and checks the
// bits it asks to set and clear. State 52 (0x34) must give set 0x28 and clear 0x10, which leads to
// 0x2C, or 44, a state that itself takes only replace and restart.
TEST(PoolLoadStates, EachStartAcceptsItsStatesAndMasksTheTransientBit) {
    struct Case {
        uint32_t state;
        bool insert, replace, restart;
        uint32_t bits;
    } cases[] = {
        {4, true, true, false, 0x8},      {36, true, true, false, 0x8},  {12, false, true, true, 0x8},
        {44, false, true, true, 0x8},     {20, false, true, true, 0x8},  {52, false, true, true, 0x28},
        {4 | 0x10000000, true, true, false, 0x8},                         {0, false, false, false, 0},
        {8, false, false, false, 0},      {5, false, false, false, 0},   {0x20004, false, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("state " + std::to_string(c.state));
        // A restart is passed as a blank action with the flag on, so the action letter alone does
        // not tell the three starts apart.
        const struct {
            char action;
            int32_t restart;
            bool expected;
        } starts[] = {{'I', 0, c.insert}, {'R', 0, c.replace}, {' ', 1, c.restart}};
        for (const auto& s : starts) {
            uint32_t set = 0, clear = 0;
            EXPECT_EQ(sqluPoolLoadStateBits(c.state, s.action, s.restart, &set, &clear) == 1, s.expected) << s.action;
            // The bits are compared only for an accepted start; what a refused one leaves in them
            // is not pinned down here.
            if (s.expected) EXPECT_EQ(set, c.bits);
            if (s.expected) EXPECT_EQ(clear, (c.state & 0x10) ? 0x10u : 0u);
        }
    }
}

class PoolLoad : public LoadTableTest {
protected:
    void SetUp() override {
        LoadTableTest::SetUp();
        open();
        makeTable(false, 3);
    }
    // Forces state bits onto the table space without going through a load. The list ends with a
    // SQLB_STATE_END_OF_LIST entry, which the count of 2 includes. The ASSERT leaves only this
    // helper when it fails, so the calling test would go on with the old state.
    void setState(sqle_agent_privatecb* agent, uint32_t bits) {
        SQLB_STATE_ENTRY e[2]{};
        e[0].poolId = pool_;
        e[0].setStates = bits;
        e[0].operation = SQLB_STATE_SET;
        e[0].quiescerPool = pool_;
        e[0].quiescerTable = table_;
        e[1].poolId = SQLB_STATE_END_OF_LIST;
        ASSERT_EQ(sqlbTestSetDatapoolState(agent->database->globals, e, 2), 0);
    }
    // Uses EXPECT because a gtest ASSERT needs a function that returns void; after a failed call
    // the zeroed state is returned.
    uint32_t state(sqle_agent_privatecb* agent) {
        SQLB_POOL_STATE st{};
        uint16_t id = pool_;
        EXPECT_EQ(sqlbGetDatapoolState(agent->database->globals, &id, 1, &st), 0);
        return st.state;
    }
    // Runs one start with a fresh lifeboat and a reinitialised sqlca, so a test can call it twice
    // without the first answer showing through. The media header is static and keeps its content
    // from one start to the next.
    int start(sqle_agent_privatecb* agent, char action, sqlu_loadapi_load_cb& lb, sqlca& ca) {
        lb = lifeboat(agent);
        sqloinca(&ca);
        SQLP_LSN lsn{};
        static uint8_t header[SQLU_MEDIA_HEADER_SIZE];
        return sqluLoadPoolsStart("KVTOWNER", "T", action, 0, agent, agent->database->globals, &lb, pool_, table_,
                                  header, &lsn, &ca);
    }
    // Clears tcb after the unfix, which makes a second call with the same block do nothing.
    void unfix(sqle_agent_privatecb* agent, sqlu_loadapi_load_cb& lb) {
        if (lb.tcb) (void)sqldUnfixTCB(agent, lb.tcb);
        lb.tcb = nullptr;
    }
};

TEST_P(PoolLoad, AStartInAUnitThatHasLoggedIsRefusedBeforeAnyLock) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        ASSERT_EQ(sqluWriteLoadLocLogRecord(agent, pool_, table_), 0);
        // Confirms the precondition: without a logged record in this unit the refusal below would
        // not be the one under test.
        ASSERT_EQ(sqluvLogStarted(agent), 1);
        sqlu_loadapi_load_cb lb{};
        sqlca ca;
        EXPECT_EQ(start(agent, 'I', lb, ca), -3805);
        // The tokens are separated by 0xFF. The literal is split because a hex escape takes every
        // hex digit after it, so "\xFF2" would be read as one oversized character.
        EXPECT_EQ(tokensOf(ca), "0\xFF" "2");
        EXPECT_EQ(heldMode(agent, SQLP_KIND_POOL_LOAD, pool_, 0), 0u) << "no TSLoad lock";
        EXPECT_EQ(lb.doCleanup, 1);
        ASSERT_EQ(sqlrr_rollback(agent, nullptr), 0);
    });
}

TEST_P(PoolLoad, AReplaceQuiescesItsTableSpaceAndMakesItLoadPendingAndAnInsertIntoItIsRefused) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        // Begins a new unit of work, since a start in a unit that has logged is refused with the
        // same -3805.
        ASSERT_EQ(sqlrr_commit(agent, nullptr), 0);
        sqlu_loadapi_load_cb lb{};
        sqlca ca;
        EXPECT_EQ(start(agent, 'R', lb, ca), 0) << ca.sqlcode << " " << tokensOf(ca);
        EXPECT_NE(state(agent) & SQLB_POOL_LOAD_PENDING, 0u);
        EXPECT_NE(state(agent) & SQLB_POOL_QUIESCED_EXCLUSIVE, 0u) << "quiesced by the start";
        // The table control block is let go before the commit, and on the refused start below
        // before the rollback.
        unfix(agent, lb);
        ASSERT_EQ(sqlrr_commit(agent, nullptr), 0);
        EXPECT_EQ(heldMode(agent, SQLP_KIND_POOL_LOAD, pool_, 0), 0u) << "the TSLoad lock is no longer held";
        // Now load pending: an INSERT start is refused before it quiesces.
        sqlu_loadapi_load_cb again{};
        EXPECT_EQ(start(agent, 'I', again, ca), -3805);
        // Both refusals give -3805; only the second token, 3 here against 2 for a unit that has
        // logged, shows which check fired.
        EXPECT_EQ(tokensOf(ca), "0\xFF" "3");
        unfix(agent, again);
        ASSERT_EQ(sqlrr_rollback(agent, nullptr), 0);
    });
}

TEST_P(PoolLoad, ASkippedEndQueuesOnly15And16And23AndItsCommitEndsLoadPending) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        // Sets both bits by hand, so the end can be tested without running a start first.
        setState(agent, SQLB_POOL_QUIESCED_EXCLUSIVE | SQLB_POOL_LOAD_PENDING);
        sqlu_loadapi_load_cb lb = lifeboat(agent);
        sqlca ca;
        sqloinca(&ca);
        std::vector<uint32_t> queued;
        uint8_t header[SQLU_MEDIA_HEADER_SIZE] = {};
        uint32_t out = 0;
        EXPECT_EQ(sqluLoadPoolsEnd("KVTOWNER", "T", 0, nullptr, nullptr, 1, agent, agent->database->globals, &lb, header,
                                   &out, &ca, &queued),
                  0)
            << ca.sqlcode;
        // Compares the whole vector, so an extra entry or another order fails as well.
        EXPECT_EQ(queued, (std::vector<uint32_t>{15, 16, 23}));
        // The test issues no commit of its own, so load pending can be gone only if the end call
        // committed.
        EXPECT_EQ(state(agent) & SQLB_POOL_LOAD_PENDING, 0u) << "the commit ran entry 16";
        EXPECT_EQ(lb.doCleanup, 1);
    });
}

TEST_P(PoolLoad, AnEndWithATableSpaceThatIsNotLoadPendingIsRefused) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        sqlu_loadapi_load_cb lb = lifeboat(agent);
        sqlca ca;
        sqloinca(&ca);
        std::vector<uint32_t> queued;
        uint8_t header[SQLU_MEDIA_HEADER_SIZE] = {};
        // No state is set beforehand, so the table space is not load pending. The first token is 2
        // here where the refused starts give 0, and nothing may have been queued by then.
        EXPECT_EQ(sqluLoadPoolsEnd("KVTOWNER", "T", 0, nullptr, nullptr, 0, agent, agent->database->globals, &lb, header,
                                   nullptr, &ca, &queued),
                  -3805);
        EXPECT_EQ(tokensOf(ca), "2\xFF" "1");
        EXPECT_TRUE(queued.empty());
        ASSERT_EQ(sqlrr_rollback(agent, nullptr), 0);
    });
}

TEST_P(PoolLoad, Kind10RollsBackWithoutTouchingTheStatesAndKind9ClearsLoadPendingFirst) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        setState(agent, SQLB_POOL_LOAD_PENDING);
        // The full state word is kept, so the comparison after the rollback catches a change to
        // any bit and not just to load pending.
        const uint32_t before = state(agent);
        // Gives the unit of work something to roll back.
        insertRows(agent, 100, 2);
        sqlu_loadapi_load_cb lb = lifeboat(agent);
        sqlca ca;
        sqloinca(&ca);
        EXPECT_EQ(sqluLoadPoolsAbort(agent, agent->database->globals, &lb, nullptr, SQLU_LDKIND_ROLLBACK, &ca), 0);
        EXPECT_EQ(state(agent), before);
        EXPECT_EQ(lb.doCleanup, 1);
        // Uses the same lifeboat again while the table space is still load pending, which shows
        // that the bit goes away through this kind and not through the earlier rollback.
        EXPECT_EQ(sqluLoadPoolsAbort(agent, agent->database->globals, &lb, nullptr, SQLU_LDKIND_ABORT, &ca), 0);
        EXPECT_EQ(state(agent) & SQLB_POOL_LOAD_PENDING, 0u);
    });
}

// Runs each PoolLoad test twice, once per kind of table space; the state table test above is a
// plain TEST and runs once.
INSTANTIATE_TEST_SUITE_P(Pools, PoolLoad, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "DMS" : "SMS"; });

}  // namespace
