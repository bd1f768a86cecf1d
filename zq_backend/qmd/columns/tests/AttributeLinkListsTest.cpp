// The listings of a step's links by kind and the removal of a step's links
// on a table, on a fixture step reading S.T_1, S.TX1 and S.T'Q: where,
// special-join and having links whose operand columns or row expressions
// name the tables. S.T_1 read as a LIKE pattern would also match S.TX1;
// a lower-case s.t_1 is another name.
#include <gtest/gtest.h>

#include <algorithm>

#include "BusinessView.h"
#include "StarSchema.h"
#include "linktesting.h"

namespace {

using linktest::kStep;
using linktest::LinkDatabase;

// Fills one step with ten links on three tables, then lists and removes them by kind and by table.
// SetUp writes tables before links, because links refer to columns by id, and loads the step last.
// Each link's label is also the name that walk returns, so expected results are lists of labels,
// and the ids map leads from a label to the stored row. The labels tell the group: w for where, j
// for a plain join, s for special joins and h for having. Tests that remove or add rows work on
// this same data.
class AttributeLinkLists : public LinkDatabase {
protected:
    void SetUp() override {
        LinkDatabase::SetUp();
        inputTable(t1, "S.T_1");
        inputTable(tx1, "S.TX1");
        inputTable(quoted, "S.T'Q");
        // The ids are looked up only after the three inputTable calls, since the links below store
        // column ids, not names.
        const std::string t1c1 = columns["S.T_1.C1"], t1c2 = columns["S.T_1.C2"];
        const std::string tx1c1 = columns["S.TX1.C1"], tx1c2 = columns["S.TX1.C2"];
        ids["w1"] = link({.label = "w1", .kind = EXPRESSION, .orderNo = 3, .column1 = t1c1});
        ids["w2"] = link({.label = "w2",
                          .kind = FREE_EXPRESSION,
                          .orderNo = 1,
                          .rowExpression = "S.T_1.C1 = 'x'"});
        ids["w3"] = link({.label = "w3",
                          .kind = FREE_EXPRESSION,
                          .orderNo = 2,
                          .rowExpression = "S.TX1.C1 > 0"});
        ids["j1"] = link({.label = "j1",
                          .kind = JOIN,
                          .name = "JOIN",
                          .orderNo = 4,
                          .column1 = tx1c1,
                          .column2 = tx1c2});
        ids["lower"] = link({.label = "lower",
                             .kind = FREE_EXPRESSION,
                             .orderNo = 5,
                             .rowExpression = "s.t_1.c1 = 2"});
        ids["quote"] = link({.label = "quote",
                             .kind = FREE_EXPRESSION,
                             .orderNo = 6,
                             .rowExpression = "S.T'Q.C1 = 1"});
        // Same kind as j1, but the name differs from "JOIN", and that alone moves s1 and s2 from
        // the where listing to the special joins. Their order numbers run against the order of
        // creation, so a listing in insertion order would show.
        ids["s1"] = link({.label = "s1",
                          .kind = JOIN,
                          .name = "LEFT OUTER",
                          .orderNo = 2,
                          .column1 = t1c1,
                          .column2 = t1c2});
        ids["s2"] = link({.label = "s2",
                          .kind = JOIN,
                          .name = "INNER",
                          .orderNo = 1,
                          .column1 = tx1c1,
                          .column2 = tx1c2});
        ids["h1"] = link({.label = "h1", .kind = EXPRESSION_HAVING, .orderNo = 2, .column1 = t1c1});
        ids["h2"] = link({.label = "h2",
                          .kind = FREE_EXPRESSION_HAVING,
                          .orderNo = 1,
                          .rowExpression = "count(S.TX1.C1) > 1"});
        bv = step(kStep);
    }

    // Takes its argument by value, so the caller's list keeps its order. It serves the checks
    // where only the set of links matters.
    static std::vector<std::string> sorted(std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    }

    // The rows that a link of the id still has anywhere.
    long long leftOf(const std::string& id) {
        // Relation rows are counted from both ends, because a link can be the source of one
        // relation and the target of another. A sum of 0 therefore means that no link row,
        // relation or text is left; a positive sum is not an exact row count if one row has the id
        // at both ends.
        return rowsWith("attributelink", "rztid", id) +
               rowsWith("relationship", "source_rztid", id) +
               rowsWith("relationship", "target_rztid", id) + rowsWith("rztstrings", "rztid", id);
    }

    DataResource t1, tx1, quoted;
    std::map<std::string, std::string> ids;
    std::unique_ptr<BusinessView> bv;
};

using Names = std::vector<std::string>;

// The three kinds split the ten links into 6, 2 and 2 without overlap, and listFirst gives them
// all.
TEST_F(AttributeLinkLists, EachKindInOrderNoOrder) {
    AttributeLink l;
    struct Case {
        ZQRC (AttributeLink::*first)(BusinessView*);
        Names expected;
    };
    const Case cases[] = {
        {&AttributeLink::listFirstWhere, {"w2", "w3", "w1", "j1", "lower", "quote"}},
        {&AttributeLink::listFirstSpecialJoin, {"s2", "s1"}},
        {&AttributeLink::listFirstHaving, {"h2", "h1"}},
    };
    for (const Case& c : cases) {
        // The call through the member pointer starts the listing, and its result goes to walk,
        // which collects the names up to the first nonzero result. That must be kNotFound. It also
        // closes the listing, so one more listNext gives kNoListing, not kNotFound again.
        const auto w = walk(l, (l.*c.first)(bv.get()));
        EXPECT_EQ(w.names, c.expected);
        EXPECT_EQ(w.end, qmd::kNotFound);
        EXPECT_EQ(l.listNext(), qmd::kNoListing);
    }
    const auto all = walk(l, l.listFirst(bv.get()));
    EXPECT_EQ(all.names.size(), ids.size());
}

// For S.T_1, w1 and s1 match by column and w2 by its expression. w3 names S.TX1, which the pattern
// S.T_1 would match too, and "lower" differs in case, so both stay out. h1 uses a column of the
// table but is a having link, which this listing leaves out.
TEST_F(AttributeLinkLists, ByTableMatchesColumnsAndTheExactNameOnly) {
    AttributeLink l;
    EXPECT_EQ(sorted(walk(l, l.listFirstBVDRWhere(bv.get(), &t1)).names),
              (Names{"s1", "w1", "w2"}));
    EXPECT_EQ(sorted(walk(l, l.listFirstBVDRWhere(bv.get(), &tx1)).names),
              (Names{"j1", "s2", "w3"}));
    // The apostrophe in the name must reach the comparison as data; put unescaped into a quoted
    // literal, it would end the literal early.
    EXPECT_EQ(walk(l, l.listFirstBVDRWhere(bv.get(), &quoted)).names, (Names{"quote"}));
}

TEST_F(AttributeLinkLists, ALoadedRowCarriesItsFieldsAndTexts) {
    AttributeLink l;
    // h2 comes first as its order number is 1. It has an expression and no column, while h1 after
    // it has a column and no expression, so a value carried over from the previous row would show.
    ASSERT_EQ(l.listFirstHaving(bv.get()), 0);
    EXPECT_EQ(l.getLinkType(), FREE_EXPRESSION_HAVING);
    EXPECT_EQ(l.getOrderNo(), 1);
    ZQRC rc;
    EXPECT_EQ(attrtest::text(l.getRowExpression(rc)), "count(S.TX1.C1) > 1");
    ASSERT_EQ(l.listNext(), 0);
    EXPECT_EQ(attrtest::text(l.getRowExpression(rc)),
              "");  // the next row's, not the previous one's
    Attribute* column = l.getAttribute1(rc);
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(attrtest::text(column->getDIRId().toString()), columns["S.T_1.C1"]);
}

TEST_F(AttributeLinkLists, NullArgumentsAndAStepWithoutLinks) {
    AttributeLink l;
    EXPECT_EQ(l.listFirst(nullptr), qmd::kNotStored);
    EXPECT_EQ(l.listFirstStarSchema(nullptr), qmd::kNotStored);
    EXPECT_EQ(l.listFirstBVDRWhere(bv.get(), nullptr), qmd::kNotStored);
    EXPECT_EQ(AttributeLink::removeAttLBVDR(nullptr, &t1, nullptr), qmd::kNotStored);
    writeStep("B000000002");
    auto empty = step("B000000002");
    // A first call that finds nothing leaves no listing open, so the listNext below gives
    // kNoListing. The result also carries the name of the method that was called.
    const ZQRC rc = l.listFirstWhere(empty.get());
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(attrtest::text(rc.GetMethodName()), "AttributeLink::listFirstWhere");
    EXPECT_EQ(l.listNext(), qmd::kNoListing);
}

// Unlike the listing by table, removal takes having links too, so h1 goes with w1, w2 and s1. The
// other six must keep their relation rows.
TEST_F(AttributeLinkLists, RemovalTakesExactlyTheTablesLinksWithTheirRowsAndTexts) {
    ASSERT_EQ(AttributeLink::removeAttLBVDR(bv.get(), &t1, nullptr), 0);
    for (const char* gone : {"w1", "w2", "s1", "h1"}) EXPECT_EQ(leftOf(ids[gone]), 0) << gone;
    for (const char* kept : {"w3", "j1", "s2", "h2", "lower", "quote"})
        EXPECT_EQ(rowsWith("relationship", "source_rztid", ids[kept]) > 0, true) << kept;
    // Every later read of the step's links works: no row points at a removed link.
    AttributeLink l;
    EXPECT_EQ(sorted(walk(l, l.listFirst(bv.get())).names),
              (Names{"h2", "j1", "lower", "quote", "s2", "w3"}));
    // Removing again is success, not kNotFound, and takes nothing from the six that remain.
    EXPECT_EQ(AttributeLink::removeAttLBVDR(bv.get(), &t1, nullptr), 0);  // nothing left to remove
    EXPECT_EQ(walk(l, l.listFirst(bv.get())).names.size(), 6u);
}

TEST_F(AttributeLinkLists, AStarSchemasLinksAndItsStep) {
    ASSERT_EQ(db.exec("INSERT INTO " + db.table("starschema") +
                      " (rztid, updated_by, update_ts, name, contact) VALUES"
                      " ('Q000000001', 'test', CURRENT_TIMESTAMP, 'star', 'someone')"),
              0);
    StarSchema star;
    DIRId starId = idOf("Q000000001");
    ASSERT_EQ(star.retrieveId(starId), 0);
    EXPECT_EQ(attrtest::text(star.getContact()), "someone");
    AttributeLink l;
    DIRId linkId = idOf(ids["s2"]);
    ASSERT_EQ(l.retrieveId(linkId), 0);
    // s2 already belongs to the step; adding it to the star schema gives it a second owner without
    // ending the first.
    ASSERT_EQ(star.addAttributeLink(&l), 0);
    // A separate object does the listing, so both owners are found from what was stored, not from
    // anything l still holds.
    AttributeLink listed;
    EXPECT_EQ(walk(listed, listed.listFirstStarSchema(&star)).names, (Names{"s2"}));
    ZQRC rc;
    StarSchema* owner = listed.getStarSchema(rc);
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(attrtest::text(owner->getName()), "star");
    BusinessView* owningStep = listed.getBusinessView(rc);
    ASSERT_NE(owningStep, nullptr);
    EXPECT_EQ(attrtest::text(owningStep->getDIRId().toString()), kStep);
}

}  // namespace
