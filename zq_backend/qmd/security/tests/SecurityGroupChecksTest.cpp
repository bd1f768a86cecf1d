// checkBVUpdate and checkSGSourceUse: a group as the update security group
// of steps that write into, or read from, the tables of a resource.
#include <gtest/gtest.h>

#include "sectesting.h"

namespace {

using sectest::idOf;
using sectest::SecurityDatabase;

constexpr const char* kOwnTable = "0000050001";    // a table of the resource asked about
constexpr const char* kOtherTable = "0000050002";  // a table of another resource

class SecurityGroupChecks : public SecurityDatabase {
protected:
    void SetUp() override {
        SecurityDatabase::SetUp();
        relate("IR_TO_DR_Rel", idOf(*ir), kOwnTable);
        relate("IR_TO_DR_Rel", idOf(*other), kOtherTable);
    }
    std::unique_ptr<InformationResource> ir = resource("WH", 1);
    std::unique_ptr<InformationResource> other = resource("OTHER", 1);
};

TEST_F(SecurityGroupChecks, EachCheckNeedsItsAccessAndItsKindOfStepOnATableOfTheResource) {
    const struct {
        const char* access;  // the group's access to the resource; null for none
        const char* stepUse;
        const char* table;
        int updates, reads;  // the answers of checkBVUpdate and checkSGSourceUse
    } cases[] = {
        {"IR_TO_SecGrTar_Rel", "BV_TO_Output_DR", kOwnTable, 1, 0},
        {nullptr, "BV_TO_Output_DR", kOwnTable, 0, 0},
        {"IR_TO_SecGrTar_Rel", "BV_TO_Output_DR", kOtherTable, 0, 0},
        {"IR_TO_SecGrTar_Rel", "BV_TO_Input_DR", kOwnTable, 0, 0},
        {"IR_TO_SecGR_Rel", "BV_TO_Input_DR", kOwnTable, 0, 1},
        {"IR_TO_SecGR_Rel", "BV_TO_Output_DR", kOwnTable, 0, 0},
        {"IR_TO_SecGR_Rel", "BV_TO_Input_DR", kOtherTable, 0, 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(n);
        const std::string suffix = std::to_string(++n);
        auto g = group(("G" + suffix).c_str());
        const std::string stepId = "000006000" + suffix;
        relate("BV_TO_UpdateSG", stepId, idOf(*g));
        relate(c.stepUse, stepId, c.table);
        if (c.access) relate(c.access, idOf(*ir), idOf(*g));
        int updates = 7, reads = 7;
        EXPECT_EQ(g->checkBVUpdate(ir.get(), updates), 0);
        EXPECT_EQ(g->checkSGSourceUse(ir.get(), reads), 0);
        EXPECT_EQ(updates, c.updates);
        EXPECT_EQ(reads, c.reads);
    }
}

TEST_F(SecurityGroupChecks, AGroupThatIsNoStepsUpdateGroupIsUsedForNothing) {
    auto g = group("G");
    relate("IR_TO_SecGrTar_Rel", idOf(*ir), idOf(*g));
    relate("BV_TO_Output_DR", "0000060001", kOwnTable);
    relate("BV_TO_UpdateSG", "0000060001", "0000099999");  // another group's step
    int updates = 7;
    EXPECT_EQ(g->checkBVUpdate(ir.get(), updates), 0);
    EXPECT_EQ(updates, 0);
    SecurityGroup never;  // its unset id matches no row
    EXPECT_EQ(never.checkBVUpdate(ir.get(), updates), 0);
    EXPECT_EQ(updates, 0);
}

}  // namespace
