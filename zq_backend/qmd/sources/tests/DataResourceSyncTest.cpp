// The server's locked wrappers: the plain method's result under the lock,
// and nothing run when the lock cannot be taken.
#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "drtesting.h"
#include "failingmutex.h"
#include "queries.h"

namespace {

using drtest::DRDatabase;
using drtest::text;

// Runs the sync_ methods of DataResource once with a working lock and once with one that cannot be
// taken. In the first case they must give what the plain methods give; in the second they must
// return an error, null or an empty text and leave object and database as they were. The lock is
// the shared DIRBase::semaphore, which the second fixture exchanges for a failing mutex and has to
// put back.
class DataResourceSync : public DRDatabase {};

TEST_F(DataResourceSync, TheWrappersGiveThePlainResults) {
    auto target = owner("TGT", IR_DBTYPE_KVT_FAMILY, 1, IR_SDBTYPE_KVTFAMILY);
    DataResource dr;
    makeTable(*target, dr, "S.T");
    writeColumn(dr, "A000000001");
    DataResource read;
    DIRId stored = dr.getDIRId();
    ASSERT_EQ(read.sync_retrieveId(stored), 0);
    EXPECT_EQ(text(read.getName()), "S.T");
    DIRId missing;
    missing.setValue("9999999999");
    EXPECT_EQ(read.sync_retrieveId(missing), qmd::kNotFound);

    // Starting from an error proves that the 0 checked below was set by the call.
    ZQRC rc = qmd::kNotFound;
    InformationResource* ir = dr.sync_getInformationResource(rc);
    ASSERT_NE(ir, nullptr);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(text(ir->getName()), "TGT");
    ZQPSORTEDLIST<Attribute>* columns = dr.sync_getSortedAttributeList(rc);
    ASSERT_NE(columns, nullptr);
    EXPECT_EQ(columns->entries(), 1u);
    ASSERT_EQ(dr.sync_setTableCreated(1), 0);
    ASSERT_EQ(dr.sync_update(1), 0);
    EXPECT_EQ(column(dr, "tableCreated"), "1");
}

// The metadata lock replaced, for one test, by a mutex that cannot be taken.
class DataResourceSyncWithoutLock : public DataResourceSync {
protected:
    void SetUp() override {
        DataResourceSync::SetUp();
        failing = factory.CreateMutexSemaphore(ZQSTRING());
        factory.failing = true;
        // After the exchange, failing holds the real lock, so the same swap once more restores it.
        std::swap(DIRBase::semaphore, failing);
    }
    void TearDown() override {
        // The swap has to come before the delete: it brings the test's own mutex back into
        // failing, and without it the shared lock would be destroyed.
        std::swap(DIRBase::semaphore, failing);
        delete failing;
    }

    // As a member, the factory outlives the mutex it made, which TearDown deletes.
    zqtest::FailingMutexFactory factory;
    ZQabsMutexSemaphore* failing = nullptr;
};

TEST_F(DataResourceSyncWithoutLock, NoWrapperRunsItsMethod) {
    // The table is made with the lock back in place.
    std::swap(DIRBase::semaphore, failing);
    auto target = owner("TGT", IR_DBTYPE_KVT_FAMILY, 1, IR_SDBTYPE_KVTFAMILY);
    DataResource dr;
    makeTable(*target, dr, "S.T");
    // The swaps in a test body must come in pairs; an odd one would make TearDown install the
    // failing mutex and delete the real lock.
    std::swap(DIRBase::semaphore, failing);

    // The flag is now 1 in the object and 0 in the row, so an update that ran in spite of the lock
    // would show.
    ASSERT_EQ(dr.setTableCreated(1), 0);
    ZQRC rc = dr.sync_update(1);
    EXPECT_EQ(rc, zqcode::kMutexNotCreated);
    EXPECT_NE(text(rc.GetComment()).find("DataResource::sync_update - Acquire"), std::string::npos);
    EXPECT_EQ(column(dr, "tableCreated"), "0") << "the control database is untouched";
    DIRId stored = dr.getDIRId();
    DataResource read;
    rc = read.sync_retrieveId(stored);
    EXPECT_NE(text(rc.GetComment()).find("DataResource::sync_retrieveId - Acquire"), std::string::npos);
    EXPECT_FALSE(read.isStored());

    // rc is cleared before each call, so that the error of the call before cannot satisfy the
    // check.
    rc = ZQRC();
    EXPECT_EQ(dr.sync_getInformationResource(rc), nullptr);
    EXPECT_NE(text(rc.GetComment()).find("DataResource::sync_getInformationResource - Acquire"), std::string::npos);
    rc = ZQRC();
    EXPECT_EQ(text(dr.sync_getAlterTableStmt(rc)), "") << "not even the blank of a failed generation";
    EXPECT_EQ(rc, zqcode::kMutexNotCreated);
    rc = ZQRC();
    EXPECT_EQ(dr.sync_getSortedAttributeList(rc), nullptr);
    EXPECT_EQ(rc, zqcode::kMutexNotCreated);
    // This wrapper has no rc to report through; the empty text is the sign that it did not run.
    EXPECT_EQ(text(dr.sync_getCreateJRIndexStatement(REPL_TARGET_STAGING_TABLE)), "");
    // With 9 here and 0 in the create counter, a confirmation that ran would raise the create
    // counter to 9.
    ASSERT_EQ(dr.setLastColSeqNmAlter(9), 0);
    dr.sync_alterTableSuccessful();
    EXPECT_EQ(dr.getLastColSeqNmCreate(), 0);
}

}  // namespace
