// A step's own fields and its relations to its warehouse sources, tables
// and schedules, checked before it is stored or imported.
#include <cstdint>

#include "stepvalidationtesting.h"

namespace steptest {
namespace {

// An empty name gives 3801 even with the refused kind 6, so the name is checked first. The kinds
// 0x10000 and 0x20000 pass singly, but both bits together, 0x30000, are refused.
TEST(StepValidationAttributes, NameFirstThenTheAcceptedStepKinds) {
    struct Case {
        const char* name;
        std::uint32_t kind;
        int code;
    } cases[] = {
        {"", 2, 3801},          {"", 6, 3801},     {"S", 6, 3802},      {"S", 0x30000, 3802}, {"S", 0, 0},
        {"S", 0x20000, 0},      {"S", 0x10000, 0}, {"S", 5, 0},         {"S", 1, 0},
    };
    for (const Case& c : cases) {
        BusinessView bv;
        ASSERT_EQ(bv.setName(c.name), 0);
        // The setter takes a kind that is not accepted; it is validateAttributes that refuses it.
        bv.setBVType(c.kind);
        const ZQRC rc = bv.validateAttributes();
        EXPECT_EQ(static_cast<int>(rc), c.code) << c.name << " " << c.kind;
        if (c.code == 3802) {
            EXPECT_EQ(text(rc.token(0)), "S");
        }
    }
}

class StepValidation : public StepCheckDatabase {};

TEST_F(StepValidation, AStepWithoutRelationsPasses) {
    auto s = step("S");
    EXPECT_EQ(reread("S")->validateRelationships(), 0);
}

// The target breaks two rules at once. Without a schedule only 3301 can be reported; once the
// schedule relation exists, 3726 is returned in its place, which fixes the order of the two
// checks.
TEST_F(StepValidation, TransientTargetWithScheduleComesBeforeANonWarehouseTarget) {
    auto s = step("S");
    auto other = step("OTHER");
    auto notWarehouse = source("NOTWH", "DB", "H", IR_SDBTYPE_NQW, 0);
    auto t = columnTable(*notWarehouse, "S.T");
    target(*s, *t);
    EXPECT_EQ(reread("S")->validateRelationships(), 3301) << "no schedule: only the warehouse flag fails";
    relate("BV_TO_Schedule", idOf(*s), idOf(*other));
    const ZQRC rc = reread("S")->validateRelationships();
    EXPECT_EQ(static_cast<int>(rc), 3726);
    EXPECT_EQ(text(rc.token(0)), "S");
}

TEST_F(StepValidation, APersistentTargetWithScheduleOnAWarehousePasses) {
    auto s = step("S");
    auto other = step("OTHER");
    auto wh = warehouse("WH", "DB", "H");
    // The last argument makes the table persistent, which is what lets a target go together with a
    // schedule.
    auto t = columnTable(*wh, "S.T", true);
    target(*s, *t);
    relate("BV_TO_Schedule", idOf(*s), idOf(*other));
    EXPECT_EQ(reread("S")->validateRelationships(), 0);
}

// Database, host and kind must all be equal, and the database name is compared with regard to
// case. The first case passes although its warehouse is a separate object, so the values count and
// not the identity.
TEST_F(StepValidation, SourceTablesMustLieOnTheStepsWarehouseSourceExactly) {
    auto home = warehouse("HOME", "DB", "H");
    struct Case {
        const char* what;
        const char* db;
        const char* host;
        sdbType kind;
        int code;
    } cases[] = {
        {"same database, host and kind", "DB", "H", IR_SDBTYPE_NQW, 0},
        {"another kind", "DB", "H", IR_SDBTYPE_UXJ, 3807},
        {"the database name in another case", "db", "H", IR_SDBTYPE_NQW, 3807},
        {"another host", "DB", "H2", IR_SDBTYPE_NQW, 3807},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string stepName = "S" + std::to_string(++n);
        auto s = step(stepName.c_str());
        // The step's warehouse source is set outright here, so it does not depend on which table
        // is linked first.
        relate("BV_TO_SourceIR", idOf(*s), idOf(*home));
        auto other = source(("IR" + std::to_string(n)).c_str(), c.db, c.host, c.kind, 0);
        auto fine = columnTable(*home, ("A.T" + std::to_string(n)).c_str());
        auto read = columnTable(*other, ("B.T" + std::to_string(n)).c_str());
        // The qualified name is needed because source in this fixture makes a warehouse source and
        // hides the base's method, which links a table to a step.
        StepDatabase::source(*s, *fine);
        StepDatabase::source(*s, *read);
        const ZQRC rc = reread(stepName.c_str())->validateRelationships();
        EXPECT_EQ(static_cast<int>(rc), c.code) << c.what;
        if (c.code != 0) {
            EXPECT_EQ(text(rc.token(0)), stepName) << c.what;
        }

        // A step whose program belongs to a user-defined group reads anywhere.
        exec("UPDATE " + text(db.table("BusinessView")) + " SET populationType = 11 WHERE rztid = '" + idOf(*s) +
             "'");
        // The same relations that gave 3807 now pass, with nothing but the population type
        // changed.
        EXPECT_EQ(reread(stepName.c_str())->validateRelationships(), 0) << c.what;
    }
}

TEST_F(StepValidation, TheFirstSourceTableGivesTheWarehouseSourceTheOthersAreComparedWith) {
    // The first source table gives the step its warehouse source; a second
    // one elsewhere differs from it.
    auto a = warehouse("A", "DB", "H");
    // Host and kind equal those of A, so the database name alone causes the 3807 below.
    auto b = warehouse("B", "OTHER", "H");
    auto s = step("S");
    auto ta = columnTable(*a, "A.T");
    auto tb = columnTable(*b, "B.T");
    StepDatabase::source(*s, *ta);
    EXPECT_EQ(reread("S")->validateRelationships(), 0);
    StepDatabase::source(*s, *tb);
    EXPECT_EQ(reread("S")->validateRelationships(), 3807);
}

}  // namespace
}  // namespace steptest
