// The load's check of its table spaces' states on a real database: load
// pending and delete pending count as the table's own only when the engine
// recorded it as their owner (a second table of the same table space sees
// them as foreign, also after a crash and restart), backup pending and the
// exclusive quiesce of the table, latches the caller already holds, and a
// state that cannot be read.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "DatautilTestSupport.h"
#include "KvtEngineHarness.h"
#include "ScratchFolder.h"
#include "kvtcatalog.h"
#include "sqluint.h"

namespace {

// The six answers in the routine's order: none backup pending, all delete
// pending (ours), none delete pending, all load pending (ours), none load
// pending, all quiesced exclusive by us.
using Answers = std::array<int32_t, 6>;

class LoadLocksPoolStates : public ::testing::Test {
protected:
    void SetUp() override {
        harness_ = std::make_unique<zqtest::KvtEngineHarness>(scratch_.folder("db"));
        for (const char* text : {"CREATE TABLESPACE S1 MANAGED BY SYSTEM USING ('s1')",
                                 "CREATE TABLESPACE S2 MANAGED BY SYSTEM USING ('s2')", "CREATE TABLE B (C1 INTEGER) IN S2",
                                 "CREATE TABLE C (C1 INTEGER) IN S2", "CREATE TABLE A (C1 INTEGER) IN S1"}) {
            sqlca ca{};
            ASSERT_EQ(kvtCatalogExecute(harness_->database().catalog, "KVTOWNER", text, &ca), 0) << text;
        }
        KVT_CATALOG_SNAPSHOT* snap = nullptr;
        ASSERT_EQ(kvtCatalogSnapshotTake(harness_->database().catalog, &snap), 0);
        ASSERT_EQ(kvtCatalogSnapshotFind(snap, "KVTOWNER", "B", &pool_, &b_), 0);
        uint16_t cPool = 0, aTable = 0;
        ASSERT_EQ(kvtCatalogSnapshotFind(snap, "KVTOWNER", "C", &cPool, &c_), 0);
        ASSERT_EQ(kvtCatalogSnapshotFind(snap, "KVTOWNER", "A", &other_, &aTable), 0);
        kvtCatalogSnapshotRelease(snap);
        ASSERT_EQ(cPool, pool_);
    }
    void TearDown() override { harness_.reset(); }
    SQLB_GLOBALS* globals() { return harness_->database().globals; }
    // One state entry of table `table` of pool_.
    void change(uint32_t set, uint32_t operation, uint16_t table, uint32_t clear = 0) {
        SQLB_STATE_ENTRY e[2]{};
        e[0].poolId = pool_;
        e[0].setStates = set;
        e[0].clearStates = clear;
        e[0].operation = operation;
        e[0].quiescerPool = uint32_t(pool_) << 16;
        e[0].quiescerTable = table;
        e[1].poolId = SQLB_STATE_END_OF_LIST;
        ASSERT_EQ(sqlbTestSetDatapoolState(globals(), e, 2), 0);
    }
    // The answers for table `table` of pool_ over `pools`.
    Answers check(uint16_t table, std::vector<uint16_t> pools, int32_t latched = 0) {
        Answers a{-1, -1, -1, -1, -1, -1};
        harness_->run([&](sqle_agent_privatecb* agent) {
            int32_t flag = latched;
            EXPECT_EQ(sqluCheckPoolStates(agent, globals(), pool_, table, uint32_t(pools.size()), &flag, pools.data(),
                                          &a[0], &a[1], &a[2], &a[3], &a[4], &a[5]),
                      0);
            EXPECT_EQ(flag, latched);
        });
        return a;
    }

    zqtest::ScratchFolder scratch_{"poolstates"};
    std::unique_ptr<zqtest::KvtEngineHarness> harness_;
    uint16_t pool_ = 0, other_ = 0, b_ = 0, c_ = 0;
};

TEST_F(LoadLocksPoolStates, PendingStatesAreTheOwnersAndForeignToASecondTable) {
    EXPECT_EQ(check(b_, {pool_, other_}), (Answers{1, 0, 1, 0, 1, 0})) << "a clean pair of table spaces";
    // Table B's load leaves its table space load pending, then delete pending.
    change(SQLB_POOL_LOAD_PENDING, SQLB_STATE_SET, b_);
    change(SQLB_POOL_DELETE_PENDING, SQLB_STATE_SET, c_);
    const struct {
        const char* what;
        uint16_t table;
        Answers answers;
    } cases[] = {
        {"the owner", b_, {1, 1, 0, 1, 0, 0}},
        {"a second table of the table space", c_, {1, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(check(c.table, {pool_}), c.answers) << c.what;
    // Over both table spaces the owner's states are not all pending, nor none.
    EXPECT_EQ(check(b_, {pool_, other_}), (Answers{1, 0, 0, 0, 0, 0}));
    // The owner is kept with the states across a crash.
    harness_->crash();
    for (const auto& c : cases) EXPECT_EQ(check(c.table, {pool_}), c.answers) << c.what << " after the restart";
    // Both states cleared: clean for everyone again.
    change(0, SQLB_STATE_CLEAR, b_, SQLB_POOL_LOAD_PENDING | SQLB_POOL_DELETE_PENDING);
    EXPECT_EQ(check(c_, {pool_}), (Answers{1, 0, 1, 0, 1, 0}));
}

TEST_F(LoadLocksPoolStates, BackupPendingAndTheTablesExclusiveQuiesce) {
    change(SQLB_POOL_BACKUP_PENDING, SQLB_STATE_SET, 0);
    change(SQLB_POOL_QUIESCED_EXCLUSIVE, SQLB_STATE_SET, b_);
    EXPECT_EQ(check(b_, {pool_}), (Answers{0, 0, 1, 0, 1, 1}));
    EXPECT_EQ(check(c_, {pool_}), (Answers{0, 0, 1, 0, 1, 0})) << "another table's quiesce";
    EXPECT_EQ(check(b_, {pool_, other_}), (Answers{0, 0, 1, 0, 1, 0})) << "one table space not quiesced";
    EXPECT_EQ(check(b_, {other_}), (Answers{1, 0, 1, 0, 1, 0}));
    // Latches the caller holds are used as they are, and stay held.
    harness_->run([&](sqle_agent_privatecb* agent) {
        const uint16_t ids[] = {pool_, other_};
        sqluvLatchPools(globals(), ids, 2);
        int32_t latched = 1, noBackup = -1;
        EXPECT_EQ(sqluCheckPoolStates(agent, globals(), pool_, b_, 2, &latched, ids, &noBackup, nullptr, nullptr,
                                      nullptr, nullptr, nullptr),
                  0);
        EXPECT_EQ(noBackup, 0);
        EXPECT_EQ(sqlbLatchPool(globals(), pool_, SQLO_LATCH_EXCLUSIVE | SQLO_LATCH_CONDITIONAL), SQLO_LATCH_CONFLICT) << "still the caller's";
        sqluvUnlatchPools(globals(), ids, 2);
    });
}

TEST_F(LoadLocksPoolStates, AStateThatCannotBeReadIsReportedAndAnswersNothing) {
    datautiltest::DiagCapture diag;
    harness_->run([&](sqle_agent_privatecb* agent) {
        const uint16_t ids[] = {pool_, 77};
        int32_t latched = 0, noBackup = -1;
        EXPECT_EQ(sqluCheckPoolStates(agent, globals(), pool_, b_, 2, &latched, ids, &noBackup, nullptr, nullptr,
                                      nullptr, nullptr, nullptr),
                  SQLB_POOL_NOT_FOUND);
        EXPECT_EQ(noBackup, -1);
    });
    EXPECT_NE(diag.all().find("Failed to obtain pool state."), std::string::npos) << diag.all();
}

}  // namespace
