// The steps writing into a target's tables, and the ends of the data flow.
#include "Subject.h"
#include "listtesting.h"

using namespace steptest;

namespace {

// The tests share one warehouse with two tables, T.A and T.B, and link their own steps to them.
// Names are compared sorted, so the order of a list is not checked, while a step listed twice
// still shows twice.
class StepListsByTarget : public StepListDatabase {
protected:
    void SetUp() override {
        StepListDatabase::SetUp();
        flowTarget = warehouse("TGT", "DBT", "H");
        a = table(*flowTarget, "T.A");
        b = table(*flowTarget, "T.B");
    }

    // The three members of a target, by name.
    Names byTarget(ZQRC (BusinessView::*member)(InformationResource*), InformationResource& ir, ZQRC* end = nullptr) {
        // A new object for each call, so no list left open by an earlier call can affect the
        // answer.
        BusinessView bv;
        return sorted(walk(bv, (bv.*member)(&ir), end));
    }

    std::unique_ptr<InformationResource> flowTarget;
    std::unique_ptr<DataResource> a, b;
};

TEST_F(StepListsByTarget, TheEndsOfTheFlowWriteNoTableThatAStepReads) {
    auto s1 = step("S1");
    auto s2 = step("S2");
    target(*s1, *a);
    source(*s2, *a);
    target(*s2, *b);
    // S1 drops out because S2 reads its table T.A; S2 stays because no step reads T.B.
    EXPECT_EQ(byTarget(&BusinessView::listFirstTop, *flowTarget), Names{"S2"});
    EXPECT_EQ(byTarget(&BusinessView::listFirstBottom, *flowTarget), Names{"S2"});
    EXPECT_EQ(byTarget(&BusinessView::listFirstTargetIR, *flowTarget), (Names{"S1", "S2"}));

    // A step that reads its own target table is no end of the flow.
    auto self = warehouse("SELF", "DBS", "H");
    // The separate warehouse keeps S1 and S2 out of this answer, so the empty list depends on loop
    // alone.
    auto c = table(*self, "S.C");
    auto loop = step("loop");
    target(*loop, *c);
    source(*loop, *c);
    ZQRC end;
    EXPECT_EQ(byTarget(&BusinessView::listFirstTop, *self, &end), Names{});
    EXPECT_EQ(end, qmd::kNotFound);
    EXPECT_EQ(text(end.GetMethodName()), "BusinessView::listFirstTop");
}

TEST_F(StepListsByTarget, TheTargetsWritersComeOncePerRow) {
    auto c = table(*flowTarget, "T.C");
    auto many = step("many");
    target(*many, *a);
    relate("BV_TO_UDPManagedDR", idOf(*many), idOf(*b));
    relate("BV_TO_UDPManagedDR", idOf(*many), idOf(*c));
    auto managerOnly = step("manager only");
    relate("BV_TO_UDPManagedDR", idOf(*managerOnly), idOf(*c));
    // One name per linking row: many has an output row for T.A and managed rows for T.B and T.C,
    // manager only has one row, four names in all.
    EXPECT_EQ(byTarget(&BusinessView::listFirstTargetIR, *flowTarget), (Names{"manager only", "many", "many", "many"}));
    // Top counts only target tables, each step once per such row; a step
    // without a target table is never an end of a target's flow.
    EXPECT_EQ(byTarget(&BusinessView::listFirstTop, *flowTarget), Names{"many"});
}

TEST_F(StepListsByTarget, ATargetWithoutTablesHasNoWriters) {
    auto empty = warehouse("EMPTY", "DBE", "H");
    auto s = step("s");
    // A writer exists, but in the other warehouse, so the lists must select by the warehouse they
    // are given.
    target(*s, *a);
    for (auto member : {&BusinessView::listFirstTargetIR, &BusinessView::listFirstTop, &BusinessView::listFirstBottom}) {
        ZQRC end;
        EXPECT_EQ(byTarget(member, *empty, &end), Names{});
        EXPECT_EQ(end, qmd::kNotFound);
    }
}

TEST_F(StepListsByTarget, TheSubjectsEndsIncludeStepsWithoutTarget) {
    Subject area;
    ASSERT_EQ(area.setName("area"), 0);
    ASSERT_EQ(area.create(1), 0);
    auto feeder = step("feeder");
    auto end = step("end");
    auto noTarget = step("no target");
    auto outside = step("outside");
    // outside is left unlinked on purpose: it has no target either, so it would appear beside "no
    // target" if the subject were ignored.
    for (auto* s : {feeder.get(), end.get(), noTarget.get()}) relate("COLL_TO_BV", idOf(area), idOf(*s));
    target(*feeder, *a);
    source(*end, *a);
    target(*end, *b);
    BusinessView bv;
    EXPECT_EQ(sorted(walk(bv, bv.listFirstTopBySubject(&area))), (Names{"end", "no target"}));
}

TEST_F(StepListsByTarget, NoArgumentIsRefusedAndAnOpenListGoesOn) {
    auto s1 = step("s1");
    auto s2 = step("s2");
    BusinessView bv;
    ASSERT_EQ(bv.listFirst(), 0);
    const std::string first = text(bv.getName());
    // All four calls run on the object whose list is open, before the first check in the loop
    // body.
    for (ZQRC rc : {bv.listFirstTargetIR(nullptr), bv.listFirstTop(nullptr), bv.listFirstBottom(nullptr),
                    bv.listFirstTopBySubject(nullptr)})
        EXPECT_EQ(rc, qmd::kNoDefinitionToList);
    EXPECT_EQ(text(bv.getName()), first);
    // Two steps are stored, so one row remains after listFirst. Had a refused call closed the
    // list, this would give kNoListing.
    ASSERT_EQ(bv.listNext(), 0);
    EXPECT_EQ(bv.listNext(), qmd::kNotFound);
}

}  // namespace
