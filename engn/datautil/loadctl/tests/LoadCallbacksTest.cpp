// The commit and rollback callbacks through the engine's own drivers (the
// hook table names them): the first commit of a load, its end, a rollback
// that clears load in progress and ends the holds, and an entry in no
// state a load can be in.
#include <gtest/gtest.h>

#include <memory>

#include "KvtEngineHarness.h"
#include "ScratchFolder.h"
#include "kvtcatalog.h"
#include "sqluint.h"

namespace {

class LoadCallbacks : public ::testing::Test {
protected:
    void SetUp() override {
        // The hook table holds plain void pointers, hence the casts. It is filled before it is
        // registered, so the engine finds both callbacks in it from the start.
        hooks_.sqluCommitCallBack = reinterpret_cast<void*>(sqluCommitCallBack);
        hooks_.sqluRollBackCallBack = reinterpret_cast<void*>(sqluRollBackCallBack);
        harness_ = std::make_unique<zqtest::KvtEngineHarness>(scratch_.folder("db"));
        // The engine is given the table's address, which is why the table is a member of the
        // fixture and not a local of this method.
        kvtDatautilRegister(&hooks_);
        SQLB_POOL_INFO pools[8];
        uint32_t count = 0;
        ASSERT_EQ(sqlbQryPools(harness_->database().globals, pools, 8, &count), 0);
        // Both table spaces are copied below, so fewer than two must stop the set-up here.
        ASSERT_GE(count, 2u);
        pools_[0] = pools[0].poolId;
        pools_[1] = pools[1].poolId;
    }
    // The engine goes first, while the scratch folder with its database and the hook table still
    // exist.
    void TearDown() override { harness_.reset(); }
    uint32_t stateOf(uint16_t pool) {
        SQLB_POOL_STATE s{};
        EXPECT_EQ(sqlbGetDatapoolState(harness_->database().globals, &pool, 1, &s), 0);
        return s.state;
    }
    // Sends a marked lock request and returns the mode reported as held, 0 for none. The SIX it
    // names does not become held: the tests ask for the same row more than once and still see U.
    static uint32_t heldMode(sqle_agent_privatecb* agent, uint8_t kind, uint16_t pool, uint16_t object,
                             uint32_t row = 0) {
        SQLP_LOCK_REQUEST q{};
        q.poolId = pool;
        q.objectId = object;
        q.rowId = row;
        q.kind = kind;
        q.mode = SQLP_MODE_SIX;
        q.mark = SQLP_REQUEST_MARK;
        EXPECT_GE(sqlplrq(agent, &q), 0);
        return q.heldMode;
    }
    KVT_DATAUTIL_HOOKS hooks_{};
    zqtest::ScratchFolder scratch_{"loadcallbacks"};
    std::unique_ptr<zqtest::KvtEngineHarness> harness_;
    uint16_t pools_[2] = {};
};

TEST_F(LoadCallbacks, ACommitWithNoRegisteredTableSpaceDoesNothing) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        // The utility state would let the callback act; the missing table space is what keeps it
        // out, and the flag of the first commit is not used up.
        agent->utilityState = SQLE_UTILITY_LOAD;
        agent->application->utility.flags = SQLU_APP_FIRST_COMMIT;  // but no table space
        sqlca ca{};
        uint32_t out = 0;
        ASSERT_EQ(sqluv_commit(agent, &out, &ca, 0), 0);
        EXPECT_EQ(agent->application->utility.flags, uint32_t(SQLU_APP_FIRST_COMMIT));
        // The state goes back to none, so that later commits on this agent are not taken for the
        // load's.
        agent->utilityState = SQLE_UTILITY_NONE;
        sqluClearAppUtilityEntry(agent);
    });
}

TEST_F(LoadCallbacks, TheFirstCommitMovesTheEntryOnAndTheEndClearsIt) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        // Registers table 12 with both table spaces and leaves the entry waiting for its first
        // commit.
        sqluSetAppUtilityState(agent, 0, 12, 2, pools_, 0, 0, 0);
        uint16_t parts[] = {0};
        SQLU_LOAD_JOB job{};
        job.counts[0] = 1;
        job.partitions[0] = parts;
        // The job is filed under the table space and table of the entry, so the load's end can
        // find it without being told.
        ASSERT_EQ(sqlullstAddJob(agent, pools_[0], 12, &job), 0);
        sqlca ca{};
        uint32_t out = 0;
        // Outside the load's utility state the callbacks stay out of it.
        ASSERT_EQ(sqluv_commit(agent, &out, &ca, 0), 0);
        // This is a reference, so the checks below see each change of the entry itself.
        const SQLE_APP_UTILITY_ENTRY& e = agent->application->utility;
        EXPECT_TRUE(e.flags & SQLU_APP_FIRST_COMMIT);
        agent->utilityState = SQLE_UTILITY_LOAD;
        ASSERT_EQ(sqluv_commit(agent, &out, &ca, 0), 0);
        // Masking both flags checks the move in one comparison: the first is gone and the second
        // has come. The table spaces stay registered until the end.
        EXPECT_EQ(e.flags & (SQLU_APP_FIRST_COMMIT | SQLU_APP_COMMITTED), uint32_t(SQLU_APP_COMMITTED));
        EXPECT_EQ(e.poolCount, 2u);
        ASSERT_EQ(sqluv_commit(agent, &out, &ca, 0), 0);  // the load's end
        EXPECT_EQ(e.flags, 0u);
        EXPECT_EQ(e.poolCount, 0u);
        SQLU_RESOURCE_SUMMARY s{};
        // For a table without jobs the summary call still returns 0, so the empty total is the
        // answer and not a failure.
        ASSERT_EQ(sqlullstGetEntry(agent->database, pools_[0], 12, &s), 0);
        EXPECT_EQ(s.totals[0], 0u) << "its job left the resource table";
        agent->utilityState = SQLE_UTILITY_NONE;
    });
}

TEST_F(LoadCallbacks, ARollbackClearsLoadInProgressOnAllItsTableSpacesAndEndsTheHolds) {
    SQLB_STATE_ENTRY set[3] = {};
    for (int i = 0; i < 2; ++i) {
        set[i].poolId = pools_[i];
        set[i].setStates = SQLB_POOL_LOAD_IN_PROGRESS;
        set[i].operation = SQLB_STATE_SET;
    }
    // The marker ends the list and is counted in the 3 entries passed below.
    set[2].poolId = SQLB_STATE_END_OF_LIST;
    ASSERT_EQ(sqlbTestSetDatapoolState(harness_->database().globals, set, 3), 0);
    harness_->run([&](sqle_agent_privatecb* agent) {
        sqluSetAppUtilityState(agent, 0, 12, 2, pools_, 0, 0, 0);
        sqluSetPoolLoadFlag(agent, pools_[1]);  // the load set it (on all)
        ASSERT_EQ(sqluHoldLocks(agent), 0);
        // The name's three numbers are the table space, the object and the row that heldMode asks
        // for below.
        const SQLU_ROW_LOCK_NAME row{0, 2, 77};
        int32_t held = 0;
        ASSERT_EQ(sqluLockSysTablesRow(agent, &row, &held), 0);
        ASSERT_EQ(held, 1);
        // Both locks are checked as held first; without that, the zeros after the rollback would
        // prove nothing.
        ASSERT_EQ(heldMode(agent, SQLP_KIND_ROW, 0, 2, 77), uint32_t(SQLP_MODE_U));
        ASSERT_EQ(heldMode(agent, SQLP_KIND_TABLE, pools_[0], 12), uint32_t(SQLP_MODE_X));
        agent->utilityState = SQLE_UTILITY_LOAD;
        sqlca ca{};
        uint32_t out = 0;
        ASSERT_EQ(sqluv_rollback(agent, &out, &ca, 0), 0);
        EXPECT_EQ(agent->application->utility.poolCount, 0u);
        EXPECT_EQ(agent->application->utility.heldLocks, 0u);
        EXPECT_EQ(heldMode(agent, SQLP_KIND_TABLE, pools_[0], 12), 0u) << "its hold ended with the unit";
        EXPECT_EQ(heldMode(agent, SQLP_KIND_ROW, 0, 2, 77), 0u);
        agent->utilityState = SQLE_UTILITY_NONE;
    });
    // Just the load-in-progress bit is tested, so other states of a table space do not matter
    // here.
    EXPECT_EQ(stateOf(pools_[0]) & SQLB_POOL_LOAD_IN_PROGRESS, 0u);
    EXPECT_EQ(stateOf(pools_[1]) & SQLB_POOL_LOAD_IN_PROGRESS, 0u);
}

TEST_F(LoadCallbacks, TheCatalogRowLockIsHeldOnceReleasedAndLowered) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        sqluSetAppUtilityState(agent, 0, 12, 1, pools_, 0, 0, 0);
        const SQLU_ROW_LOCK_NAME row{0, 2, 78};
        int32_t held = 0, released = 0, downgraded = 0;
        ASSERT_EQ(sqluLockSysTablesRow(agent, &row, &held), 0);
        EXPECT_EQ(held, 1);
        EXPECT_EQ(heldMode(agent, SQLP_KIND_ROW, 0, 2, 78), uint32_t(SQLP_MODE_U));
        // Cleared so that the 1 below is the second call's own answer. The entry holds a single
        // catalog row: row 79 is reported as held although the lock is on row 78.
        held = 0;
        const SQLU_ROW_LOCK_NAME other{0, 2, 79};
        ASSERT_EQ(sqluLockSysTablesRow(agent, &other, &held), 0) << "held already: no request";
        EXPECT_EQ(held, 1);
        sqlca ca{};
        uint32_t out = 0;
        // The agent is not in the load's utility state here, so this is an ordinary commit, and
        // the hold alone carries the U lock across it.
        ASSERT_EQ(sqluv_commit(agent, &out, &ca, 0), 0);
        EXPECT_EQ(heldMode(agent, SQLP_KIND_ROW, 0, 2, 78), uint32_t(SQLP_MODE_U)) << "held across the commit";
        // Releasing ends the hold but not the lock, which lasts until the unit ends. In between it
        // can be lowered from U to IN, and the next commit then drops it.
        ASSERT_EQ(sqluReleaseSysTablesRow(agent, &released), 0);
        EXPECT_EQ(released, 1);
        ASSERT_EQ(sqluDowngradeSysTablesRow(agent, SQLP_MODE_IN, &downgraded), 0);
        EXPECT_EQ(downgraded, 1);
        EXPECT_EQ(heldMode(agent, SQLP_KIND_ROW, 0, 2, 78), uint32_t(SQLP_MODE_IN));
        ASSERT_EQ(sqluv_commit(agent, &out, &ca, 0), 0);
        EXPECT_EQ(heldMode(agent, SQLP_KIND_ROW, 0, 2, 78), 0u) << "no longer held: gone with the unit";
        // Set to 1 beforehand, so the 0 shows that the call writes its answer even with nothing to
        // release.
        released = 1;
        ASSERT_EQ(sqluReleaseSysTablesRow(agent, &released), 0);
        EXPECT_EQ(released, 0);
        sqluClearAppUtilityEntry(agent);
    });
}

TEST_F(LoadCallbacks, AUnitOfTheCatalogsOwnEndedOnTheLoadsThreadIsNotTheLoads) {
    sqlca ddl{};
    ASSERT_EQ(kvtCatalogExecute(harness_->database().catalog, "KVTOWNER", "CREATE TABLE CBT (C1 INTEGER)", &ddl), 0);
    KVT_CATALOG_SNAPSHOT* snap = nullptr;
    uint16_t pool = 0, table = 0;
    ASSERT_EQ(kvtCatalogSnapshotTake(harness_->database().catalog, &snap), 0);
    ASSERT_EQ(kvtCatalogSnapshotFind(snap, "KVTOWNER", "CBT", &pool, &table), 0);
    kvtCatalogSnapshotRelease(snap);
    harness_->run([&](sqle_agent_privatecb* agent) {
        // The entry names the real table and the utility state says load, so the nested commit
        // looks like one of the load's own except for its agent.
        sqluSetAppUtilityState(agent, 0, table, 1, &pool, 0, 0, 0);
        agent->utilityState = SQLE_UTILITY_LOAD;
        // The table state commits a unit of the catalog's own agent here.
        ASSERT_EQ(sqldTableAlter(agent, pool, table, 0, SQLD_ALTER_LOAD_STATE, SQLD_TCB_LOAD_PENDING, 0, nullptr,
                                 "KVTOWNER", 8, "CBT", 3),
                  0);
        // Were the catalog's commit counted, the load's first commit would be used up here, and
        // its next one would be taken for the end and clear the entry.
        EXPECT_TRUE(agent->application->utility.flags & SQLU_APP_FIRST_COMMIT) << "the load's first commit is to come";
        agent->utilityState = SQLE_UTILITY_NONE;
        sqluClearAppUtilityEntry(agent);
    });
}

using LoadCallbacksDeathTest = LoadCallbacks;

TEST_F(LoadCallbacksDeathTest, AnEntryInNoStateOfALoadStopsTheEngine) {
    // This style starts the test program again for the dying statement instead of going on from a
    // bare fork, which matters once a process has threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(harness_->run([&](sqle_agent_privatecb* agent) {
        sqluSetAppUtilityState(agent, 0, 12, 1, pools_, 0, 0, 0);
        // Registered, but with neither the first-commit flag nor the committed one, so the
        // callback cannot tell which commit this would be.
        agent->application->utility.flags = SQLU_APP_REGISTERED;
        agent->utilityState = SQLE_UTILITY_LOAD;
        (void)sqluCommitCallBack();
    }),
                 "invalid app cb status!");
}

}  // namespace
