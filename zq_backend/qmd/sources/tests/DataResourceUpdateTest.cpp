// Updating a table definition: its refusals, the counter protection, the
// file rules, the rename carried to the rows of columns and keys, and two
// writers of one row.
#include <gtest/gtest.h>

#include "drtesting.h"
#include "loggedonuser.h"

namespace {

using drtest::DRDatabase;
using drtest::text;

// Changes stored table definitions through update and reads the rows back to see what was written.
// The setters change the object alone; update then checks, writes and, for a changed name, carries
// the new name on to the rows of the table's columns and keys. isNameChanged tells whether such a
// rename is still pending. The argument of update decides whether the two column counters may be
// overwritten. The tests make their tables under the owner stored by SetUp.
class DataResourceUpdate : public DRDatabase {
protected:
    void SetUp() override {
        DRDatabase::SetUp();
        source = owner("SRC", IR_DBTYPE_KVT_FAMILY);
    }
    std::unique_ptr<InformationResource> source;
};

TEST_F(DataResourceUpdate, RefusalsWriteNothing) {
    DataResource unstored;
    ASSERT_EQ(unstored.setName("T"), 0);
    const ZQRC notStored = unstored.update(0);
    EXPECT_EQ(notStored, qmd::kNotStored);
    EXPECT_EQ(text(notStored.GetMethodName()), "DataResource::update");

    DataResource dr;
    makeTable(*source, dr, "S.T");
    ASSERT_NE(dr.setName("S.A&B"), 0);
    // The setter has already refused the name, and the update that follows must report it as well
    // instead of succeeding under the old one.
    const ZQRC ampersand = dr.update(0);
    EXPECT_EQ(ampersand, qmd::kAmpersandInName);
    EXPECT_EQ(tablesNamed("S", "T"), 1);

    // Stored by create alone, without its owner's link: the owner is not found.
    DataResource orphan;
    ASSERT_EQ(orphan.setName("O"), 0);
    ASSERT_EQ(orphan.setIRName("SRC"), 0);
    ASSERT_EQ(orphan.create(IR_DBTYPE_KVT_FAMILY, IR_SDBTYPE_NONE, 0, 1), 0);
    EXPECT_EQ(orphan.update(0), qmd::kNotStored);
}

// Only the statements that built a CREATE or ALTER change the counters.
TEST_F(DataResourceUpdate, TheStoredCountersStayUnlessAskedOtherwise) {
    struct Case {
        long create, alter;
        int updateAlterCreate;
        long storedCreate, storedAlter;
    };
    // An object holding 5 and 7 leaves the stored 3 and 4 alone with argument 0 and replaces them
    // with 1. In the last case both counters are zero, and that reset is written even with 0.
    const Case cases[] = {{5, 7, 0, 3, 4}, {5, 7, 1, 5, 7}, {0, 0, 0, 0, 0}};
    int n = 0;
    for (const Case& c : cases) {
        DataResource dr;
        // Set before makeTable, so that 3 and 4 are in the row from the start.
        ASSERT_EQ(dr.setLastColSeqNmCreate(3), 0);
        ASSERT_EQ(dr.setLastColSeqNmAlter(4), 0);
        // The names C1 to C3 keep the cases apart under their common owner.
        makeTable(*source, dr, ("C" + std::to_string(++n)).c_str());
        ASSERT_EQ(dr.setLastColSeqNmCreate(c.create), 0);
        ASSERT_EQ(dr.setLastColSeqNmAlter(c.alter), 0);
        ASSERT_EQ(dr.update(c.updateAlterCreate), 0) << n;
        EXPECT_EQ(column(dr, "lastcolseqnmcreate"), std::to_string(c.storedCreate)) << n;
        EXPECT_EQ(column(dr, "lastcolseqnmalter"), std::to_string(c.storedAlter)) << n;
        // The object has to agree with the row afterwards: in the first case its 5 goes back to 3.
        EXPECT_EQ(dr.getLastColSeqNmCreate(), c.storedCreate) << n;
    }
}

TEST_F(DataResourceUpdate, TheFileRulesOfTheOwner) {
    auto files = owner("FILES", IR_DBTYPE_FLATFILE);
    DataResource file, table;
    ASSERT_EQ(file.setFileType(DataResource::Fixed), 0);
    makeTable(*files, file, "f.txt");
    // For a flat file an unset type is stored as Character, and the delimiter given by the caller
    // is kept.
    ASSERT_EQ(file.setFileType(DataResource::NotSet), 0);
    ASSERT_EQ(file.setCharDelm(";"), 0);
    ASSERT_EQ(file.update(0), 0);
    EXPECT_EQ(column(file, "fileType"), "Character");
    EXPECT_EQ(column(file, "charDelm"), ";");

    makeTable(*source, table, "T");
    ASSERT_EQ(table.setFileType(DataResource::Tab), 0);
    // The comma is set after the type and still loses: type Tab puts a tab into the row.
    ASSERT_EQ(table.setCharDelm(","), 0);
    ASSERT_EQ(table.update(0), 0);
    EXPECT_EQ(column(table, "charDelm"), "\t");
}

// The rename reaches the rows of the table's columns and keys, and only
// those: another table's rows keep their names.
TEST_F(DataResourceUpdate, ARenameReachesTheColumnsAndKeys) {
    DataResource dr, sibling;
    makeTable(*source, dr, "S.T");
    // The sibling has the same owner and schema, so a rename that picked its rows by these alone
    // would change the sibling's column too.
    makeTable(*source, sibling, "S.OTHER");
    writeColumn(dr, "C000000001");
    writeColumn(dr, "C000000002");
    writeKey(dr, "K000000001");
    writeColumn(sibling, "C000000003");
    setLoggedOnUserId("renamer");
    ASSERT_EQ(dr.setName("NEW.NAME"), 0);
    const ZQRC rc = dr.update(0);
    // The user is cleared before rc is asserted, so that a failed update does not leave the id set
    // for later tests.
    clearLoggedOnUser();
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(namesOf("attribute", "C000000001"), "NEW.NAME");
    EXPECT_EQ(namesOf("attribute", "C000000002"), "NEW.NAME");
    EXPECT_EQ(namesOf("key", "K000000001"), "NEW.NAME");
    EXPECT_EQ(namesOf("attribute", "C000000003"), "S.OTHER");
    // The column row carries the user who renamed the table, although no column was updated
    // directly.
    EXPECT_EQ(db.number("SELECT count(*) FROM " + db.table("attribute") +
                        " WHERE updated_by = 'renamer' AND rztid = 'C000000001'"),
              1);
    EXPECT_EQ(dr.isNameChanged(), 0);
    // The stored names in the object must move along with the row; otherwise the same rename would
    // be seen as pending again.
    EXPECT_EQ(text(dr.getStoredSchemaName()) + "." + text(dr.getStoredTableName()), "NEW.NAME");
    EXPECT_EQ(tablesNamed("NEW", "NAME"), 1);
}

TEST_F(DataResourceUpdate, ARenameWithoutColumnsStillReachesTheKeys) {
    DataResource dr;
    makeTable(*source, dr, "S.T");
    writeKey(dr, "K000000001");
    // The schema is left as it is, so the key row must end up with S.T2. There are no column rows,
    // and finding none must not end the rename early.
    ASSERT_EQ(dr.setTableName("T2"), 0);
    ASSERT_EQ(dr.update(0), 0);
    EXPECT_EQ(namesOf("key", "K000000001"), "S.T2");
    EXPECT_EQ(dr.isNameChanged(), 0);
}

TEST_F(DataResourceUpdate, ARenameOntoASiblingIs3105AndMovesNothing) {
    DataResource dr, sibling;
    makeTable(*source, dr, "S.T");
    makeTable(*source, sibling, "S.TAKEN");
    writeColumn(dr, "C000000001");
    writeKey(dr, "K000000001");
    // The setter does not look for other tables, so the clash comes out in update.
    ASSERT_EQ(dr.setName("S.TAKEN"), 0);
    const ZQRC rc = dr.update(0);
    EXPECT_EQ(rc, qmd::kDuplicateName);
    EXPECT_EQ(text(rc.token(1)), "TAKEN");
    // The rows of the columns and keys must still match the table's old name, or they would refer
    // to a table that was never renamed.
    EXPECT_EQ(namesOf("attribute", "C000000001"), "S.T");
    EXPECT_EQ(namesOf("key", "K000000001"), "S.T");
    EXPECT_EQ(dr.isNameChanged(), 1) << "the next update carries it on";
    EXPECT_EQ(tablesNamed("S", "T"), 1);
}

// A renamed table that steps read is renamed all the same: 3171 says that
// the steps use the old name, with the warning flag set.
TEST_F(DataResourceUpdate, RenamingATableAStepReadsIsWrittenAnd3171) {
    DataResource dr;
    makeTable(*source, dr, "S.T");
    writeColumn(dr, "C000000001");
    writeStep("B000000001", "Development");
    relate("BV_TO_Input_DR", "B000000001", text(dr.getDIRId().toString()));
    ASSERT_EQ(dr.setTableName("RENAMED"), 0);
    // The code is not 0 although all has been written. The warning flag tells this result from a
    // refusal, so a caller must not take it for a failed update.
    const ZQRC rc = dr.update(0);
    EXPECT_EQ(rc, qmd::kRenamedTableInUse);
    EXPECT_EQ(rc.GetWarning(), 1);
    EXPECT_EQ(text(rc.token(0)), "RENAMED");
    EXPECT_EQ(tablesNamed("S", "RENAMED"), 1);
    EXPECT_EQ(namesOf("attribute", "C000000001"), "S.RENAMED");
    EXPECT_EQ(dr.isNameChanged(), 0);
    EXPECT_EQ(dr.update(0), 0) << "no rename pending";
}

TEST_F(DataResourceUpdate, OnlyANameChangeIsARename) {
    DataResource dr;
    makeTable(*source, dr, "S.T");
    writeColumn(dr, "C000000001");
    DataResource loaded;
    ASSERT_EQ(loaded.retrieve("SRC", "S.T"), 0);
    // The name is compared with the one read from the row; calling the setter with the same name
    // is no change.
    ASSERT_EQ(loaded.setTableName("T"), 0);
    EXPECT_EQ(loaded.isNameChanged(), 0);
    ASSERT_EQ(loaded.setTableName("t"), 0);
    EXPECT_EQ(loaded.isNameChanged(), 1) << "a change of case";
    ASSERT_EQ(loaded.setTableName("T"), 0);

    DataResource other;
    ASSERT_EQ(other.retrieve("SRC", "S.T"), 0);
    // The owner's name is not part of the table's name. It is written to the table's own row,
    // while the column row keeps SRC.
    ASSERT_EQ(other.setIRName("ELSEWHERE"), 0);
    EXPECT_EQ(other.isNameChanged(), 0);
    ASSERT_EQ(other.update(0), 0);
    EXPECT_EQ(column(other, "IRName"), "ELSEWHERE");
    EXPECT_EQ(db.number("SELECT count(*) FROM " + db.table("attribute") + " WHERE IRName = 'SRC'"), 1);
}

// Of two objects read from one row, the second update loses, also within
// the second of the first.
TEST_F(DataResourceUpdate, TheSecondOfTwoReadersLoses) {
    DataResource dr;
    makeTable(*source, dr, "S.T");
    DataResource first, second;
    ASSERT_EQ(first.retrieve("SRC", "S.T"), 0);
    ASSERT_EQ(second.retrieve("SRC", "S.T"), 0);
    // Different values show afterwards whose update is in the row.
    ASSERT_EQ(first.setSiteId(1), 0);
    ASSERT_EQ(second.setSiteId(2), 0);
    ASSERT_EQ(first.update(0), 0);
    // The row has changed since second read it. Both updates may fall within one second, so a time
    // kept in whole seconds would not be enough to notice.
    const ZQRC rc = second.update(0);
    EXPECT_EQ(rc, qmd::kChangedSinceRead);
    EXPECT_EQ(column(dr, "SiteId"), "1");
}

}  // namespace
