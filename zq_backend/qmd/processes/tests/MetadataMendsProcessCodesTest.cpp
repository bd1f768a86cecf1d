// The codes of a process's search: listNext on an open search is no list
// statement (3712), and the search's end names the class and the process
// held.
#include "findcondition.h"
#include "proctesting.h"

namespace proctest {
namespace {

class MetadataMendsProcessCodes : public ProcessDatabase {
protected:
    // Every step that a process holds.
    SearchCondition everyHeldStep() {
        ZQLIST<SearchCriteria*> none;
        ZQRC rc;
        const FindConditionForm steps{.qmdClass = "BusinessView", .module = "QMDPBUSV", .stepForm = true};
        SearchCondition c = buildSearchCondition(steps, db.connection().dialect(), &none, 1,
                                                 SearchRestriction::StepsOfProcess, nullptr, rc);
        EXPECT_EQ(rc, 0);
        return c;
    }
};

TEST_F(MetadataMendsProcessCodes, ASearchGoesOnWithItsOwnNextAndEndsNamingTheProcessHeld) {
    auto p = process("p");
    auto s = step("S000000001");
    relate("Process_TO_BV", idOf(*p), "S000000001");
    Process found;
    ASSERT_EQ(found.listFirstByStepFind(everyHeldStep()), 0);
    const ZQRC next = found.listNext();
    EXPECT_EQ(next, qmd::kNoListSelect);
    EXPECT_EQ(text(next.GetMethodName()), "Process::listNext");

    const ZQRC end = found.listNextByStepFind();
    EXPECT_EQ(end, qmd::kNotFound);
    EXPECT_EQ(text(end.GetMethodName()), "Process::listNextByStepFind");
    EXPECT_EQ(text(end.token(0)), "Process");
    EXPECT_EQ(text(end.token(1)), "p");
    EXPECT_EQ(found.listNext(), qmd::kNoListing) << "the end closed the search";
}

}  // namespace
}  // namespace proctest
