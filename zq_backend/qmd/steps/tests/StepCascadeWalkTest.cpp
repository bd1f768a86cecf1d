// The walk of a step's cascades: every step linked to the parent by a
// cascade either way, one level deep, with its cascade condition; the
// steps that must not come; the ends and misuses of the list; and rows that
// never carry values of the step the object held before.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "cascadefixture.h"
#include "qmdtrace.h"

using namespace steptest;

namespace {

// A listed step: its name and cascade condition.
using Listed = std::vector<std::pair<std::string, int>>;

// On the shared cascade fixture: A starts B on success and C on both, C
// starts A on success, A starts the notification step N and the
// publication step P (a step of a system process) on success.
class StepCascadeWalk : public CascadeDatabase {
protected:
    void onSuccess(const BusinessView& from, const BusinessView& to) { cascade(from, to, true, false); }
    void onFailure(const BusinessView& from, const BusinessView& to) { cascade(from, to, false, true); }
    void onBoth(const BusinessView& from, const BusinessView& to) { cascade(from, to, true, true); }

    // The whole walk from the object's current row, sorted (the statement
    // has no order); end receives the code that ended it.
    static Listed walk(BusinessView& walker, ZQRC rc, ZQRC* end = nullptr) {
        Listed listed;
        while (rc == 0) {
            listed.emplace_back(text(walker.getName()), walker.getCascadeCondition());
            rc = walker.listNextAllCascades();
        }
        if (end) *end = rc;
        std::sort(listed.begin(), listed.end());
        return listed;
    }
    Listed walkOf(BusinessView& parent, int filterPublication) {
        BusinessView walker;
        ZQRC end;
        Listed listed = walk(walker, walker.listFirstAllCascades(&parent, filterPublication), &end);
        EXPECT_EQ(end, qmd::kNotFound);
        return listed;
    }

    const Listed neighboursOfA{{"B", 1}, {"C", 3}, {"C", 4}};
};

TEST_F(StepCascadeWalk, TheNeighboursOfAStepWithTheirConditions) {
    EXPECT_EQ(walkOf(*a, 1), neighboursOfA);
    Listed all = neighboursOfA;
    all.emplace_back("P", 1);
    std::sort(all.begin(), all.end());
    EXPECT_EQ(walkOf(*a, 0), all) << "the publication step only unfiltered, never the notification step";
    // The one-argument form leaves publication steps out.
    BusinessView walker;
    EXPECT_EQ(walk(walker, walker.listFirstAllCascades(a.get())), neighboursOfA);
    // From the other end: B follows A; C follows and precedes A.
    EXPECT_EQ(walkOf(*b, 1), (Listed{{"A", 4}}));
    EXPECT_EQ(walkOf(*c, 1), (Listed{{"A", 1}, {"A", 6}}));
}

// Conditions 2, 5 and 6, and a step that cascades to itself.
TEST_F(StepCascadeWalk, FailureAndUnconditionalCascadesEitherWay) {
    auto parent = step("P0"), failOnly = step("F"), fromFail = step("E"), fromBoth = step("G");
    onFailure(*parent, *failOnly);
    onFailure(*fromFail, *parent);
    onBoth(*fromBoth, *parent);
    EXPECT_EQ(walkOf(*parent, 1), (Listed{{"E", 5}, {"F", 2}, {"G", 6}}));

    auto self = step("SELF");
    onBoth(*self, *self);
    EXPECT_EQ(walkOf(*self, 1), (Listed{{"SELF", 3}, {"SELF", 6}}));
}

// Without neighbours, for a step never stored, and at the end: 3142 with
// the step's tokens; afterwards there is no list to go on with.
TEST_F(StepCascadeWalk, EndsAndMisuses) {
    auto lonely = step("LONELY");
    BusinessView unstored;
    BusinessView walker;
    for (BusinessView* parent : {lonely.get(), &unstored}) {
        const ZQRC rc = walker.listFirstAllCascades(parent);
        EXPECT_EQ(rc, qmd::kNotFound);
        EXPECT_EQ(rc.GetDomain(), ZQRC::WhsQMD);
        EXPECT_EQ(text(rc.GetMethodName()), "BusinessView::listFirstAllCascades");
        EXPECT_EQ(text(rc.GetExecutableName()), "QMDPBUSV");
        EXPECT_EQ(text(rc.token(0)), "BusinessView");
        EXPECT_EQ(walker.listNextAllCascades(), qmd::kNoListing) << "the end closed the list";
    }
    BusinessView fresh;
    const ZQRC never = fresh.listNextAllCascades();
    EXPECT_EQ(never, qmd::kNoListing);
    EXPECT_EQ(text(never.GetMethodName()), "BusinessView::listNextAllCascades");

    // A null parent changes nothing: the open list reads on.
    ASSERT_EQ(walker.listFirstAllCascades(a.get()), 0);
    const std::pair<std::string, int> first{text(walker.getName()), walker.getCascadeCondition()};
    const ZQRC none = walker.listFirstAllCascades(nullptr);
    EXPECT_EQ(none, qmd::kNotStored);
    EXPECT_EQ(text(none.GetMethodName()), "BusinessView::listFirstAllCascades");
    EXPECT_EQ(std::make_pair(text(walker.getName()), walker.getCascadeCondition()), first);
    Listed listed{first};
    ZQRC rc;
    while ((rc = walker.listNextAllCascades()) == 0)
        listed.emplace_back(text(walker.getName()), walker.getCascadeCondition());
    const std::pair<std::string, int> last = listed.back();
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, neighboursOfA);
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(text(rc.GetMethodName()), "BusinessView::listNextAllCascades");
    EXPECT_EQ(text(rc.token(1)), last.first);
    // The last step stays, with its condition.
    EXPECT_EQ(std::make_pair(text(walker.getName()), walker.getCascadeCondition()), last);
}

// The walk and the frame's lists do not read on in each other's list.
TEST_F(StepCascadeWalk, TheFramesListAndTheWalkStayApart) {
    BusinessView walker;
    ASSERT_EQ(walker.listFirstAllCascades(a.get()), 0);
    EXPECT_EQ(walker.listNext(), qmd::kNoListing);
    ASSERT_EQ(walker.listFirst(), 0);
    EXPECT_EQ(walker.listNextAllCascades(), qmd::kNoListing);
    EXPECT_EQ(walker.listNext(), 0) << "the frame's list goes on";
}

// The parent may be the walking object itself; every row, the first too,
// starts from a new step's state: nothing of the step held before stays.
TEST_F(StepCascadeWalk, RowsCarryNothingOfTheStepHeldBefore) {
    auto wh = warehouse("WH", "DWH", "host");
    auto targetOfA = table(*wh, "S.TA");
    target(*a, *targetOfA);
    auto site = agentSite("SITE");
    ASSERT_EQ(a->setAgentSite(site.get()), 0);
    const std::string steps = text(db.table("businessview"));
    exec("UPDATE " + steps + " SET short_description = 'about A', contact = 'ann' WHERE rztid = '" + idOf(*a) + "'");
    exec("UPDATE " + steps + " SET short_description = NULL, contact = NULL WHERE rztid <> '" + idOf(*a) + "'");

    BusinessView walker;
    ASSERT_EQ(walker.retrieve("A"), 0);
    ZQRC rc;
    ASSERT_NE(walker.getAgentSite(rc), nullptr);
    ASSERT_NE(walker.getTargetResource(rc), nullptr);
    ASSERT_EQ(text(walker.getShortDescription()), "about A");
    for (rc = walker.listFirstAllCascades(&walker); rc == 0; rc = walker.listNextAllCascades()) {
        SCOPED_TRACE(text(walker.getName()));
        EXPECT_NE(idOf(walker), idOf(*a));
        EXPECT_EQ(text(walker.getShortDescription()), "");
        EXPECT_EQ(text(walker.getContact()), "");
        ZQRC relation;
        EXPECT_EQ(walker.getAgentSite(relation), nullptr);
        EXPECT_EQ(walker.getTargetResource(relation), nullptr);
        EXPECT_EQ(relation, 0);
    }
    EXPECT_EQ(rc, qmd::kNotFound);
}

// Enter and exit lines: the one-argument form around the two-argument one;
// no exit line for a refused call.
TEST_F(StepCascadeWalk, TraceLines) {
    BusinessView walker;
    setDebugQMD(4);
    testing::internal::CaptureStdout();
    const ZQRC listed = walker.listFirstAllCascades(a.get());
    const ZQRC refused = walker.listFirstAllCascades(nullptr, 0);
    const std::string out = testing::internal::GetCapturedStdout();
    setDebugQMD(0);
    EXPECT_EQ(listed, 0);
    EXPECT_EQ(refused, qmd::kNotStored);
    auto line = [&](const std::string& what, std::size_t from) { return out.find(what, from); };
    const std::string one = "BusinessView::listFirstAllCascades(BusinessView * parentBV)";
    const std::string two = "BusinessView::listFirstAllCascades(BusinessView * parentBV,const ZQBOOL filterPublication)";
    const std::size_t enterOne = line("enter method " + one, 0);
    const std::size_t enterTwo = line("enter method " + two, enterOne);
    const std::size_t exitTwo = line("exit method " + two, enterTwo);
    const std::size_t exitOne = line("exit method " + one, exitTwo);
    ASSERT_NE(exitOne, std::string::npos) << out;
    const std::size_t refusedEnter = line("enter method " + two, exitOne);
    ASSERT_NE(refusedEnter, std::string::npos) << out;
    EXPECT_EQ(line("exit method " + two, refusedEnter), std::string::npos) << out;
}

}  // namespace
