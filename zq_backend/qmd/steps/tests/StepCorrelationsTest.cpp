// A step's correlations: the multiple-link flag that follows them, and
// their removal with the step's deletion.
#include <gtest/gtest.h>

#include "copytesting.h"

namespace {

using steptest::idFrom;
using steptest::idOf;
using steptest::text;

// Runs against a control database in which the step bv reads two tables, t1 and t2, and checks
// what the correlations given to it do. The flag tests add aliases with correlate, have
// adjustMultiDRLink recompute the flag, and compare the stored column with the value held by the
// object. The deletion tests go by id instead: they count the rows that still name a correlation
// after destroyCorrelations or BusinessView::destroyId. A second step called "other" shows that
// neither the count nor the deletion reaches beyond one step.
class StepCorrelations : public steptest::StepCopyDatabase {
protected:
    void SetUp() override {
        StepCopyDatabase::SetUp();
        ir = warehouse("src", "SRCDB", "host");
        t1 = table(*ir, "S.T1");
        t2 = table(*ir, "S.T2");
        bv = step("reader");
        source(*bv, *t1);
        source(*bv, *t2);
    }
    std::string flagInRow(const BusinessView& step) { return stepColumn(step, "multiDRLinkFlag"); }

    std::unique_ptr<InformationResource> ir;
    std::unique_ptr<DataResource> t1, t2;
    std::unique_ptr<BusinessView> bv;
};

TEST_F(StepCorrelations, OneTableUnderTwoCorrelationsSetsTheFlagUntilOneIsDeleted) {
    correlate(*bv, *t1, "A");
    correlate(*bv, *t2, "X");
    ASSERT_EQ(bv->adjustMultiDRLink(), 0);
    EXPECT_EQ(flagInRow(*bv), "0") << "two correlations on two tables";
    EXPECT_EQ(bv->getMultiDRLinkFlag(), 0);

    // t1 now has the aliases A and B, and that alone sets the flag; X on t2 adds nothing, as the
    // result of 0 with A and X has just shown.
    const std::string second = correlate(*bv, *t1, "B");
    ASSERT_EQ(bv->adjustMultiDRLink(), 0);
    EXPECT_EQ(flagInRow(*bv), "1");
    EXPECT_EQ(bv->getMultiDRLinkFlag(), 1);

    // The correlation's deletion recomputes the flag through a step of its own.
    DIRId doomed = idFrom(second);
    // Only the id is passed, so the object bv does not take part. The row is therefore compared
    // straight away, and the object's own flag only after bv has recomputed it.
    ASSERT_EQ(DRCorrelation::destroyId(doomed, 1), 0);
    EXPECT_EQ(flagInRow(*bv), "0");
    ASSERT_EQ(bv->adjustMultiDRLink(), 0);
    EXPECT_EQ(bv->getMultiDRLinkFlag(), 0);
}

TEST_F(StepCorrelations, OnlyTheStepsOwnCorrelationsOfItsOwnSourcesCount) {
    auto other = step("other");
    source(*other, *t1);
    correlate(*bv, *t1, "A");
    correlate(*other, *t1, "B");  // another step's alias of the same table
    // Together the steps have two aliases on t1 but each has just one, so counting by table alone
    // would set both flags.
    ASSERT_EQ(bv->adjustMultiDRLink(), 0);
    ASSERT_EQ(other->adjustMultiDRLink(), 0);
    EXPECT_EQ(flagInRow(*bv), "0");
    EXPECT_EQ(flagInRow(*other), "0");

    // Two aliases of a table that the step does not read as a source.
    auto hidden = table(*ir, "S.HIDDEN");
    correlate(*bv, *hidden, "H1");
    correlate(*bv, *hidden, "H2");
    ASSERT_EQ(bv->adjustMultiDRLink(), 0);
    EXPECT_EQ(flagInRow(*bv), "0");
}

TEST_F(StepCorrelations, TheFlagOfAStepNeverStoredIsAFailure) {
    BusinessView unstored;
    ASSERT_EQ(unstored.setName("nowhere"), 0);
    const ZQRC rc = unstored.adjustMultiDRLink();
    EXPECT_NE(rc, 0);
    // 100 is SQL's code for no row found, which tells the missing row from other database errors.
    EXPECT_EQ(rc.GetSecondaryCode(), 100) << "its row was not there to update";
}

TEST_F(StepCorrelations, DestroyingRemovesTheStepsCorrelationsAndTheirRowsOnly) {
    auto other = step("other");
    source(*other, *t1);
    const std::string a = correlate(*bv, *t1, "A");
    const std::string b = correlate(*bv, *t2, "B");
    // K is on t1 as well, so a removal that went by table instead of by step would take it too.
    const std::string kept = correlate(*other, *t1, "K");
    relate("MAP_TO_Correlation", "M000000001", a);
    relate("MAP_TO_Correlation", "M000000002", kept);
    // The description hangs on the correlation's id in a table of texts, not in a relationship
    // row, so rowsNaming does not stand in for the separate check on it below.
    exec("INSERT INTO " + text(db.table("rztstrings")) + " (name, rztid, seqno, text) VALUES "
         "('DRCorrelationDesc', '" + a + "', 1, 'about A')");

    ASSERT_EQ(bv->destroyCorrelations(), 0);
    for (const std::string& gone : {a, b}) {
        EXPECT_EQ(count("correlation", "WHERE rztid = '" + gone + "'"), 0);
        EXPECT_EQ(rowsNaming(gone), 0) << "DR_TO_, MAP_TO_ and BV_TO_Correlation rows";
    }
    EXPECT_EQ(count("rztstrings", "WHERE rztid = '" + a + "'"), 0);
    EXPECT_EQ(count("correlation", "WHERE rztid = '" + kept + "'"), 1);
    EXPECT_EQ(rowsNaming(kept), 3) << "the other step's, its table's and its map's rows";
    ZQRC rc;
    // The list reached through the step object must be empty too, not just the tables.
    EXPECT_EQ(bv->getCorrelationList()->entries(rc), 0);

    // Nothing left to delete is no failure.
    EXPECT_EQ(bv->destroyCorrelations(), 0);
}

TEST_F(StepCorrelations, AStepWhoseCorrelationRowsAreGoneCanStillBeDeleted) {
    const std::string a = correlate(*bv, *t1, "A");
    // Only the correlation table is emptied by this statement, so the step's deletion meets links
    // to a correlation that no longer exists and still has to clear them.
    exec("DELETE FROM " + text(db.table("correlation")));
    DIRId step = bv->getDIRId();
    ASSERT_EQ(BusinessView::destroyId(step, 1), 0);
    EXPECT_EQ(rowsNaming(a), 0);
    EXPECT_EQ(count("businessview", "WHERE rztid = '" + idOf(*bv) + "'"), 0);
}

}  // namespace
