// LOAD TERMINATE as the engine hands it over, through the load route-in on
// a real agent: a request block naming the table, kind 5 and action 'T',
// becomes a descriptor, the catalog step finds the table, the driver
// terminates the failed load through the real load agent, and the commit
// takes the table out of load pending with the rows it had before the
// load; the final sqlca reaches the caller and entry 97. A TERMINATE of a
// table that is not load pending answers -27902 and changes nothing.
#include <gtest/gtest.h>

#include <string>

#include "LdReqDesc.h"
#include "LoadTableFixture.h"
#include "parmtestutil.h"
#include "sqluvtld.h"

namespace {

using loadtabletest::LoadTableTest;

std::string tokensOf(const sqlca& ca) { return std::string(ca.sqlerrmc, size_t(std::max<int16_t>(0, ca.sqlerrml))); }

// The request block of a TERMINATE of KVTOWNER.T: the descriptor's
// triplets, the load parameters from 45 (mode 5), and entry 97 for the
// final sqlca.
struct TerminateRequest {
    TerminateRequest() : r(166, 0) {
        sqlca ca{};
        std::memcpy(ca.sqlcaid, "SQLCA   ", 8);
        r.bytes(SQLU_LDREQ_SQLCA, &ca, sizeof ca);
        r.text(SQLU_LDREQ_SCHEMA, "KVTOWNER");
        r.text(SQLU_LDREQ_TABLE, "T");
        r.value<char>(SQLU_LDREQ_ACTION, 'T');
        r.value<uint32_t>(SQLU_LDREQ_WORD_A, SQLU_LDKIND_TABLE);
        r.value<int16_t>(45 + 1, SQLU_LDMODE_RESTART);
        r.value<char>(45 + 48, '1');
        r.get()->triplet[97] = {uint32_t(sizeof finalCa), SQLE_KVTRA_SQLCA, &finalCa};
    }
    parmtest::Request r;
    sqlca finalCa{};
};

class LoadTerminate : public LoadTableTest {
protected:
    void SetUp() override {
        LoadTableTest::SetUp();
        open();
        makeTable(false, 4);
    }
    void failedLoad(sqle_agent_privatecb* agent) {
        Load l;
        ASSERT_EQ(startLoad(agent, l), 0) << l.ca.sqlcode;
        if (l.lb.tcb) (void)sqldUnfixTCB(agent, l.lb.tcb);
        (void)sqluUnholdLocks(agent);
        ASSERT_EQ(sqlrr_commit(agent, nullptr), 0);
        SQLU_LOAD_LIST_ELEM* e = nullptr;
        (void)sqlullstFind(agent->database, pool_, table_, 0, &e);
        sqlullstRelease(agent->database);
        if (e) (void)sqlullstRemove(agent, e);
        sqluClearAppUtilityEntry(agent);
        agent->utilityState = SQLE_UTILITY_NONE;
    }
    uint32_t terminate(sqle_agent_privatecb*, TerminateRequest& t, sqlca* ca) {
        SQLO_STATIC_DATA* sd = sqlo_get_static_data();
        void* saved = sd->loadControl;
        sqlu_loadapi_load_cb lb{};
        sd->loadControl = &lb;
        const uint32_t flags = sqluvtld_route_in(t.r.get(), ca);
        sd->loadControl = saved;
        return flags;
    }
};

TEST_P(LoadTerminate, ATerminateThroughTheRouteInEndsAFailedLoadWithTheRowsBeforeIt) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        failedLoad(agent);
        ASSERT_NE(tableFlags(agent) & SQLD_TCB_LOAD_PENDING, 0u);
        TerminateRequest t;
        sqlca ca{};
        const uint32_t flags = terminate(agent, t, &ca);
        EXPECT_EQ(ca.sqlcode, 0) << tokensOf(ca);
        EXPECT_EQ(t.finalCa.sqlcode, 0) << "entry 97 gets the final sqlca";
        EXPECT_EQ(flags & SQLU_REPLY_ERROR, 0u);
        EXPECT_EQ(tableFlags(agent) & SQLD_TCB_LOAD_PENDING, 0u);
        EXPECT_EQ(heldMode(agent, SQLP_KIND_TABLE, pool_, table_), 0u);
        EXPECT_EQ(agent->utilityState, uint32_t(SQLE_UTILITY_NONE));
        EXPECT_EQ(agent->utilityFlags & SQLE_AGENT_UTILITY_RUNNING, 0u);
        EXPECT_EQ(agent->flags & SQLE_AGENT_FLAG_LOAD, 0u);
        char loc[SQLU_NAME_SIZE] = {};
        sqluBuildLocFileName(loc, pool_, table_, agent);
        // The rows are the four from before the load.
        SQLD_TCB* tcb = nullptr;
        ASSERT_EQ(sqldFixTCB(agent, pool_, table_, 0, 0, &tcb), 0);
        SQLD_SCAN* scan = nullptr;
        int n = 0;
        ASSERT_EQ(sqldScanOpen(agent, tcb, SQLD_SCAN_NO_LOCK, SQLD_NO_RID, &scan), 0);
        for (SQLD_ROW row{}; sqldRowFetch(scan, &row) == 0;) ++n;
        (void)sqldmclo(scan);
        (void)sqldUnfixTCB(agent, tcb);
        EXPECT_EQ(n, 4);
        // Terminated: a second TERMINATE finds nothing to end.
        TerminateRequest again;
        sqlca second{};
        (void)terminate(agent, again, &second);
        EXPECT_EQ(second.sqlcode, -27902) << tokensOf(second);
        EXPECT_EQ(heldMode(agent, SQLP_KIND_TABLE, pool_, table_), 0u) << "no lock left";
        EXPECT_EQ(agent->utilityState, uint32_t(SQLE_UTILITY_NONE));
    });
}

// Options out of range in the request block are refused through the
// route-in before anything moves: the table keeps its rows and state, and
// no lock is left.
TEST_P(LoadTerminate, OptionsOutOfRangeInTheRequestAreRefusedBeforeAnythingMoves) {
    struct Case {
        const char* what;
        char action;
        uint32_t dataBuffer;
        char stats;
        int32_t sqlcode;
        const char* tokens;
    } cases[] = {
        {"DATA BUFFER 7", 'I', 7, ' ', -2032, "DATA BUFFER"},
        {"DATA BUFFER 250001", 'R', 250001, ' ', -2032, "DATA BUFFER"},
        {"statistics with INSERT", 'I', 0, 'Y', -3525, "STATISTICS\xFFINSERT "},
    };
    harness_->run([&](sqle_agent_privatecb* agent) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            TerminateRequest t;
            t.r.value<char>(SQLU_LDREQ_ACTION, c.action);
            t.r.value<int16_t>(45 + 1, SQLU_LDMODE_NEW);
            t.r.value<uint32_t>(45 + 21, c.dataBuffer);
            t.r.value<char>(45 + 25, 'A');
            t.r.value<char>(45 + 26, c.stats);
            sqlca ca{};
            (void)terminate(agent, t, &ca);
            EXPECT_EQ(ca.sqlcode, c.sqlcode) << tokensOf(ca);
            EXPECT_EQ(tokensOf(ca), c.tokens);
            EXPECT_EQ(t.finalCa.sqlcode, c.sqlcode);
            EXPECT_EQ(tableFlags(agent) & SQLD_TCB_LOAD_PENDING, 0u);
            EXPECT_EQ(heldMode(agent, SQLP_KIND_TABLE, pool_, table_), 0u);
            EXPECT_EQ(agent->utilityState, uint32_t(SQLE_UTILITY_NONE));
        }
    });
}

INSTANTIATE_TEST_SUITE_P(Pools, LoadTerminate, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "DMS" : "SMS"; });

}  // namespace
