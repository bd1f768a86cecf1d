// A step's row: create, retrieve by name and by id, the row format's rules
// (trace level, retry columns, NULL columns) and the relation collections
// of a loaded step.
#include <string>
#include <vector>

#include "DRCorrelation.h"
#include "ZQConfiguration.h"
#include "failingmutex.h"
#include "steptesting.h"

using namespace steptest;

namespace {

// fill() and properties() form a pair: one sets values that differ from a new step's, the other
// reads them back as a list of texts. A column that is not written or not read then shows up as a
// difference. A new property has to be added to both, or the round trip does not cover it.
class StepStore : public StepDatabase {
protected:
    // Every property of the row, and every long value, away from its default.
    static void fill(BusinessView& bv, const std::string& blob) {
        // A failed ASSERT in this helper leaves only the helper; the test itself goes on with a
        // step that is filled in part.
        ASSERT_EQ(bv.setName("sales (daily)"), 0);
        ASSERT_EQ(bv.setShortDescription("fills the sales table"), 0);
        bv.setLongDescription("what the step is for");
        bv.makePersistent();
        ASSERT_EQ(bv.setStatus(BusinessView::Test), 0);
        ASSERT_EQ(bv.setVersion(7), 0);
        ASSERT_EQ(bv.setContact("Ann Ärger"), 0);
        bv.makeAtomic();
        bv.setExternallyPopulated(1);
        ASSERT_EQ(bv.setDataNotPresentBehavior(2), 0);
        ASSERT_EQ(bv.setByRequestSchedule(1), 0);
        ASSERT_EQ(bv.setAutoGenSelectStmt(1), 0);
        ASSERT_EQ(bv.setGrantToPublic(1), 0);
        ASSERT_EQ(bv.setRetryInterval(30), 0);
        ASSERT_EQ(bv.setRetryCount(4), 0);
        ASSERT_EQ(bv.setCreateTarTab(1), 0);
        bv.setBVType(0x10000);
        ASSERT_EQ(bv.setSQLWarningBehavior(3), 0);
        ASSERT_EQ(bv.setSelectDistinct(1), 0);
        ASSERT_EQ(bv.setGroupBy(1), 0);
        ASSERT_EQ(bv.setHaving(1), 0);
        ASSERT_EQ(bv.setAutoGenCreateStmt(1), 0);
        ASSERT_EQ(bv.setPrimaryKeyNew(1), 0);
        ASSERT_EQ(bv.setForeignKeyNew(1), 0);
        ASSERT_EQ(bv.setCommitDelete(1), 0);
        ASSERT_EQ(bv.setCommitRowCount(500), 0);
        ASSERT_EQ(bv.setProgFuncId(idFrom("P000000042")), 0);
        ASSERT_EQ(bv.setHasSchedules(1), 0);
        ASSERT_EQ(bv.setHasMultiDRLink(1), 0);
        ASSERT_EQ(bv.setUserGenUpdateStmt(1), 0);
        ASSERT_EQ(bv.setTraceLevel(3), 0);
        ASSERT_EQ(bv.setEnableTrace(1), 0);
        ASSERT_EQ(bv.setDependencyFlag(0), 0);
        // Each entry holds a pointer to a setter and its text. The eight entries match the eight
        // names that properties() passes to getLongText.
        for (const auto& [setter, value] : texts()) (bv.*setter)(value);
        ASSERT_EQ(bv.setEUIJoinXY("x=1;y=2"), 0);
        // The length is passed along because the content may hold zero bytes, which would end a
        // plain C string.
        ASSERT_EQ(bv.setBLOBDATA(static_cast<long>(blob.size()), blob.data()), 0);
    }
    using TextSetter = void (BusinessView::*)(const ZQSTRING&);
    static std::vector<std::pair<TextSetter, ZQSTRING>> texts() {
        return {{&BusinessView::setCreateStmt, "CREATE TABLE T (A INT)"},
                {&BusinessView::setSelectStmt, "SELECT A FROM S"},
                {&BusinessView::setInsertStmt, "INSERT INTO T"},
                {&BusinessView::setDeleteStmt, "DELETE FROM T"},
                {&BusinessView::setAlterStmt, "ALTER TABLE T ADD B INT"},
                {&BusinessView::setGroupByClause, "GROUP BY A"},
                {&BusinessView::setFromPartOfSelect, "FROM S"},
                {&BusinessView::setUpdateStmt, "UPDATE T SET A = 1"}};
    }
    // Every property a loaded step gives back, as text.
    static std::vector<std::string> properties(BusinessView& bv) {
        ZQRC rc;
        // The lists are compared position by position, so the order here is free as long as both
        // sides come from this method. Values as text make a difference readable in the test's
        // output.
        std::vector<std::string> p = {
            text(bv.getName()), text(bv.getShortDescription()), text(bv.getLongDescription(rc)),
            std::to_string(bv.getStatus()), std::to_string(bv.getVersion()), text(bv.getContact()),
            std::to_string(bv.isAtomic()), std::to_string(bv.getExternallyPopulated()),
            std::to_string(bv.getDataNotPresentBehavior()), std::to_string(bv.getByRequestSchedule()),
            std::to_string(bv.getAutoGenSelectStmt()), std::to_string(bv.getGrantToPublicBVOnly()),
            std::to_string(bv.getRetryInterval(rc)), std::to_string(bv.getRetryCount(rc)),
            std::to_string(bv.getCreateTarTabBVOnly()), std::to_string(bv.getBVType()),
            std::to_string(bv.getSQLWarningBehavior()), std::to_string(bv.getSelectDistinct()),
            std::to_string(bv.getGroupBy()), std::to_string(bv.getHaving()), text(bv.getStepSubType()),
            std::to_string(bv.getAutoGenCreateStmtBVOnly()), std::to_string(bv.getPrimaryKeyNew()),
            std::to_string(bv.getForeignKeyNew()), std::to_string(bv.getCommitDelete()),
            std::to_string(bv.getCommitRowCount()), std::to_string(bv.getStepType()),
            bv.getProgFuncId().getValue(), std::to_string(bv.hasSchedules()), std::to_string(bv.hasMultiDRLink()),
            std::to_string(bv.getUserGenUpdateStmt()), std::to_string(bv.getTraceLevel()),
            std::to_string(bv.getEnableTrace()), std::to_string(bv.getDependencyFlag()),
            std::to_string(bv.getCreationTS().get_Stamp()), text(bv.getEUIJoinXY())};
        for (const char* name : {"BVcreate", "BVselect", "BVinsert", "BVdelete", "BValter", "BVgroupBy",
                                 "BVfrompart", "BVupdate"})
            p.push_back(text(bv.getLongText(name, rc)));
        EXPECT_EQ(rc, 0);
        return p;
    }
    static std::string blobOf(BusinessView& bv) {
        ZQRC rc;
        const long length = bv.getBLOBDATALength(rc);
        const unsigned char* bytes = bv.getBLOBDATA(rc);
        EXPECT_EQ(rc, 0);
        // The string is built from pointer and length, so zero bytes are kept. A step without
        // content gives a null pointer and so an empty string.
        return bytes ? std::string(reinterpret_cast<const char*>(bytes), length) : std::string();
    }
};

TEST_F(StepStore, AStepWithEveryPropertyReadsBackByNameAndById) {
    std::string blob(200000, '\0');
    // The pattern repeats after 251 bytes, which does not divide the chunk size: byte 0 is 0, but
    // byte 128,000, the first of the second chunk, is 181. Chunks that were swapped or read twice
    // would therefore be noticed.
    for (std::size_t i = 0; i < blob.size(); ++i) blob[i] = static_cast<char>(i * 7 % 251);
    BusinessView bv;
    fill(bv, blob);
    ASSERT_EQ(bv.create(1), 0);
    EXPECT_TRUE(bv.isValid());
    // Read after create(), so that whatever create() sets on the object is part of the comparison,
    // the creation time included.
    const std::vector<std::string> written = properties(bv);

    BusinessView byName, byId;
    ASSERT_EQ(byName.retrieve("sales (daily)"), 0);
    DIRId id = bv.getDIRId();
    ASSERT_EQ(byId.retrieveId(id), 0);
    for (BusinessView* read : {&byName, &byId}) {
        EXPECT_EQ(properties(*read), written);
        EXPECT_EQ(blobOf(*read), blob);
        EXPECT_EQ(read->getDIRId(), bv.getDIRId());
        EXPECT_TRUE(read->isValid());
    }
    // The trace level stands in both columns and is read from max_editions.
    EXPECT_EQ(column("businessview", "max_editions", idOf(bv)), "3");
    EXPECT_EQ(column("businessview", "tracelevel", idOf(bv)), "3");
    EXPECT_EQ(column("businessview", "status", idOf(bv)), "Test");
    EXPECT_EQ(byId.getTraceLevel(), 3);
    // The max_editions column holds 3 here, but as the trace level; the step does not report it as
    // a number of editions.
    EXPECT_EQ(byId.getMaxEditionsBVOnly(), 0);
    // The first row holds 128,000 bytes and the second the remaining 72,000.
    EXPECT_EQ(count("binarydata", "WHERE name = 'BLOBDATA'"), 2) << "200,000 bytes in chunks of 128,000";
}

TEST_F(StepStore, RowValuesTheLoadDropsOrReplaces) {
    auto bv = step("loaded");
    // The row is changed by SQL, past the setters, to bring in values and NULLs that a step has to
    // cope with when it is read.
    exec("UPDATE " + text(db.table("businessview")) +
         " SET max_editions = 6, lastcolseqnmcreate = 4, lastcolseqnmalter = 5, BVRetryIntrv = NULL,"
         " BVRetryCount = NULL WHERE rztid = '" + idOf(*bv) + "'");
    ASSERT_EQ(ZQConfiguration::getInstance()->setValueInt(COMP_QMD, "RETRY_COUNT", 9, ""), 0);
    ASSERT_EQ(ZQConfiguration::getInstance()->setValueInt(COMP_QMD, "RETRY_INTERVAL", 45, ""), 0);
    BusinessView read;
    ASSERT_EQ(read.retrieve("loaded"), 0);
    // The tracelevel column was not touched by the UPDATE, so the 6 can only come from
    // max_editions.
    EXPECT_EQ(read.getTraceLevel(), 6);
    EXPECT_EQ(read.getMaxEditionsBVOnly(), 0);
    ZQRC rc;
    EXPECT_EQ(read.getRetryCount(rc), 9) << "a NULL retry count is the configured one";
    EXPECT_EQ(read.getRetryInterval(rc), 45);
    EXPECT_EQ(rc, 0);
    // The object read earlier keeps 9 although the configuration now says 1; a changed setting
    // does not reach it.
    ASSERT_EQ(ZQConfiguration::getInstance()->setValueInt(COMP_QMD, "RETRY_COUNT", 1, ""), 0);
    EXPECT_EQ(read.getRetryCount(rc), 9) << "taken once, then kept";
}

// One object reads two rows in turn. The first leaves version 9, flag 0 and a contact in it. If
// the load merely skipped NULL columns, these would pass for the second step's values, but it has
// to set 1, 1 and no contact.
TEST_F(StepStore, ANullColumnGivesANewStepsValue) {
    auto first = step("first");
    ASSERT_EQ(first->setVersion(9), 0);
    ASSERT_EQ(first->setDependencyFlag(0), 0);
    ASSERT_EQ(first->setContact("someone"), 0);
    ASSERT_EQ(first->update(), 0);
    auto second = step("second");
    exec("UPDATE " + text(db.table("businessview")) +
         " SET version = NULL, dependencyFlag = NULL, contact = NULL WHERE rztid = '" + idOf(*second) + "'");
    BusinessView bv;
    ASSERT_EQ(bv.retrieve("first"), 0);
    ASSERT_EQ(bv.getVersion(), 9);
    ASSERT_EQ(bv.retrieve("second"), 0);
    EXPECT_EQ(bv.getVersion(), 1);
    EXPECT_EQ(bv.getDependencyFlag(), 1);
    EXPECT_EQ(text(bv.getContact()), "");
}

// The object already holds a step when the two searches fail. The error names the kind of object
// in token 0 and the name or id looked for in token 1, and the object still gives the step read
// before, so nothing may be cleared until the row is found.
TEST_F(StepStore, AMissingStepLeavesTheObjectAsItWas) {
    auto kept = step("kept");
    BusinessView bv;
    ASSERT_EQ(bv.retrieve("kept"), 0);
    ZQRC rc = bv.retrieve("nowhere");
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(text(rc.GetMethodName()), "BusinessView::retrieve");
    EXPECT_EQ(text(rc.GetExecutableName()), "QMDPBUSV");
    EXPECT_EQ(text(rc.token(0)), "BusinessView");
    EXPECT_EQ(text(rc.token(1)), "nowhere");
    DIRId unknown = idFrom("9999999999");
    rc = bv.retrieveId(unknown);
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(text(rc.token(1)), "9999999999");
    EXPECT_EQ(text(bv.getName()), "kept");
    EXPECT_EQ(bv.getDIRId(), kept->getDIRId());
    EXPECT_TRUE(bv.isValid());
}

// The setters take each of these values, so the refusal comes from create() alone, and a refused
// step stays invalid. Kind 0x20000 is the counterexample that has to be accepted.
TEST_F(StepStore, CreateRefusesWhatCannotBeStored) {
    auto taken = step("taken");
    struct Case {
        const char* what;
        const char* name;
        std::uint32_t kind;
        int code;
    };
    for (const Case& c : {Case{"no name", "", 2, qmd::kStepWithoutName},
                          Case{"an unknown kind", "odd", 6, qmd::kUnknownStepKind},
                          Case{"a name in use", "taken", 2, qmd::kDuplicateName},
                          Case{"kind 0x20000", "kernel", 0x20000, 0}}) {
        BusinessView bv;
        ASSERT_EQ(bv.setName(c.name), 0);
        bv.setBVType(c.kind);
        EXPECT_EQ(bv.create(1), c.code) << c.what;
        EXPECT_EQ(bv.isValid(), c.code == 0) << c.what;
    }
    // The two rows are "taken" and "kernel"; the refused steps left none behind.
    EXPECT_EQ(count("businessview"), 2);
    EXPECT_EQ(count("rztstrings"), 0) << "no long text was set";
    EXPECT_EQ(count("binarydata"), 0);
}

// The relation runs from a to b only. Reading a again keeps the collection that was already
// loaded, while reading b replaces it: otherwise b would show itself as its own successor, taken
// over from a.
TEST_F(StepStore, ReadingTheSameStepAgainKeepsItsLoadedCollections) {
    auto a = step("a");
    auto b = step("b");
    relate("BV_POSTCASCADE_TO_BV", idOf(*a), idOf(*b));
    BusinessView bv;
    DIRId idA = a->getDIRId(), idB = b->getDIRId();
    ASSERT_EQ(bv.retrieveId(idA), 0);
    ZQRC rc;
    // Fetching the first element loads the collection, so that there is something to keep or to
    // drop in the reads that follow.
    BusinessView* next = bv.getPostCascadeToBVList()->getFirst(rc);
    ASSERT_NE(next, nullptr);
    ASSERT_EQ(bv.retrieveId(idA), 0);
    EXPECT_EQ(bv.getPostCascadeToBVList()->getElement(idB) != nullptr, true) << "kept";
    ASSERT_EQ(bv.retrieveId(idB), 0);
    EXPECT_EQ(bv.getPostCascadeToBVList()->getElement(idB), nullptr) << "made anew";
    EXPECT_EQ(bv.getPostCascadeToBVList()->entries(rc), 0);
}

// The step is read from the database first, because it is the collection of a loaded step that is
// tested. Both correlations are stored before they are added, as the relation row refers to their
// ids.
TEST_F(StepStore, ALoadedStepKeepsEveryCorrelation) {
    auto bv0 = step("correlated");
    BusinessView bv;
    ASSERT_EQ(bv.retrieve("correlated"), 0);
    DRCorrelation c1, c2;
    ASSERT_EQ(c1.setCorrelationName("S1"), 0);
    ASSERT_EQ(c2.setCorrelationName("S2"), 0);
    ASSERT_EQ(c1.create(1), 0);
    ASSERT_EQ(c2.create(1), 0);
    ASSERT_EQ(bv.getCorrelationList()->addDB(&c1, 0), 0);
    ASSERT_EQ(bv.getCorrelationList()->addDB(&c2, 0), 0);
    EXPECT_EQ(rows("BV_TO_Correlation", idOf(bv)), 2) << "a second correlation replaces no row";
}

// The first part shows that the locked calls work as usual. The second puts a mutex that cannot be
// acquired in place of the shared one and expects the call to stop before it reads.
TEST_F(StepStore, TheServersEntriesHoldTheLock) {
    auto stored = step("locked");
    DIRId id = stored->getDIRId();
    BusinessView read;
    ASSERT_EQ(read.sync_retrieveId(id), 0);
    ASSERT_EQ(read.setContact("changed"), 0);
    ASSERT_EQ(read.sync_update(), 0);

    zqtest::FailingMutexFactory factory;
    ZQabsMutexSemaphore* failing = factory.CreateMutexSemaphore(ZQSTRING());
    // Set only after the mutex has been made, so it is the later acquire that fails.
    factory.failing = true;
    // The mutex is shared by all objects based on DIRBase, so it is swapped for this one call
    // only. The second swap comes before the checks: the original is back whatever they find, and
    // failing again points to the test's own mutex, which can then be deleted.
    std::swap(DIRBase::semaphore, failing);
    BusinessView unread;
    const ZQRC rc = unread.sync_retrieve("locked");
    std::swap(DIRBase::semaphore, failing);
    delete failing;
    EXPECT_NE(rc, 0);
    EXPECT_EQ(text(rc.GetComment()), "BusinessView::sync_retrieve - Acquire");
    EXPECT_FALSE(unread.isValid()) << "nothing ran without the lock";
    // The same object succeeds once the real mutex is back, and the contact it reads shows that
    // sync_update had stored the change.
    ASSERT_EQ(unread.sync_retrieve("locked"), 0);
    EXPECT_EQ(text(unread.getContact()), "changed");
}

}  // namespace
