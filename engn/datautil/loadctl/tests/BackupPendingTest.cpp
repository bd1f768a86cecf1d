// A non-recoverable load's table spaces on a real database: locked share,
// load in progress, backup pending where they were not, their tables
// locked first; one already pending locks no table; a refused state names
// the action and the reason and changes no table space.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "KvtEngineHarness.h"
#include "ScratchFolder.h"
#include "kvtcatalog.h"
#include "sqluTableInfo.h"
#include "sqluint.h"

namespace {

class LoadLocksBackupPending : public ::testing::Test {
protected:
    void SetUp() override {
        harness_ = std::make_unique<zqtest::KvtEngineHarness>(scratch_.folder("db"));
        for (const char* text : {"CREATE TABLESPACE S1 MANAGED BY SYSTEM USING ('s1')",
                                 "CREATE TABLESPACE S2 MANAGED BY SYSTEM USING ('s2')", "CREATE TABLE A (C1 INTEGER) IN S1",
                                 "CREATE TABLE B (C1 INTEGER) IN S2", "CREATE TABLE C (C1 INTEGER) IN S2"}) {
            sqlca ca{};
            ASSERT_EQ(kvtCatalogExecute(harness_->database().catalog, "KVTOWNER", text, &ca), 0) << text;
        }
        KVT_CATALOG_SNAPSHOT* snap = nullptr;
        ASSERT_EQ(kvtCatalogSnapshotTake(harness_->database().catalog, &snap), 0);
        const char* names[] = {"A", "B", "C"};
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(kvtCatalogSnapshotFind(snap, "KVTOWNER", names[i], &tables_[i].poolId, &tables_[i].tableId), 0);
        kvtCatalogSnapshotRelease(snap);
        pools_[0] = tables_[0].poolId;
        pools_[1] = tables_[1].poolId;
        info_.numTableSpaces = 2;
        info_.tableSpaceIds[0] = int16_t(pools_[0]);
        info_.tableSpaceIds[1] = int16_t(pools_[1]);
        info_.tableSpaceContents[0] = {1, &tables_[0]};
        info_.tableSpaceContents[1] = {2, &tables_[1]};
    }
    void TearDown() override {
        for (sqluTableSpaceContents& c : info_.tableSpaceContents) c = {0, nullptr};
        harness_.reset();
    }
    uint32_t stateOf(uint16_t pool) {
        SQLB_POOL_STATE s{};
        EXPECT_EQ(sqlbGetDatapoolState(harness_->database().globals, &pool, 1, &s), 0);
        return s.state;
    }
    void setState(uint16_t pool, uint32_t bits, uint16_t quiescerTable = 0) {
        SQLB_STATE_ENTRY e[2]{};
        e[0].poolId = pool;
        e[0].setStates = bits;
        e[0].operation = SQLB_STATE_SET;
        e[0].quiescerPool = uint32_t(pool) << 16;
        e[0].quiescerTable = quiescerTable;
        e[1].poolId = SQLB_STATE_END_OF_LIST;
        ASSERT_EQ(sqlbTestSetDatapoolState(harness_->database().globals, e, 2), 0);
    }
    static uint32_t tableLock(sqle_agent_privatecb* agent, const sqlr_tid& t) {
        SQLP_LOCK_REQUEST q{};
        q.poolId = t.poolId;
        q.objectId = t.tableId;
        q.kind = SQLP_KIND_TABLE;
        q.mode = SQLP_MODE_SIX;
        q.mark = SQLP_REQUEST_MARK;
        EXPECT_GE(sqlplrq(agent, &q), 0);
        return q.heldMode;
    }
    void registerLoad(sqle_agent_privatecb* agent) {
        sqluClearAppUtilityEntry(agent);
        sqluSetAppUtilityState(agent, 0, tables_[0].tableId, 2, pools_, 0, 0, 0);
    }

    zqtest::ScratchFolder scratch_{"backuppending"};
    std::unique_ptr<zqtest::KvtEngineHarness> harness_;
    sqlr_tid tables_[3] = {};
    uint16_t pools_[2] = {};
    sqluTableInfo info_;
};

TEST_F(LoadLocksBackupPending, EveryTableSpaceEndsBackupPendingAndItsTablesAreLockedFirst) {
    setState(pools_[0], SQLB_POOL_BACKUP_PENDING);
    harness_->run([&](sqle_agent_privatecb* agent) {
        registerLoad(agent);
        sqlca ca{};
        ASSERT_EQ(sqluSetPoolsBackupPending(agent, &info_, 0, "LOAD", &ca), 0) << ca.sqlcode;
        for (uint16_t pool : pools_) {
            EXPECT_TRUE(stateOf(pool) & SQLB_POOL_LOAD_IN_PROGRESS) << pool;
            EXPECT_TRUE(stateOf(pool) & SQLB_POOL_BACKUP_PENDING) << pool;
            uint32_t flag = 0;
            sqluTestPoolLoadFlag(agent, pool, 0, &flag);
            EXPECT_NE(flag, 0u) << "its load-in-progress bit in the entry";
        }
        EXPECT_EQ(tableLock(agent, tables_[0]), 0u) << "its table space was backup pending already";
        EXPECT_EQ(tableLock(agent, tables_[1]), uint32_t(SQLP_MODE_S));
        EXPECT_EQ(tableLock(agent, tables_[2]), uint32_t(SQLP_MODE_S));
        uint32_t out = 0;
        ASSERT_EQ(sqluv_rollback(agent, &out, &ca, 0), 0);
        sqluClearAppUtilityEntry(agent);
    });
}

TEST_F(LoadLocksBackupPending, TableSpacesAllBackupPendingLockNoTable) {
    setState(pools_[0], SQLB_POOL_BACKUP_PENDING);
    setState(pools_[1], SQLB_POOL_BACKUP_PENDING);
    harness_->run([&](sqle_agent_privatecb* agent) {
        registerLoad(agent);
        sqlca ca{};
        ASSERT_EQ(sqluSetPoolsBackupPending(agent, &info_, 0, "LOAD", &ca), 0);
        for (const sqlr_tid& t : tables_) EXPECT_EQ(tableLock(agent, t), 0u) << t.tableId;
        for (uint16_t pool : pools_) EXPECT_TRUE(stateOf(pool) & SQLB_POOL_LOAD_IN_PROGRESS);
        uint32_t out = 0;
        ASSERT_EQ(sqluv_rollback(agent, &out, &ca, 0), 0);
        sqluClearAppUtilityEntry(agent);
    });
}

TEST_F(LoadLocksBackupPending, ARefusedStateNamesTheActionAndChangesNoTableSpace) {
    setState(pools_[1], SQLB_POOL_BACKUP_IN_PROGRESS);  // a backup reads it
    harness_->run([&](sqle_agent_privatecb* agent) {
        registerLoad(agent);
        sqlca ca{};
        EXPECT_EQ(sqluSetPoolsBackupPending(agent, &info_, 0, "LOAD", &ca), SQLB_STATE_CONFLICT);
        EXPECT_LT(ca.sqlcode, 0);
        EXPECT_EQ(std::string(ca.sqlerrp, 8), "SQLUVTL2");
        EXPECT_EQ(std::string(ca.sqlerrmc, size_t(ca.sqlerrml)), std::string("LOAD\xFF") + "1");
        EXPECT_EQ(stateOf(pools_[0]) & (SQLB_POOL_LOAD_IN_PROGRESS | SQLB_POOL_BACKUP_PENDING), 0u);
        EXPECT_EQ(stateOf(pools_[1]) & SQLB_POOL_LOAD_IN_PROGRESS, 0u);
        uint32_t out = 0;
        ASSERT_EQ(sqluv_rollback(agent, &out, &ca, 0), 0);
        sqluClearAppUtilityEntry(agent);
    });
}

}  // namespace
