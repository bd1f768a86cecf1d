// The keys of a table: stored and linked, deleted with their links, and the
// key flags of the writing step that only a step in Test gets.
#include <gtest/gtest.h>

#include "ForeignKey.h"
#include "PrimaryKey.h"
#include "drtesting.h"

namespace {

using drtest::DRDatabase;
using drtest::text;

// Works on one table of a target and reads links and step flags straight from the metadata tables,
// so that the effect of the key methods is seen in the store. The test calls table() itself,
// because the state of the writing step differs from test to test.
class DataResourceKeys : public DRDatabase {
protected:
    void table(const char* stepStatus) {
        ir = owner("TGT", IR_DBTYPE_KVT_FAMILY, 1, IR_SDBTYPE_KVTFAMILY);
        makeTable(*ir, dr, "S.T");
        // A null state leaves the table without a writing step, which suffices for tests that look
        // at return codes.
        if (!stepStatus) return;
        writeStep("B000000001", stepStatus);
        relate("BV_TO_Output_DR", "B000000001", text(dr.getDIRId().toString()));
    }
    // Returns the number as text so that it can be compared with the "0" and "1" of the test
    // parameters.
    std::string stepFlag(const char* flag) {
        return std::to_string(db.number(ZQSTRING("SELECT ") + flag + " FROM " + db.table("businessview") +
                                        " WHERE rztid = 'B000000001'"));
    }
    long long links(const char* relation) {
        return db.number("SELECT count(*) FROM " + db.table("relationship") + " WHERE relation_name = '" + relation +
                         "' AND source_rztid = '" + dr.getDIRId().toString() + "'");
    }

    std::unique_ptr<InformationResource> ir;
    DataResource dr;
};

// The order of the checks matters: a null key on an unstored table gives kNotStored, and only a
// stored table gets as far as kNullObject. Token 1 then tells which kind of key was missing.
TEST_F(DataResourceKeys, RefusedWhileNotStoredThenForANullKey) {
    DataResource unstored;
    ASSERT_EQ(unstored.setName("S.T"), 0);
    ZQRC rc = unstored.createPrimaryKey(nullptr);
    EXPECT_EQ(rc, qmd::kNotStored);
    EXPECT_EQ(text(rc.GetMethodName()), "DataResource::createPrimaryKey");
    EXPECT_EQ(unstored.destroyPrimaryKey(), qmd::kNotStored);
    table(nullptr);
    rc = dr.createPrimaryKey(nullptr);
    EXPECT_EQ(rc, qmd::kNullObject);
    EXPECT_EQ(text(rc.token(1)), "PrimaryKey");
    EXPECT_EQ(text(dr.createForeignKey(nullptr, nullptr).token(1)), "ForeignKey");
    EXPECT_EQ(dr.destroyPrimaryKey(), 0) << "no key: nothing to do";
}

// flagWhileKeyed is the PrimaryKeyNew value expected between creating and deleting the key; after
// the delete it is 0 for each state.
struct FlagCase {
    const char* status;
    const char* flagWhileKeyed;
};

class DataResourceKeysByStep : public DataResourceKeys, public testing::WithParamInterface<FlagCase> {};

TEST_P(DataResourceKeysByStep, OnlyAStepInTestGetsThePrimaryKeyFlag) {
    table(GetParam().status);
    PrimaryKey key;
    ASSERT_EQ(key.setName("K"), 0);
    ASSERT_EQ(dr.createPrimaryKey(&key), 0);
    EXPECT_TRUE(key.isStored());
    // The test gave the key only its own name, so the table name S.T must have been filled in by
    // createPrimaryKey.
    EXPECT_EQ(text(key.getDRName()), "S.T");
    EXPECT_EQ(links("DR_TO_PrimaryKey_Rel"), 1);
    EXPECT_EQ(stepFlag("PrimaryKeyNew"), GetParam().flagWhileKeyed);

    PrimaryKey refers;
    ASSERT_EQ(refers.setName("P"), 0);
    ForeignKey foreign;
    ASSERT_EQ(foreign.setName("F"), 0);
    ASSERT_EQ(dr.createForeignKey(&foreign, &key), 0);
    EXPECT_EQ(links("DR_TO_ForeignKey_Rel"), 1);
    EXPECT_EQ(stepFlag("ForeignKeyNew"), "0") << "a new foreign key leaves the step alone";
    // The foreign key goes before the primary key it refers to; the count of the key table further
    // down then expects that nothing is left of either.
    ASSERT_EQ(dr.destroyForeignKey(&foreign), 0);
    EXPECT_EQ(links("DR_TO_ForeignKey_Rel"), 0);

    ASSERT_EQ(dr.destroyPrimaryKey(), 0);
    EXPECT_EQ(links("DR_TO_PrimaryKey_Rel"), 0);
    EXPECT_EQ(db.number("SELECT count(*) FROM " + db.table("key")), 0);
    EXPECT_EQ(stepFlag("PrimaryKeyNew"), "0");
}

INSTANTIATE_TEST_SUITE_P(ByStatus, DataResourceKeysByStep,
                         testing::Values(FlagCase{"Test", "1"}, FlagCase{"Development", "0"},
                                         FlagCase{"Production", "0"}));

// The foreign-key flag is cleared only once no foreign key waits for an ALTER.
TEST_F(DataResourceKeys, TheForeignKeyFlagStaysWhileAKeyAwaitsItsAlter) {
    table("Test");
    // Set by hand, since creating a foreign key leaves this flag at 0. No WHERE is needed with a
    // single step stored.
    ASSERT_EQ(db.exec("UPDATE " + db.table("businessview") + " SET ForeignKeyNew = 1"), 0);
    PrimaryKey key;
    ASSERT_EQ(key.setName("K"), 0);
    ASSERT_EQ(dr.createPrimaryKey(&key), 0);
    ForeignKey waiting, gone;
    ASSERT_EQ(waiting.setName("W"), 0);
    ASSERT_EQ(gone.setName("G"), 0);
    ASSERT_EQ(dr.createForeignKey(&waiting, &key), 0);
    ASSERT_EQ(dr.createForeignKey(&gone, &key), 0);
    ASSERT_EQ(db.exec("UPDATE " + db.table("key") + " SET needsAlter = 1 WHERE rztid = '" +
                      waiting.getDIRId().toString() + "'"),
              0);
    // Of the two keys, the one marked needsAlter remains, so the flag must stay 1. It drops to 0
    // when that key is deleted as well.
    ASSERT_EQ(dr.destroyForeignKey(&gone), 0);
    EXPECT_EQ(stepFlag("ForeignKeyNew"), "1");
    ASSERT_EQ(dr.destroyForeignKey(&waiting), 0);
    EXPECT_EQ(stepFlag("ForeignKeyNew"), "0");
}

}  // namespace
