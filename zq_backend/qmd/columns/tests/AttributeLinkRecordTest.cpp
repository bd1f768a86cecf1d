// The link record on a control database: its checks, the row and long
// texts it writes and reads back, its step's production state, its
// columns, copy and removal.
#include <gtest/gtest.h>

#include "linktesting.h"

namespace {

using attrtest::text;
using linktest::kStep;
using linktest::LinkDatabase;

// Puts AttributeLink objects through create, load, update, copy and destroy on a control database,
// judging them by return codes, by a second object that loads the same id, and by counts taken
// straight from the tables. SetUp gives each test the table S.T, whose columns the links can point
// at. Tests that need an existing link call stored(), which writes one and loads it into the
// caller's object; setStatus() can then change the step underneath that object.
class AttributeLinkRecord : public LinkDatabase {
protected:
    void SetUp() override {
        LinkDatabase::SetUp();
        inputTable(table, "S.T");
    }

    // A stored where condition of the step with a row expression.
    std::string stored(AttributeLink& l) {
        const std::string id = link(
            {.label = "stored", .kind = EXPRESSION, .orderNo = 7, .rowExpression = "S.T.C1 > 1"});
        DIRId wanted = idOf(id);
        // EXPECT and not ASSERT, because gtest's ASSERT macros need a function that returns void.
        // A failed load is reported, but the id still comes back and the test goes on.
        EXPECT_EQ(l.retrieveId(wanted), 0);
        return id;
    }

    // Writes the status straight into the step's row, so a link already in memory gets no notice
    // of it. A failed ASSERT leaves just this helper, not the calling test.
    void setStatus(const char* status) {
        ASSERT_EQ(db.exec("UPDATE " + db.table("businessview") + " SET status = '" + status +
                          "' WHERE rztid = '" + kStep + "'"),
                  0);
    }

    DataResource table;
};

TEST_F(AttributeLinkRecord, CreateRefusesALinkWithoutKindOrAJoinWithoutOperator) {
    struct Case {
        attLinkType kind;
        const char* op;
        int code;
    };
    for (const Case& c : {Case{NOT_SET, "=", qmd::kLinkIncomplete},
                          Case{JOIN, "", qmd::kLinkIncomplete}, Case{FREE_EXPRESSION, "", 0}}) {
        // A fresh link per case, so that a stored flag can't be left over from the case before.
        AttributeLink l;
        ASSERT_EQ(l.setLinkType(c.kind), 0);
        ASSERT_EQ(l.setOperatorExp(c.op), 0);
        const ZQRC rc = l.create(1);
        EXPECT_EQ(rc, c.code) << c.kind;
        EXPECT_EQ(l.isStored(), c.code == 0 ? 1 : 0);
    }
    // Of the three cases just the free expression may leave a row; a higher count would mean that
    // a refused create had written something first.
    EXPECT_EQ(db.number("SELECT COUNT(*) FROM " + db.table("attributelink")), 1);
}

TEST_F(AttributeLinkRecord, RowAndTextsComeBackAsWritten) {
    AttributeLink l;
    ASSERT_EQ(l.setName("LEFT OUTER"), 0);
    ASSERT_EQ(l.setLinkType(JOIN), 0);
    ASSERT_EQ(l.setOperatorExp("<>"), 0);
    ASSERT_EQ(l.setUseANDSep(0), 0);
    ASSERT_EQ(l.setOrderNo(-4), 0);
    ASSERT_EQ(l.setRowExpression("a = b"), 0);
    // The literal keeps its outer quotes and its doubled inner one. If it came back shorter, it
    // would have been treated as SQL and not as data.
    ASSERT_EQ(l.setLiteral1("'it''s'"), 0);
    ASSERT_EQ(l.create(1), 0);
    AttributeLink back;
    DIRId id = l.getDIRId();
    ASSERT_EQ(back.retrieveId(id), 0);
    EXPECT_EQ(back.getLinkType(), JOIN);
    EXPECT_EQ(text(back.getOperatorExp()), "<>");
    EXPECT_EQ(back.getUseANDSep(), 0);
    EXPECT_EQ(back.getOrderNo(), -4);
    ZQRC rc;
    EXPECT_EQ(text(back.getRowExpression(rc)), "a = b");
    EXPECT_EQ(text(back.getLiteral1(rc)), "'it''s'");
    EXPECT_EQ(text(back.getLiteral2(rc)), "");
    AttributeLink byName;
    EXPECT_EQ(byName.retrieve("LEFT OUTER"), 0);
    // byName has just loaded a link, so this miss must also take back its stored flag.
    const ZQRC missing = byName.retrieve("none");
    EXPECT_EQ(missing, qmd::kNotFound);
    EXPECT_EQ(byName.isStored(), 0);
}

TEST_F(AttributeLinkRecord, AKindWithoutTextLoadsAsMinusOneANullFlagAsANewLinksValue) {
    AttributeLink l;
    // The cast makes a kind that create stores without complaint but that does not survive the
    // trip: the load gives -1, not 6.
    ASSERT_EQ(l.setLinkType(static_cast<attLinkType>(6)), 0);
    ASSERT_EQ(l.create(1), 0);
    ASSERT_EQ(db.exec("UPDATE " + db.table("attributelink") + " SET useANDSep = NULL"), 0);
    AttributeLink back;
    // The 0 is there to be replaced. A NULL in the row must bring in kNewUseANDSep and not leave
    // what the object held before.
    ASSERT_EQ(back.setUseANDSep(0), 0);
    DIRId id = l.getDIRId();
    ASSERT_EQ(back.retrieveId(id), 0);
    EXPECT_EQ(back.getLinkType(), -1);
    EXPECT_EQ(back.getUseANDSep(), AttributeLink::kNewUseANDSep);
}

TEST_F(AttributeLinkRecord, ALongTextOverTheLimitIsRefusedNotCut) {
    AttributeLink l;
    ASSERT_EQ(l.setLinkType(FREE_EXPRESSION), 0);
    // One byte over the limit. The setter still returns 0, so the refusal comes from create.
    ASSERT_EQ(l.setRowExpression(ZQSTRING(std::string(DIRString::kMaxBytes + 1, 'x'))), 0);
    EXPECT_EQ(l.create(1), qmd::kTooLong);
    EXPECT_EQ(l.isStored(), 0);
    EXPECT_EQ(db.number("SELECT COUNT(*) FROM " + db.table("rztstrings") +
                        " WHERE name = 'ATTLRowexpression'"),
              0);
}

TEST_F(AttributeLinkRecord, UpdateFollowsTheStepsState) {
    AttributeLink never;
    const ZQRC unstored = never.update();
    EXPECT_EQ(unstored, qmd::kNotStored);
    EXPECT_EQ(text(unstored.GetMethodName()), "AttributeLink::udpate");
    AttributeLink l;
    stored(l);
    // The link was loaded before this change and is refused all the same, so the status has to be
    // looked up when update or a column setter runs, not remembered from the load.
    setStatus("Production");
    ASSERT_EQ(l.setOrderNo(8), 0);
    EXPECT_EQ(l.update(), qmd::kStepInProduction);
    Attribute column;
    DIRId columnId = idOf(columns["S.T.C1"]);
    ASSERT_EQ(column.retrieveId(columnId), 0);
    EXPECT_EQ(l.setAttribute1(&column), qmd::kStepInProduction);
    AttributeLink fresh;
    // The reverse case: this link is loaded while the step is in production, and its update goes
    // through once the status is Test.
    stored(fresh);
    setStatus("Test");
    ASSERT_EQ(fresh.setOrderNo(9), 0);
    EXPECT_EQ(fresh.update(), 0);
    EXPECT_EQ(db.number("SELECT orderNo FROM " + db.table("attributelink") + " WHERE rztid = '" +
                        ZQSTRING(fresh.getDIRId().toString()) + "'"),
              9);
}

TEST_F(AttributeLinkRecord, ColumnSettersMoveTheOneRowAndTheColumnSeesTheLink) {
    AttributeLink l;
    const std::string id = stored(l);
    Attribute c1, c2;
    DIRId id1 = idOf(columns["S.T.C1"]), id2 = idOf(columns["S.T.C2"]);
    ASSERT_EQ(c1.retrieveId(id1), 0);
    ASSERT_EQ(c2.retrieveId(id2), 0);
    EXPECT_EQ(l.setAttribute1(nullptr), qmd::kNullObject);
    ASSERT_EQ(l.setAttribute1(&c1), 0);
    // The second call must replace the first column's relation. If C1's row stayed behind, the
    // count by source below would be 3 instead of 2.
    ASSERT_EQ(l.setAttribute1(&c2), 0);
    EXPECT_EQ(
        db.number("SELECT COUNT(*) FROM " + db.table("relationship") +
                  " WHERE relation_name = 'AttLink1_TO_Attr_Rel' AND source_rztid = '" +
                  ZQSTRING(id) + "' AND target_rztid = '" + ZQSTRING(columns["S.T.C2"]) + "'"),
        1);
    EXPECT_EQ(rowsWith("relationship", "source_rztid", id),
              2);  // the step's and the first column's
    Attribute reader;
    ASSERT_EQ(reader.retrieveId(id2), 0);
    ZQRC rc;
    AttributeLink* first = reader.getAttributeLink1(rc);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(text(first->getDIRId().toString()), id);
    // A column without a second link gives a null pointer and rc 0, while an unstored link gives a
    // null pointer and kNotStored. Callers need rc to tell the two apart.
    EXPECT_EQ(reader.getAttributeLink2(rc), nullptr);
    EXPECT_EQ(rc, 0);
    AttributeLink unstored;
    EXPECT_EQ(unstored.getAttribute1(rc), nullptr);
    EXPECT_EQ(rc, qmd::kNotStored);
}

TEST_F(AttributeLinkRecord, DestroyIdTakesTheRowsRelationsAndAllFourTexts) {
    AttributeLink l;
    const std::string id = stored(l);
    l.setLongDescription("described");
    ASSERT_EQ(l.setLiteral1("one"), 0);
    ASSERT_EQ(l.update(), 0);
    // Only the first literal is set here, yet four rows are expected: the empty second literal has
    // a row as well.
    EXPECT_EQ(rowsWith("rztstrings", "rztid", id),
              4);  // row expression, both literals, description
    DIRId doomed = idOf(id);
    ASSERT_EQ(AttributeLink::destroyId(doomed, 1), 0);
    // Counts can't be negative, so a sum of 0 proves that each of the three is 0.
    EXPECT_EQ(rowsWith("attributelink", "rztid", id) +
                  rowsWith("relationship", "source_rztid", id) +
                  rowsWith("rztstrings", "rztid", id),
              0);
    const ZQRC again = AttributeLink::destroyId(doomed, 1);
    EXPECT_EQ(again, qmd::kNotFound);
}

TEST_F(AttributeLinkRecord, CopyMakesATwinAndRefusesNoSource) {
    AttributeLink l;
    stored(l);
    AttributeLink twin;
    EXPECT_EQ(twin.copy(nullptr), qmd::kNoLinkToCopy);
    ASSERT_EQ(twin.copy(&l), 0);
    // Right after copy the twin is the same record, with the same id and stored flag. It becomes a
    // separate link at create(1), which gives it a new id.
    EXPECT_EQ(twin.getDIRId(), l.getDIRId());
    EXPECT_EQ(twin.isStored(), 1);
    ASSERT_EQ(twin.create(1), 0);  // stored as a new link with the texts it took
    ZQRC rc;
    AttributeLink back;
    DIRId id = twin.getDIRId();
    ASSERT_NE(id, l.getDIRId());
    ASSERT_EQ(back.retrieveId(id), 0);
    EXPECT_EQ(text(back.getRowExpression(rc)), "S.T.C1 > 1");
    EXPECT_EQ(back.getOrderNo(), 7);
}

}  // namespace
