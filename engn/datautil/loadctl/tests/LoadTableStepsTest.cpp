// The load's steps on a real table: its pages written and dropped (an
// interrupt between objects), its load-list element with the schema padded
// and kept whole, its temporary-file record in the unit's log.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "KvtEngineHarness.h"
#include "ScratchFolder.h"
#include "kvtcatalog.h"
#include "sqluint.h"

namespace {

class LoadLocksTableSteps : public ::testing::Test {
protected:
    void SetUp() override { harness_ = std::make_unique<zqtest::KvtEngineHarness>(scratch_.folder("db")); }
    void makeTable(const char* name, bool withIndex, uint16_t* pool, uint16_t* table) {
        sqlca ca{};
        KVT_CATALOG* catalog = harness_->database().catalog;
        ASSERT_EQ(kvtCatalogExecute(catalog, "KVTOWNER", (std::string("CREATE TABLE ") + name + " (C1 INTEGER)").c_str(), &ca),
                  0);
        if (withIndex) {
            ASSERT_EQ(kvtCatalogExecute(catalog, "KVTOWNER",
                                        (std::string("CREATE INDEX I") + name + " ON " + name + " (C1)").c_str(), &ca),
                      0)
                << ca.sqlcode;
        }
        // Taken after the DDL, so that the new table is in it. The ids are copied out before the
        // snapshot is released.
        KVT_CATALOG_SNAPSHOT* snap = nullptr;
        ASSERT_EQ(kvtCatalogSnapshotTake(catalog, &snap), 0);
        ASSERT_EQ(kvtCatalogSnapshotFind(snap, "KVTOWNER", name, pool, table), 0);
        kvtCatalogSnapshotRelease(snap);
    }
    static void insertRow(sqle_agent_privatecb* agent, SQLD_TCB* tcb) {
        int32_t one = 1;
        SQLD_VALUE value{};
        // Describes a four-byte integer by pointing at the local, which stays alive until the
        // insert has returned.
        value.value = {SQLV_TYPE_INTEGER, 4, 0, 0, &one};
        SQLD_VALUE* values[] = {&value};
        uint32_t rid = 0;
        ASSERT_EQ(sqldRowInsert(agent, tcb, values, 1, &rid), 0);
    }
    zqtest::ScratchFolder scratch_{"loadtablesteps"};
    std::unique_ptr<zqtest::KvtEngineHarness> harness_;
};

TEST_F(LoadLocksTableSteps, TheTablesPagesAreWrittenAndDroppedAndAnInterruptStopsBetweenObjects) {
    uint16_t pool = 0, plain = 0, indexed = 0;
    makeTable("PLAIN", false, &pool, &plain);
    makeTable("INDEXED", true, &pool, &indexed);
    harness_->run([&](sqle_agent_privatecb* agent) {
        SQLD_TCB *p = nullptr, *x = nullptr;
        ASSERT_EQ(sqldFixTCB(agent, pool, plain, 0, 0, &p), 0);
        ASSERT_EQ(sqldFixTCB(agent, pool, indexed, 0, 0, &x), 0);
        // Leaves a changed page in an open unit, so the flush below has something to write before
        // any commit.
        insertRow(agent, p);
        // The unit's changed page is written by the flush, not yet by a commit.
        SQLB_STORAGE_STATS before{}, after{};
        // The write counter is read just before and just after the flush, and the growth between
        // the two readings is the evidence that a page went out.
        ASSERT_EQ(kvtStorageGetStats(agent->database->globals, &before), 0);
        EXPECT_EQ(sqluFlushPurgeTable(agent, p, 1), 0);
        ASSERT_EQ(kvtStorageGetStats(agent->database->globals, &after), 0);
        EXPECT_GT(after.pageWrites, before.pageWrites);
        EXPECT_EQ(sqluFlushPurgeTable(agent, p, 0), 0);
        EXPECT_EQ(sqluPurgeTablePages(agent, p), 0);
        sqlca ca{};
        uint32_t out = 0;
        ASSERT_EQ(sqluv_commit(agent, &out, &ca, 0), 0);
        // Interrupted: the table of one object is done all the same, the
        // one with an index stops before its index.
        agent->application->interrupted = 1;
        // PLAIN has no index, so there is no later object before which the interrupt could stop
        // it, and the call succeeds with the flag still set.
        EXPECT_EQ(sqluFlushPurgeTable(agent, p, 0), 0);
        EXPECT_EQ(sqluFlushPurgeTable(agent, x, 0), SQLU_RC_INTERRUPTED);
        agent->application->interrupted = 0;
        // With the flag cleared, the same call on the same table runs to the end, so the
        // interrupted attempt left it usable.
        EXPECT_EQ(sqluFlushPurgeTable(agent, x, 0), 0);
        EXPECT_EQ(sqluPurgeTablePages(agent, x), 0);
        (void)sqldUnfixTCB(agent, p);
        (void)sqldUnfixTCB(agent, x);
    });
}

TEST_F(LoadLocksTableSteps, TheLoadListElementKeepsThePaddedSchemaWhole) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        // The schema comes with its length, 2, and is stored blank-padded to eight characters: AB
        // and six blanks. The last two arguments, 3 and 7, are the key used to find the element.
        ASSERT_EQ(sqluCreateLoadListElement(agent, "AB", 2, "T1", 2, 3, 7), 0);
        const std::string longSchema(40, 'L');
        ASSERT_EQ(sqluCreateLoadListElement(agent, longSchema.data(), 40, "T2", 2, 3, 8), 0);
        SQLU_LOAD_LIST_ELEM* e = nullptr;
        // A successful find is paired with sqlullstRelease once the element has been read, before
        // the next find.
        ASSERT_EQ(sqlullstFind(agent->database, 3, 7, 0, &e), 0);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(std::string(e->schema->text, e->schema->length), "AB      ");
        EXPECT_EQ(std::string(e->table->text, e->table->length), "T1");
        EXPECT_EQ(e->appId, agent->application->handle);
        sqlullstRelease(agent->database);
        ASSERT_EQ(sqlullstFind(agent->database, 3, 8, 0, &e), 0);
        ASSERT_NE(e, nullptr);
        // At 40 characters the name is already past the padding width of eight, so it is stored as
        // given.
        EXPECT_EQ(std::string(e->schema->text, e->schema->length), longSchema) << "not cut to 30";
        sqlullstRelease(agent->database);
        // Removes both elements, so the list is not left filled for the database.
        EXPECT_EQ(sqlullstClear(agent->database), 0);
    });
}

TEST_F(LoadLocksTableSteps, TheTemporaryFileRecordGoesIntoTheUnitsLog) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        // The unit has written nothing yet. The change to 1 below can therefore only come from the
        // load record.
        EXPECT_EQ(sqluvLogStarted(agent), 0);
        ASSERT_EQ(sqluWriteLoadLocLogRecord(agent, 3, 7), 0);
        EXPECT_EQ(sqluvLogStarted(agent), 1);
        sqlca ca{};
        uint32_t out = 0;
        EXPECT_EQ(sqluv_commit(agent, &out, &ca, 0), 0);
    });
}

}  // namespace
