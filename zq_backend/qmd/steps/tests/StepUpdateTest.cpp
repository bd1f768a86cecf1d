// Writing a step back: the row, the atomic flag, a rename and a status
// change carried to what depends on them, and the optimistic lock.
#include <string>

#include "steptesting.h"

using namespace steptest;

namespace {

// The rows that depend on a step are written here with plain SQL, so what the tests later find
// changed in them comes from the step's own methods.
class StepUpdate : public StepDatabase {
protected:
    std::string steps() { return text(db.table("businessview")); }
    // A column map of the step named by the step's name.
    std::string map(const BusinessView& bv, const char* id) {
        // The map row holds a copy of the step's name besides the relation made below, and a
        // rename has to bring that copy up to date.
        exec("INSERT INTO " + text(db.table("map")) +
             " (rztid, updated_by, update_ts, name, typeOfMap, seqNo, BVName) VALUES ('" + id +
             "', 'test', CURRENT_TIMESTAMP, 'M', 'Attribute', 1, '" + text(bv.getName()) + "')");
        relate("BV_TO_Map", id, idOf(bv));
        return id;
    }
    // An edition of the step in that state, a statistics row and a log row
    // of its name.
    void runHistory(const BusinessView& bv, int editionStatus) {
        // All three rows carry the step's name as text, which is why a rename can leave them
        // behind.
        const std::string name = text(bv.getName());
        exec("INSERT INTO " + text(db.table("edition")) +
             " (businessview, businessViewId, editionNumber, status, reschedule, retries) VALUES ('" + name + "', '" +
             idOf(bv) + "', 1, " + std::to_string(editionStatus) + ", 0, 0)");
        exec("INSERT INTO " + text(db.table("statistics")) + " (BVName) VALUES ('" + name + "')");
        exec("INSERT INTO " + text(db.table("logmsgs")) + " (MsgRecNum, MsgBVName) VALUES (1, '" + name + "')");
    }
    // Adds up the rows of three tables. After one runHistory, 3 means that all of them carry the
    // name and 0 that none does; a number between would show a rename carried only part of the
    // way.
    long long historyNamed(const char* name) {
        const std::string n = std::string("'") + name + "'";
        return count("edition", "WHERE businessview = " + n) + count("statistics", "WHERE BVName = " + n) +
               count("logmsgs", "WHERE MsgBVName = " + n);
    }
};

// The object has a name but no row. The update is refused and must not insert one, hence the count
// of 0.
TEST_F(StepUpdate, AStepNeverStoredIsRefused) {
    BusinessView bv;
    ASSERT_EQ(bv.setName("new"), 0);
    const ZQRC rc = bv.update();
    EXPECT_EQ(rc, qmd::kNotStored);
    EXPECT_EQ(text(rc.GetMethodName()), "BusinessView::update");
    EXPECT_EQ(text(rc.token(0)), "BusinessView");
    EXPECT_EQ(text(rc.token(1)), "new");
    EXPECT_EQ(count("businessview"), 0);
}

// The flag ends as 0 only when source and target name the same database, no connect string is used
// and the commit count is 0. Each further case changes one of these conditions and gets 1.
TEST_F(StepUpdate, TheAtomicFlagFollowsSourceAndTarget) {
    struct Case {
        const char* what;
        const char* sourceDb;  // null: no source
        int odbc;
        long commitRows;
        const char* atomic;
    };
    int n = 0;
    for (const Case& c : {Case{"one database", "DB", 0, 0, "0"}, Case{"a commit count", "DB", 0, 500, "1"},
                          Case{"another database", "OTHER", 0, 0, "1"}, Case{"a connect string", "DB", 1, 0, "1"},
                          Case{"no source", nullptr, 0, 0, "1"}}) {
        // The number keeps names apart, so that no case meets the step, warehouses or tables of an
        // earlier one.
        const std::string tag = std::to_string(++n);
        auto bv = step(("step " + tag).c_str());
        auto tgt = warehouse(("T" + tag).c_str(), "DB", "host");
        auto targetTable = table(*tgt, ("DWH.T" + tag).c_str());
        target(*bv, *targetTable);
        if (c.sourceDb) {
            auto src = warehouse(("S" + tag).c_str(), c.sourceDb, "host");
            ASSERT_EQ(src->setUseODBCConnectString(c.odbc), 0);
            ASSERT_EQ(src->update(), 0);
            auto sourceTable = table(*src, ("SRC.S" + tag).c_str());
            source(*bv, *sourceTable);
        }
        // Every case starts from the same flag, so the different results come from update.
        bv->makeAtomic();
        ASSERT_EQ(bv->setCommitRowCount(c.commitRows), 0);
        ASSERT_EQ(bv->update(), 0) << c.what;
        EXPECT_EQ(column("businessview", "atomic_flag", idOf(*bv)), c.atomic) << c.what;
    }
}

TEST_F(StepUpdate, AdjustAtomicFlagWritesAChangedFlagOnly) {
    auto bv = step("adjusted");
    auto tgt = warehouse("T", "DB", "host");
    auto src = warehouse("S", "DB", "host");
    relate("BV_TO_TargetIR", idOf(*bv), idOf(*tgt));
    relate("BV_TO_SourceIR", idOf(*bv), idOf(*src));
    // Row and object both start with the flag set, and the two warehouses share a database, so the
    // adjustment has something to change.
    exec("UPDATE " + steps() + " SET atomic_flag = 1 WHERE rztid = '" + idOf(*bv) + "'");
    bv->makeAtomic();
    ASSERT_EQ(bv->adjustAtomicFlag(), 0);
    EXPECT_EQ(bv->isAtomic(), 0);
    EXPECT_EQ(column("businessview", "atomic_flag", idOf(*bv)), "0");
    // Taken after the first adjustment has written its change. The second finds the flag already
    // right, and an unmoved update time shows that it wrote nothing.
    const std::string stamp = column("businessview", "update_ts", idOf(*bv));
    ASSERT_EQ(bv->adjustAtomicFlag(), 0);
    EXPECT_EQ(column("businessview", "update_ts", idOf(*bv)), stamp) << "unchanged: no update";
}

TEST_F(StepUpdate, TheTraceLevelGoesToBothColumnsAndTheMultipleLinkFlagStays) {
    auto bv = step("traced");
    // Set behind the object's back, so bv does not know of it; an update that wrote its own value
    // would lose the 1. The statement leaves update_ts alone, so the optimistic lock still accepts
    // the object.
    exec("UPDATE " + steps() + " SET multiDRLinkFlag = 1 WHERE rztid = '" + idOf(*bv) + "'");
    ASSERT_EQ(bv->setTraceLevel(3), 0);
    ASSERT_EQ(bv->update(), 0);
    EXPECT_EQ(column("businessview", "max_editions", idOf(*bv)), "3");
    EXPECT_EQ(column("businessview", "tracelevel", idOf(*bv)), "3");
    EXPECT_EQ(column("businessview", "multiDRLinkFlag", idOf(*bv)), "1");
}

TEST_F(StepUpdate, ARenameWaitsWhileAnEditionRuns) {
    auto bv = step("running", BusinessView::Production);
    // Status 2 counts as an edition that is still running, unlike the 4 used for a finished one in
    // the next test.
    runHistory(*bv, 2);
    ASSERT_EQ(bv->setName("renamed"), 0);
    const ZQRC rc = bv->update();
    EXPECT_EQ(rc, qmd::kRenameWhileRunning);
    EXPECT_EQ(text(rc.GetMethodName()), "BusinessView::update");
    EXPECT_EQ(column("businessview", "name", idOf(*bv)), "running");
    // The refusal covers everything: neither the step's row nor one of the three history rows has
    // taken the new name.
    EXPECT_EQ(historyNamed("running"), 3);
}

TEST_F(StepUpdate, ARenameInProductionReachesMapsAndRunHistory) {
    auto bv = step("old name", BusinessView::Production);
    auto other = step("other");
    const std::string m = map(*bv, "M000000001");
    // A map of another step, to show that the rename reaches only the maps related to the renamed
    // one.
    const std::string foreign = map(*other, "M000000002");
    runHistory(*bv, 4);  // finished
    BusinessView readBefore;
    DIRId id = bv->getDIRId();
    // A second object of the same row, loaded before the rename so that it keeps the earlier
    // update time.
    ASSERT_EQ(readBefore.retrieveId(id), 0);
    ASSERT_EQ(bv->setName("new name"), 0);
    ASSERT_EQ(bv->update(), 0);
    EXPECT_EQ(column("businessview", "name", idOf(*bv)), "new name");
    EXPECT_EQ(column("map", "BVName", m), "new name");
    EXPECT_EQ(column("map", "BVName", foreign), "other");
    EXPECT_EQ(historyNamed("new name"), 3);
    EXPECT_EQ(historyNamed("old name"), 0);
    // The object read before the update has a stale update time.
    ASSERT_EQ(readBefore.setContact("late"), 0);
    EXPECT_EQ(readBefore.update(), qmd::kChangedSinceRead);
}

// Maps follow a rename in development too, but the run history follows only in production, so all
// three rows keep the old name here.
TEST_F(StepUpdate, ARenameInDevelopmentLeavesTheRunHistory) {
    auto bv = step("dev old");
    const std::string m = map(*bv, "M000000003");
    runHistory(*bv, 4);
    ASSERT_EQ(bv->setName("dev new"), 0);
    ASSERT_EQ(bv->update(), 0);
    EXPECT_EQ(column("map", "BVName", m), "dev new");
    EXPECT_EQ(historyNamed("dev old"), 3);
    auto mapless = step("no maps", BusinessView::Test);
    ASSERT_EQ(mapless->setName("still no maps"), 0);
    EXPECT_EQ(mapless->update(), 0) << "a rename with no map to carry it";
}

// The refused update leaves the row as "second" while the object already holds "first". The next
// rename must still be recognised as one, measured against the stored name and not against the
// refused one.
TEST_F(StepUpdate, TheNameOfAnotherStepIsRefused) {
    auto first = step("first");
    auto second = step("second");
    ASSERT_EQ(second->setName("first"), 0);
    const ZQRC rc = second->update();
    EXPECT_EQ(rc, qmd::kDuplicateName);
    EXPECT_EQ(text(rc.token(0)), "BusinessView");
    EXPECT_EQ(text(rc.token(1)), "first");
    EXPECT_EQ(column("businessview", "name", idOf(*second)), "second");
    ASSERT_EQ(second->setName("third"), 0);
    EXPECT_EQ(second->update(), 0) << "the rename is found again";
    EXPECT_EQ(column("businessview", "name", idOf(*second)), "third");
}

TEST_F(StepUpdate, AStatusChangeReachesTheTargetsHighestStatus) {
    auto ir = warehouse("W", "DB", "host");
    auto dr = table(*ir, "DWH.SALES");
    auto bv = step("filling");
    target(*bv, *dr);
    // The table's update time serves as the witness: an update without a status change must not
    // write the table's row at all.
    const std::string before = column("dataresource", "update_ts", idOf(*dr));
    ASSERT_EQ(bv->setContact("no status change"), 0);
    ASSERT_EQ(bv->update(), 0);
    EXPECT_EQ(column("dataresource", "update_ts", idOf(*dr)), before) << "the table is not touched";
    ASSERT_EQ(bv->setStatus(BusinessView::Test), 0);
    ASSERT_EQ(bv->update(), 0);
    EXPECT_EQ(column("dataresource", "highestStatus", idOf(*dr)), "2");
    ASSERT_EQ(bv->setStatus(BusinessView::Development), 0);
    ASSERT_EQ(bv->update(), 0);
    // The highest status also goes down again. This step is the only one filling the table, so its
    // return to development takes the value from 2 back to 1.
    EXPECT_EQ(column("dataresource", "highestStatus", idOf(*dr)), "1");
}

// The setters write to the target table's row at once, with no update of the step. The values 4
// and 6 differ so that a mix-up of the two columns would show.
TEST_F(StepUpdate, BothColumnSequenceSettersWriteTheirValue) {
    auto ir = warehouse("W", "DB", "host");
    auto dr = table(*ir, "DWH.SALES");
    auto bv = step("sequenced");
    target(*bv, *dr);
    ASSERT_EQ(bv->setLastColSeqNmCreate(4), 0);
    ASSERT_EQ(bv->setLastColSeqNmAlter(6), 0);
    EXPECT_EQ(column("dataresource", "lastcolseqnmcreate", idOf(*dr)), "4");
    EXPECT_EQ(column("dataresource", "lastcolseqnmalter", idOf(*dr)), "6") << "the alter number is not lost";
    EXPECT_EQ(bv->getLastColSeqNmAlter(), 6);
}

}  // namespace
