// The key flags of a table's writing step in Test are stored through the
// step's own update: an object of the step read before the flag changed is
// refused (3119) rather than writing the flag back, and a stale step object
// held by the table refuses the key itself.
#include <gtest/gtest.h>

#include "ForeignKey.h"
#include "PrimaryKey.h"
#include "drtesting.h"

namespace {

using drtest::DRDatabase;
using drtest::text;

constexpr const char* kStep = "B000000001";

class MetadataMendsKeyFlag : public DRDatabase {
protected:
    void SetUp() override {
        DRDatabase::SetUp();
        ir = owner("TGT", IR_DBTYPE_KVT_FAMILY, 1, IR_SDBTYPE_KVTFAMILY);
        makeTable(*ir, dr, "S.T");
        writeStep(kStep, "Test", earlier());
        relate("BV_TO_Output_DR", kStep, text(dr.getDIRId().toString()));
        ASSERT_EQ(key.setName("K"), 0);
    }
    // A minute ago: an update now gives the row another stamp.
    static TimeStamp earlier() {
        TimeStamp t;
        EXPECT_EQ(t.incr_seconds(-60), 0);
        return t;
    }
    std::unique_ptr<BusinessView> readStep() {
        auto bv = std::make_unique<BusinessView>();
        DIRId id{ZQSTRING(kStep)};
        EXPECT_EQ(bv->retrieveId(id), 0);
        return bv;
    }
    long long stepFlag(const char* flag) {
        return db.number(ZQSTRING("SELECT ") + flag + " FROM " + db.table("businessview") + " WHERE rztid = '" +
                         kStep + "'");
    }

    std::unique_ptr<InformationResource> ir;
    DataResource dr;
    PrimaryKey key;
};

TEST_F(MetadataMendsKeyFlag, AStepReadBeforeTheFlagCannotWriteItBack) {
    auto before = readStep();
    ASSERT_EQ(dr.createPrimaryKey(&key), 0);
    EXPECT_EQ(stepFlag("PrimaryKeyNew"), 1);
    ZQRC rc;
    EXPECT_EQ(dr.getBusinessViewOutput(rc)->getPrimaryKeyNew(), 1) << "the table's step object holds it too";
    EXPECT_EQ(before->update(), qmd::kChangedSinceRead);
    EXPECT_EQ(stepFlag("PrimaryKeyNew"), 1);

    // Cleared the same way, by a table object read afresh.
    ASSERT_EQ(db.exec("UPDATE " + db.table("businessview") + " SET ForeignKeyNew = 1"), 0);
    stampStep(kStep, earlier());
    auto stale = readStep();
    DataResource again;
    ASSERT_EQ(ir->retrieveDataResource("S.T", &again), 0);
    ForeignKey foreign;
    ASSERT_EQ(foreign.setName("F"), 0);
    ASSERT_EQ(again.createForeignKey(&foreign, &key), 0);
    ASSERT_EQ(again.destroyForeignKey(&foreign), 0);
    EXPECT_EQ(stepFlag("ForeignKeyNew"), 0);
    ASSERT_EQ(again.destroyPrimaryKey(), 0);
    EXPECT_EQ(stepFlag("PrimaryKeyNew"), 0);
    EXPECT_EQ(stale->update(), qmd::kChangedSinceRead);
    EXPECT_EQ(stepFlag("ForeignKeyNew") + stepFlag("PrimaryKeyNew"), 0);
}

TEST_F(MetadataMendsKeyFlag, AStaleStepOfTheTableRefusesTheKey) {
    ZQRC rc;
    ASSERT_NE(dr.getBusinessViewOutput(rc), nullptr);  // the table holds the step as read now
    auto other = readStep();
    ASSERT_EQ(other->setShortDescription("changed elsewhere"), 0);
    ASSERT_EQ(other->update(), 0);
    EXPECT_EQ(dr.createPrimaryKey(&key), qmd::kChangedSinceRead);
    EXPECT_FALSE(key.isStored()) << "no key without its flag";
    EXPECT_EQ(stepFlag("PrimaryKeyNew"), 0);
}

}  // namespace
