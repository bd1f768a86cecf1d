// The catalog-row lock that is never held: every request answers a
// warning and leaves the row unlocked (as a lock manager may when it
// grants nothing), so the load's initial commit gives up after its ten
// attempts. The engine's lock manager always holds what it grants, so this
// binary of its own puts a stand-in before it for the catalog-row requests
// alone; every other request reaches the engine's own.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "KvtEngineHarness.h"
#include "ScratchFolder.h"
#include "sqluint.h"

namespace {

std::atomic<bool> g_grantNothing{false};
std::atomic<int> g_rowRequests{0};

using LockRequest = int (*)(sqle_agent_privatecb*, SQLP_LOCK_REQUEST*);

}  // namespace

// The process's sqlplrq: the catalog-row requests answered as never held
// while the test asks for it, everything else passed on.
extern "C" int sqlplrq(sqle_agent_privatecb* agent, SQLP_LOCK_REQUEST* request) {
    static const auto engine = reinterpret_cast<LockRequest>(dlsym(RTLD_NEXT, "sqlplrq"));
    if (g_grantNothing && request && request->kind == SQLP_KIND_ROW) {
        if (request->duration == SQLP_DURATION_INSTANT && request->mode == SQLP_MODE_SIX) {
            request->heldMode = 0;
            return 0;
        }
        ++g_rowRequests;
        request->heldMode = 0;
        return 1;  // a warning: nothing granted
    }
    return engine ? engine(agent, request) : SQLP_LOCK_NOT_VALID;
}

namespace {

TEST(LoadLocksCatalogRow, ARowLockNotHeldAfterTenAttemptsFailsTheInitialCommit) {
    zqtest::ScratchFolder scratch("catalogrowlock");
    zqtest::KvtEngineHarness harness(scratch.folder("db"));
    harness.run([&](sqle_agent_privatecb* agent) {
        const uint16_t pools[] = {3};
        sqluClearAppUtilityEntry(agent);
        sqluSetAppUtilityState(agent, 0, 12, 1, pools, 0, 0, 0);
        const SQLU_ROW_LOCK_NAME row{0, 2, 42};
        sqlca ca{};
        g_rowRequests = 0;
        g_grantNothing = true;
        const int rc = sqluInitialLoadCommit(agent, &row, &ca);
        g_grantNothing = false;
        EXPECT_EQ(rc, -2038);
        EXPECT_EQ(ca.sqlcode, -2038);
        EXPECT_NE(std::string(ca.sqlerrmc, size_t(ca.sqlerrml)).find("Unable to lock SYSTABLES."), std::string::npos)
            << std::string(ca.sqlerrmc, size_t(ca.sqlerrml));
        EXPECT_EQ(std::string(ca.sqlerrp, 8), "SQLUCOM1");
        EXPECT_EQ(g_rowRequests.load(), SQLU_CATALOG_ROW_ATTEMPTS);
        EXPECT_EQ(agent->application->utility.heldLocks & SQLU_HELD_CATALOG_ROW, 0u);
        // The engine's own manager holds it at the first attempt.
        sqlca again{};
        g_rowRequests = 0;
        EXPECT_EQ(sqluInitialLoadCommit(agent, &row, &again), 0) << again.sqlcode;
        EXPECT_EQ(g_rowRequests.load(), 0);
        sqluClearAppUtilityEntry(agent);
    });
}

}  // namespace
