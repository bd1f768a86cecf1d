// The start of a load resumed to copy its indexes, on a real table: the
// table lock raised for the copy, no load copy, the data object's life LSN
// at the log's end, its first page in the load's page buffer; a failed
// allocation of that buffer is -3011 with the load's probe.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "LoadTableFixture.h"
#include "kvtfault.h"
#include "sqleagent.h"
#include "sqloedu.h"
#include "sqlp.h"
#include "sqluint.h"
#include "sqlulcb.h"
#include "sqluloadindex.h"
#include "sqluvld.h"

namespace {

using loadtabletest::LoadTableTest;

class IndexCopyStart : public LoadTableTest {
protected:
    void SetUp() override {
        LoadTableTest::SetUp();
        open();
        makeTable(true, 300);
        ASSERT_EQ(sqlogmpol2(nullptr, 59, SQLO_POOL_NO_LIMIT, 0, 0, 0, &pool), 0);
        acb.memPool = pool;
        c.pLoadACB = &acb;
        acb.copyRequested = 1;
    }
    void TearDown() override {
        if (acb.indexCopyPage) (void)sqlofmblkEx(acb.indexCopyPage);
        (void)sqlofpol(pool);
        LoadTableTest::TearDown();
    }
    // The call on a fixed T with the agent's IS lock on it; `check` sees the table.
    void run(const std::function<void(sqle_agent_privatecb*, SQLD_TCB*, int, const sqlca&)>& check) {
        harness_->run([&](sqle_agent_privatecb* agent) {
            SQLD_TCB* tcb = nullptr;
            ASSERT_EQ(sqldFixTCB(agent, pool_, table_, 0, 0, &tcb), 0);
            SQLP_LOCK_REQUEST is = lock(SQLP_MODE_IS, SQLP_DURATION_UNIT);
            ASSERT_EQ(sqlplrq(agent, &is), 0);
            c.tableTCB = tcb;
            c.pDbCB = agent->database;
            c.pAgentCB = agent;
            sqlca ca;
            sqloinca(&ca);
            logEndBefore = kvtLogNextPosition(agent->database->dm);
            const int rc = sqlulIndexCopyStart(&c, agent, nullptr, uint16_t(pool_), uint16_t(table_), &ca);
            check(agent, tcb, rc, ca);
            (void)sqldUnfixTCB(agent, tcb);
            (void)kvtLockEndUnitOfWork(agent);
        });
    }
    SQLP_LOCK_REQUEST lock(uint32_t mode, uint32_t duration) const {
        SQLP_LOCK_REQUEST r{};
        r.poolId = uint16_t(pool_);
        r.objectId = uint16_t(table_);
        r.kind = SQLP_KIND_TABLE;
        r.mode = mode;
        r.duration = duration;
        r.mark = SQLP_REQUEST_MARK;
        return r;
    }
    SQLO_MEM_POOL pool = nullptr;
    uint64_t logEndBefore = 0;
    sqlulacb acb{};
    sqlucacb c{};
};

std::vector<uint8_t> lsnOf(uint64_t position) {
    SQLP_LSN zero{}, lsn{};
    EXPECT_EQ(sqlpalsn(&lsn, &zero, position), 0);
    return {lsn.bytes, lsn.bytes + 6};
}

TEST_P(IndexCopyStart, RaisesTheLockDropsTheCopyAndGivesTheDataALifeLsnAtTheLogsEnd) {
    run([&](sqle_agent_privatecb* agent, SQLD_TCB* tcb, int rc, const sqlca& ca) {
        ASSERT_EQ(rc, 0) << ca.sqlcode;
        EXPECT_GE(ca.sqlcode, 0);
        EXPECT_EQ(acb.copyRequested, 0) << "the index copy makes no load copy";
        SQLP_LOCK_REQUEST held = lock(SQLP_MODE_SIX, SQLP_DURATION_INSTANT);
        ASSERT_EQ(sqlplrq(agent, &held), 0);
        EXPECT_EQ(held.heldMode, uint32_t(SQLP_MODE_U)) << "IS raised to the copy's mode";
        // The log's end as the call read it: between the ends before and after.
        const std::vector<uint8_t> life(tcb->dataObject.lifeLSN.bytes, tcb->dataObject.lifeLSN.bytes + 6);
        EXPECT_GE(life, lsnOf(logEndBefore));
        EXPECT_LE(life, lsnOf(kvtLogNextPosition(agent->database->dm)));
        EXPECT_NE(life, std::vector<uint8_t>(6, 0));
        ASSERT_NE(acb.indexCopyPage, nullptr);
        std::vector<uint8_t> page(tcb->pageSize);
        ASSERT_EQ(sqluDirectRead(agent->database->globals, &tcb->dataObject, reinterpret_cast<SQLB_PAGE*>(page.data()), 0,
                                 1, SQLB_ADDR_OBJECT, 0, 0),
                  0);
        EXPECT_EQ(std::memcmp(acb.indexCopyPage, page.data(), page.size()), 0) << "the data object's first page";
    });
}

// The load's progress record says INDEX COPY (phase 4) for LOAD QUERY.
TEST_P(IndexCopyStart, TheLoadListElementSaysIndexCopy) {
    SQLU_LOAD_LIST_ELEM element{};
    acb.pListElt = &element;
    run([&](sqle_agent_privatecb*, SQLD_TCB*, int rc, const sqlca& ca) {
        ASSERT_EQ(rc, 0) << ca.sqlcode;
        uint32_t phase = 0;
        std::memcpy(&phase, element.progress + 4 * 10, 4);
        EXPECT_EQ(phase, 4u);
        EXPECT_EQ(element.word1, 4u);
    });
    acb.pListElt = nullptr;
}

// A phase line that cannot be written (no time text: -3012) ends the start
// at once: the load copy still asked for, the lock as it was, no page read.
int noTimeText(char*) { return -1; }
TEST_P(IndexCopyStart, AFailedPhaseLineEndsTheStartBeforeItsFirstStep) {
    int (*const time)(char*) = sqlulPhaseTimeText;
    sqlulPhaseTimeText = noTimeText;
    run([&](sqle_agent_privatecb* agent, SQLD_TCB*, int rc, const sqlca& ca) {
        sqlulPhaseTimeText = time;
        EXPECT_EQ(rc, -3012);
        EXPECT_EQ(ca.sqlcode, -3012);
        EXPECT_EQ(acb.copyRequested, 1);
        EXPECT_EQ(acb.indexCopyPage, nullptr);
        SQLP_LOCK_REQUEST held = lock(SQLP_MODE_SIX, SQLP_DURATION_INSTANT);
        ASSERT_EQ(sqlplrq(agent, &held), 0);
        EXPECT_EQ(held.heldMode, uint32_t(SQLP_MODE_IS)) << "the agent's own lock only";
    });
    sqlulPhaseTimeText = time;
}

TEST_P(IndexCopyStart, AFailedPageBufferIsMinus3011WithTheLoadsProbe) {
    kvtFaultFailAllocation(1, pool, 4096);
    run([&](sqle_agent_privatecb*, SQLD_TCB*, int rc, const sqlca& ca) {
        kvtFaultReset();
        EXPECT_EQ(rc, -3011);
        EXPECT_EQ(ca.sqlcode, -3011);
        EXPECT_EQ(std::string(ca.sqlerrp, 8), "SQLUVTLD");
    });
}

// A second agent's IX lock on T keeps the copy's lock from being
// granted; the wait that ends in a deadlock is the start's failure, its
// code mapped into the sqlca (-911), and nothing after the lock is done.
TEST_P(IndexCopyStart, ALockUpgradeThatFailsEndsTheStartWithItsCode) {
    std::mutex m;
    std::condition_variable cv;
    bool locked = false, done = false;
    std::thread other([&] {
        uint32_t edu = 0;
        ASSERT_EQ(kvtEduAdoptThread("otherapp", &edu), 0);
        sqle_agent_privatecb* agent = nullptr;
        ASSERT_EQ(kvtAgentCreate(&harness_->database(), &harness_->application(), &agent), 0);
        SQLP_LOCK_REQUEST ix = lock(SQLP_MODE_IX, SQLP_DURATION_UNIT);
        EXPECT_EQ(sqlplrq(agent, &ix), 0);
        std::unique_lock<std::mutex> l(m);
        locked = true;
        cv.notify_all();
        cv.wait_for(l, std::chrono::seconds(120), [&] { return done; });
        (void)kvtLockEndUnitOfWork(agent);
        EXPECT_EQ(kvtAgentDestroy(agent), 0);
        (void)kvtEduReleaseThread();
    });
    {
        std::unique_lock<std::mutex> l(m);
        ASSERT_TRUE(cv.wait_for(l, std::chrono::seconds(120), [&] { return locked; })) << "the other lock";
    }
    kvtLockInjectDeadlock();
    run([&](sqle_agent_privatecb*, SQLD_TCB*, int rc, const sqlca& ca) {
        EXPECT_EQ(rc, -911);
        EXPECT_EQ(ca.sqlcode, -911);
        EXPECT_EQ(acb.copyRequested, 0);
        EXPECT_EQ(acb.indexCopyPage, nullptr) << "no step after the lock";
    });
    {
        std::lock_guard<std::mutex> l(m);
        done = true;
    }
    cv.notify_all();
    other.join();
}

INSTANTIATE_TEST_SUITE_P(SmsAndDms, IndexCopyStart, ::testing::Bool());

}  // namespace
