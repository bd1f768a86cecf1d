// The application utility entry on a real agent: registration under the
// load's unique token (a stale entry stops the engine), the per-slot flags,
// the held-lock bits, the file token, and several agents of one
// application at once.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "KvtEngineHarness.h"
#include "ScratchFolder.h"
#include "sqloedu.h"
#include "sqluint.h"

namespace {

class AppUtilEntry : public ::testing::Test {
protected:
    void SetUp() override { harness_ = std::make_unique<zqtest::KvtEngineHarness>(scratch_.folder("db")); }
    // Makes `token` the load identification of the calling agent's thread.
    static void useToken(sqlu_loadapi_load_cb& cb, const char* token) {
        std::snprintf(cb.uniqueToken, sizeof cb.uniqueToken, "%s", token);
        sqlo_get_static_data()->loadId = cb.uniqueToken;
    }
    zqtest::ScratchFolder scratch_{"apputilentry"};
    std::unique_ptr<zqtest::KvtEngineHarness> harness_;
};

TEST_F(AppUtilEntry, RegistrationKeepsTheTokenTheIdsAndTheFlags) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        sqlu_loadapi_load_cb cb{};
        useToken(cb, "1234.20270101000000.0 (-1;-1)");
        const uint16_t pools[] = {2, 5, 9};
        sqluSetAppUtilityState(agent, 1, 17, 3, pools, 4, 0, 5);
        const SQLE_APP_UTILITY_ENTRY& e = agent->application->utility;
        EXPECT_STREQ(e.loadName, cb.uniqueToken);
        EXPECT_EQ(e.flags, uint32_t(SQLU_APP_REGISTERED | SQLU_APP_FIRST_COMMIT));
        uint32_t online = 0, table = 0, count = 0;
        uint16_t ids[SQLU_APP_SLOTS + 1] = {}, catTable = 0, catPool = 9, filePool = 0;
        sqluGetAppUtilityState(agent, &online, &table, &count, ids, &catTable, &catPool, &filePool);
        EXPECT_EQ(online, 1u);
        EXPECT_EQ(table, 17u);
        EXPECT_EQ(count, 3u);
        EXPECT_EQ(std::vector<uint16_t>(ids, ids + 4), (std::vector<uint16_t>{2, 5, 9, SQLU_POOL_LIST_END}));
        EXPECT_EQ(catTable, 4);
        EXPECT_EQ(catPool, 0);
        EXPECT_EQ(filePool, 5);
        // The same load registers again (a restart of the driver): nothing stops.
        sqluSetAppUtilityState(agent, 0, 17, 2, pools, 4, 0, 5);
        EXPECT_EQ(e.poolCount, 2u);
        // A count above the six slots is kept to six, never past the list.
        const uint16_t many[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        sqluSetAppUtilityState(agent, 0, 17, 8, many, 4, 0, 5);
        EXPECT_EQ(e.poolCount, 6u);
        sqluClearAppUtilityEntry(agent);
        EXPECT_EQ(e.flags, 0u);
        EXPECT_EQ(e.poolCount, 0u);
        EXPECT_EQ(e.loadName[0], '\0');
        sqlo_get_static_data()->loadId = nullptr;
    });
}

TEST_F(AppUtilEntry, SlotFlagsAndHeldLockBitsFollowTheRegisteredPools) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        // Nothing registered: every test answers 0 and nothing is set.
        sqluSetAppUtilityFlag(agent, SQLU_HELD_CATALOG_ROW);
        EXPECT_EQ(sqluTestAppUtilityFlag(agent, 0, SQLU_HELD_CATALOG_ROW), 0u);
        sqluSetPoolLoadFlag(agent, 2);
        uint32_t value = 7;
        sqluTestPoolLoadFlag(agent, 2, 0, &value);
        EXPECT_EQ(value, 0u);
        sqluClearAppUtilityEntry(agent);

        const uint16_t pools[] = {2, 5};
        sqluSetAppUtilityState(agent, 0, 17, 2, pools, 4, 0, 5);
        sqluSetAppUtilityFlag(agent, SQLU_HELD_CATALOG_ROW | 0x1);
        EXPECT_EQ(sqluTestAppUtilityFlag(agent, 1, SQLU_HELD_CATALOG_ROW), uint32_t(SQLU_HELD_CATALOG_ROW));
        EXPECT_EQ(sqluTestAppUtilityFlag(agent, 0, SQLU_HELD_CATALOG_ROW | 0x1), 0x1u) << "cleared only what was asked";
        sqluSetPoolLoadFlag(agent, 5);
        sqluSetPoolLockFlag(agent, 2);
        sqluSetPoolLoadFlag(agent, 77);  // not registered: nothing
        sqluTestPoolLoadFlag(agent, 5, 1, &value);
        EXPECT_EQ(value, 1u);
        sqluTestPoolLoadFlag(agent, 5, 0, &value);
        EXPECT_EQ(value, 0u) << "reset by the test before";
        sqluTestPoolLoadFlag(agent, 2, 0, &value);
        EXPECT_EQ(value, 0u);
        EXPECT_EQ(sqluTestPoolLockFlag(agent, 0, 2), 1u);
        EXPECT_EQ(sqluTestPoolLockFlag(agent, 1, 2), 1u);
        EXPECT_EQ(sqluTestPoolLockFlag(agent, 0, 2), 0u);
        EXPECT_EQ(sqluTestPoolLockFlag(agent, 0, 77), 0u);
        sqluClearAppUtilityEntry(agent);
    });
}

TEST_F(AppUtilEntry, TheFileTokenIsReleasedOnce) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        SQLB_GLOBALS* globals = agent->database->globals;
        SQLB_POOL_INFO pool{};
        uint32_t count = 0;
        ASSERT_EQ(sqlbQryPools(globals, &pool, 1, &count), 0);
        const uint16_t pools[] = {pool.poolId};
        sqluSetAppUtilityState(agent, 0, 17, 1, pools, 4, 0, pool.poolId);
        uint16_t token = 0;
        ASSERT_EQ(sqlbGenFileToken(globals, pool.poolId, &token), 0);
        agent->application->utility.fileToken = token;
        EXPECT_EQ(sqluReleaseFileToken(agent), 0);
        EXPECT_EQ(agent->application->utility.fileToken, 0);
        EXPECT_EQ(sqluReleaseFileToken(agent), 0) << "no token: nothing to release";
        EXPECT_EQ(sqlbReleaseFileToken(globals, token, pool.poolId), SQLB_REQUEST_NOT_VALID) << "it went back once";
        // A token the page store does not hold keeps the entry's as it was.
        agent->application->utility.fileToken = 4000;
        EXPECT_NE(sqluReleaseFileToken(agent), 0);
        EXPECT_EQ(agent->application->utility.fileToken, 4000);
        sqluClearAppUtilityEntry(agent);
    });
}

TEST_F(AppUtilEntry, AgentsOfOneApplicationSetAndTestFlagsAtOnce) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        const uint16_t pools[] = {1, 2, 3, 4, 5, 6};
        sqluSetAppUtilityState(agent, 0, 17, 6, pools, 4, 0, 5);
        // Each thread works as an agent of the same application.
        std::vector<std::thread> threads;
        for (int t = 0; t < 6; ++t)
            threads.emplace_back([agent, t] {
                sqle_agent_privatecb own{};
                own.application = agent->application;
                own.database = agent->database;
                for (int i = 0; i < 200; ++i) {
                    sqluSetPoolLoadFlag(&own, uint16_t(t + 1));
                    sqluSetAppUtilityFlag(&own, 1u << t);
                    uint32_t value = 0;
                    sqluTestPoolLoadFlag(&own, uint16_t(t + 1), 1, &value);
                    EXPECT_EQ(value, 1u);
                }
            });
        for (auto& t : threads) t.join();
        EXPECT_EQ(sqluTestAppUtilityFlag(agent, 1, 0x3F), 0x3Fu);
        sqluClearAppUtilityEntry(agent);
    });
}

using AppUtilEntryDeathTest = AppUtilEntry;

TEST_F(AppUtilEntryDeathTest, AnEntryOfAnotherLoadIsStaleAndStopsTheEngine) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(harness_->run([&](sqle_agent_privatecb* agent) {
        sqlu_loadapi_load_cb first{}, second{};
        const uint16_t pools[] = {2};
        useToken(first, "1.20270101000000.0 (-1;-1)");
        sqluSetAppUtilityState(agent, 0, 17, 1, pools, 4, 0, 5);
        useToken(second, "2.20270101000001.0 (-1;-1)");
        sqluSetAppUtilityState(agent, 0, 18, 1, pools, 4, 0, 5);
    }),
                 "stale app cb!");
}

}  // namespace
