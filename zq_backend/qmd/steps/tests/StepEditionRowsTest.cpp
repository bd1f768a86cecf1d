// The step's edition rows: the target recorded in them, their deletion, the
// current edition, and the step that fills a named table.
#include <string>

#include "steptesting.h"

using namespace steptest;

namespace {

// Edition rows are written straight into the table with SQL, and the tests then check what
// BusinessView reads, changes or deletes there. Edition carries the values that differ from row to
// row; the fixture's edition() adds the step's name and id and one fixed old target, and
// editions() counts the outcome. A second step has rows of its own in several tests, to show that
// the key is respected. Two tests drop tables to make a read fail, then roll back.
struct Edition {
    int number;
    int status;
    const char* scheduled;  // null for none
};

class StepEditionRows : public StepDatabase {
protected:
    // Each row starts with the target OLDDB, type 1, OLD, so a test can tell an updated row from
    // an untouched one. The step is keyed by both its name and its id.
    void edition(const BusinessView& bv, const Edition& e) {
        // The quotes belong to the text built here, so a null schedule becomes the keyword NULL
        // and not a string.
        const std::string at = e.scheduled ? "'" + std::string(e.scheduled) + "'" : "NULL";
        exec("INSERT INTO " + text(db.table("edition")) +
             " (businessview, businessviewid, editionnumber, status, schedulets, reschedule, retries,"
             " targetirname, targetirtype, targetirqmdname) VALUES ('" + text(bv.getName()) + "', '" + idOf(bv) +
             "', " + std::to_string(e.number) + ", " + std::to_string(e.status) + ", " + at +
             ", 0, 0, 'OLDDB', 1, 'OLD')");
    }
    // The condition brings its own WHERE; without one the rows of all steps are counted.
    long long editions(const std::string& where = "") { return count("edition", where); }
};

TEST_F(StepEditionRows, DeletionTakesTheStepsRowsOnly) {
    auto bv = step("S");
    auto other = step("OTHER");
    // Deleting where nothing is stored succeeds; it is not reported as not found.
    EXPECT_EQ(bv->deleteEditionTable(), 0) << "no row";
    edition(*bv, {1, 4, "2024-03-01 10:00:00"});
    edition(*bv, {2, 2, nullptr});
    edition(*other, {3, 4, "2024-03-01 10:00:00"});
    EXPECT_EQ(bv->deleteEditionTable(), 0);
    // Three rows less the two of S leave one. The next count shows that the one left belongs to
    // OTHER.
    EXPECT_EQ(editions(), 1);
    EXPECT_EQ(editions("WHERE businessview = 'OTHER'"), 1);
}

TEST_F(StepEditionRows, EveryRowOfTheStepRecordsTheNewTarget) {
    auto bv = step("S");
    auto other = step("OTHER");
    auto target = warehouse("NEW TARGET", "NEWDB", "h1");
    EXPECT_EQ(bv->updateEditionTable(target.get()), 0) << "no row";
    // The status serves as the edition number too, which keeps the rows distinct and shows that
    // the update does not depend on the status.
    for (int status : {1, 4, 7}) edition(*bv, {status, status, "2024-03-01 10:00:00"});
    edition(*other, {9, 4, "2024-03-01 10:00:00"});
    ASSERT_EQ(bv->updateEditionTable(target.get()), 0);
    const std::string newTarget = "WHERE targetirname = 'NEWDB' AND targetirtype = " +
                                  std::to_string(static_cast<int>(target->getSubdbType())) +
                                  " AND targetirqmdname = 'NEW TARGET'";
    // Counted over all steps and then for S alone: 3 both times means that no other step's row
    // took the new target.
    EXPECT_EQ(editions(newTarget), 3);
    EXPECT_EQ(editions(newTarget + " AND businessview = 'S'"), 3);
    EXPECT_EQ(editions("WHERE targetirname = 'OLDDB'"), 1) << "another step's row";
    // A null target is refused with a code of its own, unlike a step without rows, which gives 0.
    const ZQRC rc = bv->updateEditionTable(nullptr);
    EXPECT_EQ(rc, 3106);
}

TEST_F(StepEditionRows, TheCurrentEditionIsTheLatestScheduledInStatusFour) {
    auto bv = step("S");
    auto other = step("OTHER");
    // Edition 7 is neither the last row written nor the highest number. Edition 8 is scheduled
    // later but has status 2, and 9 has status 4 but no schedule, so only the latest time among 5,
    // 6 and 7 leads to 7.
    for (const Edition& e : {Edition{5, 4, "2024-03-01 10:00:00"}, Edition{7, 4, "2024-03-03 10:00:00"},
                             Edition{6, 4, "2024-03-02 10:00:00"}, Edition{8, 2, "2024-03-04 10:00:00"},
                             Edition{9, 4, nullptr}})
        edition(*bv, e);
    // Scheduled later than all the rows of S, and owned by the very step that is asked below: a
    // lookup by the object instead of the id would return 10.
    edition(*other, {10, 4, "2024-03-05 10:00:00"});
    ZQRC rc;
    EXPECT_EQ(other->getCurrentEdition(bv->getDIRId(), rc), 7u)
        << "the step of the id, whichever step is asked";
    EXPECT_EQ(rc, 0);
}

TEST_F(StepEditionRows, WithoutAnEditionInStatusFourThereIsNone) {
    auto bv = step("S");
    edition(*bv, {1, 2, "2024-03-01 10:00:00"});
    edition(*bv, {2, 9, "2024-03-02 10:00:00"});
    auto asked = step("ASKED");
    ZQRC rc;
    EXPECT_EQ(asked->getCurrentEdition(bv->getDIRId(), rc), 0u);
    EXPECT_EQ(rc, 3768);
    EXPECT_EQ(rc.GetDomain(), ZQRC::WhsQMD);
    EXPECT_EQ(text(rc.GetMethodName()), "BusinessView::getCurrentEdition");
    // The message names the step that was asked, not S, whose id was passed.
    EXPECT_EQ(text(rc.token(0)), "ASKED");
}

TEST_F(StepEditionRows, AFailedReadIsNotReportedAsNoEdition) {
    auto bv = step("S");
    // Gone for this unit of work only, with the table that refers to it.
    ASSERT_EQ(db.exec("DROP TABLE " + db.table("editionrel")), 0);
    ASSERT_EQ(db.exec("DROP TABLE " + db.table("edition")), 0);
    ZQRC rc;
    // The number is 0 here as well as when no edition exists, so a caller has to look at the code
    // to tell the two apart.
    EXPECT_EQ(bv->getCurrentEdition(bv->getDIRId(), rc), 0u);
    EXPECT_NE(rc, 0);
    EXPECT_NE(rc, 3768);
    EXPECT_EQ(db.connection().rollback(), 0);
}

TEST_F(StepEditionRows, TheStepThatFillsANamedTable) {
    auto dwh = warehouse("DWH", "DWHDB", "h1");
    auto elsewhere = warehouse("ELSEWHERE", "OTHERDB", "h1");
    auto orders = table(*dwh, "SALES.ORDERS");
    auto bare = table(*dwh, "ORDERS");
    // SALES.ITEMS exists in OTHERDB only, so asking for it in DWHDB shows whether the database
    // takes part in the match.
    auto sameName = table(*elsewhere, "SALES.ITEMS");
    auto filler = step("FILLER");
    auto bareFiller = step("BARE FILLER");
    auto itemsFiller = step("ITEMS FILLER");
    target(*filler, *orders);
    target(*bareFiller, *bare);
    target(*itemsFiller, *sameName);
    auto asked = step("ASKED");
    // An empty step means that none is expected. The table name must match as a whole and in its
    // case: ORDERS and SALES.ORDERS lead to different steps, and sales.orders leads to none.
    const struct {
        const char* db;
        const char* table;
        std::string step;
    } cases[] = {
        {"DWHDB", "SALES.ORDERS", idOf(*filler)},
        {"DWHDB", "ORDERS", idOf(*bareFiller)},
        {"OTHERDB", "SALES.ITEMS", idOf(*itemsFiller)},
        {"DWHDB", "SALES.ITEMS", ""},
        {"OTHERDB", "SALES.ORDERS", ""},
        {"DWHDB", "sales.orders", ""},
        {"DWHDB", "SALES.NONE", ""},
    };
    for (const auto& c : cases) {
        ZQRC rc;
        const DIRId found = asked->getBVId(ZQSTRING(c.db), ZQSTRING(c.table), rc);
        if (c.step.empty()) {
            EXPECT_EQ(rc, 3767) << c.db << " " << c.table;
            // The id returned when no step fills the table is this filler text, not an empty
            // string.
            EXPECT_EQ(std::string(found.getValue()), "XXXXXXXXXX");
            EXPECT_EQ(text(rc.token(0)), "ASKED");
        } else {
            EXPECT_EQ(rc, 0) << c.db << " " << c.table;
            EXPECT_EQ(std::string(found.getValue()), c.step) << c.db << " " << c.table;
        }
    }
}

TEST_F(StepEditionRows, AFailedSearchIsNotReportedAsNoStep) {
    auto bv = step("S");
    // The search cannot run without this table, which gives an error other than the 3767 of a
    // search that found nothing.
    ASSERT_EQ(db.exec("DROP TABLE " + db.table("inforesource")), 0);
    ZQRC rc;
    const DIRId found = bv->getBVId(ZQSTRING("DWHDB"), ZQSTRING("SALES.ORDERS"), rc);
    EXPECT_NE(rc, 0);
    EXPECT_NE(rc, 3767);
    EXPECT_EQ(std::string(found.getValue()), "XXXXXXXXXX");
    EXPECT_EQ(db.connection().rollback(), 0);
}

}  // namespace
