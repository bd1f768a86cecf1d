// The table lookups of the utilities on a real database: a table's file
// id through the agent's UC interface, its quiesce information, and the
// application's SQL slots that open cursors hold.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "DatautilTestSupport.h"
#include "KvtEngineHarness.h"
#include "kvtcatalog.h"
#include "sqlr.h"
#include "sqluint.h"

namespace {

// Each test starts from a new database in its own scratch folder holding the table APP.FIDT, whose
// pool and table ids are read from a catalog snapshot. The tests make their calls inside
// harness_->run, which hands them an agent, and compare what the utilities answer with those two
// ids. The lookup by name has to arrive at the same numbers as the catalog.
class LoadUtilTableInfo : public ::testing::Test {
protected:
    void SetUp() override {
        harness_ = std::make_unique<zqtest::KvtEngineHarness>(scratch_.folder("db"));
        sqlca ddl{};
        ASSERT_EQ(kvtCatalogExecute(harness_->database().catalog, "KVTOWNER", "CREATE TABLE APP.FIDT (C1 INTEGER)", &ddl),
                  0);
        KVT_CATALOG_SNAPSHOT* snap = nullptr;
        // The snapshot is taken after the CREATE TABLE so that it holds the new table. The ids are
        // copied into the fixture, so the snapshot can be released before a test starts.
        ASSERT_EQ(kvtCatalogSnapshotTake(harness_->database().catalog, &snap), 0);
        ASSERT_EQ(kvtCatalogSnapshotFind(snap, "APP", "FIDT", &pool_, &table_), 0);
        kvtCatalogSnapshotRelease(snap);
    }
    // Declared before the harness because members are destroyed in reverse order: the engine goes
    // first and its folder after it.
    zqtest::ScratchFolder scratch_{"loadutiltable"};
    std::unique_ptr<zqtest::KvtEngineHarness> harness_;
    uint16_t pool_ = 0, table_ = 0;
};

TEST_F(LoadUtilTableInfo, TheFileIdComesThroughTheInterfaceWhichIsGivenBackWhole) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        sqlca callerCa{};
        agent->uc.ca = &callerCa;
        agent->uc.requestType = 77;
        // Copied after ca and requestType have received their marks, so the memcmp further down
        // also notices if the call leaves its own sqlca or request type behind in the interface.
        const SQLE_UC_INTERFACE before = agent->uc;
        uint16_t fid = 0, pool = 0, indexPool = 0;
        // Starting with all bits set makes an output that was never written show up as unchanged.
        uint32_t flags = 0xFFFFFFFF;
        sqlca ca{};
        char identity[SQLU_TABLE_IDENTITY_SIZE];
        std::memset(identity, 'X', sizeof identity);  // a full block need not end in a NUL
        // Five bytes are the four letters and the NUL. The 'X' bytes after it must not become part
        // of the name.
        std::memcpy(identity, "FIDT", 5);
        EXPECT_EQ(sqluvGetTableFid(agent, "APP", identity, &fid, &pool, &flags, &indexPool, &ca), 0);
        EXPECT_EQ(fid, table_);
        EXPECT_EQ(pool, pool_);
        EXPECT_EQ(indexPool, pool_);
        EXPECT_NE(flags, 0xFFFFFFFFu);
        EXPECT_EQ(ca.sqlcode, 0);
        EXPECT_EQ(std::memcmp(&agent->uc, &before, sizeof before), 0) << "the interface is put back";
        // A table that is not there: -204 is the answer, the outputs stay.
        fid = pool = 99;
        // Both optional outputs, the flags and the index pool, may be null.
        EXPECT_EQ(sqluvGetTableFid(agent, "APP", "NOSUCH", &fid, &pool, nullptr, nullptr, &ca), -204);
        EXPECT_EQ(ca.sqlcode, -204);
        EXPECT_EQ(fid, 99);
        EXPECT_EQ(pool, 99);
        EXPECT_EQ(callerCa.sqlcode, 0) << "the caller's interface sqlca is not touched";
        // A schema of 19 bytes or more goes by its address, and is looked up as it is.
        EXPECT_EQ(sqluvGetTableFid(agent, "A_SCHEMA_OF_TWENTY_FIVE_C", "FIDT", &fid, &pool, nullptr, nullptr, &ca),
                  -204);
    });
}

// The call takes no agent argument and finds the engine through the calling thread. It is
// therefore made once inside harness_->run and once on a thread without an agent, where it has to
// fail with a negative sqlcode.
TEST_F(LoadUtilTableInfo, QuiesceInformationOfATableAndOfOneThatIsNotThere) {
    harness_->run([&](sqle_agent_privatecb*) {
        uint32_t pool = 0, count = 0;
        uint16_t id = 0, kind = 0;
        // Starting at -1 shows that the call wrote these, since both 0 and 1 are real answers.
        int32_t found = -1, kindU = -1;
        uint16_t list[4] = {1, 1, 1, 1};
        sqlca ca{};
        ASSERT_EQ(sqluvQuiesceTableInfo("APP", "FIDT", &pool, &id, &count, &kind, &found, &kindU, list, &ca), 0);
        EXPECT_EQ(found, 1);
        EXPECT_EQ(pool, pool_);
        EXPECT_EQ(id, table_);
        EXPECT_EQ(kind, uint16_t('T'));
        EXPECT_EQ(kindU, 0);
        EXPECT_EQ(count, 1u);
        EXPECT_EQ(list[0], pool_);
        EXPECT_EQ(list[1], SQLU_POOL_LIST_END);
        // A missing table is not an error here: the return code is 0 and found becomes 0, whereas
        // sqluvGetTableFid answers -204.
        ASSERT_EQ(sqluvQuiesceTableInfo("APP", "NOSUCH", &pool, &id, &count, &kind, &found, &kindU, list, &ca), 0);
        EXPECT_EQ(found, 0);
        EXPECT_EQ(ca.sqlcode, 0);
    });
    // Without an agent on the thread the engine has no catalog to ask.
    datautiltest::ThreadStaticData data;
    uint32_t pool = 0, count = 0;
    uint16_t id = 0, kind = 0, list[4] = {};
    int32_t found = 0, kindU = 0;
    sqlca ca{};
    EXPECT_NE(sqluvQuiesceTableInfo("APP", "FIDT", &pool, &id, &count, &kind, &found, &kindU, list, &ca), 0);
    EXPECT_LT(ca.sqlcode, 0);
}

TEST_F(LoadUtilTableInfo, AnOpenCursorOfTheUnitHoldsASlotUntilItsClose) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        EXPECT_EQ(sqluvAnySlotInUse(agent), 0);
        // A reference, not a copy: the cursors have to be opened on the agent's own interface for
        // sqluvAnySlotInUse to see their slots.
        SQLE_UC_INTERFACE& uc = agent->uc;
        sqlca ca{};
        uc.ca = &ca;
        constexpr const char* kQuery = "SELECT * FROM \"APP\".\"FIDT\"";
        // One cursor more than there are slots, so that the last open meets a full table.
        std::vector<SQLR_CURSOR_INFO> cursors(SQLE_APP_SQL_SLOTS + 1);
        for (SQLR_CURSOR_INFO& c : cursors) {
            c.request = 1;
            ASSERT_EQ(kvtUCSetRequest(&uc, 5, kQuery, uint32_t(std::strlen(kQuery)), nullptr), 0);
            ASSERT_EQ(sqlrr_open(&uc, &c), 0) << ca.sqlcode;
        }
        EXPECT_EQ(sqluvAnySlotInUse(agent), 1);
        EXPECT_EQ(cursors.back().slot, 0u) << "ten slots: the eleventh cursor works without one";
        // The cursor without a slot is closed like the others and must also return 0. The slots
        // count as free after this loop.
        for (SQLR_CURSOR_INFO& c : cursors) EXPECT_EQ(sqlrr_close(&uc, &c), 0);
        EXPECT_EQ(sqluvAnySlotInUse(agent), 0);
    });
}

}  // namespace
