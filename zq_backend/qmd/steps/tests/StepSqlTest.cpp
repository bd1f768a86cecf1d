// The SQL a step hands to its agents: the select list and the INSERT of the
// example step, the FROM part of the example conditions, a composite load
// run on the test database, the target's statements and the UPDATE; and
// the two text helpers under them, comment removal and the CREATE TABLE
// column list.
#include <gtest/gtest.h>

#include "ForeignKey.h"
#include "KeyMap.h"
#include "PrimaryKey.h"
#include "createtablecolumns.h"
#include "queries.h"
#include "sqlcomments.h"
#include "sqltesting.h"

namespace {

using steptest::ColumnSpec;
using steptest::ConditionSpec;
using steptest::text;

// Each row pairs a statement with the text left after removal. A comment goes together with the
// line feed that ends it, while the blank in front stays and keeps the words apart: "SELECT 1 --
// one\nFROM T" becomes "SELECT 1 FROM T". A comment that no line feed ends is left in place.
// Dashes inside a literal, also one with a doubled quote, or inside a delimited name start no
// comment.
TEST(StepSqlText, CommentsGoButQuotedDashesStay) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"SELECT 1", "SELECT 1"},
        {"-- head\nSELECT 1", "SELECT 1"},
        {"SELECT 1 -- one\nFROM T", "SELECT 1 FROM T"},
        {"SELECT 1\n-- last line", "SELECT 1\n-- last line"},
        {"WHERE N <> 'a--b'\n AND K > 0", "WHERE N <> 'a--b'\n AND K > 0"},
        {"WHERE N = 'it''s -- x' -- c\nAND 1=1", "WHERE N = 'it''s -- x' AND 1=1"},
        {"SELECT \"a--b\" FROM T -- c\n", "SELECT \"a--b\" FROM T "},
    };
    for (const Case& c : cases) EXPECT_EQ(text(qmd::removeSQLComments(c.in)), c.out) << c.in;
}

// The text holds three kinds of comma that must not split: in DECIMAL(9, 2), in the delimited name
// "A,B" and in the literal 'x, y'. The PRIMARY KEY clause counts as an entry of its own, so four
// columns and one clause make five.
TEST(StepSqlText, TheColumnListSplitsAtTopLevelCommasOnly) {
    const auto columns = qmd::createTableColumns(
        "CREATE TABLE S.T(CUSTID INTEGER NOT NULL, ID DECIMAL(9, 2) not  null\twith default,"
        " \"A,B\" CHAR(3) DEFAULT 'x, y', K INTEGER GENERATED ALWAYS AS IDENTITY, PRIMARY KEY ( ID ))");
    ASSERT_EQ(columns.size(), 5u);
    EXPECT_EQ(text(columns[0].name), "CUSTID");
    // The definition keeps the case, the double blank and the tab of the source text. The search
    // for NOT NULL WITH DEFAULT below still finds them, so matching ignores case and the kind and
    // number of blanks.
    EXPECT_EQ(text(columns[1].definition), "ID DECIMAL(9, 2) not  null\twith default");
    EXPECT_EQ(text(columns[2].name), "A,B");
    const qmd::CreateTableColumn* id = qmd::findColumn(columns, "ID");
    ASSERT_NE(id, nullptr);
    EXPECT_TRUE(qmd::definitionHas(*id, u"NOT NULL WITH DEFAULT"));
    // CUSTID is NOT NULL but has no default: the phrase has to be there as a whole, not just its
    // first words.
    EXPECT_FALSE(qmd::definitionHas(*qmd::findColumn(columns, "CUSTID"), u"NOT NULL WITH DEFAULT"));
    EXPECT_TRUE(qmd::definitionHas(*qmd::findColumn(columns, "K"), u"IDENTITY"));
    EXPECT_FALSE(qmd::definitionHas(columns[2], u"Y")) << "a literal's words are no clause";
    // A statement of another kind gives an empty list, not an error.
    EXPECT_TRUE(qmd::createTableColumns("DROP TABLE T").empty());
}

// Holds one step with the warehouses and tables it refers to. A test first calls example() or
// builds its own step, then asks bv for a statement and compares the text. Column ids are looked
// up in ids by their full name, such as "S.T.X", after columns() has been called for that table.
class StepSql : public steptest::StepSqlDatabase {
protected:
    // The example: target W.TGT (A, B, E the edition column, F NOT NULL
    // INTEGER), A written from X of S.T through correlation C1, B the
    // literal 1. The source lies in the warehouse's database (composite)
    // or in another one (atomic).
    void example(bool composite) {
        wh = warehouse("WH", "DWH", "host");
        // Null in the composite case. The source table below then takes *wh, so other is
        // dereferenced only when it was made.
        other = composite ? nullptr : warehouse("SRCWH", "SRCDB", "host");
        tgt = table(*wh, "W.TGT");
        src = table(composite ? *wh : *other, "S.T");
        // No map writes E or F. E is the edition column and F may not be NULL, so the generators
        // have to supply a value for each: &cur_edtn and 0.
        columns(*tgt, {{.name = "A"}, {.name = "B"}, {.name = "E", .isEditionCol = 1}, {.name = "F", .isNull = 0}});
        columns(*src, {{.name = "X"}});
        bv = step("example");
        target(*bv, *tgt);
        source(*bv, *src);
        // The name is given for this step, whose pointer goes along. The FROM text set at the end
        // of this method has to use the same C1, because the generated select list qualifies its
        // columns with it.
        ASSERT_EQ(src->setCorrelationName(bv.get(), "C1"), 0);
        // An attribute map names a source column, and the literal map below carries its text in
        // place of one. The numbers 1 and 2 are the order of the maps.
        map(*bv, Map::AttributeMap, 1, "", ids["S.T.X"], ids["W.TGT.A"]);
        map(*bv, Map::Literal, 2, "1", "", ids["W.TGT.B"]);
        bv->setFromPartOfSelect(" FROM S.T C1");
    }
    // The check is an EXPECT because an ASSERT cannot be used in a function that returns a value.
    // The text is returned after a failure too, so the caller's comparison still runs. Tests that
    // expect an error code call the step directly.
    std::string select() {
        ZQRC rc;
        const ZQSTRING s = bv->genAutoSelectStmt(rc);
        EXPECT_EQ(rc, 0) << text(rc.GetMethodName()) << " " << text(rc.GetComment());
        return text(s);
    }
    std::string insert() {
        ZQRC rc;
        const ZQSTRING s = bv->getInsertStmt(rc);
        EXPECT_EQ(rc, 0) << text(rc.GetMethodName()) << " " << text(rc.GetComment());
        return text(s);
    }

    // Members are destroyed in reverse order of declaration: the step goes first, then its tables,
    // then the warehouses.
    std::unique_ptr<InformationResource> wh, other;
    std::unique_ptr<DataResource> tgt, src;
    std::unique_ptr<BusinessView> bv;
};

TEST_F(StepSql, TheExampleStepGivesTheSelectListAndTheAtomicInsert) {
    example(false);
    // Read by target column: A gets C1.X, B the literal 1, E the edition token and F the 0 that
    // stands in for its missing map. The second blank before FROM comes from the FROM part, which
    // begins with one.
    EXPECT_EQ(select(), "SELECT C1.X, 1, &cur_edtn, 0  FROM S.T C1");
    EXPECT_EQ(bv->isAtomic(), 1);
    // The two mapped columns become parameter markers, to be filled for each row, while the
    // edition token and the 0 stand in the statement itself.
    EXPECT_EQ(insert(), "INSERT INTO W.TGT(A, B, E, F) VALUES(?, ?, &cur_edtn, 0)");
}

TEST_F(StepSql, TheExampleStepGivesTheCompositeInsert) {
    example(true);
    ASSERT_EQ(bv->setBLOBDATA(1, "g"), 0);  // the SELECT is generated
    // The INSERT pairs the column list with the select list by position, A with C1.X through to F
    // with 0, so both lists must keep the same order and length.
    EXPECT_EQ(insert(), "INSERT INTO W.TGT(A, B, E, F)SELECT C1.X, 1, &cur_edtn, 0  FROM S.T C1");
    EXPECT_EQ(bv->isAtomic(), 0);
}

// A NOT NULL column without a map gets a 0 unless its own definition in the CREATE text has a
// default. The first half gives F a default that is hard to spot, and the second gives it to FF,
// which a plain search for "F" would confuse with F.
TEST_F(StepSql, ADefaultInTheTargetsCreateTextExemptsOnlyItsOwnColumn) {
    example(false);
    ASSERT_EQ(bv->adjustAtomicFlag(), 0);  // settled, so that the step keeps the target it loads
    ZQRC rc;
    // The flag and the text are set on the object the step itself returns and are not stored, so
    // the generator has to work with this very object.
    DataResource* stepTarget = bv->getTargetResource(rc);
    ASSERT_NE(stepTarget, nullptr);
    ASSERT_EQ(stepTarget->setAutoGenCreateStmt(0), 0);  // the stored text counts
    // F's definition has a default, split over a line and a DECIMAL(9, 2).
    stepTarget->setCreateStmt("CREATE TABLE W.TGT(A INTEGER, B INTEGER, E INTEGER, F DECIMAL(9, 2) NOT NULL with\n"
                              "DEFAULT, FF INTEGER NOT NULL)");
    // F has left the select list, so the database fills in its default. The list shrinks from four
    // values to three.
    EXPECT_EQ(select(), "SELECT C1.X, 1, &cur_edtn  FROM S.T C1");
    // FF, whose name holds F, has the default; F itself has none.
    bv = reload(*bv);
    // The reloaded step is a new object. The FROM part, the settled atomic flag and the target's
    // CREATE text were set on the old one only and have to be set again.
    bv->setFromPartOfSelect(" FROM S.T C1");
    ASSERT_EQ(bv->adjustAtomicFlag(), 0);
    stepTarget = bv->getTargetResource(rc);
    ASSERT_NE(stepTarget, nullptr);
    ASSERT_EQ(stepTarget->setAutoGenCreateStmt(0), 0);
    stepTarget->setCreateStmt("CREATE TABLE W.TGT(A INTEGER, B INTEGER, E INTEGER, FF INTEGER NOT NULL WITH DEFAULT, "
                              "F INTEGER NOT NULL)");
    EXPECT_EQ(select(), "SELECT C1.X, 1, &cur_edtn, 0  FROM S.T C1");
}

// The third map gives F a source, so the 0 disappears, and its result name becomes an AS clause.
// Blanks and a semicolon are not allowed in a plain name, so the name is put in double quotes and
// the semicolon stays part of it.
TEST_F(StepSql, ANameThatIsNotPlainIsWrittenDelimited) {
    example(false);
    map(*bv, Map::AttributeMap, 3, "", ids["S.T.X"], ids["W.TGT.F"], "X; DROP TABLE W.TGT");
    EXPECT_EQ(select(), "SELECT C1.X, 1, &cur_edtn, C1.X AS \"X; DROP TABLE W.TGT\"  FROM S.T C1");
}

// A tab in a result name cannot be cured by quotes: the SELECT fails with kNameRefused and gives
// no text. The INSERT would embed that SELECT, so it is empty as well and does not end after its
// column list.
TEST_F(StepSql, ANameWithAControlCharacterGivesNoText) {
    example(true);
    ASSERT_EQ(bv->setBLOBDATA(1, "g"), 0);
    map(*bv, Map::AttributeMap, 3, "", ids["S.T.X"], ids["W.TGT.F"], "X\tY");
    ZQRC rc;
    EXPECT_EQ(text(bv->genAutoSelectStmt(rc)), "");
    EXPECT_EQ(rc, qmd::kNameRefused);
    EXPECT_EQ(text(bv->getInsertStmt(rc)), "") << "the INSERT embeds no partial SELECT";
}

// Conditions 1 and 3 join the same pair, S.C and S.D, with the same kind, so they become one ON
// with two comparisons, although condition 2 stands between them. S.A and S.B take part in no join
// and are listed on their own before the joins.
TEST_F(StepSql, TheFromPartMergesJoinsOfTheSameTablesAndKind) {
    wh = warehouse("WH", "DWH", "host");
    bv = step("joins");
    std::map<std::string, std::unique_ptr<DataResource>> t;
    for (const char* name : {"S.A", "S.B", "S.C", "S.D", "S.E"}) {
        t[name] = table(*wh, name);
        columns(*t[name], {{.name = "K"}, {.name = "L"}, {.name = "X"}});
        source(*bv, *t[name]);
    }
    condition(*bv, {.kind = JOIN, .name = "LEFT OUTER", .orderNo = 1, .column1 = ids["S.C.K"], .column2 = ids["S.D.K"]});
    condition(*bv, {.kind = JOIN, .name = "INNER", .orderNo = 2, .column1 = ids["S.C.K"], .column2 = ids["S.E.K"]});
    condition(*bv, {.kind = JOIN, .name = "LEFT OUTER", .orderNo = 3, .column1 = ids["S.C.L"], .column2 = ids["S.D.L"]});
    // A column on one side and a literal on the other is no join. It goes to the WHERE clause, as
    // S.A.X=5.
    condition(*bv, {.kind = EXPRESSION, .orderNo = 4, .column1 = ids["S.A.X"], .literal2 = "5"});
    ZQRC rc;
    const std::string from = text(bv->generateFromPartOfSelect(rc));
    EXPECT_EQ(rc, 0);
    // The unjoined tables come in id order.
    EXPECT_EQ(from, " FROM  S.A,S.B,S.C INNER JOIN S.E ON ( S.C.K=S.E.K ) , S.C LEFT OUTER JOIN S.D ON ( S.C.K=S.D.K "
                    "AND S.C.L=S.D.L ) WHERE S.A.X=5");
    // A condition whose first side is neither column nor literal fails the whole part.
    condition(*bv, {.kind = EXPRESSION, .orderNo = 5, .literal2 = "1"});
    EXPECT_EQ(text(bv->generateFromPartOfSelect(rc)), "");
    EXPECT_EQ(rc, qmd::kNotStored);
}

// Here the generated statements are executed, so each table exists twice: as the metadata the
// generators read and as a real table made by CREATE TABLE. Both descriptions have to agree in
// table and column names, or the generated SQL will not run.
class StepSqlRun : public StepSql {
protected:
    // Plain-named tables in the test database's own schema, with a step that
    // loads WTGT from WSRC joined with WREF, leaving out the name 'a--b'.
    void SetUp() override {
        StepSql::SetUp();
        schema = text(db.prefix());
        wh = warehouse("WH", "DWH", "host");
        tgt = table(*wh, (schema + ".WTGT").c_str());
        src = table(*wh, (schema + ".WSRC").c_str());
        ref = table(*wh, (schema + ".WREF").c_str());
        // With editions and an edition column, the delete is limited to one edition. The number is
        // stored by update(0) before the step is made, so a target read from the database has it
        // too.
        ASSERT_EQ(tgt->setMaxEditions(3), 0);
        ASSERT_EQ(tgt->update(0), 0);
        columns(*tgt, {{.name = "ID"}, {.name = "NAME", .type = "VARCHAR", .precision = 20},
                       {.name = "EDNO", .isEditionCol = 1}});
        columns(*src, {{.name = "ID"}, {.name = "NAME", .type = "VARCHAR", .precision = 20}});
        columns(*ref, {{.name = "ID"}});
        bv = step("load");
        target(*bv, *tgt);
        source(*bv, *src);
        source(*bv, *ref);
        map(*bv, Map::AttributeMap, 1, "", ids[schema + ".WSRC.ID"], ids[schema + ".WTGT.ID"]);
        map(*bv, Map::AttributeMap, 2, "", ids[schema + ".WSRC.NAME"], ids[schema + ".WTGT.NAME"]);
        condition(*bv, {.kind = JOIN, .name = "INNER", .orderNo = 1, .column1 = ids[schema + ".WSRC.ID"],
                        .column2 = ids[schema + ".WREF.ID"]});
        // The literal holds two dashes and a line break follows it. If comment removal took the
        // dashes for a comment, the closing quote would be lost and the INSERT could not run.
        condition(*bv, {.kind = FREE_EXPRESSION, .orderNo = 2, .rowExpression = "WSRC.NAME <> 'a--b'\n AND WSRC.ID > 0"});
        // Of the four source rows, the join drops 4, which WREF lacks, and the name condition
        // drops 2, so 1 and 3 are loaded. Row 9 of edition 16 is there beforehand to show that
        // neither the load nor the delete touches another edition.
        for (const std::string& sql :
             {"CREATE TABLE " + schema + ".WSRC (ID INTEGER, NAME VARCHAR(20))",
              "CREATE TABLE " + schema + ".WREF (ID INTEGER)",
              "CREATE TABLE " + schema + ".WTGT (ID INTEGER, NAME VARCHAR(20), EDNO INTEGER)",
              "INSERT INTO " + schema + ".WSRC VALUES (1, 'x'), (2, 'a--b'), (3, 'y'), (4, 'z')",
              "INSERT INTO " + schema + ".WREF VALUES (1), (2), (3)",
              "INSERT INTO " + schema + ".WTGT VALUES (9, 'old', 16)"})
            exec(sql);
    }
    // The values come back as text, and ORDER BY gives the rows a fixed order for the comparison.
    std::vector<std::vector<std::string>> targetRows() {
        return zqtest::queryRows(db.connection(), ZQSTRING("SELECT ID, NAME, EDNO FROM " + schema + ".WTGT ORDER BY ID"));
    }

    std::string schema;
    std::unique_ptr<DataResource> ref;
};

// The texts build on each other: the FROM part is generated from the conditions, the SELECT takes
// it up, the INSERT embeds the SELECT, and only then are the tokens replaced.
TEST_F(StepSqlRun, TheCompositeLoadRunsAndTheDeleteRemovesOneEdition) {
    ZQRC rc;
    const ZQSTRING from = bv->generateFromPartOfSelect(rc);
    ASSERT_EQ(rc, 0);
    // The generated part has to be set on the step first, because genAutoSelectStmt appends the
    // part it finds there.
    bv->setFromPartOfSelect(from);
    const ZQSTRING generated = bv->genAutoSelectStmt(rc);
    ASSERT_EQ(rc, 0);
    // The stored SELECT, with a comment line, is what the INSERT embeds.
    bv->setSelectStmt("-- loads edition &cur_edtn\n" + generated);
    const TimeStamp when(1709644029);
    // The tokenized form has 17 in place of &cur_edtn, so the database can run it; the loaded rows
    // below carry 17 in EDNO.
    const ZQSTRING load = bv->getTokenizedInsertStmt(when, 17, rc);
    ASSERT_EQ(rc, 0) << text(rc.GetComment());
    // Position 0 means that the text begins this way. SELECT follows the column list directly, so
    // the comment line before the stored SELECT is gone.
    EXPECT_EQ(text(load).find("INSERT INTO " + schema + ".WTGT(ID, NAME, EDNO)SELECT "), 0u) << text(load);
    ASSERT_EQ(db.exec(load), 0) << text(load);
    EXPECT_EQ(targetRows(), (std::vector<std::vector<std::string>>{{"1", "x", "17"}, {"3", "y", "17"}, {"9", "old", "16"}}));
    const ZQSTRING remove = bv->getTokenizedDeleteStmt(when, 17, rc);
    ASSERT_EQ(rc, 0) << text(rc.GetComment());
    EXPECT_EQ(text(remove), "DELETE FROM " + schema + ".WTGT WHERE EDNO = 17");
    ASSERT_EQ(db.exec(remove), 0);
    // Only the row of edition 16 is left. A delete without its WHERE clause would have removed it
    // too.
    EXPECT_EQ(targetRows(), (std::vector<std::vector<std::string>>{{"9", "old", "16"}}));
}

// The FROM part has its keyword in lower case and the same word inside a literal. The generator
// has to split at the keyword only, put the written condition in parentheses and add the key match
// without changing the literal.
TEST_F(StepSqlRun, TheUpdateKeepsTheFromPartAsWritten) {
    ZQRC rc;
    bv->setFromPartOfSelect(" FROM " + ZQSTRING(schema) + ".WSRC where WSRC.NAME <> 'Where it is'");
    // The key match: the source ID against the target's ID.
    condition(*bv, {.kind = EXPRESSION, .orderNo = 3, .column1 = ids[schema + ".WSRC.ID"],
                    .column2 = ids[schema + ".WTGT.ID"]});
    ASSERT_EQ(bv->setBLOBDATA(1, "g"), 0);
    const std::string update = text(bv->getUpdateStmt(rc));
    ASSERT_EQ(rc, 0) << text(rc.GetComment());
    // The edition column EDNO is missing from the SET list, which names only the mapped columns.
    EXPECT_EQ(update.find("UPDATE " + schema + ".WTGT T  \nSET (ID, NAME)=\n(\nSELECT \n " + schema + ".WSRC.ID, \n " +
                          schema + ".WSRC.NAME\n  FROM " + schema + ".WSRC where (  WSRC.NAME <> 'Where it is' ) "),
              0u)
        << update;
    // The target's side of the key match is rewritten to the correlation T of the UPDATE, which
    // ties the subselect to the row being updated.
    EXPECT_NE(update.find(schema + ".WSRC.ID =  T .ID"), std::string::npos) << update;
    // Without EXISTS, a target row that has no matching source row would be updated as well, with
    // NULL in each column set from the subselect.
    EXPECT_NE(update.find("\nWHERE EXISTS (  SELECT"), std::string::npos) << update;
}

// An unstored step fails in all three calls. For a stored step without a target the methods
// differ: create and alter succeed with nothing to do, while drop, delete and grants report
// kStepWithoutTarget.
TEST_F(StepSql, TheTargetStatementsNeedAStoredStepAndATarget) {
    BusinessView unstored;
    ZQRC rc;
    EXPECT_EQ(text(unstored.getCreateStmt(rc)), "");
    EXPECT_EQ(rc, qmd::kNotStored);
    // The empty result of the alter text is one blank, not an empty string; a caller that tests
    // for emptiness has to allow for it.
    EXPECT_EQ(text(unstored.getAlterTableStmt(rc)), " ");
    EXPECT_EQ(rc, qmd::kNotStored);
    EXPECT_TRUE(unstored.getGrantStatementList(rc).isEmpty());
    EXPECT_EQ(rc, qmd::kNotStored);
    bv = step("lonely");
    EXPECT_EQ(text(bv->getCreateStmt(rc)), "");
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(text(bv->getAlterTableStmt(rc)), " ");
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(text(bv->genDropStmt(rc)), "");
    EXPECT_EQ(rc, qmd::kStepWithoutTarget);
    EXPECT_EQ(text(bv->getDeleteStmt(rc)), "");
    EXPECT_EQ(rc, qmd::kStepWithoutTarget);
    EXPECT_TRUE(bv->getGrantStatementList(rc).isEmpty());
    EXPECT_EQ(rc, qmd::kStepWithoutTarget);
}

// With editions set, the delete takes one edition; without them, a step of kind 2 empties the
// whole table. Kind 3 always needs an edition column here, so W.NOED, which has none, gives no
// text and kNoEdition.
TEST_F(StepSql, TheDeleteDependsOnTheStepKindAndTheEditions) {
    example(false);
    ZQRC rc;
    EXPECT_EQ(text(bv->genDropStmt(rc)), "DROP TABLE W.TGT");
    EXPECT_EQ(text(bv->getDeleteStmt(rc)), "DELETE FROM W.TGT") << "kind 2 without editions";
    ASSERT_EQ(bv->getTargetResource(rc)->setMaxEditions(3), 0);
    EXPECT_EQ(text(bv->getDeleteStmt(rc)), "DELETE FROM W.TGT WHERE E = &cur_edtn");
    // Two different delete texts have been generated by now, yet there is one row: the new text
    // replaced the old one.
    EXPECT_EQ(count("rztstrings", "WHERE name = 'BVdelete'"), 1) << "stored at once";
    auto plain = step("plain");
    plain->setBVType(3);
    auto other = table(*wh, "W.NOED");
    columns(*other, {{.name = "A"}});
    target(*plain, *other);
    EXPECT_EQ(text(plain->getDeleteStmt(rc)), "");
    EXPECT_EQ(rc, qmd::kNoEdition);
}

// Each run reads its step afresh and generates the delete again: a text equal
// to the stored one is not written again (writes of it are refused here, and
// nothing fails); a new one is, and a refused write then fails.
TEST_F(StepSql, TheDeleteIsWrittenOnlyWhenItChanges) {
    example(false);
    ZQRC rc;
    ASSERT_EQ(text(bv->getDeleteStmt(rc)), "DELETE FROM W.TGT");
    // Refusing deletes is enough to make a rewrite fail, as the changed text shows further down.
    // An unchanged text gets through because nothing is written.
    ASSERT_EQ(db.refuseDeletes("rztstrings", "BVdelete"), 0);
    EXPECT_EQ(text(reload(*bv)->getDeleteStmt(rc)), "DELETE FROM W.TGT");
    EXPECT_EQ(rc, 0) << "the same text";
    DataResource* target = bv->getTargetResource(rc);
    ASSERT_NE(target, nullptr);
    ASSERT_EQ(target->setMaxEditions(3), 0);
    // The following lines read the step afresh, so the new number of editions has to be in the
    // database and not only on this object.
    ASSERT_EQ(target->update(0), 0);
    // When the write is refused, the caller gets no text at all, not the new statement that could
    // not be stored.
    EXPECT_EQ(text(reload(*bv)->getDeleteStmt(rc)), "");
    EXPECT_NE(rc, 0) << "a new text is written";
    ASSERT_EQ(db.stopRefusing("rztstrings"), 0);
    EXPECT_EQ(text(reload(*bv)->getDeleteStmt(rc)), "DELETE FROM W.TGT WHERE E = &cur_edtn");
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(count("rztstrings", "WHERE name = 'BVdelete'"), 1);
}

// The target has four columns, A, B, E and F, so both marks become 4. They are read through a new
// object, which shows that they were stored.
TEST_F(StepSql, CreateTableSuccessfulRecordsTheLastColumn) {
    example(false);
    bv->createTableSuccessful();
    DIRId id = tgt->getDIRId();
    DataResource read;
    ASSERT_EQ(read.retrieveId(id), 0);
    EXPECT_EQ(read.getLastColSeqNmCreate(), 4);
    EXPECT_EQ(read.getLastColSeqNmAlter(), 4);
    EXPECT_EQ(read.getTableCreated(), 1);
    EXPECT_EQ(read.getPrimaryKeyNew(), 0);
}

TEST_F(StepSql, TheGrantsGoToTheProgramsUsersTheChildrenAndPublic) {
    wh = warehouse("WH", "DWH", "host");
    tgt = table(*wh, "W.TGT");
    ASSERT_EQ(tgt->setGrantToPublic(1), 0);
    ASSERT_EQ(tgt->update(0), 0);
    bv = step("parent");
    target(*bv, *tgt);
    // A program row of the step and the definition row it is made from.
    auto row = [&](const std::string& id, const char* user) {
        // The id also goes into the name and the unique key, so that no two rows share them.
        exec("INSERT INTO " + text(db.table("PROGFUNC2")) +
             " (rztid, updated_by, update_ts, name, programName, funcName, uniqueKey, contact, userid, VBForm,"
             " JQZDefined, beanClassName) VALUES ('" + id + "', 'test', CURRENT_TIMESTAMP, 'p " + id +
             "', 'prog', 'f', 'k " + id + "', 'c', '" + user + "', 'v', 0, 'b')");
    };
    auto program = [&](const std::string& id, const char* user, const char* relation, const char* definitionRelation,
                       const BusinessView& owner) {
        // INSTANCE is a user that must not turn up in the grants. The definition's id is the
        // instance's with another first letter, such as D000000001 for P000000001, and its user is
        // the one expected.
        row(id, "INSTANCE");
        row("D" + id.substr(1), user);  // an instance works as its definition's user
        relate(definitionRelation, id, "D" + id.substr(1));
        relate(relation, steptest::idOf(owner), id);
    };
    program("P000000001", "LOADER", "BV_TO_AggregFunc", "UDP_TO_AggreFuncs", *bv);
    std::vector<std::unique_ptr<BusinessView>> children;
    std::vector<std::unique_ptr<DataResource>> childTables;
    for (const char* name : {"W.C1", "W.C2"}) {
        children.push_back(step(name));
        childTables.push_back(table(*wh, name));
        target(*children.back(), *childTables.back());
        relate("BV_TO_ChildBV", steptest::idOf(*bv), steptest::idOf(*children.back()));
    }
    ZQRC rc;
    const ZQLIST<ZQSTRING> grants = bv->getGrantStatementList(rc);
    ASSERT_EQ(rc, 0) << text(rc.GetComment());
    std::vector<std::string> got;
    for (std::size_t i = 0; i < grants.entries(); ++i) got.push_back(text(grants[i]));
    // The program's user may change the step's own target but only read the children's. PUBLIC is
    // granted on W.TGT alone; W.C1 gets its PUBLIC grant when its own step is asked, as the second
    // list shows.
    EXPECT_EQ(got, (std::vector<std::string>{"GRANT SELECT,UPDATE,INSERT,DELETE ON TABLE W.TGT TO USER LOADER",
                                             "GRANT SELECT ON TABLE W.C1 TO USER LOADER",
                                             "GRANT SELECT ON TABLE W.C2 TO USER LOADER",
                                             "GRANT SELECT ON TABLE W.TGT TO PUBLIC"}));
    // A triggered program alone grants nothing on child steps.
    auto child = std::move(children.front());
    program("P000000002", "TRIG", "BV_TO_TrigFunc", "UDP_TO_TrigFuncs", *child);
    const ZQLIST<ZQSTRING> childGrants = child->getGrantStatementList(rc);
    ASSERT_EQ(rc, 0);
    std::vector<std::string> childGot;
    for (std::size_t i = 0; i < childGrants.entries(); ++i) childGot.push_back(text(childGrants[i]));
    EXPECT_EQ(childGot, (std::vector<std::string>{"GRANT SELECT,UPDATE,INSERT,DELETE ON TABLE W.C1 TO USER TRIG",
                                                  "GRANT SELECT ON TABLE W.C1 TO PUBLIC"}));
}

// No text with return code 0 is the normal answer for an atomic step. A text that was set by hand
// lasts only while the user flag is on, because getUpdateStmt otherwise generates it anew.
TEST_F(StepSql, AnAtomicStepHasNoUpdateAndAUserWrittenOneStays) {
    example(false);
    ZQRC rc;
    EXPECT_EQ(text(bv->genUpdateStmt(rc)), "");
    EXPECT_EQ(rc, 0);
    bv->setUpdateStmt("UPDATE W.TGT SET A = 1");
    EXPECT_EQ(text(bv->getUpdateStmt(rc)), "") << "regenerated: an atomic step has none";
    EXPECT_EQ(rc, 0);
    ASSERT_EQ(bv->setUserGenUpdateStmt(1), 0);
    // The text is set a second time because the call before the flag was set had regenerated it.
    bv->setUpdateStmt("UPDATE W.TGT SET A = 2");
    EXPECT_EQ(text(bv->getUpdateStmt(rc)), "UPDATE W.TGT SET A = 2");
}

// This generator builds its own FROM from the source tables, without the C1 of the stored part,
// and stops after the mapped columns: E and F get no value. With the flag and a clause set, GROUP
// BY is appended.
TEST_F(StepSql, TheOlderGeneratorWritesTablesWithoutCorrelations) {
    example(true);
    ZQRC rc;
    EXPECT_EQ(text(bv->genAutoSelectStmtOLD(rc)), "SELECT S.T.X, 1 FROM  S.T");
    EXPECT_EQ(rc, 0);
    ASSERT_EQ(bv->setGroupBy(1), 0);
    bv->setGroupByClause("S.T.X");
    EXPECT_EQ(text(bv->genAutoSelectStmtOLD(rc)), "SELECT S.T.X, 1 FROM  S.T GROUP BY S.T.X");
    EXPECT_EQ(text(bv->getGeneratedGroupByClause(rc)), "S.T.X");
    EXPECT_EQ(rc, 0);
}

TEST_F(StepSql, TheForeignKeyClausesOfTheTarget) {
    wh = warehouse("WH", "DWH", "host");
    tgt = table(*wh, "W.TGT");
    auto parent = table(*wh, "S.P");
    columns(*tgt, {{.name = "C"}});
    columns(*parent, {{.name = "K"}});
    PrimaryKey pk;
    ASSERT_EQ(pk.setName("PK"), 0);
    ASSERT_EQ(parent->createPrimaryKey(&pk), 0);
    // The lists below hold pointers to these objects, so the objects have to live until the key
    // maps are created.
    KeyMap primaryPair, foreignPair;
    ASSERT_EQ(primaryPair.setOrderNo(1), 0);
    ASSERT_EQ(foreignPair.setOrderNo(1), 0);
    ZQLIST<KeyMap*> primaryPairs, foreignPairs;
    primaryPairs.append(&primaryPair);
    foreignPairs.append(&foreignPair);
    ZQLIST<DIRId> keyColumns, foreignColumns;
    keyColumns.append(steptest::idFrom(ids["S.P.K"]));
    foreignColumns.append(steptest::idFrom(ids["W.TGT.C"]));
    ASSERT_EQ(pk.createKeyMaps(&primaryPairs, &keyColumns), 0);
    ForeignKey fk;
    ASSERT_EQ(fk.setName("FK1"), 0);
    ASSERT_EQ(tgt->createForeignKey(&fk, &pk), 0);
    // A foreign key map needs both sides: the parent's column K, taken from the same list as for
    // the primary key, and the target's column C.
    ASSERT_EQ(fk.createKeyMaps(&foreignPairs, &keyColumns, &foreignColumns), 0);
    bv = step("keys");
    // The parenthesis is left open because the constraint is appended behind the last column,
    // starting with a comma. The ALTER form further down starts with ADD instead.
    ZQSTRING stmt = "CREATE TABLE W.TGT(C INTEGER";
    ASSERT_EQ(bv->addForeignKeys(tgt.get(), stmt), 0);
    EXPECT_EQ(text(stmt), "CREATE TABLE W.TGT(C INTEGER ,  CONSTRAINT FK1 FOREIGN KEY ( C ) REFERENCES S.P ( K )  ON DELETE "
                          "NO ACTION ON UPDATE NO ACTION ");
    // Marks the stored key as waiting for an ALTER, which is what addForeignKeysAlter looks for.
    exec("UPDATE " + text(db.table("KEY")) + " SET needsAlter = 1 WHERE rztid = '" + steptest::idOf(fk) + "'");
    ZQSTRING alter = "ALTER TABLE W.TGT";
    ASSERT_EQ(bv->addForeignKeysAlter(tgt.get(), alter, 0), 0);
    EXPECT_EQ(text(alter), "ALTER TABLE W.TGT  ADD CONSTRAINT FK1 FOREIGN KEY ( C ) REFERENCES S.P ( K )  ON DELETE NO "
                           "ACTION ON UPDATE NO ACTION ");
    // After the target was created, no key waits for an ALTER any more.
    target(*bv, *tgt);
    // Needs the target linked just above, since it is through the step's target that the waiting
    // keys are found.
    bv->createTableSuccessful();
    alter = "ALTER TABLE W.TGT";
    ASSERT_EQ(bv->addForeignKeysAlter(tgt.get(), alter, 1), 0);
    EXPECT_EQ(text(alter), "ALTER TABLE W.TGT");
}

}  // namespace
