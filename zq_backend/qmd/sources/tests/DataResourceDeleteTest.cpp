// Deleting a table definition with what hangs on it, the use checks that
// come first, and the states of the steps that write a table.
#include <gtest/gtest.h>

#include <string>

#include "BusinessView.h"
#include "Key.h"
#include "controlddl.h"
#include "drtesting.h"

namespace {

using drtest::DRDatabase;
using drtest::text;

// The fixture stores a source SRC and one table in it, then counts metadata rows with plain SQL,
// so a check after a delete does not depend on what a DataResource object still holds in memory.
// The id is kept as a string because the tests go on looking for it once the table's row is gone.
class DataResourceDelete : public DRDatabase {
protected:
    void SetUp() override {
        DRDatabase::SetUp();
        source = owner("SRC", IR_DBTYPE_KVT_FAMILY);
        // A name of this schema alone: the history table may be shared.
        tableName = "T(" + text(db.prefix()) + ")";
        // The table has to be stored before its id is read below. The stored name carries the
        // schema S, while tableName stays without it, as the error token in the use check gives
        // it.
        makeTable(*source, dr, ("S." + tableName).c_str());
        tableId = text(dr.getDIRId().toString());
    }
    long long rowsWith(const char* table, const char* column, const std::string& id) {
        return db.number("SELECT count(*) FROM " + db.table(table) + " WHERE " + column + " = '" + ZQSTRING(id) +
                         "'");
    }
    // Counts the links in which the id stands on either side. A link from an id to itself would
    // count twice, which does no harm to the checks for zero.
    long long relationRows(const std::string& id) {
        return rowsWith("relationship", "source_rztid", id) + rowsWith("relationship", "target_rztid", id);
    }
    long long historyRows() {
        ZQSTRING history;
        // EXPECT and not ASSERT, because a fatal gtest check returns without a value and does not
        // compile in a function that returns a number.
        EXPECT_EQ(catalogHistoryTable(db.connection(), db.prefix(), history), 0);
        // The tag must equal the stored text character for character. The parentheses of the table
        // name stand in quotes there: for a prefix P the table T(P) appears as T'('P')'.
        std::string tag = "TYPE(TABLES) TABNAME(T'('" + text(db.prefix()) + "')') OWNER(S) DBNAME() SERVER() DBTYPE(" +
                          std::to_string(static_cast<long>(IR_DBTYPE_KVT_FAMILY)) + ")";
        std::string literal;
        // Doubles each single quote so that the tag can stand inside an SQL literal: T'('P')' is
        // sent as T''(''P'')'' and compared as the former.
        for (char ch : tag) literal += ch == '\'' ? std::string("''") : std::string(1, ch);
        return db.number("SELECT count(*) FROM " + history + " WHERE histype = 2 AND histag = '" +
                         ZQSTRING(literal) + "'");
    }
    DIRId id() { return DIRId(ZQSTRING(tableId)); }

    std::unique_ptr<InformationResource> source;
    DataResource dr;
    std::string tableName, tableId;
};

// Gives the table one or more of each kind of dependent row, deletes it by id and then looks in
// each metadata table for leftovers. The steps are tied to it by correlation names alone, not as
// readers or writers, so the use check lets the delete through without the bypass.
TEST_F(DataResourceDelete, TheWholeTableGoesWithEverythingThatHangsOnIt) {
    const std::vector<std::string> columns{"C000000001", "C000000002", "C000000003"};
    for (const std::string& c : columns) writeColumn(dr, c.c_str());
    std::vector<std::string> keys;
    // The foreign key relation is listed twice, so the delete must remove several keys of one kind
    // and not stop at the first. The keys are named K0, K1 and K2 from the size of the list before
    // each push.
    for (const char* relation : {"DR_TO_PrimaryKey_Rel", "DR_TO_ForeignKey_Rel", "DR_TO_ForeignKey_Rel"}) {
        Key key;
        EXPECT_EQ(key.setName(("K" + std::to_string(keys.size())).c_str()), 0);
        EXPECT_EQ(key.setIRName(dr.getIRName()), 0);
        EXPECT_EQ(key.setDRName(dr.getName()), 0);
        ASSERT_EQ(key.create(1), 0);
        keys.push_back(text(key.getDIRId().toString()));
        relate(relation, tableId, keys.back());
    }
    writeStep("B000000001", "Development");
    writeStep("B000000002", "Development");
    BusinessView step1, step2;
    DIRId s1(ZQSTRING("B000000001")), s2(ZQSTRING("B000000002"));
    ASSERT_EQ(step1.retrieveId(s1), 0);
    ASSERT_EQ(step2.retrieveId(s2), 0);
    // Both ids are read again after the setCorrelationName calls, where they name the two aliases
    // in the correlation and relationship tables.
    DIRId a1{ZQSTRING("XXXXXXXXXX")}, a2{ZQSTRING("XXXXXXXXXX")};
    ASSERT_EQ(dr.setCorrelationName(&step1, "A", a1), 0);
    ASSERT_EQ(dr.setCorrelationName(&step2, "B", a2), 0);
    // Makes the first alias the target of a map, so a link that does not involve the table itself
    // must go too.
    relate("MAP_TO_Correlation", "M000000001", text(a1.toString()));
    dr.setLongDescription("about the table");
    dr.setCreateStmt("CREATE TABLE");
    ASSERT_EQ(dr.setSAPParam(3, "sap"), 0);
    ASSERT_EQ(dr.update(1), 0);
    // Taken as late as possible before the delete, because the test compares the growth by one and
    // not an absolute number of history rows.
    const long long history = historyRows();

    DIRId doomed = id();
    ASSERT_EQ(DataResource::destroyID(doomed, 1, 0), 0);
    EXPECT_EQ(rowsWith("dataresource", "rztid", tableId), 0);
    EXPECT_EQ(relationRows(tableId), 0);
    for (const std::string& alias : {text(a1.toString()), text(a2.toString())}) {
        EXPECT_EQ(rowsWith("correlation", "rztid", alias), 0);
        EXPECT_EQ(relationRows(alias), 0) << "step, map and table rows of " << alias;
    }
    for (const std::string& c : columns) EXPECT_EQ(rowsWith("attribute", "rztid", c), 0) << c;
    for (const std::string& k : keys) {
        EXPECT_EQ(rowsWith("key", "rztid", k), 0) << k;
        EXPECT_EQ(relationRows(k), 0) << k;
    }
    EXPECT_EQ(rowsWith("rztstrings", "rztid", tableId), 0) << "long description and statements";
    EXPECT_EQ(rowsWith("binarydata", "rztid", tableId), 0) << "SAP parameters";
    EXPECT_EQ(historyRows(), history + 1);
}

// A reader blocks the delete with and without the bypass, a writer only without it. The refused
// calls must leave table, column and links as they were.
TEST_F(DataResourceDelete, ATableThatAStepReadsOrWritesStays) {
    writeColumn(dr, "C000000001");
    writeStep("B000000001", "Development");
    relate("BV_TO_Input_DR", "B000000001", tableId);
    DIRId doomed = id();
    ZQRC rc = DataResource::destroyID(doomed, 1, 0);
    EXPECT_EQ(rc, qmd::kTableRead);
    EXPECT_EQ(text(rc.token(0)), tableName);
    EXPECT_EQ(DataResource::destroyID(doomed, 1, 1), qmd::kTableRead);
    EXPECT_EQ(rowsWith("dataresource", "rztid", tableId), 1);
    EXPECT_EQ(rowsWith("attribute", "rztid", "C000000001"), 1);
    // The three links are those of the owner, the column and the reading step; a refused delete
    // that had already begun to remove links would show here.
    EXPECT_EQ(relationRows(tableId), 3);

    // The reading link has to go first, or the next delete would still be refused with kTableRead
    // and the writer check would not be reached.
    ASSERT_EQ(db.exec("DELETE FROM " + db.table("relationship") + " WHERE relation_name = 'BV_TO_Input_DR'"), 0);
    relate("BV_TO_Output_DR", "B000000001", tableId);
    EXPECT_EQ(DataResource::destroyID(doomed, 1, 0), qmd::kTableWritten);
    EXPECT_EQ(rowsWith("dataresource", "rztid", tableId), 1);
    EXPECT_EQ(DataResource::destroyID(doomed, 1, 1), 0) << "the writer passes with byPassInUse";
    EXPECT_EQ(rowsWith("dataresource", "rztid", tableId), 0);
}

// The comment of the error is searched for "destroyId", spelt with a small d at the end unlike the
// method, so the text in the error is what counts here.
TEST_F(DataResourceDelete, AnUnknownIdDeletesNothing) {
    DIRId unknown(ZQSTRING("Z000000099"));
    const ZQRC rc = DataResource::destroyID(unknown, 1, 0);
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_NE(text(rc.GetComment()).find("DataResource::destroyId"), std::string::npos);
    EXPECT_EQ(rowsWith("dataresource", "rztid", tableId), 1);
}

TEST_F(DataResourceDelete, TheUseCheckOnBehalfOfAStep) {
    writeStep("B000000001", "Development");
    writeStep("B000000002", "Development");
    relate("BV_TO_Input_DR", "B000000001", tableId);
    DIRId s1(ZQSTRING("B000000001"));
    EXPECT_EQ(dr.isInUse(s1, 1), 0) << "the asking step is the only reader";
    EXPECT_EQ(dr.isInUse(1), qmd::kTableRead) << "no step asks";
    relate("BV_TO_Input_DR", "B000000002", tableId);
    // A new object is read from the store after the second link was added, so the answer cannot
    // come from anything dr loaded during the earlier checks.
    DataResource again;
    DIRId table = id();
    ASSERT_EQ(again.retrieveId(table), 0);
    EXPECT_EQ(again.isInUse(s1, 1), qmd::kTableRead) << "another step reads it";
}

// Unlike plain reading, these three relations give the asking step no exception: s1 is the very
// step that holds the link and is refused all the same.
TEST_F(DataResourceDelete, ProgramManagedOrHiddenUseIsRefusedByBothForms) {
    writeStep("B000000001", "Development");
    DIRId s1(ZQSTRING("B000000001"));
    for (const char* relation : {"BV_TO_UDPManagedDR", "BV_TO_UDPManagedDRC", "BV_TO_Hidden_DR"}) {
        relate(relation, "B000000001", tableId);
        DataResource t;
        DIRId table = id();
        ASSERT_EQ(t.retrieveId(table), 0);
        EXPECT_EQ(t.isInUse(0), qmd::kRenamedTableInUse) << relation;
        EXPECT_EQ(t.isInUse(s1, 1), qmd::kRenamedTableInUse) << relation;
        // Removes the link again so that the next pass meets one relation alone and its result can
        // be put down to that relation.
        ASSERT_EQ(db.exec("DELETE FROM " + db.table("relationship") + " WHERE relation_name = '" + relation + "'"), 0);
    }
}

TEST_F(DataResourceDelete, HighestStateOfTheWritingSteps) {
    // Starts with an error code, so the check for 0 below proves that the method sets rc itself.
    ZQRC rc = qmd::kNotFound;
    EXPECT_EQ(dr.getHighestStatusKVT(rc), BusinessView::Development);
    EXPECT_EQ(rc, 0) << "no writing step";
    writeStep("B000000001", "Development");
    writeStep("B000000002", "Test");
    writeStep("B000000003", "Production");
    relate("BV_TO_Output_DR", "B000000001", tableId);
    relate("BV_TO_UDPManagedDR", "B000000002", tableId);
    // The linked steps are in Development and Test, so Test is the highest. The step in Production
    // exists already but has no link to the table and must not count. A step that manages the
    // table counts as a writer here.
    EXPECT_EQ(dr.getHighestStatusKVT(rc), BusinessView::Test);
    EXPECT_EQ(dr.isInProduction(), 0);
    relate("BV_TO_Output_DR", "B000000003", tableId);
    EXPECT_EQ(dr.getHighestStatusKVT(rc), BusinessView::Production);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(dr.getHighestStatus(rc), BusinessView::Development) << "the stored field";
    // A table that is not stored also yields Development, the same value as a table without
    // writing steps; rc alone tells the two apart.
    DataResource loose;
    EXPECT_EQ(loose.getHighestStatusKVT(rc), BusinessView::Development);
    EXPECT_EQ(rc, qmd::kNotStored);
}

}  // namespace
