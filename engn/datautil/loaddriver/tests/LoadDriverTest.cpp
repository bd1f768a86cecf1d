// The table driver on a real agent and table (SMS and DMS): the state
// check as a table of kinds, modes and agent states; a kind-9 RESTART run
// as a TERMINATE through the real load agent, which commits the table out
// of load pending with its rows; a load agent return of 6 runs the agent
// again with phase word 13; a request refused before rows move, or a load
// whose agent fails, leaves the table's rows and state, no lock and the
// agent out of its load state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LoadTableFixture.h"
#include "sqluvld.h"
#include "sqluvtld.h"

namespace {

using loadtabletest::LoadTableTest;

// A negative length gives an empty string, and the 0xFF between tokens is kept so that a case can
// compare the whole text at once.
std::string tokensOf(const sqlca& ca) { return std::string(ca.sqlerrmc, size_t(std::max<int16_t>(0, ca.sqlerrml))); }

// The state check needs only numbers and an sqlca, so this is a plain test without a database and
// runs once, not once for each pool kind.
TEST(LoadDriverState, EachKindAndModeFitsOnlyItsAgentStates) {
    struct Case {
        int32_t kind;
        int16_t mode;
        uint32_t state;
        // -2008 means that the agent state does not fit the request. -3805 means that the kind, or
        // the mode within kind 5, is unknown.
        int32_t sqlcode;
        // For -3805 the first token is the kind, so kind 11 gives 11 and 3. The literals are split
        // after \xFF, or the 3 would be read as part of the hex escape.
        const char* tokens;
    } cases[] = {
        {5, 0, SQLE_UTILITY_NONE, 0, ""},
        {5, 0, SQLE_UTILITY_LOAD, -2008, ""},
        {5, 7, SQLE_UTILITY_NONE, -3805, "5\xFF" "3"},
        {5, 1, SQLE_UTILITY_LOAD, 0, ""},
        {5, 1, SQLE_UTILITY_LOAD_ENDING, 0, ""},
        {5, 1, SQLE_UTILITY_NONE, -2008, ""},
        {5, 4, SQLE_UTILITY_NONE, 0, ""},
        {5, 5, SQLE_UTILITY_LOAD, -2008, ""},
        {5, 6, SQLE_UTILITY_LOAD_ENDING, 0, ""},
        {5, 6, SQLE_UTILITY_NONE, -2008, ""},
        {5, 8, SQLE_UTILITY_NONE, 0, ""},
        {5, 0, SQLE_UTILITY_DB_ROLLFORWARD, -2008, ""},
        {0, 0, SQLE_UTILITY_NONE, 0, ""},
        {1, 0, SQLE_UTILITY_LOAD, -2008, ""},
        {2, 0, SQLE_UTILITY_NONE, -2008, ""},
        {2, 0, SQLE_UTILITY_LOAD, 0, ""},
        {9, 0, SQLE_UTILITY_LOAD_ENDING, 0, ""},
        {9, 0, SQLE_UTILITY_RESTART, -2008, ""},
        {10, 0, SQLE_UTILITY_NONE, -2008, ""},
        {10, 0, SQLE_UTILITY_LOAD, 0, ""},
        {11, 0, SQLE_UTILITY_NONE, -3805, "11\xFF" "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " mode " + std::to_string(c.mode) + " state " +
                     std::to_string(c.state));
        sqlca ca;
        // Reset for each case, so an error from the row before cannot stand in for this one.
        sqloinca(&ca);
        EXPECT_EQ(sqluCheckDriverState(c.kind, c.mode, c.state, &ca), c.sqlcode);
        EXPECT_EQ(ca.sqlcode, c.sqlcode);
        EXPECT_EQ(tokensOf(ca), c.tokens);
    }
}

// What the load agent was called with.
struct AgentCall {
    int32_t action;
    // Copied by value at the time of the call, because the driver changes the request's phase
    // words before it runs the agent again.
    int16_t phase[2];
    char requestAction;
    int32_t kind;
};
// Global because the load agent is called through a plain function pointer, which cannot carry
// state of its own. SetUp empties both vectors for each test.
std::vector<AgentCall> g_agentCalls;
std::vector<int32_t> g_returns;  // what the scripted agent answers, in order

// Stands in for the load agent without moving rows. Call n gets answer n of g_returns, and calls
// past the end get the cleanup code, so a driver that keeps calling is not told to go on for ever.
int32_t scriptedAgent(SQLU_LOAD_DRIVER_REQ* r, sqle_agent_privatecb*, sqlu_loadapi_load_cb*, int32_t action) {
    g_agentCalls.push_back({action, {r->options.phase[0], r->options.phase[1]}, r->action, r->kind});
    // The call is recorded first, so the index of the current call is the size less one.
    const size_t n = g_agentCalls.size() - 1;
    const int32_t rc = n < g_returns.size() ? g_returns[n] : SQLU_LDRC_CLEANUP;
    // A failing agent also has to leave an error in the sqlca; -3005 is what the tests later look
    // for.
    if (rc == SQLU_LDRC_CLEANUP) sqlegsca(-3005, 0, nullptr, nullptr, r->ca);
    return rc;
}

int32_t recordingRealAgent(SQLU_LOAD_DRIVER_REQ* r, sqle_agent_privatecb* agent, sqlu_loadapi_load_cb* lb,
                           int32_t action) {
    // Recorded before the real agent runs, so the entry shows the request as the driver handed it
    // over.
    g_agentCalls.push_back({action, {r->options.phase[0], r->options.phase[1]}, r->action, r->kind});
    return sqluRunLoadAgent(r, agent, lb, action);
}

class LoadDriver : public LoadTableTest {
protected:
    void SetUp() override {
        LoadTableTest::SetUp();
        g_agentCalls.clear();
        g_returns.clear();
        open();
        // The 4 is the number of rows that expectLeftAlone expects to find again.
        makeTable(false, 4);
    }
    void TearDown() override {
        // The hook is global, so without this a test that sets no agent of its own, such as the
        // failed insert, would run the one left by an earlier test.
        sqluLoadAgentCall = sqluRunLoadAgent;
        LoadTableTest::TearDown();
    }
    // Keeps together what one driver run works on. After fill, r points at ca and info of the same
    // object, so a Request must not be copied and has to outlive its run.
    struct Request {
        SQLU_LOAD_DRIVER_REQ r{};
        sqlca ca{};
        sqluTableInfo info;
        sqlu_loadapi_load_cb lb{};
        uint32_t flags = 0;
    };
    void fill(Request& q, int32_t kind, char action, int16_t mode) {
        q.r.kind = kind;
        q.r.action = action;
        q.r.schema = "KVTOWNER";
        q.r.table = "T";
        q.r.poolId = pool_;
        q.r.tableId = table_;
        q.r.newLoad = 1;
        q.r.options.mode = mode;
        // The blank action is the RESTART, which gets an explicit phase 'L'. For the other actions
        // the phase stays blank.
        q.r.options.restartPhase = action == ' ' ? 'L' : ' ';
        q.r.options.statsOpt = ' ';
        // The table has a single table space here, its own pool.
        q.info.numTableSpaces = 1;
        q.info.tableSpaceIds[0] = int16_t(pool_);
        q.r.options.table.tableInfo = &q.info;
        sqloinca(&q.ca);
        sqloinca(&q.r.catalogCa);
        q.r.ca = &q.ca;
    }
    // The static data must name this request's control block while the driver runs. The old
    // pointer is put back afterwards because q is a local of the test and would leave a dangling
    // one.
    void run(sqle_agent_privatecb* agent, Request& q) {
        SQLO_STATIC_DATA* sd = sqlo_get_static_data();
        void* saved = sd->loadControl;
        sd->loadControl = &q.lb;
        q.flags = sqluLoadDriverRun(&q.r, agent, &q.lb);
        sd->loadControl = saved;
    }
    // A load of T that failed after its start: load pending, its files on
    // disk, its locks, list element and utility entry gone.
    void failedLoad(sqle_agent_privatecb* agent) {
        // The steps run in order: drop the fix, give up the locks held across commits, commit, and
        // then remove the list element and the utility entry. What remains looks like a load whose
        // agent is gone.
        Load l;
        ASSERT_EQ(startLoad(agent, l), 0) << l.ca.sqlcode;
        if (l.lb.tcb) (void)sqldUnfixTCB(agent, l.lb.tcb);
        (void)sqluUnholdLocks(agent);
        ASSERT_EQ(sqlrr_commit(agent, nullptr), 0);
        SQLU_LOAD_LIST_ELEM* e = nullptr;
        (void)sqlullstFind(agent->database, pool_, table_, 0, &e);
        // The list is released whether or not an element was found, and before the element is
        // removed.
        sqlullstRelease(agent->database);
        if (e) (void)sqlullstRemove(agent, e);
        sqluClearAppUtilityEntry(agent);
        agent->utilityState = SQLE_UTILITY_NONE;
        // ASSERT macros return from the function they stand in, so this helper has to stay void.
        ASSERT_NE(tableFlags(agent) & SQLD_TCB_LOAD_PENDING, 0u);
    }
    // Counts by a scan without locks, so counting adds no table lock of its own. A failed fix
    // gives -1 and a failed open gives 0, and neither can pass for the expected 4.
    int rows(sqle_agent_privatecb* agent) {
        SQLD_TCB* tcb = nullptr;
        if (sqldFixTCB(agent, pool_, table_, 0, 0, &tcb)) return -1;
        SQLD_SCAN* scan = nullptr;
        int n = 0;
        if (sqldScanOpen(agent, tcb, SQLD_SCAN_NO_LOCK, SQLD_NO_RID, &scan) == 0) {
            SQLD_ROW row{};
            while (sqldRowFetch(scan, &row) == 0) ++n;
            (void)sqldmclo(scan);
        }
        (void)sqldUnfixTCB(agent, tcb);
        return n;
    }
    // The lock is looked at first, before the other helpers touch the table. Only the load pending
    // flag depends on the test; the rows and the agent state must be the same after success and
    // failure.
    void expectLeftAlone(sqle_agent_privatecb* agent, bool loadPending) {
        EXPECT_EQ(heldMode(agent, SQLP_KIND_TABLE, pool_, table_), 0u) << "no table lock left";
        EXPECT_EQ(agent->utilityState, uint32_t(SQLE_UTILITY_NONE));
        EXPECT_EQ((tableFlags(agent) & SQLD_TCB_LOAD_PENDING) != 0, loadPending);
        EXPECT_EQ(rows(agent), 4) << "the rows before the load";
    }
};

TEST_P(LoadDriver, Kind9WithTheRestartActionRunsAsATerminateThatCommitsTheTableOutOfLoadPending) {
    sqluLoadAgentCall = recordingRealAgent;
    harness_->run([&](sqle_agent_privatecb* agent) {
        failedLoad(agent);
        Request q;
        // The request goes in as kind 9 with a blank action and mode 0. The driver rewrites it in
        // place, so kind and action are compared after the run.
        fill(q, SQLU_LDKIND_ABORT, ' ', 0);
        run(agent, q);
        EXPECT_EQ(q.ca.sqlcode, 0) << tokensOf(q.ca);
        EXPECT_EQ(q.flags & SQLU_REPLY_ERROR, 0u);
        EXPECT_EQ(q.r.kind, SQLU_LDKIND_TABLE);
        EXPECT_EQ(q.r.action, 'T');
        // An ASSERT, because the lines below index the vector.
        ASSERT_EQ(g_agentCalls.size(), 1u);
        EXPECT_EQ(g_agentCalls[0].action, SQLU_ACTION_TERMINATE);
        EXPECT_EQ(g_agentCalls[0].phase[0], 4);
        EXPECT_EQ(g_agentCalls[0].phase[1], 4);
        EXPECT_NE(q.r.tableInfoFlags & SQLU_TABINFO_COMMITTED, 0u) << "committed";
        EXPECT_EQ(q.lb.sharedCBFlags, 0u) << "the blocks moved back at the partition's end";
        expectLeftAlone(agent, false);
    });
}

TEST_P(LoadDriver, ALoadAgentReturnOf6RunsTheAgentAgainWithPhaseWord13) {
    sqluLoadAgentCall = scriptedAgent;
    // The first call answers 6 and the second answers cleanup. That gives two calls, LOAD and then
    // RESUME, and the second ends the run with -3005.
    g_returns = {SQLU_LDRC_AGAIN, SQLU_LDRC_CLEANUP};
    harness_->run([&](sqle_agent_privatecb* agent) {
        Request q;
        fill(q, SQLU_LDKIND_TABLE, 'I', SQLU_LDMODE_NEW);
        run(agent, q);
        ASSERT_EQ(g_agentCalls.size(), 2u);
        EXPECT_EQ(g_agentCalls[0].action, SQLU_ACTION_LOAD);
        EXPECT_EQ(g_agentCalls[1].action, SQLU_ACTION_RESUME);
        EXPECT_EQ(g_agentCalls[1].phase[1], 13);
        EXPECT_EQ(q.ca.sqlcode, -3005);
        EXPECT_NE(q.flags & SQLU_REPLY_ERROR, 0u);
        EXPECT_NE(q.flags & SQLU_REPLY_SETUP_FAILED, 0u) << "the agent's state was reset";
        // Rolled back: the table is load pending, its rows as before.
        expectLeftAlone(agent, true);
    });
}

TEST_P(LoadDriver, AFailedInsertLeavesTheTableLoadPendingWithItsRowsAndATerminateEndsIt) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        Request q;
        // No agent is set in this test, so the real one runs, and it has no input to read.
        fill(q, SQLU_LDKIND_TABLE, 'I', SQLU_LDMODE_NEW);
        run(agent, q);
        EXPECT_LT(q.ca.sqlcode, 0) << "a load without input fails in its agent";
        EXPECT_NE(q.flags & SQLU_REPLY_ERROR, 0u);
        expectLeftAlone(agent, true);
        // A TERMINATE through the driver gives the table back with its rows.
        Request t;
        // A TERMINATE is action 'T' together with the restart mode. It uses a second Request so
        // that no code or flag of the failed insert carries over.
        fill(t, SQLU_LDKIND_TABLE, 'T', SQLU_LDMODE_RESTART);
        run(agent, t);
        EXPECT_EQ(t.ca.sqlcode, 0) << tokensOf(t.ca);
        expectLeftAlone(agent, false);
    });
}

TEST_P(LoadDriver, RequestsRefusedBeforeRowsMoveLeaveTheTableAsItWas) {
    // The scripted agent is here only to notice a call; a refused request must not reach it.
    sqluLoadAgentCall = scriptedAgent;
    struct Case {
        const char* what;
        int32_t kind;
        char action;
        int16_t mode;
        uint32_t agentState;
        // Goes into the request only; the table itself is not changed.
        uint32_t tableState;
        uint32_t dataBuffer;
        int32_t sqlcode;
    } cases[] = {
        {"a new load while one runs", 5, 'I', 0, SQLE_UTILITY_LOAD, 0, 0, -2008},
        {"an unknown mode", 5, 'I', 7, SQLE_UTILITY_NONE, 0, 0, -3805},
        {"a data buffer too small", 5, 'I', 0, SQLE_UTILITY_NONE, 0, 7, -2032},
        {"constraints pending for a table-space-level load", 0, 'I', 0, SQLE_UTILITY_NONE, 0x100000, 0, -3806},
        {"a RESTART of a table that is not load pending", 5, ' ', 5, SQLE_UTILITY_NONE, 0, 0, -27902},
    };
    harness_->run([&](sqle_agent_privatecb* agent) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            Request q;
            fill(q, c.kind, c.action, c.mode);
            q.r.tableState = c.tableState;
            q.r.options.dataBuffer = c.dataBuffer;
            agent->utilityState = c.agentState;
            run(agent, q);
            EXPECT_EQ(q.ca.sqlcode, c.sqlcode) << tokensOf(q.ca);
            // The vector is not emptied between cases, so one unwanted call also fails the cases
            // after it.
            EXPECT_TRUE(g_agentCalls.empty()) << "the load agent never ran";
            if (c.agentState == SQLE_UTILITY_LOAD) {
                EXPECT_EQ(agent->utilityState, uint32_t(SQLE_UTILITY_LOAD)) << "the running load's state stays";
                // This state was set by the case itself, so it is undone before expectLeftAlone
                // asks for no state at all.
                agent->utilityState = SQLE_UTILITY_NONE;
            }
            (void)sqlrr_rollback(agent, nullptr);
            // Together with the rollback this takes away what the refused run may have left, so
            // the next case starts as the first did.
            sqluClearAppUtilityEntry(agent);
            expectLeftAlone(agent, false);
        }
    });
}

TEST_P(LoadDriver, ASecondMoveToSharedBlocksChangesNothingAndTheEndMovesThemBack) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        sqlu_loadapi_load_cb lb{};
        lb.poolId = pool_;
        lb.objectId = table_;
        sqlca ca;
        sqloinca(&ca);
        ASSERT_EQ(sqluMoveCBsToShared(agent, &lb, &ca), 0);
        EXPECT_EQ(lb.sharedCBFlags, SQLU_SHARED_SAVED);
        {
            // The capture begins after the first move, so the message looked for can only come
            // from the second.
            datautiltest::DiagCapture diag;
            EXPECT_EQ(sqluMoveCBsToShared(agent, &lb, &ca), 0);
            EXPECT_EQ(lb.sharedCBFlags, SQLU_SHARED_SAVED) << "the second move changes nothing";
            bool said = false;
            for (const auto& e : diag.entries()) said |= e.body.find("Error: bSharedCBs flag is non-zero.") != std::string::npos;
            EXPECT_TRUE(said);
        }
        EXPECT_EQ(sqluMoveCBsToPrivate(agent, &lb, &ca), 0);
        EXPECT_EQ(lb.sharedCBFlags, 0u);
        // A partitioned instance shares them already: nothing is done.
        ASSERT_NE(agent->instance, nullptr);
        // The instance is used beyond this block, so its real value is kept and put back.
        const uint32_t partitioned = agent->instance->partitioned;
        agent->instance->partitioned = 1;
        EXPECT_EQ(sqluMoveCBsToShared(agent, &lb, &ca), 0);
        // The call succeeds, yet the flags stay 0, which tells this apart from a move that was
        // really made.
        EXPECT_EQ(lb.sharedCBFlags, 0u);
        agent->instance->partitioned = partitioned;
        EXPECT_EQ(ca.sqlcode, 0);
    });
}

// On a recoverable database a COPY NO load marks its table spaces load in
// progress (with backup pending); when the load fails, the end of the
// partition takes load in progress off again.
TEST_P(LoadDriver, AFailedRecoverableCopyNoLoadLeavesNoTableSpaceLoadInProgress) {
    // SetUp has already opened the database and made the table. The harness is dropped first, so
    // that log retain is set while the database is not open, and open() then brings it up again.
    harness_.reset();
    setLogRetain();
    open();
    harness_->run([&](sqle_agent_privatecb* agent) {
        // On a database that is not recoverable the table space would not be marked at all, and
        // the test would show nothing.
        ASSERT_EQ(sqlpIsRfwRecoverable(agent), 1);
        Request q;
        fill(q, SQLU_LDKIND_TABLE, 'I', SQLU_LDMODE_NEW);
        // The agent fails; it records whether it found load in progress.
        g_returns = {SQLU_LDRC_CLEANUP};
        // The lambda captures nothing, as it must to become a function pointer, so it hands its
        // finding out through g_returns. Entry 0 is the scripted answer and entry 1 is the state
        // found. It is appended before scriptedAgent runs, which for the first call still reads
        // entry 0.
        sqluLoadAgentCall = [](SQLU_LOAD_DRIVER_REQ* r, sqle_agent_privatecb* a, sqlu_loadapi_load_cb* lb,
                               int32_t action) -> int32_t {
            // Zeroed beforehand, so if the state cannot be read, 0 is recorded and the test fails
            // below.
            SQLB_POOL_STATE st{};
            uint16_t id = r->poolId;
            (void)sqlbGetDatapoolState(a->database->globals, &id, 1, &st);
            g_returns.push_back(int32_t(st.state & SQLB_POOL_LOAD_IN_PROGRESS));
            return scriptedAgent(r, a, lb, action);
        };
        run(agent, q);
        ASSERT_EQ(g_agentCalls.size(), 1u);
        // One answer and one recorded state. A second agent call would have added another and
        // taken the recorded state as its answer.
        ASSERT_EQ(g_returns.size(), 2u);
        EXPECT_NE(g_returns[1], 0) << "load in progress while the agent ran";
        EXPECT_LT(q.ca.sqlcode, 0);
        SQLB_POOL_STATE st{};
        uint16_t id = pool_;
        // Asserted because st starts as zero, and a failed read would look like a cleared flag.
        ASSERT_EQ(sqlbGetDatapoolState(agent->database->globals, &id, 1, &st), 0);
        EXPECT_EQ(st.state & SQLB_POOL_LOAD_IN_PROGRESS, 0u) << "cleared at the partition's end";
    });
}

// Runs the fixture's tests on both pool kinds, with the kind in the test name.
INSTANTIATE_TEST_SUITE_P(Pools, LoadDriver, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "DMS" : "SMS"; });

}  // namespace
