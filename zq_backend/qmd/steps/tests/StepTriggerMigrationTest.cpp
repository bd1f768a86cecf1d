// The steps made from triggered programs, found by their name's first part,
// the program they run and their parent's success cascade.
#include <string>

#include "listtesting.h"

using namespace steptest;

namespace {

class StepTriggerMigration : public StepListDatabase {
protected:
    void cascades(const BusinessView& from, const BusinessView& to) {
        relate("BV_POSTCASCADE_TO_BV", idOf(from), idOf(to));
    }

    // The names of the list to its end.
    static Names walkMigrated(BusinessView& bv, ZQRC* end = nullptr) {
        Names names;
        ZQRC rc = bv.listFirstTrigFuncMigrated();
        for (; rc == 0; rc = bv.listNextTrigFuncMigrated()) names.push_back(text(bv.getName()));
        if (end) *end = rc;
        return names;
    }
};

TEST_F(StepTriggerMigration, TheFirstDashNamesTheParent) {
    ProgFunc& mail = program("mail");
    ProgFunc& copy = program("copy");
    auto a = step("A");
    auto ab = step("A - B");
    auto abc = step("A - B - C", BusinessView::Test);
    auto shortened = step("Paren - X");
    auto parent = step("Parent");
    auto unrelated = step("plain");
    // A - B - C runs two programs and is cascaded to by A and by A - B:
    // A is its parent (two rows, one per program), A - B is not.
    runs(*abc, mail);
    runs(*abc, copy);
    cascades(*a, *abc);
    cascades(*ab, *abc);
    // A - B runs a program but A does not cascade to it.
    runs(*ab, mail);
    // A name whose first part is not the whole of its parent's name.
    runs(*shortened, mail);
    cascades(*parent, *shortened);
    runs(*unrelated, copy);
    cascades(*a, *unrelated);

    BusinessView bv;
    ZQRC end;
    EXPECT_EQ(walkMigrated(bv, &end), (Names{"A - B - C", "A - B - C"}));
    EXPECT_EQ(end, qmd::kNotFound);
    EXPECT_EQ(text(end.GetMethodName()), "BusinessView::listNextTrigFuncMigrated");
    EXPECT_EQ(bv.getStatus(), BusinessView::Test) << "the last row stays loaded";
    EXPECT_EQ(idOf(bv), idOf(*abc));
    EXPECT_EQ(bv.listNextTrigFuncMigrated(), qmd::kNoListing) << "the end frees the list";
}

TEST_F(StepTriggerMigration, AStepIsListedOnlyWithItsProgramAndItsParentsSuccessCascade) {
    ProgFunc& mail = program("mail");
    auto a = step("A");
    auto idle = step("A - idle");          // cascaded to, runs nothing
    auto failing = step("A - failing");    // runs, cascaded to on failure only
    auto listed = step("A - listed");
    runs(*failing, mail);
    relate("BV_POSTCAS_TO_BVFAIL", idOf(*a), idOf(*failing));
    cascades(*a, *idle);
    runs(*listed, mail);
    cascades(*a, *listed);
    // Cascaded to on success by a step that is not its parent: its parent
    // A must be the one that cascades.
    auto b = step("B");
    auto foreign = step("A - foreign");
    runs(*foreign, mail);
    cascades(*b, *foreign);
    BusinessView bv;
    EXPECT_EQ(walkMigrated(bv), Names{"A - listed"});
}

TEST_F(StepTriggerMigration, NoSuchStepEndsAtOnce) {
    auto a = step("A");
    auto b = step("B");
    cascades(*a, *b);
    BusinessView bv;
    ZQRC rc = bv.listFirstTrigFuncMigrated();
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(text(rc.GetMethodName()), "BusinessView::listFirstTrigFuncMigrated");
    EXPECT_EQ(text(rc.token(0)), "BusinessView");
    EXPECT_EQ(bv.listNextTrigFuncMigrated(), qmd::kNoListing);
    EXPECT_EQ(bv.listNext(), qmd::kNoListing);
}

TEST_F(StepTriggerMigration, TheFramesNextAndThisListsNextDoNotMix) {
    ProgFunc& mail = program("mail");
    auto a = step("A");
    auto first = step("A - first");
    auto second = step("A - second");
    for (BusinessView* child : {first.get(), second.get()}) {
        runs(*child, mail);
        cascades(*a, *child);
    }
    BusinessView bv;
    ASSERT_EQ(bv.listFirstTrigFuncMigrated(), 0);
    Names names{text(bv.getName())};
    EXPECT_EQ(bv.listNext(), qmd::kNoListing) << "the frame holds no list";
    ASSERT_EQ(bv.listNextTrigFuncMigrated(), 0);
    names.push_back(text(bv.getName()));
    EXPECT_EQ(sorted(names), (Names{"A - first", "A - second"}));
    // A frame's list is not continued here.
    ASSERT_EQ(bv.listFirst(), 0);
    EXPECT_EQ(bv.listNextTrigFuncMigrated(), qmd::kNoListing);
    EXPECT_EQ(bv.listNext(), 0) << "the frame's list goes on";
}

}  // namespace
