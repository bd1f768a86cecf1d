// Load end on a real table, load start before it in the same unit of work:
// the pending entries it queues (read back in the order the commit driver
// runs them from the commit record), the table's state after the commit,
// after a kill past the commit record and restart recovery, and after a
// rollback; and the end's own cases.
#include "LoadTableFixture.h"

#include <sstream>

#include "historysupport.h"

namespace {

using namespace loadtabletest;
using Kinds = std::vector<uint32_t>;

class LoadEndTable : public LoadTableTest {
protected:
    // Load start, rows through the data manager, the control file's page
    // counts, load end: the unit is left for the caller to end.
    void loadRows(sqle_agent_privatecb* agent, Load& l, char endAction = 0, int rows = 120) {
        ASSERT_EQ(startLoad(agent, l), 0) << l.ca.sqlcode;
        const uint32_t before = pagesOf(agent);
        insertRows(agent, 1000, rows);
        ASSERT_EQ(sqlbFlushObject(&l.lb.objects[0], SQLB_FLUSH_WRITE, agent->database->globals), 0);
        pages_ = pagesOf(agent);
        setControlFilePages(agent, before, pages_);
        l.o.resultCounter = uint64_t(rows);
        ASSERT_EQ(endLoad(agent, l, endAction ? endAction : l.action), 0) << l.ca.sqlcode;
    }
    // The state the commit of a load leaves (`recoverable`: backup pending).
    void expectCommitted(bool recoverable) {
        harness_->run([&](sqle_agent_privatecb* agent) {
            EXPECT_EQ(tableFlags(agent) & SQLD_TCB_LOAD_PENDING, 0u) << "no longer load pending";
            EXPECT_EQ(pagesOf(agent), pages_);
            SQLB_POOL_STATE st{};
            uint16_t id = pool_;
            ASSERT_EQ(sqlbGetDatapoolState(agent->database->globals, &id, 1, &st), 0);
            EXPECT_EQ(st.state & SQLU_POOL_LOAD_IN_PROGRESS, 0u);
            EXPECT_EQ(st.state & SQLU_POOL_BACKUP_PENDING, recoverable ? SQLU_POOL_BACKUP_PENDING : 0u);
        });
        const auto entries = historytest::entriesOfFile(g_probe.node + "/kvtrhist.asc");
        ASSERT_FALSE(entries.empty()) << "the load's history entry";
        EXPECT_EQ(entries.back().operation, 'L');
        EXPECT_EQ(entries.back().status, 'A');
        EXPECT_EQ(entries.back().tableName, "T");
        for (const char* suffix : {".CT1", ".CT2", ".min"})
            EXPECT_FALSE(fs::exists(g_probe.base + suffix)) << suffix;
    }
    std::string baseName(sqle_agent_privatecb* agent) {
        char base[SQLU_NAME_SIZE] = {};
        EXPECT_EQ(sqluReadLocFile(base, pool_, table_, agent), 0);
        return base;
    }
    uint32_t pages_ = 0;
};

// INSERT and REPLACE through the engine's commit, on a recoverable
// database (COPY NO: the table spaces become backup pending).
TEST_P(LoadEndTable, TheCommitRunsTheEntriesInTheirOrderAndEndsTheLoad) {
    for (const char action : {'I', 'R'}) {
        SCOPED_TRACE(action);
        harness_.reset();
        fs::remove_all(db_);
        open();
        makeTable(true, 50);
        setLogRetain();
        open();
        g_calls.clear();
        g_twice = false;
        harness_->run([&](sqle_agent_privatecb* agent) {
            Load l;
            l.action = action;
            loadRows(agent, l);
            g_probe.base = baseName(agent);
            EXPECT_TRUE(fs::exists(g_probe.base + ".CT1") || fs::exists(g_probe.base + ".CT2"));
            ASSERT_EQ(sqlrr_commit(agent, nullptr), 0);
            sqluClearAppUtilityEntry(agent);
        });
        EXPECT_EQ(kindsRun(SQLP_REC_MODE_NORMAL), (Kinds{26, 15, 19, 28, 32, 30, 23}));
        for (const Call& c : g_calls) EXPECT_EQ(c.first, 0) << c.action;
        expectCommitted(true);
    }
}

// The process dies past the commit record, before the first entry: restart
// recovery runs them and leaves the state the commit would have.
TEST_P(LoadEndTable, AKillPastTheCommitRecordIsFinishedByRestart) {
    open();
    makeTable(false, 50);
    harness_.reset();
    const int status = zqtest::inChild([&] {
        open();
        harness_->run([&](sqle_agent_privatecb* agent) {
            Load l;
            loadRows(agent, l);
            std::ofstream(g_probe.node + "/pages") << pages_ << " " << baseName(agent);
            kvtKillPointSet("uow.commit", 1);
            (void)sqlrr_commit(agent, nullptr);
        });
        return 4;
    });
    ASSERT_EQ(status, KVT_KILLPOINT_STATUS);
    std::istringstream(fileText(g_probe.node + "/pages")) >> pages_ >> g_probe.base;
    g_calls.clear();
    g_twice = false;
    open();
    EXPECT_EQ(kindsRun(SQLP_REC_MODE_RESTART), (Kinds{26, 15, 28, 32, 30, 23}));
    expectCommitted(false);
}

// A rollback of the unit drops the entries: nothing runs, the table stays
// load pending for a restart or terminate of the load.
TEST_P(LoadEndTable, ARollbackLeavesTheTableLoadPendingAndRunsNothing) {
    open();
    makeTable(false, 50);
    g_calls.clear();
    harness_->run([&](sqle_agent_privatecb* agent) {
        Load l;
        loadRows(agent, l);
        ASSERT_EQ(sqlrr_rollback(agent, nullptr), 0);
        sqluClearAppUtilityEntry(agent);
    });
    EXPECT_TRUE(g_calls.empty());
    harness_->run([&](sqle_agent_privatecb* agent) {
        EXPECT_EQ(tableFlags(agent) & SQLD_TCB_LOAD_PENDING, uint32_t(SQLD_TCB_LOAD_PENDING));
    });
}

INSTANTIATE_TEST_SUITE_P(Pools, LoadEndTable, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("Dms") : std::string("Sms"); });

}  // namespace
