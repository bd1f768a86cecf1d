// The most advanced state among the steps that write or manage a table.
#include "stepvalidationtesting.h"

namespace steptest {
namespace {

class StepHighestStatus : public StepCheckDatabase {};

TEST_F(StepHighestStatus, TheHighestStateOfTheWritersAndManagers) {
    auto wh = warehouse("WH", "DB", "H");
    auto t = table(*wh, "S.T");
    ZQRC rc(1);
    EXPECT_EQ(BusinessView::getHighestStatus(t.get(), rc), BusinessView::Development) << "no writer";
    EXPECT_EQ(rc, 0);

    auto dev = step("DEV", BusinessView::Development);
    auto test = step("TEST", BusinessView::Test);
    target(*dev, *t);
    target(*test, *t);
    rc = ZQRC(1);
    EXPECT_EQ(BusinessView::getHighestStatus(t.get(), rc), BusinessView::Test);
    EXPECT_EQ(rc, 0);

    // A step whose program manages the table counts as a writer.
    auto prod = step("PROD", BusinessView::Production);
    relate("BV_TO_UDPManagedDR", idOf(*prod), idOf(*t));
    rc = ZQRC(1);
    EXPECT_EQ(BusinessView::getHighestStatus(t.get(), rc), BusinessView::Production);
    EXPECT_EQ(rc, 0);

    // Another table's writers play no part.
    auto other = table(*wh, "S.OTHER");
    EXPECT_EQ(BusinessView::getHighestStatus(other.get(), rc), BusinessView::Development);
    EXPECT_EQ(rc, 0);
}

TEST_F(StepHighestStatus, NoTableIsAFailureInRc) {
    ZQRC rc;
    EXPECT_EQ(BusinessView::getHighestStatus(nullptr, rc), BusinessView::Development);
    EXPECT_NE(rc, 0);
}

}  // namespace
}  // namespace steptest
