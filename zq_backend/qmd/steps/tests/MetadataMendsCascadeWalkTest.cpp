// The cascade walk and the list of steps made from triggered programs each
// keep their own row: a list opened over the other one closes it, and the
// other's next is refused (3116) rather than loading one step's id with
// another step's columns, whose update would overwrite the first step.
#include <gtest/gtest.h>

#include <string>

#include "cascadefixture.h"

using namespace steptest;

namespace {

// On the shared cascade fixture, A's migrated steps "A - x" and "A - y"
// (in Test) run a program and are cascaded to by A on success.
class MetadataMendsCascadeWalk : public CascadeDatabase {
protected:
    void SetUp() override {
        CascadeDatabase::SetUp();
        ProgFunc& copier = program("copier");
        x = step("A - x");
        y = step("A - y", BusinessView::Test);
        for (const BusinessView* child : {x.get(), y.get()}) {
            runs(*child, copier);
            relate("BV_POSTCASCADE_TO_BV", idOf(*a), idOf(*child));
        }
    }
    // The object holds one step whole: the row of its id has its name and status.
    void holdsOneStep(const BusinessView& bv) {
        EXPECT_EQ(column("businessview", "name", idOf(bv)), text(bv.getName()));
        EXPECT_EQ(column("businessview", "status", idOf(bv)),
                  text(BusinessView::statusEnumToString(static_cast<BusinessView::statusEnum>(bv.getStatus()), 0)));
    }
    // Every step's row as the fixture stored it.
    std::string rows() {
        std::string all;
        for (const BusinessView* s : {a.get(), b.get(), c.get(), x.get(), y.get()})
            all += column("businessview", "name", idOf(*s)) + "/" + column("businessview", "status", idOf(*s)) + " ";
        return all;
    }

    std::unique_ptr<BusinessView> x, y;
};

TEST_F(MetadataMendsCascadeWalk, AWalkLeftOpenDoesNotReadOnInTheMigrationList) {
    const std::string stored = rows();
    BusinessView bv;
    ASSERT_EQ(bv.listFirstAllCascades(a.get()), 0);
    ASSERT_EQ(bv.listFirstTrigFuncMigrated(), 0);
    const std::string migrated = idOf(bv);
    EXPECT_EQ(bv.listNextAllCascades(), qmd::kNoListing) << "the walk was closed";
    EXPECT_EQ(idOf(bv), migrated);
    holdsOneStep(bv);
    ASSERT_EQ(bv.update(), 0);
    EXPECT_EQ(rows(), stored) << "the update wrote the step it holds, as it was";
    // The migration list goes on with its own next.
    ASSERT_EQ(bv.listNextTrigFuncMigrated(), 0);
    EXPECT_NE(idOf(bv), migrated);
    holdsOneStep(bv);
}

TEST_F(MetadataMendsCascadeWalk, AMigrationListLeftOpenDoesNotReadOnInTheWalk) {
    BusinessView bv;
    ASSERT_EQ(bv.listFirstTrigFuncMigrated(), 0);
    ASSERT_EQ(bv.listFirstAllCascades(a.get()), 0);
    const std::string walked = idOf(bv);
    const int condition = bv.getCascadeCondition();
    EXPECT_EQ(bv.listNextTrigFuncMigrated(), qmd::kNoListing) << "the migration list was closed";
    EXPECT_EQ(idOf(bv), walked);
    EXPECT_EQ(bv.getCascadeCondition(), condition);
    holdsOneStep(bv);
    ASSERT_EQ(bv.listNextAllCascades(), 0) << "the walk goes on with its own next";
    holdsOneStep(bv);
    // A frame's list closes both; neither next reads on in it.
    ASSERT_EQ(bv.listFirst(), 0);
    EXPECT_EQ(bv.listNextAllCascades(), qmd::kNoListing);
    EXPECT_EQ(bv.listNextTrigFuncMigrated(), qmd::kNoListing);
    EXPECT_EQ(bv.listNext(), 0);
}

}  // namespace
