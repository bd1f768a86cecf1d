// Merging an existing step with its new definition: refused outside
// development unless the step is republished (population type 12), and the
// objects the tag file brings again removed first.
#include <gtest/gtest.h>

#include "BVAlias.h"
#include "BusinessView.h"
#include "Euit_List.h"
#include "importtesting.h"
#include "tagcodes.h"

namespace {

using namespace importtest;

// Calls the index directly instead of importing a file, so what is seen is the merge alone, before
// any tag set could bring the alias or the cascade back.
class ImportMerge : public ImportTest {
protected:
    // A stored step with an alias and a cascade to a second step.
    void step(const char* name, BusinessView::statusEnum status) {
        // The second step is created first, since the cascade below needs a stored target.
        BusinessView next;
        ASSERT_EQ(next.setName(std::string(name) + " NEXT"), 0);
        next.setBVType(2);
        ASSERT_EQ(next.create(1), 0);
        BusinessView bv;
        ASSERT_EQ(bv.setName(name), 0);
        bv.setBVType(2);
        ASSERT_EQ(bv.create(1), 0);
        BVAlias alias;
        ASSERT_EQ(alias.setName(std::string(name) + " ALIAS"), 0);
        ASSERT_EQ(bv.createBVAlias(&alias), 0);
        ASSERT_EQ(bv.insertPostCascadeToBV(&next), 0);
        ASSERT_EQ(bv.setStatus(status), 0);
        ASSERT_EQ(bv.update(), 0);
        ASSERT_EQ(db.connection().commit(), 0);
    }
    // Counts over the whole database. That is enough here because each test stores one step with
    // one alias and one cascade.
    long long owned(const char* relation) {
        return number("SELECT count(*) FROM " + table("relationship") + " WHERE relation_name = '" + relation + "'");
    }
    // The last argument 1 asks for the step as an object tag set does, which starts the merge; 0
    // would be a mere reference.
    DIRBase* merge(const char* name) {
        Euit_ParmList keys;
        keys.insertElem("NAME", ZQSTRING(name));
        return Euit_List::instance().get(DIRBase::BusinessViewType, keys, 1);
    }
};

// A refusal is thrown as a ZQRC, so reaching the line after the call counts as a failure.
TEST_F(ImportMerge, AStepInTestIsNotImportedAgain) {
    step("TESTED", BusinessView::Test);
    try {
        merge("TESTED");
        ADD_FAILURE();
    } catch (const ZQRC& rc) {
        EXPECT_EQ(rc, tagcode::kStepNotChangeable);
        EXPECT_EQ(std::string(rc.GetMethodName().toAscii()), "Euit_List::get");
        EXPECT_EQ(std::string(rc.token(0).toAscii()), "TESTED");
    }
    // The alias is still there: the refusal has to come before anything is removed.
    EXPECT_EQ(owned("BV_TO_BVAlias"), 1);
}

TEST_F(ImportMerge, AStepInDevelopmentLosesWhatTheFileBringsAgain) {
    step("DEV", BusinessView::Development);
    // Both rows are confirmed first, so that the zeros at the end can only come from the merge.
    ASSERT_EQ(owned("BV_TO_BVAlias"), 1);
    ASSERT_EQ(owned("BV_POSTCASCADE_TO_BV"), 1);
    DIRBase* merged = merge("DEV");
    ASSERT_NE(merged, nullptr);
    Euit_ParmList keys;
    keys.insertElem("NAME", "DEV");
    EXPECT_EQ(Euit_List::instance().getState(DIRBase::BusinessViewType, keys), Euit_List::Existing);
    EXPECT_EQ(owned("BV_TO_BVAlias"), 0);
    // The alias itself must go and not just its relation, or its row would stay without an owner.
    EXPECT_EQ(number("SELECT count(*) FROM " + table("bvalias")), 0);
    EXPECT_EQ(owned("BV_POSTCASCADE_TO_BV"), 0);
}

TEST_F(ImportMerge, ARepublishedStepGoesBackToDevelopmentAndIsMerged) {
    step("REPUB", BusinessView::Production);
    // The population type is set straight in the table. The status stays Production, so this value
    // is all that sets the step apart from one that is refused.
    ASSERT_EQ(db.exec("UPDATE " + db.table("businessview") + " SET populationType = 12 WHERE name = 'REPUB'"), 0);
    auto* merged = static_cast<BusinessView*>(merge("REPUB"));
    ASSERT_NE(merged, nullptr);
    // The returned object must already carry the new status.
    EXPECT_TRUE(merged->isInDevelopment());
    EXPECT_EQ(owned("BV_TO_BVAlias"), 0);
}

}  // namespace
