// The lock manager: the matrix of lockmodes.def between two agents, waits
// between real threads timed on the manual clock, holds across the ends of
// units of work, the query of the held mode, conversions, the injected
// deadlock, row locks for write, and the table lock file between processes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "DmTestSupport.h"
#include "boundedwait.h"
#include "cfgfile.h"
#include "forkedchildren.h"
#include "kvtclock.h"
#include "kvtnumbers.h"
#include "sqld.h"
#include "sqlp.h"

namespace {

using dmtest::agent;
using dmtest::RowTable;

// Builds a request on a table of pool 2 that lasts for the unit of work. Two requests compete when
// pool, object and kind agree, so tests that leave out the table all meet on table 4, which is
// also the object the time-out test looks for in the log.
SQLP_LOCK_REQUEST tableLock(uint32_t mode, int32_t timeout = SQLP_WAIT_LOCKTIMEOUT, uint16_t table = 4) {
    SQLP_LOCK_REQUEST r{};
    r.poolId = 2;
    r.objectId = table;
    r.kind = SQLP_KIND_TABLE;
    r.mode = mode;
    r.duration = SQLP_DURATION_UNIT;
    r.timeout = timeout;
    r.mark = SQLP_REQUEST_MARK;
    return r;
}

// A database folder with db.cfg's LOCKTIMEOUT, the data manager over it
// (locks only: no page store is needed for them) and bound agents.
class KvtLock : public ::testing::Test {
protected:
    // db.cfg has to be on disk before the database is opened over the folder. Its LOCKTIMEOUT of
    // 10 seconds is the limit the manual clock test counts against. Agents 0 to 3 are bound here,
    // so a test that needs another agent must bind it itself.
    void SetUp() override {
        sqltSetDiagPath(scratch_.path().c_str());
        folder_ = scratch_.folder("db");
        kvt::inst::ConfigBlock cfg(kvt::inst::ConfigScope::Database);
        ASSERT_EQ(cfg.set("LOCKTIMEOUT", "10"), 0);
        ASSERT_EQ(kvt::inst::writeConfig(folder_ + "/db.cfg", cfg), 0);
        ASSERT_EQ(sqldOpenDatabase(folder_.c_str(), nullptr, &db_), 0);
        for (int a = 0; a < 4; ++a) ASSERT_EQ(sqldInitAgent(agent(a), db_), 0);
    }
    // Runs after a failed assertion too, so a test that set the manual clock or left locks held
    // does not pass them on to the next one.
    void TearDown() override {
        kvtClockReset();
        EXPECT_EQ(sqldCloseDatabase(db_), 0);
        sqltSetDiagPath(nullptr);
    }
    // Asks without waiting whether agent `a` would be granted the request.
    int tryLock(int a, SQLP_LOCK_REQUEST r) {
        r.timeout = SQLP_WAIT_NONE;
        return sqlplrq(agent(a), &r);
    }
    std::string diagLog() const { return scratch_.read("kvtdiag.log"); }

    zqtest::ScratchFolder scratch_{"kvtlock"};
    std::string folder_;
    SQLD_DATABASE* db_ = nullptr;
};

struct Mode {
    uint32_t mode;
    const char* name;
    const char* compatible;
};
// One entry for each KVT_LOCK_MODE row of lockmodes.def, while its KVT_NUMBER rows expand to
// nothing. A mode added there joins the matrix test without a change here.
const std::vector<Mode> kModes = {
#define KVT_LOCK_MODE(name, mode, text, compatible, passedBy, meaning) {mode, text, compatible},
#define KVT_NUMBER(...)
#include "lockmodes.def"
#undef KVT_LOCK_MODE
#undef KVT_NUMBER
};

// Both strings are padded with spaces so that only whole names match: "S" is not found in "IS IX",
// because " IS IX " does not contain " S ".
bool listed(const std::string& compatible, const std::string& name) {
    return (" " + compatible + " ").find(" " + name + " ") != std::string::npos;
}

TEST_F(KvtLock, TwoAgentsHoldModesTogetherExactlyAsTheMatrixSays) {
    for (const Mode& held : kModes)
        for (const Mode& asked : kModes) {
            SCOPED_TRACE(std::string(held.name) + " held, " + asked.name + " asked");
            SQLP_LOCK_REQUEST h = tableLock(held.mode);
            ASSERT_EQ(sqlplrq(agent(0), &h), 0);
            EXPECT_EQ(tryLock(1, tableLock(asked.mode)), listed(held.compatible, asked.name) ? 0 : SQLP_LOCK_TIMEOUT);
            // Both units of work end whether or not agent 1 was granted its lock, so that the next
            // pair starts with nothing held.
            ASSERT_EQ(kvtLockEndUnitOfWork(agent(0)), 0);
            ASSERT_EQ(kvtLockEndUnitOfWork(agent(1)), 0);
        }
}

TEST_F(KvtLock, ARequestBlockedByAnXHolderTimesOutAfterLocktimeoutOfManualClockTime) {
    // Set before the waiter starts, so that its limit counts from 0. The two advances make
    // 9,000,000 + 1,000,001 = 10,000,001 microseconds, just past the 10 seconds of LOCKTIMEOUT.
    kvtClockUseManual(0);
    SQLP_LOCK_REQUEST x = tableLock(SQLP_MODE_X);
    ASSERT_EQ(sqlplrq(agent(0), &x), 0);
    auto waiter = std::async(std::launch::async, [&] {
        SQLP_LOCK_REQUEST s = tableLock(SQLP_MODE_S);
        return sqlplrq(agent(1), &s);
    });
    // The clock may move only once the waiter sleeps. If it moved first, the wait would begin at 9
    // s and end at 19 s, which the second advance does not reach.
    ASSERT_TRUE(zqtest::waitUntil([] { return kvtClockSleepers() > 0; }, "the waiter's sleep"));
    ASSERT_EQ(kvtClockAdvance(9'000'000), 0);
    // These 50 ms are real time, in which the manual clock stands still, so a correct waiter
    // cannot finish here.
    EXPECT_EQ(waiter.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout) << "9 s of 10 waited";
    ASSERT_TRUE(zqtest::waitUntil([] { return kvtClockSleepers() > 0; }, "the waiter's sleep again"));
    ASSERT_EQ(kvtClockAdvance(1'000'001), 0);
    ASSERT_EQ(waiter.wait_for(zqtest::kWaitBound), std::future_status::ready);
    EXPECT_EQ(waiter.get(), SQLP_LOCK_TIMEOUT);
    // The time-out lists the holder and the waiter.
    const std::string log = diagLog();
    EXPECT_NE(log.find("Lock time-out"), std::string::npos);
    EXPECT_NE(log.find("holds X on kind 'T' pool 2 object 4"), std::string::npos);
}

TEST_F(KvtLock, AWaiterIsGrantedWhenTheHolderReleasesFirstComeFirstServed) {
    constexpr int32_t kHour = 3600;  // a timed wait, which the clock counts as a sleeper
    SQLP_LOCK_REQUEST x = tableLock(SQLP_MODE_X);
    ASSERT_EQ(sqlplrq(agent(0), &x), 0);
    // Records the order of the grants as decimal digits: share first gives 1 and then 1 * 10 + 2 =
    // 12, the other way round gives 21. The updates do not overlap in the expected run, since the
    // exclusive request is granted only after the share thread has returned.
    std::atomic<int> order{0};
    auto share = std::async(std::launch::async, [&] {
        SQLP_LOCK_REQUEST s = tableLock(SQLP_MODE_S, kHour);
        const int rc = sqlplrq(agent(1), &s);
        order = order * 10 + 1;
        return rc;
    });
    // The second request starts only when the first is counted as waiting, which fixes the order
    // of arrival that the test relies on.
    ASSERT_TRUE(zqtest::waitUntil([] { return kvtClockSleepers() == 1; }, "the share request's wait"));
    auto exclusive = std::async(std::launch::async, [&] {
        SQLP_LOCK_REQUEST e = tableLock(SQLP_MODE_X, kHour);
        const int rc = sqlplrq(agent(2), &e);
        order = order * 10 + 2;
        return rc;
    });
    ASSERT_TRUE(zqtest::waitUntil([] { return kvtClockSleepers() == 2; }, "the exclusive request's wait"));
    EXPECT_EQ(order.load(), 0);
    // Releases this one lock without ending agent 0's unit of work.
    ASSERT_EQ(sqlplrl(agent(0), &x), 0);
    ASSERT_EQ(share.wait_for(zqtest::kWaitBound), std::future_status::ready);
    EXPECT_EQ(share.get(), 0);
    EXPECT_EQ(exclusive.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout) << "S still held";
    ASSERT_EQ(kvtLockEndUnitOfWork(agent(1)), 0);
    ASSERT_EQ(exclusive.wait_for(zqtest::kWaitBound), std::future_status::ready);
    EXPECT_EQ(exclusive.get(), 0);
    EXPECT_EQ(order.load(), 12);
}

TEST_F(KvtLock, AHoldOfDuration255WithAttribute800SurvivesTheEndOfAUnitOfWorkUntilItsUnhold) {
    SQLP_LOCK_REQUEST held = tableLock(SQLP_MODE_X);
    held.duration = SQLP_DURATION_HELD;
    held.attributes = SQLP_ATTR_HOLD;
    ASSERT_EQ(sqlplrq(agent(0), &held), 0);
    // The counterpart on table 5, with neither the held duration nor the attribute: the end of the
    // unit of work must drop this one and keep the other.
    SQLP_LOCK_REQUEST plain = tableLock(SQLP_MODE_S, SQLP_WAIT_LOCKTIMEOUT, 5);
    ASSERT_EQ(sqlplrq(agent(0), &plain), 0);
    ASSERT_EQ(kvtLockEndUnitOfWork(agent(0)), 0);
    EXPECT_EQ(tryLock(1, tableLock(SQLP_MODE_S)), SQLP_LOCK_TIMEOUT) << "the hold survives";
    EXPECT_EQ(tryLock(1, tableLock(SQLP_MODE_X, 0, 5)), 0) << "the lock without hold went";
    // sqlplhld holds as well; sqlpluhd gives the lock to the unit of work.
    ASSERT_EQ(sqlpluhd(agent(0), &held), 0);
    EXPECT_EQ(tryLock(1, tableLock(SQLP_MODE_S)), SQLP_LOCK_TIMEOUT) << "until the unit of work ends";
    ASSERT_EQ(kvtLockEndUnitOfWork(agent(0)), 0);
    EXPECT_EQ(tryLock(1, tableLock(SQLP_MODE_S)), 0);
    ASSERT_EQ(kvtLockEndUnitOfWork(agent(1)), 0);
    // Duration and attributes stay zero in this request, so the hold comes from calling sqlplhld
    // and not from the fields.
    SQLP_LOCK_REQUEST p{};
    p.poolId = 3;
    p.kind = SQLP_KIND_POOL;
    p.mode = SQLP_MODE_S;
    ASSERT_EQ(sqlplhld(agent(2), &p), 0);
    ASSERT_EQ(kvtLockEndUnitOfWork(agent(2)), 0);
    p.mode = SQLP_MODE_X;
    EXPECT_EQ(tryLock(3, p), SQLP_LOCK_TIMEOUT);
    // Agent 3 was just refused its X, so it has nothing to unhold.
    EXPECT_EQ(sqlpluhd(agent(3), &p), SQLP_LOCK_NOT_HELD);
}

TEST_F(KvtLock, ARequestOfModeSixWithDurationZeroGrantsNothingAndAnswersTheModeHeld) {
    SQLP_LOCK_REQUEST s = tableLock(SQLP_MODE_S);
    ASSERT_EQ(sqlplrq(agent(0), &s), 0);
    // Mode SIX with the instant duration makes the request a question: the call returns 0 and puts
    // the agent's own mode in heldMode.
    SQLP_LOCK_REQUEST query = tableLock(SQLP_MODE_SIX);
    query.duration = SQLP_DURATION_INSTANT;
    ASSERT_EQ(sqlplrq(agent(0), &query), 0);
    EXPECT_EQ(query.heldMode, uint32_t(SQLP_MODE_S));
    // A value other than 0, so that the next check proves the query wrote its answer and did not
    // just leave the field alone.
    query.heldMode = 99;
    ASSERT_EQ(sqlplrq(agent(1), &query), 0);
    EXPECT_EQ(query.heldMode, 0u) << "agent 1 holds none";
    EXPECT_EQ(tryLock(1, tableLock(SQLP_MODE_IS)), 0) << "the query granted nothing that keeps IS out";
    // The downgrade after a query, as a table-space lock is lowered.
    SQLP_LOCK_REQUEST down = tableLock(SQLP_MODE_IS);
    ASSERT_EQ(sqlpDowngradeLock(agent(0), &down), 0);
    EXPECT_EQ(down.heldMode, uint32_t(SQLP_MODE_IS));
    down.mode = SQLP_MODE_X;
    EXPECT_EQ(sqlpDowngradeLock(agent(0), &down), SQLP_LOCK_NOT_VALID) << "no downgrade to a stronger mode";
}

TEST_F(KvtLock, ConversionsTakeTheWeakestModeCoveringBoth) {
    // One request is used throughout: mode is what is asked, heldMode what the agent holds
    // afterwards. S and IX do not cover each other, so together they become SIX. U then changes
    // nothing, X raises the lock to X, and IN leaves it there.
    SQLP_LOCK_REQUEST r = tableLock(SQLP_MODE_S);
    ASSERT_EQ(sqlplrq(agent(0), &r), 0);
    r.mode = SQLP_MODE_IX;
    ASSERT_EQ(sqlpUpgradeLock(agent(0), &r), 0);
    EXPECT_EQ(r.heldMode, uint32_t(SQLP_MODE_SIX));
    r.mode = SQLP_MODE_U;
    ASSERT_EQ(sqlplrq(agent(0), &r), 0);
    EXPECT_EQ(r.heldMode, uint32_t(SQLP_MODE_SIX)) << "SIX excludes all that U excludes";
    r.mode = SQLP_MODE_X;
    ASSERT_EQ(sqlplrq(agent(0), &r), 0);
    EXPECT_EQ(r.heldMode, uint32_t(SQLP_MODE_X));
    r.mode = SQLP_MODE_IN;
    ASSERT_EQ(sqlplrq(agent(0), &r), 0);
    EXPECT_EQ(r.heldMode, uint32_t(SQLP_MODE_X)) << "a weaker request keeps the mode";
    r.mode = 4;
    EXPECT_EQ(sqlplrq(agent(0), &r), SQLP_LOCK_NOT_VALID) << "a mode the table lacks";
}

TEST_F(KvtLock, TheInjectedDeadlockAnswersTheNextWait) {
    SQLP_LOCK_REQUEST x = tableLock(SQLP_MODE_X);
    ASSERT_EQ(sqlplrq(agent(0), &x), 0);
    kvtLockInjectDeadlock();
    // The wait has no limit and the holder's agent is driven by this same thread, so only the
    // injected deadlock can end the call.
    SQLP_LOCK_REQUEST s = tableLock(SQLP_MODE_S, SQLP_WAIT_NO_LIMIT);
    EXPECT_EQ(sqlplrq(agent(1), &s), SQLP_DEADLOCK);
    EXPECT_EQ(tryLock(1, tableLock(SQLP_MODE_S)), SQLP_LOCK_TIMEOUT) << "once only";
    EXPECT_EQ(sqlpSetDeadlockPriority(agent(1), 5), 0);
}

TEST_F(KvtLock, RowLocksForWriteTakeTheRowInXAndItsTableInIX) {
    RowTable t = dmtest::peopleTable();
    // Pool 2 and table 4 are what tableLock names by default, so the S request further down meets
    // the IX taken here.
    t.tcb.poolId = 2;
    t.tcb.tableId = 4;
    SQLP_LOCK_REQUEST info{};
    ASSERT_EQ(sqldLockForWrite(agent(0), &t.tcb, 0x105, &info), 0);
    EXPECT_EQ(info.kind, SQLP_KIND_ROW);
    EXPECT_EQ(info.mode, uint32_t(SQLP_MODE_X));
    // The copy carries the row and mode that sqldLockForWrite filled in, so agent 1 asks for
    // exactly the lock agent 0 holds.
    SQLP_LOCK_REQUEST other = info;
    other.timeout = SQLP_WAIT_NONE;
    EXPECT_EQ(sqlplrq(agent(1), &other), SQLP_LOCK_TIMEOUT);
    other.rowId = 0x106;
    EXPECT_EQ(sqlplrq(agent(1), &other), 0) << "another row of the table";
    EXPECT_EQ(tryLock(2, tableLock(SQLP_MODE_S)), SQLP_LOCK_TIMEOUT) << "IX on the table keeps S out";
    t.tcb.flags |= SQLD_TCB_TEMPORARY;
    // Agent 0 still holds this row in X, so an answer of 0 shows that the lock was not asked for
    // at all. The info argument may be null.
    EXPECT_EQ(sqldLockForWrite(agent(2), &t.tcb, 0x105, nullptr), 0) << "a temporary table takes no lock";
}

// Under its own X or Z lock of the table nobody else reaches a row: the
// write lock takes none (the table's lock is the row's), and holds the
// table in the mode it had. Under IX or SIX (others may read rows) it does.
TEST_F(KvtLock, RowLocksForWriteUnderTheAgentsOwnXOrZTableLockTakeNoRowLock) {
    const struct {
        uint32_t tableMode;
        bool rowLocked;
    } cases[] = {{SQLP_MODE_X, false}, {SQLP_MODE_Z, false}, {SQLP_MODE_SIX, true}, {SQLP_MODE_IX, true}};
    RowTable t = dmtest::peopleTable();
    t.tcb.poolId = 2;
    // Picks a fresh agent and a fresh table (10 to 13) for each case, so locks left from an
    // earlier case do not matter. The fixture binds four agents, so a fifth case would need
    // another one.
    int a = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tableMode);
        t.tcb.tableId = uint16_t(10 + a);
        SQLP_LOCK_REQUEST table = tableLock(c.tableMode, SQLP_WAIT_LOCKTIMEOUT, t.tcb.tableId);
        ASSERT_EQ(sqlplrq(agent(a), &table), 0);
        SQLP_LOCK_REQUEST info{};
        ASSERT_EQ(sqldLockForWrite(agent(a), &t.tcb, 0x105, &info), 0);
        EXPECT_EQ(info.kind, c.rowLocked ? SQLP_KIND_ROW : SQLP_KIND_TABLE);
        // Asks which mode the agent holds on the row itself: X when a row lock was taken, 0 when
        // the table lock stood in for it.
        SQLP_LOCK_REQUEST row = tableLock(SQLP_MODE_SIX, SQLP_WAIT_NONE, t.tcb.tableId);
        row.kind = SQLP_KIND_ROW;
        row.rowId = 0x105;
        row.duration = SQLP_DURATION_INSTANT;
        ASSERT_EQ(sqlplrq(agent(a), &row), 0);
        EXPECT_EQ(row.heldMode, c.rowLocked ? uint32_t(SQLP_MODE_X) : 0u);
        SQLP_LOCK_REQUEST held = tableLock(SQLP_MODE_SIX, SQLP_WAIT_NONE, t.tcb.tableId);
        held.duration = SQLP_DURATION_INSTANT;
        ASSERT_EQ(sqlplrq(agent(a), &held), 0);
        EXPECT_EQ(held.heldMode, c.tableMode == SQLP_MODE_IX ? uint32_t(SQLP_MODE_IX) : c.tableMode);
        ++a;
    }
}

TEST_F(KvtLock, AChildProcessHoldingATablesXLockFileBlocksASecondX) {
    // The child reports over toParent that it has the lock and waits on toChild before letting go,
    // so the order of steps does not depend on timing.
    int toParent[2], toChild[2];
    ASSERT_EQ(pipe(toParent), 0);
    ASSERT_EQ(pipe(toChild), 0);
    // The child runs from a second thread so that this one can test the lock meanwhile. The return
    // codes 1 to 4 tell which step failed.
    auto child = std::async(std::launch::async, [&] {
        return zqtest::inChild([&] {
            // Another engine process of the database: its own lock table.
            SQLD_DATABASE* other = nullptr;
            if (sqldOpenDatabase(folder_.c_str(), nullptr, &other) || sqldInitAgent(agent(5), other)) return 1;
            SQLP_LOCK_REQUEST x = tableLock(SQLP_MODE_X);
            // A refusal is reported as well, so that the parent's read returns and does not wait
            // for a byte that never comes.
            const char got = sqlplrq(agent(5), &x) == 0 ? 'x' : 'e';
            if (write(toParent[1], &got, 1) != 1) return 2;
            char go = 0;
            if (read(toChild[0], &go, 1) != 1) return 3;
            // Closing the database gives up the X, which is what the parent's waiting request
            // needs.
            return sqldCloseDatabase(other) == 0 ? 0 : 4;
        });
    });
    char got = 0;
    ASSERT_EQ(read(toParent[0], &got, 1), 1);
    ASSERT_EQ(got, 'x');
    EXPECT_EQ(tryLock(0, tableLock(SQLP_MODE_X)), SQLP_LOCK_TIMEOUT);
    EXPECT_EQ(tryLock(0, tableLock(SQLP_MODE_Z)), SQLP_LOCK_TIMEOUT);
    EXPECT_EQ(tryLock(0, tableLock(SQLP_MODE_S)), 0) << "the file keeps X and Z apart only";
    ASSERT_EQ(kvtLockEndUnitOfWork(agent(0)), 0);
    EXPECT_EQ(tryLock(0, tableLock(SQLP_MODE_X, SQLP_WAIT_LOCKTIMEOUT, 9)), 0) << "another table's file";
    ASSERT_EQ(kvtLockEndUnitOfWork(agent(0)), 0);
    // A waiting X gets the table once the other process lets it go.
    auto second = std::async(std::launch::async, [&] {
        // Waits up to LOCKTIMEOUT on the real clock. The go byte follows after about 100 ms, well
        // inside those 10 seconds.
        SQLP_LOCK_REQUEST x = tableLock(SQLP_MODE_X);
        return sqlplrq(agent(1), &x);
    });
    EXPECT_EQ(second.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    const char go = 'g';
    ASSERT_EQ(write(toChild[1], &go, 1), 1);
    EXPECT_EQ(child.get(), 0);
    ASSERT_EQ(second.wait_for(zqtest::kWaitBound), std::future_status::ready);
    EXPECT_EQ(second.get(), 0);
    for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) close(fd);
}

}  // namespace
