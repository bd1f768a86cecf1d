// The list frame of the step: listFirst, listNext with its codes, what a
// loaded row carries, replacing a list, the failed state and the trace
// lines; listFirstByTargetDR.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "qmdtrace.h"
#include "steptesting.h"

using namespace steptest;

namespace {

class StepListFrame : public StepDatabase {
protected:
    // Three stored steps; S1 and S3 with a contact, a short description and
    // a source table, S2 with NULL in both columns and no source.
    void threeSteps() {
        wh = warehouse("WH", "WHDB", "host");
        in = table(*wh, "S.IN");
        for (const char* n : {"S1", "S2", "S3"}) {
            auto bv = step(n);
            ASSERT_EQ(bv->setShortDescription(std::string("about ") + n), 0);
            ASSERT_EQ(bv->setContact("Ann"), 0);
            ASSERT_EQ(bv->update(), 0);
            ids[n] = idOf(*bv);
            if (std::string(n) != "S2") source(*bv, *in);
        }
        exec("UPDATE " + text(db.table("businessview")) + " SET contact = NULL, short_description = NULL WHERE rztid = '" +
             ids["S2"] + "'");
    }
    // The names a list gives, with the code that ended it.
    static std::vector<std::string> walk(BusinessView& bv, ZQRC rc, ZQRC& end) {
        std::vector<std::string> names;
        for (; rc == 0; rc = bv.listNext()) names.push_back(text(bv.getName()));
        end = rc;
        return names;
    }
    static std::vector<std::string> sorted(std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    }
    std::unique_ptr<InformationResource> wh;
    std::unique_ptr<DataResource> in;
    std::map<std::string, std::string> ids;
};

TEST_F(StepListFrame, AnEmptyStepTableAndNoList) {
    BusinessView bv;
    EXPECT_EQ(bv.listNext(), qmd::kNoListing);
    ASSERT_EQ(bv.setName("before"), 0);
    const ZQRC rc = bv.listFirst();
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(text(rc.GetMethodName()), "BusinessView::listFirst");
    EXPECT_EQ(text(rc.token(0)), "BusinessView");
    EXPECT_EQ(text(rc.token(1)), "before");
    const ZQRC next = bv.listNext();
    EXPECT_EQ(next, qmd::kNoListing);
    EXPECT_EQ(text(next.GetMethodName()), "BusinessView::listNext");
    EXPECT_EQ(text(bv.getName()), "before");
}

TEST_F(StepListFrame, ThreeStepsThenTheEndAndEveryRowFromANewStepsState) {
    threeSteps();
    // The object held a step with values in every column before the list.
    BusinessView bv;
    DIRId first = idFrom(ids["S1"]);
    ASSERT_EQ(bv.retrieveId(first), 0);
    ZQRC rc;
    ASSERT_EQ(bv.getInputDataResourceList()->entries(rc), 1);

    std::vector<std::string> names;
    std::vector<ZQRC> codes = {bv.listFirst()};
    while (codes.back() == 0) {
        const std::string n = text(bv.getName());
        names.push_back(n);
        const bool nulls = n == "S2";
        SCOPED_TRACE(n);
        EXPECT_EQ(text(bv.getContact()), nulls ? "" : "Ann");
        EXPECT_EQ(text(bv.getShortDescription()), nulls ? "" : "about " + n);
        EXPECT_EQ(bv.getInputDataResourceList()->entries(rc), nulls ? 0 : 1);
        EXPECT_EQ(text(bv.getLongDescription(rc)), "");
        codes.push_back(bv.listNext());
    }
    EXPECT_EQ(sorted(names), (std::vector<std::string>{"S1", "S2", "S3"}));
    ASSERT_EQ(codes.size(), 4u);
    const ZQRC& end = codes.back();
    EXPECT_EQ(end, qmd::kNotFound);
    EXPECT_EQ(text(end.GetMethodName()), "BusinessView::ListNext");
    EXPECT_EQ(text(end.token(0)), "");
    // The last step's values stay; the list is closed.
    EXPECT_EQ(text(bv.getName()), names.back());
    EXPECT_EQ(bv.listNext(), qmd::kNoListing);
}

TEST_F(StepListFrame, AListByTargetTableAndANewListReplacingAnOpenOne) {
    threeSteps();
    auto out = table(*wh, "S.OUT");
    auto other = table(*wh, "S.OTHER");
    relate("BV_TO_Output_DR", ids["S2"], idOf(*out));
    relate("BV_TO_Output_DR", ids["S3"], idOf(*other));
    relate("BV_TO_Output_DR", ids["S1"], idOf(*other));

    BusinessView bv;
    ZQRC end;
    EXPECT_EQ(walk(bv, bv.listFirstByTargetDR(out.get()), end), (std::vector<std::string>{"S2"}));
    EXPECT_EQ(end, qmd::kNotFound);
    const ZQRC none = bv.listFirstByTargetDR(in.get());
    EXPECT_EQ(none, qmd::kNotFound);
    EXPECT_EQ(text(none.GetMethodName()), "BusinessView::listFirstByTargetDR");
    EXPECT_EQ(text(none.token(1)), "S2");
    EXPECT_EQ(bv.listFirstByTargetDR(nullptr), qmd::kNullObject);

    // Left after its first row, a list with a parameter gives way to lists
    // with their own parameters, or none.
    ASSERT_EQ(bv.listFirstByTargetDR(other.get()), 0);
    EXPECT_EQ(walk(bv, bv.listFirstByTargetDR(out.get()), end), (std::vector<std::string>{"S2"}));
    ASSERT_EQ(bv.listFirstByTargetDR(other.get()), 0);
    EXPECT_EQ(sorted(walk(bv, bv.listFirst(), end)), (std::vector<std::string>{"S1", "S2", "S3"}));
    EXPECT_EQ(end, qmd::kNotFound);
}

TEST_F(StepListFrame, TwoObjectsRunTheirOwnLists) {
    threeSteps();
    BusinessView a, b;
    ASSERT_EQ(a.listFirst(), 0);
    ASSERT_EQ(b.listFirst(), 0);
    std::vector<std::string> fromA = {text(a.getName())}, fromB = {text(b.getName())};
    while (a.listNext() == 0) {
        fromA.push_back(text(a.getName()));
        if (b.sync_listNext() == 0) fromB.push_back(text(b.getName()));
    }
    EXPECT_EQ(sorted(fromA), (std::vector<std::string>{"S1", "S2", "S3"}));
    EXPECT_EQ(sorted(fromB), sorted(fromA));
}

TEST_F(StepListFrame, AFailedOpeningKeepsItsStateUntilTheNextList) {
    threeSteps();
    BusinessView bv;
    ASSERT_EQ(bv.listFirst(), 0);
    exec("DROP TABLE " + text(db.table("businessview")));
    // The select fails to prepare, or its first fetch fails: either way a
    // failure, not the end of a list, and the failed list stays.
    const ZQRC rc = bv.listFirstByTargetDR(in.get());
    EXPECT_NE(rc, 0);
    EXPECT_NE(rc, qmd::kNotFound);
    const ZQRC next = bv.listNext();
    EXPECT_NE(next, 0);
    EXPECT_NE(next, qmd::kNoListing);
    EXPECT_NE(next, qmd::kNotFound);
}

TEST_F(StepListFrame, TheEnterAndExitLines) {
    threeSteps();
    BusinessView bv;
    setDebugQMD(4);
    testing::internal::CaptureStdout();
    const ZQRC rc = bv.listFirstByTargetDR(in.get());
    const std::string out = testing::internal::GetCapturedStdout();
    setDebugQMD(0);
    EXPECT_EQ(rc, qmd::kNotFound);
    const std::string signature = "method BusinessView::listFirstByTargetDR(DataResource * targetDR)";
    EXPECT_NE(out.find("qmd: ts="), std::string::npos);
    EXPECT_NE(out.find(": enter " + signature), std::string::npos) << out;
    EXPECT_NE(out.find(": exit " + signature), std::string::npos) << out;
}

}  // namespace
