// The clean-up DELETE of a step's target by step kind: kinds 1, 4 and 5 empty
// the whole table; the others delete the edition being run, kind 2 only
// when its table keeps editions.
#include <gtest/gtest.h>

#include "sqltesting.h"

using namespace steptest;

namespace {

class MetadataMendsDeleteKinds : public StepSqlDatabase {};

TEST_F(MetadataMendsDeleteKinds, KindsOneFourAndFiveEmptyTheWholeTable) {
    auto wh = warehouse("WH", "DWH", "host");
    auto target = table(*wh, "W.TGT");
    columns(*target, {{.name = "A"}, {.name = "E", .isEditionCol = 1}});
    ASSERT_EQ(target->setMaxEditions(3), 0);
    ASSERT_EQ(target->update(0), 0);
    auto bv = step("cleaner");
    this->target(*bv, *target);
    const std::string whole = "DELETE FROM W.TGT", edition = "DELETE FROM W.TGT WHERE E = &cur_edtn";
    const struct {
        std::uint32_t kind;
        const std::string& expected;
    } cases[] = {{0, edition}, {1, whole}, {2, edition}, {3, edition}, {4, whole}, {5, whole}, {6, edition}};
    for (const auto& c : cases) {
        bv->setBVType(c.kind);
        ZQRC rc;
        EXPECT_EQ(text(bv->getDeleteStmt(rc)), c.expected) << "kind " << c.kind;
        EXPECT_EQ(rc, 0) << "kind " << c.kind;
    }
}

}  // namespace
