// Correlations of tables within a step on a control database: the calling
// order of a new alias with the step's multiple-link flag, the retrieves
// and listings, and removal.
#include <gtest/gtest.h>

#include "BusinessView.h"
#include "linktesting.h"

namespace {

using attrtest::text;
using linktest::kStep;
using linktest::LinkDatabase;

class DRCorrelationStore : public LinkDatabase {
protected:
    void SetUp() override {
        LinkDatabase::SetUp();
        inputTable(t1, "S.T_1");
        inputTable(tx1, "S.TX1");
        bv = step(kStep);
    }

    // A new alias of the table in the step, in the order the tables make one.
    std::string alias(DataResource& dr, const char* correlation) {
        DRCorrelation c;
        EXPECT_EQ(c.setCorrelationName(correlation), 0);
        EXPECT_EQ(c.create(1), 0);
        EXPECT_EQ(c.setDataResourceRel(&dr), 0);
        EXPECT_EQ(c.setBusinessViewRel(bv.get()), 0);
        EXPECT_EQ(bv->adjustMultiDRLink(), 0);
        return text(c.getDIRId().toString());
    }

    long long flagInRow() {
        return db.number("SELECT multiDRLinkFlag FROM " + db.table("businessview") +
                         " WHERE rztid = '" + kStep + "'");
    }

    std::vector<std::string> names(DRCorrelation& c, ZQRC first) {
        std::vector<std::string> found;
        for (ZQRC rc = first; rc == 0; rc = c.listNext())
            found.push_back(text(c.getCorrelationName()));
        std::sort(found.begin(), found.end());
        return found;
    }

    DataResource t1, tx1;
    std::unique_ptr<BusinessView> bv;
};

TEST_F(DRCorrelationStore, TwoAliasesOfOneTableSetTheFlagAndDestroyIdClearsIt) {
    alias(t1, "A");
    alias(tx1, "X");
    EXPECT_EQ(flagInRow(), 0);
    const std::string second = alias(t1, "B");
    EXPECT_EQ(flagInRow(), 1);
    EXPECT_EQ(bv->getMultiDRLinkFlag(), 1);
    DIRId doomed = idOf(second);
    ASSERT_EQ(DRCorrelation::destroyId(doomed, 1), 0);
    EXPECT_EQ(flagInRow(), 0);
    EXPECT_EQ(
        rowsWith("relationship", "target_rztid", second) + rowsWith("correlation", "rztid", second),
        0);
    EXPECT_EQ(DRCorrelation::destroyId(doomed, 1), qmd::kNotFound);
}

TEST_F(DRCorrelationStore, RetrievesAndListingsByStepTableAndMap) {
    const std::string a = alias(t1, "A");
    alias(t1, "B");
    alias(tx1, "X");
    DRCorrelation c;
    EXPECT_EQ(names(c, c.listFirstByBV(bv.get())), (std::vector<std::string>{"A", "B", "X"}));
    EXPECT_EQ(names(c, c.listFirstByBVDR(bv.get(), &t1)), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(c.listNext(), qmd::kNoListing);
    DRCorrelation one;
    ASSERT_EQ(one.retrieveByDRBV(bv.get(), &tx1), 0);
    EXPECT_EQ(text(one.getCorrelationName()), "X");
    EXPECT_EQ(one.isStored(), 1);
    writeMap("M000000001", kStep, 1, "Attribute", "A");
    relate("MAP_TO_Correlation", "M000000001", a);
    Map map;
    DIRId mapId = idOf("M000000001");
    ASSERT_EQ(map.retrieveId(mapId), 0);
    ASSERT_EQ(one.retrieveByMap(&map), 0);
    EXPECT_EQ(text(one.getCorrelationName()), "A");
    ZQRC rc;
    BusinessView* owner = one.getBusinessViewList()->getFirst(rc);
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(text(owner->getDIRId().toString()), kStep);
}

TEST_F(DRCorrelationStore, NullArgumentsAnswer3104) {
    DRCorrelation c;
    EXPECT_EQ(c.retrieveByDRBV(nullptr, &t1), qmd::kNotStored);
    EXPECT_EQ(c.retrieveByDRBV(bv.get(), nullptr), qmd::kNotStored);
    EXPECT_EQ(c.retrieveByMap(nullptr), qmd::kNotStored);
    EXPECT_EQ(c.listFirstByBV(nullptr), qmd::kNotStored);
    EXPECT_EQ(c.listFirstByBVDR(bv.get(), nullptr), qmd::kNotStored);
    EXPECT_EQ(c.setBusinessViewRel(nullptr), qmd::kNotStored);  // not stored comes first
    ASSERT_EQ(c.create(1), 0);
    EXPECT_EQ(c.setBusinessViewRel(nullptr), qmd::kNullObject);
    EXPECT_EQ(c.listFirstByBV(bv.get()), qmd::kNotFound);
    EXPECT_EQ(c.listNext(), qmd::kNoListing);
}

TEST_F(DRCorrelationStore, ANullNameLoadsAsANewCorrelationsEmptyName) {
    const std::string a = alias(t1, "A");
    ASSERT_EQ(db.exec("INSERT INTO " + db.table("correlation") +
                      " (rztid, updated_by, update_ts, name) VALUES"
                      " ('C000000099', 'test', CURRENT_TIMESTAMP, '')"),
              0);
    DRCorrelation c;
    DIRId named = idOf(a), unnamed = idOf("C000000099");
    ASSERT_EQ(c.retrieveId(named), 0);
    ASSERT_EQ(c.retrieveId(unnamed), 0);
    EXPECT_EQ(text(c.getCorrelationName()), "");
}

TEST_F(DRCorrelationStore, CreateMarksStoredOnlyOnSuccess) {
    DRCorrelation c;
    c.setLongDescription(ZQSTRING(std::string(DIRString::kMaxBytes + 1, 'x')));
    EXPECT_EQ(c.create(1), qmd::kTooLong);
    EXPECT_EQ(c.isStored(), 0);
    EXPECT_EQ(c.update(), qmd::kNotStored);
}

TEST_F(DRCorrelationStore, NameLimitAndRename) {
    DRCorrelation c;
    EXPECT_EQ(c.setCorrelationName(ZQSTRING(std::string(128, 'n'))), 0);
    EXPECT_EQ(c.setCorrelationName(ZQSTRING(std::string(129, 'n'))), qmd::kTooLong);
    EXPECT_EQ(c.getCorrelationName().size(), 128u);
    const std::string id = alias(t1, "A");
    DRCorrelation renamed;
    DIRId wanted = idOf(id);
    ASSERT_EQ(renamed.retrieveId(wanted), 0);
    ASSERT_EQ(renamed.setCorrelationName("Z"), 0);
    renamed.setLongDescription("kept for the id");
    ASSERT_EQ(renamed.update(), 0);
    DRCorrelation back;
    ASSERT_EQ(back.retrieveId(wanted), 0);
    EXPECT_EQ(text(back.getCorrelationName()), "Z");
    // destroyId takes the long description with the row.
    ASSERT_EQ(DRCorrelation::destroyId(wanted, 1), 0);
    EXPECT_EQ(rowsWith("rztstrings", "rztid", id), 0);
}

}  // namespace
