// The load's locks on a real lock manager: table-space locks in ascending
// order and a failure midway, the locks held across commits (each table
// space in the mode it was granted) and their end, and a hold that fails
// taking nothing with it.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "DatautilTestSupport.h"
#include "KvtEngineHarness.h"
#include "ScratchFolder.h"
#include "sqloedu.h"
#include "sqluint.h"

namespace {

// Asks the lock manager for a lock through an instant-duration request and returns the mode that
// sqlplrq reports in heldMode. The tests get IX back although SIX is asked for, so the answer is
// what the agent held before this request. 0 means it holds no lock on that name.
uint32_t heldMode(sqle_agent_privatecb* agent, uint8_t kind, uint16_t pool, uint16_t object, uint32_t row = 0) {
    SQLP_LOCK_REQUEST q{};
    q.poolId = pool;
    q.objectId = object;
    q.rowId = row;
    q.kind = kind;
    q.mode = SQLP_MODE_SIX;
    q.duration = SQLP_DURATION_INSTANT;
    q.mark = SQLP_REQUEST_MARK;
    // Positive return codes are accepted; a negative one is recorded as a failure, and the
    // function still returns whatever is in q.
    EXPECT_GE(sqlplrq(agent, &q), 0);
    return q.heldMode;
}

// A second application's agent on a thread of its own, holding a lock
// until the test lets it go.
class OtherAgent {
public:
    // Returns once the thread has reported its request, so the test body that follows can count on
    // the lock being there. The agent is created, used and destroyed on the one adopted thread.
    OtherAgent(sqle_dbcb& db, uint8_t kind, uint16_t pool, uint32_t mode, uint16_t object = 0, uint32_t row = 0)
        : thread_([this, &db, kind, pool, mode, object, row] {
        uint32_t edu = 0;
        kvtEduAdoptThread("otheragent", &edu);
        app_.handle = 99;
        app_.database = &db;
        std::strcpy(app_.authid, "KVTOWNER");
        sqle_agent_privatecb* agent = nullptr;
        int rc = kvtAgentCreate(&db, &app_, &agent);
        if (rc == 0) {
            SQLP_LOCK_REQUEST r{};
            r.poolId = pool;
            r.objectId = object;
            r.rowId = row;
            r.kind = kind;
            r.mode = mode;
            r.duration = SQLP_DURATION_UNIT;
            r.mark = SQLP_REQUEST_MARK;
            rc = sqlplrq(agent, &r);
        }
        {
            // holding_ is set even when the create or the lock request failed. The constructor
            // then wakes at once and shows the code through rc_ instead of sitting out its time
            // limit.
            std::lock_guard<std::mutex> g(mutex_);
            holding_ = true;
            rc_ = rc;
            cv_.notify_all();
        }
        std::unique_lock<std::mutex> lock(mutex_);
        // Parks the thread with the agent alive, which keeps the lock. The predicate also covers a
        // done_ that was set before the wait began.
        cv_.wait(lock, [this] { return done_; });
        // The mutex is let go before the agent is destroyed, so the teardown does not run under
        // it.
        lock.unlock();
        if (agent) (void)kvtAgentDestroy(agent);
        kvtEduReleaseThread();
    }) {
        std::unique_lock<std::mutex> lock(mutex_);
        // Both checks are non-fatal. On a timeout rc_ is still -1, so the second one fails too.
        // wait_for returns with the mutex held again, which makes the read of rc_ sound.
        EXPECT_TRUE(cv_.wait_for(lock, std::chrono::seconds(30), [this] { return holding_; }));
        EXPECT_EQ(rc_, 0);
    }
    // Wakes the thread and joins it; destroying a std::thread that is still joinable would end the
    // process. The tests declare the object ahead of harness_->run, so the lock lasts for the
    // whole run and ends before the fixture's harness goes.
    ~OtherAgent() {
        {
            std::lock_guard<std::mutex> g(mutex_);
            done_ = true;
            cv_.notify_all();
        }
        thread_.join();
    }

private:
    // The agent is created over this block, so it has to live until the thread has been joined.
    sqle_appcb app_{};
    std::mutex mutex_;
    std::condition_variable cv_;
    bool holding_ = false, done_ = false;
    int rc_ = -1;
    // Declared last on purpose: members are built in declaration order, and the thread uses the
    // mutex, the condition variable and the flags as soon as it starts.
    std::thread thread_;
};

class LoadLocks : public ::testing::Test {
protected:
    void SetUp() override { harness_ = std::make_unique<zqtest::KvtEngineHarness>(scratch_.folder("db")); }
    // Drops any earlier entry, then registers a load of table 12. The tests look for that table's
    // locks in the first table space of the list, for example pool 3, object 12 for {3, 4}.
    static void registerLoad(sqle_agent_privatecb* agent, uint32_t online, uint32_t count, const uint16_t* pools) {
        sqluClearAppUtilityEntry(agent);
        sqluSetAppUtilityState(agent, online, 12, count, pools, 0, 0, 0);
    }
    // Declared ahead of the harness, so the folder is removed only after the engine that uses it
    // has been destroyed.
    zqtest::ScratchFolder scratch_{"loadlocks"};
    std::unique_ptr<zqtest::KvtEngineHarness> harness_;
};

TEST_F(LoadLocks, TableSpacesAreLockedInAscendingOrderAndAFailureStopsAtOnce) {
    OtherAgent other(harness_->database(), SQLP_KIND_POOL, 5, SQLP_MODE_X);
    harness_->run([&](sqle_agent_privatecb* agent) {
        // Out of order on purpose. Taken in ascending order, 3 is granted, 5 meets the other
        // agent's X lock, and 7 is not reached. In list order, 7 would have been locked first.
        const uint16_t ids[] = {7, 3, 5};
        sqlca ca{};
        kvtLockInjectDeadlock();  // the wait for 5 ends at once
        EXPECT_EQ(sqlulckp(agent, ids, 3, SQLP_MODE_IX, 0, &ca), SQLP_DEADLOCK);
        EXPECT_EQ(heldMode(agent, SQLP_KIND_POOL, 3, 0), uint32_t(SQLP_MODE_IX)) << "3 came first";
        EXPECT_EQ(heldMode(agent, SQLP_KIND_POOL, 7, 0), 0u) << "7 comes after the failure on 5";
        EXPECT_EQ(ca.sqlcode, -911);
        // sqlerrp is eight characters with no terminator, so the string is built with an explicit
        // length.
        EXPECT_EQ(std::string(ca.sqlerrp, 8), "SQLULCKP");
        // A negative SQL code already there is kept.
        ca.sqlcode = -1;
        // Armed again for the second call, which meets the same X lock on 5.
        kvtLockInjectDeadlock();
        EXPECT_NE(sqlulckp(agent, ids, 3, SQLP_MODE_IX, 1, &ca), 0);
        EXPECT_EQ(ca.sqlcode, -1);
    });
}

TEST_F(LoadLocks, HeldLocksOutlastACommitAndTheEndLeavesNone) {
    // The two kinds of load hold different things across a commit. With online 0, the table is
    // held in X and no table space. With online 1, the table is held in U and each table space in
    // its granted mode.
    for (const uint32_t online : {0u, 1u}) {
        SCOPED_TRACE(online);
        harness_->run([&](sqle_agent_privatecb* agent) {
            const uint16_t pools[] = {3, 4};
            registerLoad(agent, online, 2, pools);
            sqlca ca{};
            const uint16_t share[] = {4};
            // The count of 1 takes just pool 3 from the list, in IX; pool 4 follows in S. With two
            // different modes, a hold that used one mode for every table space would be noticed.
            ASSERT_EQ(sqlulckp(agent, pools, 1, SQLP_MODE_IX, 0, &ca), 0);
            ASSERT_EQ(sqlulckp(agent, share, 1, SQLP_MODE_S, 0, &ca), 0);
            ASSERT_EQ(sqluHoldLocks(agent), 0);
            const uint32_t table = online ? SQLP_MODE_U : SQLP_MODE_X;
            const SQLE_APP_UTILITY_ENTRY& e = agent->application->utility;
            EXPECT_TRUE(e.heldLocks & SQLU_HELD_TABLE);
            if (online) {
                // lockFlags runs parallel to the registered table spaces: index 0 is pool 3 and
                // index 1 is pool 4.
                EXPECT_EQ(e.lockFlags[0], uint32_t(SQLP_MODE_IX)) << "the mode it was granted in";
                EXPECT_EQ(e.lockFlags[1], uint32_t(SQLP_MODE_S));
            }
            uint32_t out = 0;
            ASSERT_EQ(sqluv_commit(agent, &out, &ca, 0), 0);
            EXPECT_EQ(heldMode(agent, SQLP_KIND_TABLE, 3, 12), table) << "held across the commit";
            EXPECT_EQ(heldMode(agent, SQLP_KIND_POOL, 4, 0), online ? uint32_t(SQLP_MODE_S) : 0u);
            // Ends the hold and clears the entry's record of it. The check that the locks
            // themselves are gone comes after the next commit.
            ASSERT_EQ(sqluUnholdLocks(agent), 0);
            EXPECT_EQ(e.heldLocks, 0u);
            EXPECT_EQ(e.lockFlags[1], 0u);
            ASSERT_EQ(sqluv_commit(agent, &out, &ca, 0), 0);
            for (const auto& [kind, pool, object] : {std::tuple<uint8_t, uint16_t, uint16_t>{SQLP_KIND_TABLE, 3, 12},
                                                     {SQLP_KIND_LOAD_OBJECT, 3, 12},
                                                     {SQLP_KIND_TABLE_OBJECT, 3, 12},
                                                     {SQLP_KIND_POOL, 3, 0},
                                                     {SQLP_KIND_POOL, 4, 0}})
                EXPECT_EQ(heldMode(agent, kind, pool, object), 0u) << int(kind) << " " << pool;
            EXPECT_EQ(sqluUnholdLocks(agent), 0) << "nothing held: nothing to do";
            sqluClearAppUtilityEntry(agent);
        });
    }
}

// The database's lock table as its dump writes it: every holder and waiter.
std::string lockTable(sqle_agent_privatecb* agent) {
    // The capture has to be in place before the dump is written, as the dump's text is read back
    // from the diagnostic entries.
    datautiltest::DiagCapture diag;
    EXPECT_EQ(kvtLockDump(agent), 0);
    for (const auto& e : diag.entries())
        if (e.body.find("Lock table dump") != std::string::npos) return e.body;
    // Without this failure, two missing dumps would both give an empty string and compare as
    // equal.
    ADD_FAILURE() << "no dump: " << diag.all();
    return {};
}

TEST_F(LoadLocks, AfterTheEndCommitTheLockTableIsTheOneBeforeTheLoad) {
    for (const uint32_t online : {0u, 1u}) {
        SCOPED_TRACE(online);
        harness_->run([&](sqle_agent_privatecb* agent) {
            // Taken before the load is registered, so it shows the table with none of the load's
            // locks.
            const std::string before = lockTable(agent);
            const uint16_t pools[] = {3, 4};
            registerLoad(agent, online, 2, pools);
            sqlca ca{};
            ASSERT_EQ(sqlulckp(agent, pools, 2, SQLP_MODE_IX, 0, &ca), 0);
            ASSERT_EQ(sqluHoldLocks(agent), 0);
            uint32_t out = 0;
            ASSERT_EQ(sqluv_commit(agent, &out, &ca, 0), 0);
            // Shows that the comparison can tell the difference; otherwise the equality at the end
            // would prove little.
            EXPECT_NE(lockTable(agent), before) << "the load's locks outlast its first commit";
            ASSERT_EQ(sqluUnholdLocks(agent), 0);
            ASSERT_EQ(sqluv_commit(agent, &out, &ca, 0), 0);
            EXPECT_EQ(lockTable(agent), before);
            sqluClearAppUtilityEntry(agent);
        });
    }
}

TEST_F(LoadLocks, AHoldFailingOnTheThirdTableSpaceTakesNothingWithIt) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        const uint16_t pools[] = {3, 4, 6};
        registerLoad(agent, 1, 3, pools);
        sqlca ca{};
        // Locks 3 and 4 of the three registered table spaces. The hold therefore gets through two
        // of them before it finds no lock on 6.
        ASSERT_EQ(sqlulckp(agent, pools, 2, SQLP_MODE_IX, 0, &ca), 0);  // not 6
        EXPECT_EQ(sqluHoldLocks(agent), SQLP_LOCK_NOT_HELD);
        const SQLE_APP_UTILITY_ENTRY& e = agent->application->utility;
        EXPECT_EQ(e.heldLocks, 0u);
        // Covers the slots of 3 and 4 as well, which the hold had passed before it failed.
        for (uint32_t mode : e.lockFlags) EXPECT_EQ(mode, 0u);
        uint32_t out = 0;
        // Ends the unit's own locks. An online hold left on the table would outlast this commit in
        // U, as the held-locks test shows, so a mode of 0 afterwards means that hold was undone.
        ASSERT_EQ(sqluv_commit(agent, &out, &ca, 0), 0);
        EXPECT_EQ(heldMode(agent, SQLP_KIND_TABLE, 3, 12), 0u) << "its hold was ended";
        EXPECT_EQ(heldMode(agent, SQLP_KIND_TABLE_OBJECT, 3, 12), 0u);
        EXPECT_EQ(heldMode(agent, SQLP_KIND_POOL, 3, 0), 0u);
        sqluClearAppUtilityEntry(agent);
    });
}

TEST_F(LoadLocks, DowngradedTableSpaceLocksKeepTheLowerMode) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        const uint16_t pools[] = {3, 4};
        sqlca ca{};
        ASSERT_EQ(sqlulckp(agent, pools, 2, SQLP_MODE_X, 0, &ca), 0);
        // Lowers both locks in place from X to IS, with no commit in between.
        ASSERT_EQ(sqludplk(agent, pools, 2, SQLP_MODE_IS, &ca), 0);
        EXPECT_EQ(heldMode(agent, SQLP_KIND_POOL, 3, 0), uint32_t(SQLP_MODE_IS));
        EXPECT_EQ(heldMode(agent, SQLP_KIND_POOL, 4, 0), uint32_t(SQLP_MODE_IS));
        // Table space 9 was never locked by this agent, so there is nothing to lower and the call
        // returns a negative code.
        const uint16_t none[] = {9};
        EXPECT_LT(sqludplk(agent, none, 1, SQLP_MODE_IS, &ca), 0) << "no lock to lower";
        EXPECT_EQ(std::string(ca.sqlerrp, 8), "SQLUDPLK");
    });
}

TEST_F(LoadLocks, TheInitialCommitKeepsTheCatalogRowAcrossItAndLowersItAfter) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        const uint16_t pools[] = {3};
        registerLoad(agent, 0, 1, pools);
        // The parts are pool 0, object 2, row 41, in the order heldMode takes them below.
        const SQLU_ROW_LOCK_NAME row{0, 2, 41};
        sqlca ca{};
        ASSERT_EQ(sqluInitialLoadCommit(agent, &row, &ca), 0);
        EXPECT_EQ(ca.sqlcode, 0);
        // After the initial commit the row is still locked, but only in IN and no longer flagged
        // as held. The ordinary commit that follows therefore releases it.
        EXPECT_EQ(heldMode(agent, SQLP_KIND_ROW, 0, 2, 41), uint32_t(SQLP_MODE_IN));
        EXPECT_EQ(agent->application->utility.heldLocks & SQLU_HELD_CATALOG_ROW, 0u);
        uint32_t out = 0;
        ASSERT_EQ(sqluv_commit(agent, &out, &ca, 0), 0);
        EXPECT_EQ(heldMode(agent, SQLP_KIND_ROW, 0, 2, 41), 0u) << "no hold after the first commit";
        sqluClearAppUtilityEntry(agent);
    });
}

TEST_F(LoadLocks, AnInitialCommitThatCannotLockTheCatalogRowFails) {
    // The object and row come after the mode here: pool 0, X, object 2, row 42, which is the row
    // the load asks for.
    OtherAgent ddl(harness_->database(), SQLP_KIND_ROW, 0, SQLP_MODE_X, 2, 42);
    harness_->run([&](sqle_agent_privatecb* agent) {
        const uint16_t pools[] = {3};
        registerLoad(agent, 0, 1, pools);
        const SQLU_ROW_LOCK_NAME row{0, 2, 42};
        sqlca ca{};
        kvtLockInjectDeadlock();
        // The return value is the SQL code, whereas sqlulckp returns the lock manager's own code
        // for the same event.
        EXPECT_EQ(sqluInitialLoadCommit(agent, &row, &ca), -911);
        EXPECT_EQ(std::string(ca.sqlerrp, 8), "SQLUCOM1");
        EXPECT_EQ(agent->application->utility.heldLocks & SQLU_HELD_CATALOG_ROW, 0u);
        // Another partition asks the catalog partition, which this library cannot yet.
        agent->application->node = 1;
        // A fresh area, so the -911 left in ca plays no part in this call.
        sqlca other{};
        EXPECT_EQ(sqluInitialLoadCommit(agent, &row, &other), SQLU_SQLCODE_INTERNAL);
        // Put back before the entry is cleared, so the rest of the run sees the agent on its own
        // partition again.
        agent->application->node = agent->application->catalogNode;
        sqluClearAppUtilityEntry(agent);
    });
}

}  // namespace
