// The table's correlation names in steps: reading, listing, adding,
// renaming and deleting them.
#include <gtest/gtest.h>

#include <string>

#include "BusinessView.h"
#include "drtesting.h"

namespace {

using drtest::DRDatabase;
using drtest::text;

class DataResourceCorrelations : public DRDatabase {
protected:
    void SetUp() override {
        DRDatabase::SetUp();
        source = owner("SRC", IR_DBTYPE_KVT_FAMILY);
        makeTable(*source, dr, "S.T");
        writeStep("B000000001", "Development");
        writeStep("B000000002", "Development");
        ASSERT_EQ(step1.retrieveId(stepId1), 0);
        ASSERT_EQ(step2.retrieveId(stepId2), 0);
        relate("BV_TO_Input_DR", "B000000001", text(dr.getDIRId().toString()));
    }
    long long rows(const char* relation) {
        return db.number("SELECT count(*) FROM " + db.table("relationship") + " WHERE relation_name = '" +
                         relation + "'");
    }
    long long aliases() { return db.number("SELECT count(*) FROM " + db.table("correlation")); }

    std::unique_ptr<InformationResource> source;
    DataResource dr;
    DIRId stepId1{ZQSTRING("B000000001")}, stepId2{ZQSTRING("B000000002")};
    BusinessView step1, step2;
};

TEST_F(DataResourceCorrelations, AnUnstoredTableRefusesGettersAndSetters) {
    DataResource loose;
    ASSERT_EQ(loose.setName("S.LOOSE"), 0);
    ZQRC rc;
    EXPECT_EQ(text(loose.getCorrelationName(&step1, rc)), "");
    EXPECT_EQ(rc, qmd::kNotStored);
    EXPECT_EQ(text(rc.token(1)), "LOOSE");
    ZQLIST<ZQSTRING> names;
    ZQLIST<DIRId> ids;
    EXPECT_EQ(loose.getCorrelationNamesList(&step1, &names, &ids), qmd::kNotStored);
    EXPECT_EQ(loose.setCorrelationName(&step1, "A"), qmd::kNotStored);
    DIRId none;
    EXPECT_EQ(loose.setCorrelationName(&step1, "A", none), qmd::kNotStored);
}

TEST_F(DataResourceCorrelations, NoAliasInTheStepIsAnEmptyNameAndSuccess) {
    ZQRC rc = qmd::kNotFound;
    EXPECT_EQ(text(dr.getCorrelationName(&step1, rc)), "");
    EXPECT_EQ(rc, 0);
    ZQLIST<ZQSTRING> names;
    ZQLIST<DIRId> ids;
    EXPECT_EQ(dr.getCorrelationNamesList(&step1, &names, &ids), 0);
    EXPECT_EQ(names.entries(), 0u);
    EXPECT_EQ(dr.destroyCorrelations(&step1), 0);
}

TEST_F(DataResourceCorrelations, TwoAliasesListInParallelAndMarkTheStep) {
    ASSERT_EQ(dr.setCorrelationName(&step1, "A"), 0);
    ASSERT_EQ(step1.retrieveId(stepId1), 0);
    EXPECT_EQ(step1.getMultiDRLinkFlag(), 0);
    ASSERT_EQ(dr.setCorrelationName(&step1, "B"), 0);
    ASSERT_EQ(step1.retrieveId(stepId1), 0);
    EXPECT_EQ(step1.getMultiDRLinkFlag(), 1);
    ZQLIST<ZQSTRING> names;
    ZQLIST<DIRId> ids;
    ASSERT_EQ(dr.getCorrelationNamesList(&step1, &names, &ids), 0);
    ASSERT_EQ(names.entries(), 2u);
    ASSERT_EQ(ids.entries(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const std::string name = text(names[i]);
        EXPECT_EQ(db.number("SELECT count(*) FROM " + db.table("correlation") + " WHERE rztid = '" +
                            ids[i].toString() + "' AND correlationname = '" + ZQSTRING(name) + "'"),
                  1)
            << name;
    }
    ZQRC rc;
    const std::string first = text(dr.getCorrelationName(&step1, rc));
    EXPECT_TRUE(first == "A" || first == "B") << first;
    EXPECT_EQ(rc, 0);
}

TEST_F(DataResourceCorrelations, TheIdFormAddsWithAnUnsetIdAndRenamesWithASetOne) {
    for (const char* unset : {"XXXXXXXXXX", "0000000000"}) {
        DIRId id{ZQSTRING(unset)};
        ASSERT_EQ(dr.setCorrelationName(&step1, unset, id), 0);
        EXPECT_NE(text(id.toString()), unset) << "the new id comes back";
    }
    EXPECT_EQ(aliases(), 2);
    DIRId added{ZQSTRING("XXXXXXXXXX")};
    ASSERT_EQ(dr.setCorrelationName(&step2, "OLD", added), 0);
    DIRId kept = added;
    ASSERT_EQ(dr.setCorrelationName(&step2, "NEW", added), 0);
    EXPECT_EQ(text(added.toString()), text(kept.toString()));
    ZQRC rc;
    EXPECT_EQ(text(dr.getCorrelationName(&step2, rc)), "NEW");
    EXPECT_EQ(aliases(), 3);
    DIRId unknown{ZQSTRING("Z000000099")};
    EXPECT_EQ(dr.setCorrelationName(&step2, "X", unknown), qmd::kNotFound);
    EXPECT_EQ(dr.setCorrelationName(&step2, std::string(129, 'N').c_str()), qmd::kTooLong);
    EXPECT_EQ(aliases(), 3) << "nothing inserted for a name too long";
}

TEST_F(DataResourceCorrelations, DestroyingTheStepsAliasesKeepsThoseOfOtherSteps) {
    ASSERT_EQ(dr.setCorrelationName(&step1, "A"), 0);
    ASSERT_EQ(dr.setCorrelationName(&step1, "B"), 0);
    ASSERT_EQ(dr.setCorrelationName(&step2, "C"), 0);
    ASSERT_EQ(dr.destroyCorrelations(&step1), 0);
    EXPECT_EQ(aliases(), 1);
    EXPECT_EQ(rows("BV_TO_Correlation"), 1);
    EXPECT_EQ(rows("DR_TO_Correlation"), 1);
    ZQRC rc;
    EXPECT_EQ(text(dr.getCorrelationName(&step2, rc)), "C");
}

}  // namespace
