// The cascades of a step as the process editor shows them: one list per
// kind and direction, without the steps of the system processes.
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "cascadefixture.h"

using namespace steptest;

namespace {

using StepEditorCascades = CascadeDatabase;
using EditorList = ZQRC (BusinessView::*)(BusinessView*);

struct Kind {
    const char* member;
    EditorList list;
};

const Kind kKinds[] = {
    {"listFirstByPostCascadeGUI", &BusinessView::listFirstByPostCascadeGUI},
    {"listFirstByPostCascadeFromGUI", &BusinessView::listFirstByPostCascadeFromGUI},
    {"listFirstByPostCascadeFailGUI", &BusinessView::listFirstByPostCascadeFailGUI},
    {"listFirstByPostCascadeFromFailGUI", &BusinessView::listFirstByPostCascadeFromFailGUI},
    {"listFirstByPostCascadeUnconditionalGUI", &BusinessView::listFirstByPostCascadeUnconditionalGUI},
    {"listFirstByPostCascadeFromUnconditionalGUI", &BusinessView::listFirstByPostCascadeFromUnconditionalGUI},
};

TEST_F(StepEditorCascades, EachKindInAListOfItsOwnWithoutSystemProcessSteps) {
    // A to B success, to C both, to N success, to P (system process)
    // success; C to A success.
    BusinessView bv;
    ZQRC end;
    EXPECT_EQ(sorted(walk(bv, bv.listFirstByPostCascadeGUI(a.get()), &end)), (Names{"B", "N"}));
    EXPECT_EQ(end, qmd::kNotFound);
    EXPECT_EQ(walk(bv, bv.listFirstByPostCascadeUnconditionalGUI(a.get())), Names{"C"});
    EXPECT_EQ(walk(bv, bv.listFirstByPostCascadeFromGUI(a.get())), Names{"C"});
    EXPECT_EQ(walk(bv, bv.listFirstByPostCascadeFromUnconditionalGUI(c.get())), Names{"A"});
    EXPECT_EQ(walk(bv, bv.listFirstByPostCascadeFromGUI(b.get())), Names{"A"});
    EXPECT_EQ(walk(bv, bv.listFirstByPostCascadeGUI(c.get())), Names{"A"});
    // Only the listed steps are checked for a system process.
    EXPECT_EQ(walk(bv, bv.listFirstByPostCascadeFromGUI(p.get())), Names{"A"});
    for (const auto& [parent, list, member] :
         std::vector<std::tuple<BusinessView*, EditorList, const char*>>{
             {a.get(), &BusinessView::listFirstByPostCascadeFailGUI, "listFirstByPostCascadeFailGUI"},
             {a.get(), &BusinessView::listFirstByPostCascadeFromFailGUI, "listFirstByPostCascadeFromFailGUI"},
             {c.get(), &BusinessView::listFirstByPostCascadeFromGUI, "listFirstByPostCascadeFromGUI"}}) {
        SCOPED_TRACE(member);
        const ZQRC none = (bv.*list)(parent);
        EXPECT_EQ(none, qmd::kNotFound);
        EXPECT_EQ(text(none.GetMethodName()), std::string("BusinessView::") + member);
        EXPECT_EQ(text(none.GetExecutableName()), "QMDPBUSV");
        EXPECT_EQ(text(none.token(0)), "BusinessView");
    }
}

TEST_F(StepEditorCascades, EveryLinkedStepIsInExactlyOneListOfItsDirection) {
    // Cascades of every kind to and from D, with and without processes.
    auto d = step("D");
    auto onlyFail = step("fail only");
    auto inBoth = step("ordinary and system");
    auto ordinary = process("ordinary", Process::Ordinary);
    auto other = process("other system", Process::BuiltInSecond);
    holds(*ordinary, *inBoth);
    holds(*other, *inBoth);
    holds(*ordinary, *b);
    cascade(*d, *b, true, false);
    cascade(*d, *onlyFail, false, true);
    cascade(*d, *c, true, true);
    cascade(*d, *inBoth, true, true);
    cascade(*d, *d, true, false);
    cascade(*b, *d, false, true);
    cascade(*c, *d, true, true);
    cascade(*onlyFail, *d, true, false);

    BusinessView bv;
    Names forward, backward;
    for (int i = 0; i < 6; ++i) {
        Names& into = i % 2 == 0 ? forward : backward;
        for (const std::string& s : walk(bv, (bv.*kKinds[i].list)(d.get()))) into.push_back(s);
    }
    // A step in an ordinary and a system process is in none; a step that
    // cascades to itself is in both directions.
    EXPECT_EQ(sorted(forward), (Names{"B", "C", "D", "fail only"}));
    EXPECT_EQ(sorted(backward), (Names{"B", "C", "D", "fail only"}));
    EXPECT_EQ(walk(bv, bv.listFirstByPostCascadeFailGUI(d.get())), Names{"fail only"});
    EXPECT_EQ(walk(bv, bv.listFirstByPostCascadeFromFailGUI(d.get())), Names{"B"});
    EXPECT_EQ(sorted(walk(bv, bv.listFirstByPostCascadeFromGUI(d.get()))), (Names{"D", "fail only"}));
    // The plain lists keep the system-process step and list the
    // unconditional ones in both.
    EXPECT_EQ(sorted(walk(bv, bv.listFirstByPostCascadeFail(d.get()))),
              (Names{"C", "fail only", "ordinary and system"}));
}

TEST_F(StepEditorCascades, ANullStepIsRefusedBeforeAnyStatement) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.member);
        BusinessView bv;
        ASSERT_EQ(bv.listFirstByPostCascade(a.get()), 0);
        const std::string first = text(bv.getName());
        const ZQRC rc = (bv.*kind.list)(nullptr);
        EXPECT_EQ(rc, qmd::kNoDefinitionToList);
        EXPECT_EQ(text(rc.GetMethodName()), std::string("BusinessView::") + kind.member);
        EXPECT_EQ(text(bv.getName()), first);
        EXPECT_EQ(walk(bv, bv.listNext()).size(), 3u) << "the open list goes on";
    }
}

}  // namespace
