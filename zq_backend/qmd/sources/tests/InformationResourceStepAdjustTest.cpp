// A change of host carried on to the steps: those in test or production
// that read from the definition or write to its tables compute their atomic
// flags again; a rename or a change of database name alone adjusts none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drtesting.h"

namespace {

using drtest::DRDatabase;
using drtest::idOf;
using drtest::text;

class InformationResourceStepAdjust : public DRDatabase {
protected:
    void SetUp() override {
        DRDatabase::SetUp();
        changed = placed("CHANGED", 0, "H1", "DB");
        other = placed("OTHER", 1, "H1", "DB");
        makeTable(*changed, read, "S.READ");
        makeTable(*changed, written, "S.WRITTEN");
        // Readers take CHANGED as source and OTHER as target; writers the other way round.
        const struct {
            const char* name;
            BusinessView::statusEnum status;
            bool reads;
        } made[] = {
            {"step 1", BusinessView::Development, true}, {"step 2", BusinessView::Test, true},
            {"step 3", BusinessView::Production, true},  {"step 4", BusinessView::Development, false},
            {"step 5", BusinessView::Production, false},
        };
        for (const auto& m : made) {
            auto step = std::make_unique<BusinessView>();
            ASSERT_EQ(step->setName(m.name), 0);
            ASSERT_EQ(step->setStatus(m.status), 0);
            step->setBVType(2);
            ASSERT_EQ(step->create(1), 0);
            const std::string id = idOf(*step);
            relate(m.reads ? "BV_TO_Input_DR" : "BV_TO_Output_DR", id, idOf(m.reads ? read : written));
            relate("BV_TO_SourceIR", id, idOf(m.reads ? *changed : *other));
            relate("BV_TO_TargetIR", id, idOf(m.reads ? *other : *changed));
            steps.push_back(id);
        }
        ASSERT_EQ(db.exec("UPDATE " + db.table("businessview") + " SET atomic_flag = 0"), 0);
    }
    // The atomic flags of steps 1 to 5, as one text.
    std::string flags() {
        std::string out;
        for (const std::string& id : steps)
            out += std::to_string(db.number("SELECT atomic_flag FROM " + db.table("businessview") +
                                            " WHERE rztid = '" + ZQSTRING(id) + "'"));
        return out;
    }
    std::vector<std::string> steps;
    std::unique_ptr<InformationResource> changed, other;
    DataResource read, written;
};

TEST_F(InformationResourceStepAdjust, ANewHostAdjustsTheStepsInTestOrProductionOnly) {
    ASSERT_EQ(changed->setHostName("H2"), 0);
    ASSERT_EQ(changed->update(), 0);
    EXPECT_EQ(flags(), "01101") << "readers 2 and 3, writer 5: source and target now on two hosts";
    EXPECT_EQ(changed->isHostNameChanged(), 0);
    // Back on one host: the flags follow again.
    ASSERT_EQ(changed->setHostName("H1"), 0);
    ASSERT_EQ(changed->update(), 0);
    EXPECT_EQ(flags(), "00000");
}

TEST_F(InformationResourceStepAdjust, ARenameOrANewDatabaseNameAdjustsNoStep) {
    ASSERT_EQ(changed->setName("RENAMED"), 0);
    ASSERT_EQ(changed->setDbName("DBB"), 0);
    ASSERT_EQ(changed->update(), 0);
    EXPECT_EQ(flags(), "00000");
}

TEST_F(InformationResourceStepAdjust, TheStepListsOfADefinition) {
    BusinessView step;
    DIRId changedId = changed->getDIRId();
    std::string seen;
    ZQRC rc;
    for (rc = step.listFirstSourceIR(changedId); rc == 0; rc = step.listNext()) seen += text(step.getName()) + ";";
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(seen, "step 1;step 2;step 3;");
    seen.clear();
    for (rc = step.listFirstTargetIR(changed.get()); rc == 0; rc = step.listNext()) seen += text(step.getName()) + ";";
    EXPECT_EQ(seen, "step 4;step 5;");
    rc = step.listFirstTargetIR(nullptr);
    EXPECT_EQ(rc, qmd::kNoDefinitionToList);
    EXPECT_EQ(text(rc.GetMethodName()), "BusinessView::listFirstTargetIR");
}

}  // namespace
