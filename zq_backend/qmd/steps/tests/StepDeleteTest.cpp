// Deleting a step with what it owns, and the use checks.
#include <string>
#include <vector>

#include "AttributeLink.h"
#include "BVAlias.h"
#include "BVSchedule.h"
#include "DRCorrelation.h"
#include "TrigFunc.h"
#include "controlddl.h"
#include "steptesting.h"

using namespace steptest;

namespace {

// Gives a step one object of each kind it can own here, deletes it through BusinessView::destroyId
// and counts by id what is left in the control tables. The helper owned creates the objects and
// returns their ids, and rowsOf adds up the rows that an id still has. With 1 as its second
// argument destroyId takes the owned objects along, with 0 it removes the step's row alone.
// Further tests cover notification steps that lead back to the step, the history row, failures on
// the way, and the checks isInUse and isRecursive.
class StepDelete : public StepDatabase {
protected:
    // Every object the step owns; their ids.
    std::vector<std::string> owned(BusinessView& bv) {
        std::vector<std::string> ids;
        BVSchedule schedule;
        EXPECT_EQ(schedule.setName("nightly"), 0);
        EXPECT_EQ(schedule.setSchedType(BVSchedule::daily), 0);
        EXPECT_EQ(schedule.create(1), 0);
        relate("BV_TO_Schedule", idOf(bv), idOf(schedule));
        ids.push_back(idOf(schedule));

        // The id is fixed, so owned can serve only one step in a test.
        const std::string map = "M000000001";
        exec("INSERT INTO " + text(db.table("map")) +
             " (rztid, updated_by, update_ts, name, typeOfMap, seqNo, BVName) VALUES ('" + map +
             "', 'test', CURRENT_TIMESTAMP, 'M', 'Literal', 1, 'x')");
        exec("INSERT INTO " + text(db.table("rztstrings")) + " (name, rztid, seqno, text) VALUES ('MAPexpression', '" +
             map + "', 1, '42')");
        // Which side the step is on depends on the relation: it comes first in BV_TO_Schedule and
        // last in BV_TO_Map and BV_TO_AttLink_Rel.
        relate("BV_TO_Map", map, idOf(bv));
        // No columns are created for these two ids; the links are there to be removed with the
        // map.
        relate("Attr_TO_MapIn_Rel", map, "A000000001");
        relate("Attr_TO_MapOut_Rel", map, "A000000002");
        ids.push_back(map);

        BVAlias alias;
        EXPECT_EQ(alias.setName("SALESV"), 0);
        EXPECT_EQ(bv.createBVAlias(&alias), 0);
        ids.push_back(idOf(alias));

        AttributeLink link;
        EXPECT_EQ(link.setName("JOIN"), 0);
        EXPECT_EQ(link.setLinkType(attLinkType(0)), 0);
        EXPECT_EQ(link.setOperatorExp("="), 0);
        EXPECT_EQ(link.create(1), 0);
        relate("BV_TO_AttLink_Rel", idOf(link), idOf(bv));
        ids.push_back(idOf(link));

        DRCorrelation correlation;
        EXPECT_EQ(correlation.setCorrelationName("S1"), 0);
        EXPECT_EQ(correlation.create(1), 0);
        relate("BV_TO_Correlation", idOf(bv), idOf(correlation));
        // The correlation is linked from a table and a map as well as from the step, and none of
        // the three rows may outlive it.
        relate("DR_TO_Correlation", "D000000001", idOf(correlation));
        relate("MAP_TO_Correlation", map, idOf(correlation));
        ids.push_back(idOf(correlation));

        ids.push_back(notifying(bv));
        TrigFunc triggered;
        EXPECT_EQ(triggered.setName("afterwards"), 0);
        DIRId step = bv.getDIRId();
        EXPECT_EQ(triggered.create(&notificationProgram(), step, 1), 0);
        relate("BV_TO_TrigFunc", idOf(bv), idOf(triggered));
        ids.push_back(idOf(triggered));
        return ids;
    }
    ZQSTRING historyTable() {
        ZQSTRING table;
        EXPECT_EQ(catalogHistoryTable(db.connection(), db.prefix(), table), 0);
        return table;
    }
    long long historyRows(const std::string& tag) {
        std::string literal;
        // Quotes are doubled for the SQL literal: S'('1')' becomes S''(''1'')''. Without this the
        // first quote in the tag would end the literal.
        for (char c : tag) literal += c == '\'' ? std::string("''") : std::string(1, c);
        return db.number("SELECT COUNT(*) FROM " + historyTable() + " WHERE histype = 2 AND histag = '" +
                         ZQSTRING(literal) + "'");
    }
    // Rows of the id in the tables of steps and what they own.
    long long rowsOf(const std::string& id) {
        // Counts cannot be negative, so a sum of 0 proves that each of these tables has lost the
        // id.
        long long n = rowsNaming(id) + count("rztstrings", "WHERE rztid = '" + id + "'") +
                      count("binarydata", "WHERE rztid = '" + id + "'");
        for (const char* t : {"businessview", "bvschedule", "map", "bvalias", "attributelink", "correlation",
                              "progfunc2"})
            n += count(t, "WHERE rztid = '" + id + "'");
        return n;
    }
};

TEST_F(StepDelete, AStepGoesWithEverythingItOwns) {
    // The name carries the schema, as the history table may be shared.
    const std::string name = "S(1) " + text(db.prefix());
    auto bv = step(name.c_str());
    bv->setCreateStmt("CREATE TABLE T (A INT)");
    ASSERT_EQ(bv->setBLOBDATA(3, "abc"), 0);
    bv->setLongDescription("described");
    // The statement and the description were set on the object, so update has to come before the
    // deletion for it to meet them in the database.
    ASSERT_EQ(bv->update(), 0);
    std::vector<std::string> ids = owned(*bv);
    // A notification step that notifies the step back (owned made the step one too).
    const std::string notifierName = "N " + text(db.prefix());
    auto notifier = step(notifierName.c_str());
    const std::string notifierProgram = notifying(*notifier);
    // The two rows form a loop from bv to the notifier and back. The deletion takes the notifier
    // along and must not start on bv a second time from there.
    relate("BV_POSTCASCADE_TO_BV", idOf(*bv), idOf(*notifier));
    relate("BV_POSTCASCADE_TO_BV", idOf(*notifier), idOf(*bv));
    auto before = step("before");
    // This step only runs ahead of bv and is not owned by it, so it has to survive.
    relate("BV_PRECASCADE_TO_BV", idOf(*before), idOf(*bv));
    ids.push_back(idOf(*notifier));
    ids.push_back(notifierProgram);

    DIRId id = bv->getDIRId();
    const ZQRC rc = BusinessView::destroyId(id, 1);
    ASSERT_EQ(rc, 0) << text(rc.GetComment()) << " " << text(rc.GetSystemMessage());
    ids.push_back(idOf(*bv));
    for (const std::string& owned : ids) EXPECT_EQ(rowsOf(owned), 0) << owned;
    EXPECT_EQ(count("businessview"), 1) << "only the step before it";
    EXPECT_EQ(count("progfunc2"), 1) << "only the program definition";
    // The parentheses within the name are quoted in the tag, S(1) as S'('1')', which keeps them
    // apart from those that enclose the tag's values.
    EXPECT_EQ(historyRows("TYPE(RZTSAVU) NAME(S'('1')' " + text(db.prefix()) + ") BVTYPE(2) FIDENT(" + idOf(*bv) + ")"),
              1);
    // The last three ids are the notifier, its program and bv, in the order they were added, so
    // size() - 3 is the notifier. Another id added at the end would shift this.
    EXPECT_EQ(historyRows("TYPE(RZTSAVU) NAME(" + notifierName + ") BVTYPE(2) FIDENT(" + ids[ids.size() - 3] + ")"), 1)
        << "a second deletion in the unit of work has its history row too";
}

TEST_F(StepDelete, WithoutDestroyRelOnlyTheRowGoes) {
    auto bv = step("alone");
    const std::vector<std::string> ids = owned(*bv);
    DIRId id = bv->getDIRId();
    ASSERT_EQ(BusinessView::destroyId(id, 0), 0);
    EXPECT_EQ(count("businessview"), 0);
    // owned returns seven ids: schedule, map, alias, link, correlation and two programs. Each has
    // one row that names the step; the map's links to its columns do not, so they are not in this
    // count.
    EXPECT_EQ(rowsNaming(idOf(*bv)), 7) << "one per kind of object the step owns";
    for (const char* t : {"bvschedule", "map", "bvalias", "attributelink", "correlation"})
        EXPECT_EQ(count(t), 1) << t;
}

TEST_F(StepDelete, AStepThatIsItsOwnNotificationStepIsDeletedOnce) {
    auto bv = step("self");
    notifying(*bv);
    // Two relations lead from the step to itself, and following either must not try to delete a
    // step that is already being deleted.
    relate("BV_POSTCASCADE_TO_BV", idOf(*bv), idOf(*bv));
    relate("BV_POSTCAS_TO_BVFAIL", idOf(*bv), idOf(*bv));
    DIRId id = bv->getDIRId();
    ASSERT_EQ(BusinessView::destroyId(id, 1), 0);
    EXPECT_EQ(count("businessview"), 0);
    EXPECT_EQ(count("relationship"), 1) << "the notification program's type";
}

TEST_F(StepDelete, WithoutTheHistoryTableTheDeletionSucceeds) {
    auto bv = step("unrecorded");
    // Gone for this unit of work only: on PostgreSQL the table is the database's.
    ASSERT_EQ(db.exec("DROP TABLE IF EXISTS " + historyTable()), 0);
    DIRId id = bv->getDIRId();
    // The history row cannot be written without its table, and that must not turn the deletion
    // into a failure.
    EXPECT_EQ(BusinessView::destroyId(id, 1), 0);
    EXPECT_EQ(count("businessview"), 0);
    // Has to come after the count, as it undoes the deletion along with the dropped table.
    EXPECT_EQ(db.connection().rollback(), 0);
}

TEST_F(StepDelete, AFailedMapRemovalEndsTheDeletion) {
    auto bv = step("mapped");
    owned(*bv);
    // Map rows named M cannot be deleted.
    ASSERT_EQ(db.refuseDeletes("map", "M"), 0);
    DIRId id = bv->getDIRId();
    const ZQRC rc = BusinessView::destroyId(id, 1);
    EXPECT_NE(rc, 0);
    // The result has to name the stage that failed, not just carry an error code.
    EXPECT_NE(text(rc.GetComment()).find("BusinessView::removeMapObjects"), std::string::npos);
    EXPECT_EQ(count("map"), 1);
}

TEST_F(StepDelete, AnUnknownStepIsNotFound) {
    DIRId id = idFrom("9999999999");
    const ZQRC rc = BusinessView::destroyId(id, 1);
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_NE(text(rc.GetComment()).find("BusinessView::destroyId"), std::string::npos);
}

TEST_F(StepDelete, UseChecks) {
    BusinessView fresh;
    EXPECT_EQ(fresh.isInUse(), qmd::kNotStored);
    auto bv = step("looping");
    // Checked before any link is added, so the answer of 0 stands for a step that nothing refers
    // to.
    EXPECT_EQ(bv->isInUse(), 0);
    relate("BV_POSTCASCADE_TO_BV", idOf(*bv), idOf(*bv));
    auto other = step("other");
    // These two rows make a loop through a second step. It does not count as recursion: "other"
    // still gets 0 below, while bv gets 1 for its direct link to itself.
    relate("BV_PRECASCADE_TO_BV", idOf(*bv), idOf(*other));
    relate("BV_PRECASCADE_TO_BV", idOf(*other), idOf(*bv));
    for (int settype : {3, 4, 5, 6})
        EXPECT_EQ(bv->isRecursive(static_cast<BusinessView::relationType>(settype)), 1) << settype;
    // bv keeps its link to itself here, so the 0 comes from the relation type asked for and not
    // from missing links.
    for (int settype : {0, 1, 2, 7})
        EXPECT_EQ(bv->isRecursive(static_cast<BusinessView::relationType>(settype)), 0) << settype;
    for (int settype : {3, 4, 5, 6})
        EXPECT_EQ(other->isRecursive(static_cast<BusinessView::relationType>(settype)), 0) << settype;
}

}  // namespace
