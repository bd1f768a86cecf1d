// The pass-through, data-change and savepoint operations through the
// harness over a real data source: what the remote server was sent, the
// end-of-data codes, and the rows the data source's client then prints.
#include <gtest/gtest.h>

#include "DrdaRemoteTesting.h"

namespace drdatest {
namespace {

using kvt::qg::column;
using kvt::qg::integerValue;
using kvt::qg::textValue;

// The constant does not fit a signed int, so the cast turns it into the negative number that an
// int return code such as Step::rc can be compared with.
constexpr int kEndOfData = static_cast<int>(0x80040001u);

// Gives each test a fresh ITEMS table. Row 3 has NULL in PRICE and G, so a query that reaches it
// also carries a null through the output columns. The table is filled through db before define()
// is called, not through the harness under test.
class DrdaOperations : public DrdaRemote {
protected:
    void SetUp() override {
        DrdaRemote::SetUp();
        db.run({"CREATE TABLE ITEMS (ID INTEGER, NAME VARCHAR(20), PRICE DECIMAL(31,2), G CHAR(10))",
                "INSERT INTO ITEMS VALUES (1, 'a', 1.25, 'x')", "INSERT INTO ITEMS VALUES (2, 'b', 2.50, 'y')",
                "INSERT INTO ITEMS VALUES (3, 'c', NULL, NULL)"});
        define();
    }
};

class DrdaPassthru : public DrdaOperations {};

// The bound value 2 selects rows 2 and 3, so the result holds both a decimal price and a NULL one.
TEST_F(DrdaPassthru, ASelectIsDescribedAndFetchedToItsEnd) {
    std::vector<std::string> described;
    Rows rows;
    // The output values follow the select list in order and match the types of ITEMS: an integer,
    // a VARCHAR of 20 and a DECIMAL(31,2). The described entries are then checked at the same
    // positions.
    const Step step = harness->passthru("SRV", "SELECT ID, NAME, PRICE FROM ITEMS WHERE ID >= :H0 ORDER BY ID",
                                        {integerValue(2)}, {column(1), column(257, 20), decimalColumn(31, 2)},
                                        &described, &rows);
    ASSERT_TRUE(step.ok()) << step.rc << " " << step.tokens();
    ASSERT_EQ(described.size(), 3u);
    // PostgreSQL folds unquoted names to lower case, while SQLite reports them as they were
    // written, hence the two spellings.
    EXPECT_EQ(described[0], sqlite() ? "ID:496" : "id:496");
    EXPECT_EQ(described[1], sqlite() ? "NAME:448" : "name:448");
    // SQLite's driver describes a DECIMAL column as VARCHAR.
    EXPECT_EQ(described[2].substr(described[2].find(':')), sqlite() ? ":448" : ":484");
    // The client runs the same query with 2 written in place of the marker, so the expected rows
    // come from the data source and not from a table in the test.
    EXPECT_EQ(normalised(kvt::qg::rowsText(rows)),
              normalised(clientRows("SELECT ID, NAME, PRICE FROM ITEMS WHERE ID >= 2 ORDER BY ID")));
    const std::vector<std::string> prepared = recorded("SQLPrepare");
    ASSERT_EQ(prepared.size(), 1u);
    // The marker :H0 has three characters. It becomes "?" and two blanks, and the blank that
    // already followed it makes three before ORDER BY.
    EXPECT_EQ(prepared[0], "SELECT ID, NAME, PRICE FROM ITEMS WHERE ID >= ?   ORDER BY ID")
        << "the marker became a parameter marker and blanks, the text its length";
}

TEST_F(DrdaPassthru, AnUpdateHasNoResultAndIsExecuted) {
    std::vector<std::string> described;
    // An update has no output columns, so the column list is empty and a null pointer stands where
    // the rows would go.
    const Step step =
        harness->passthru("SRV", "UPDATE ITEMS SET NAME = :H0 WHERE ID = 1", {textValue("z")}, {}, &described, nullptr);
    ASSERT_TRUE(step.ok()) << step.rc << " " << step.tokens();
    EXPECT_TRUE(described.empty());
    // The client reads the table for itself, so the change has to be committed before it can be
    // seen there.
    ASSERT_TRUE(harness->commit("SRV").ok());
    EXPECT_EQ(clientRows("SELECT NAME FROM ITEMS WHERE ID = 1"), "z\n");
}

class DrdaIud : public DrdaOperations {};

TEST_F(DrdaIud, ChangesCountTheirRowsAndNoRowIsTheEndOfData) {
    // Starting at -1, a value no change can report, shows that the count was really written by the
    // first call.
    int32_t rows = -1;
    Step step = harness->change("SRV", "INSERT INTO ITEMS (ID, NAME) VALUES (:H0 , :H1 )", {integerValue(4), textValue("d")},
                                &rows);
    ASSERT_TRUE(step.ok()) << step.rc << " " << step.tokens();
    EXPECT_EQ(rows, 1);
    // One value is bound and the other is substituted as the literal 3. Rows 3 and 4 match, so the
    // count is 2. Row 4 was inserted just before and is not yet committed, which works because
    // both changes run in one unit of work.
    step = harness->change("SRV", "UPDATE ITEMS SET NAME = :H0 WHERE ID >= :H1 ", {textValue("q"), literal(integerValue(3))},
                           &rows);
    ASSERT_TRUE(step.ok()) << step.rc << " " << step.tokens();
    EXPECT_EQ(rows, 2);
    // No row has ID 99. The change then returns the end-of-data code with a count of 0 instead of
    // success, so a caller must not take a nonzero code alone as an error.
    step = harness->change("SRV", "UPDATE ITEMS SET NAME = 'n' WHERE ID = :H0 ", {integerValue(99)}, &rows);
    EXPECT_EQ(step.rc, kEndOfData);
    EXPECT_EQ(rows, 0);
    ASSERT_TRUE(harness->commit("SRV").ok());
    // Row 4 went in as 'd' and both rows were then set to 'q'. That they are still there shows the
    // end-of-data result did not undo the earlier changes of the unit of work.
    EXPECT_EQ(clientRows("SELECT ID, NAME FROM ITEMS WHERE ID >= 3 ORDER BY ID"), "3|q\n4|q\n");
}

class DrdaSavepoint : public DrdaOperations {};

TEST_F(DrdaSavepoint, RollbackToASavepointUndoesWhatFollowedIt) {
    // Drops whatever the set-up had recorded, so the comparison below sees the savepoint's own
    // statement alone.
    kvtcliResetRecordedStatements();
    // SAVEPOINT ... ON ROLLBACK RETAIN CURSORS is no syntax of SQLite's or
    // PostgreSQL's: its text is what was sent, its failure mapped.
    const Step set = harness->savepoint("SRV", "SP1", Harness::Savepoint::Set);
    EXPECT_EQ(recorded("SQLExecDirect"), std::vector<std::string>{"SAVEPOINT SP1 ON ROLLBACK RETAIN CURSORS"});
    EXPECT_EQ(set.rc, drda::kErrorRaised);
    // After a failed statement PostgreSQL refuses everything else in the transaction until it is
    // rolled back, so the second half of the test needs this rollback to start.
    ASSERT_TRUE(harness->rollback("SRV").ok());

    // The real thing, set by the data source's own syntax.
    int32_t rows = 0;
    ASSERT_TRUE(harness->change("SRV", "SAVEPOINT SP1", {}, &rows).ok());
    ASSERT_TRUE(harness->change("SRV", "DELETE FROM ITEMS WHERE ID = :H0 ", {integerValue(1)}, &rows).ok());
    // The two changes above are cleared from the record, so the list below can be compared whole.
    kvtcliResetRecordedStatements();
    // Counted directly before the savepoint call, so any difference afterwards comes from that
    // call and not from the set-up or the earlier changes.
    const long before = Sqlqg_Base_Class::live_objects();
    const Step back = harness->savepoint("SRV", "SP1", Harness::Savepoint::RollbackTo);
    ASSERT_TRUE(back.ok()) << back.rc << " " << back.tokens();
    EXPECT_EQ(recorded("SQLExecDirect"), std::vector<std::string>{"ROLLBACK TO SAVEPOINT SP1"});
    EXPECT_EQ(Sqlqg_Base_Class::live_objects(), before) << "no statement is left behind";
    // Rolling back to a savepoint keeps the savepoint itself, so it can still be released
    // afterwards.
    ASSERT_TRUE(harness->savepoint("SRV", "SP1", Harness::Savepoint::Release).ok());
    ASSERT_TRUE(harness->commit("SRV").ok());
    // Row 1 was deleted after the savepoint was set. A count of 3 after the commit shows that the
    // delete was undone and nothing else was.
    EXPECT_EQ(clientRows("SELECT COUNT(*) FROM ITEMS"), "3\n");
}

// A savepoint name goes into the statement text as it is, without delimiters, so a name must be
// checked before the text is sent.
TEST_F(DrdaSavepoint, ANameThatIsNoIdentifierIsNeverSent) {
    // Each name breaks a different rule: a blank inside, a semicolon with a second statement, a
    // leading digit, and a length of 129. The last consists of plain letters, so its length is the
    // one thing that can refuse it.
    for (const std::string& name : std::vector<std::string>{"SP 1", "SP1;DROP TABLE ITEMS", "1SP", std::string(129, 'S')}) {
        SCOPED_TRACE(name);
        // Cleared on every pass, so the empty list below speaks for this name and not for an
        // earlier one.
        kvtcliResetRecordedStatements();
        const Step step = harness->savepoint("SRV", name, Harness::Savepoint::RollbackTo);
        EXPECT_EQ(step.rc, -901);
        EXPECT_TRUE(recorded("SQLExecDirect").empty());
    }
}

}  // namespace
}  // namespace drdatest
