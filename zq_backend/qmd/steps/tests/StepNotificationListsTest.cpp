// The notification steps that a step or a process cascades to: on success
// only, on failure only, on both.
#include <functional>
#include <string>
#include <vector>

#include "cascadefixture.h"

using namespace steptest;

namespace {

using StepNotificationLists = CascadeDatabase;

// Steps are marked as notification steps with notifying(), linked to a parent step or process by
// cascades, and then listed by kind. A BusinessView serves as the cursor: a listFirst call opens a
// list and reads its first step into the object, listNext reads on, and walk() gathers the names
// until the list ends. The same object can open one list after another. The remaining tests cover
// null arguments and statements that fail, where the return code, its method name and its comment
// tell the cases apart.
TEST_F(StepNotificationLists, EachKindOfCascadeOfAStepToNotificationStepsOnly) {
    auto parent = step("parent");
    auto onSuccess = step("N-success");
    auto onFailure = step("N-failure");
    auto onBoth = step("N-both");
    auto plain = step("plain");
    // The step named plain is left unmarked on purpose, as the counterexample for all three lists.
    for (auto* s : {onSuccess.get(), onFailure.get(), onBoth.get()}) notifying(*s);
    // The two flags are success and failure. N-both has both set and appears in the unconditional
    // list only, not in the success or failure list as well.
    cascade(*parent, *onSuccess, true, false);
    cascade(*parent, *onFailure, false, true);
    cascade(*parent, *onBoth, true, true);
    // A cascaded step that is no notification step is in no list, and a
    // notification step of a system process is in its list.
    cascade(*parent, *plain, true, true);
    holds(*systemProcess, *onFailure);

    BusinessView bv;
    ZQRC end;
    EXPECT_EQ(walk(bv, bv.listFirstNotificationBVSuccess(parent.get()), &end), Names{"N-success"});
    // The list ends with kNotFound, which is its normal end and no error.
    EXPECT_EQ(end, qmd::kNotFound);
    EXPECT_EQ(walk(bv, bv.listFirstNotificationBVFail(parent.get())), Names{"N-failure"});
    EXPECT_EQ(walk(bv, bv.listFirstNotificationBVUnconditional(parent.get())), Names{"N-both"});
    // The fixture's A cascades on success to its notification step N only.
    EXPECT_EQ(walk(bv, bv.listFirstNotificationBVSuccess(a.get())), Names{"N"});

    // The step plain cascades to nothing, so the opening call itself answers kNotFound, under its
    // own method name.
    const ZQRC none = bv.listFirstNotificationBVFail(plain.get());
    EXPECT_EQ(none, qmd::kNotFound);
    EXPECT_EQ(text(none.GetMethodName()), "BusinessView::listFirstNotificationBVFail");
    EXPECT_EQ(text(none.token(0)), "BusinessView");
}

TEST_F(StepNotificationLists, EachKindOfCascadeOfAProcessToNotificationStepsOnly) {
    auto pr = process("run");
    auto onSuccess = step("N-success");
    auto onFailure = step("N-failure");
    auto onBoth = step("N-both");
    auto plain = step("plain");
    auto inside = step("N-inside");
    for (auto* s : {onSuccess.get(), onFailure.get(), onBoth.get(), inside.get()}) notifying(*s);
    // For a process, the kind is chosen by the insert method called, not by a pair of flags.
    ASSERT_EQ(pr->insertPostCascadeToBV(onSuccess.get()), 0);
    ASSERT_EQ(pr->insertPostCascadeToBVFail(onFailure.get()), 0);
    ASSERT_EQ(pr->insertPostCascadeToBVUnconditional(onBoth.get()), 0);
    ASSERT_EQ(pr->insertPostCascadeToBVUnconditional(plain.get()), 0);
    // A cascade between steps of the process is not the process's own.
    auto member = step("member");
    holds(*pr, *member);
    // N-inside is a notification step reached on both outcomes, so only the source of its cascade,
    // a member and not the process, keeps it out of the unconditional list below.
    cascade(*member, *inside, true, true);

    BusinessView bv;
    EXPECT_EQ(walk(bv, bv.listFirstNotificationBVSuccessProcess(pr.get())), Names{"N-success"});
    EXPECT_EQ(walk(bv, bv.listFirstNotificationBVFailProcess(pr.get())), Names{"N-failure"});
    EXPECT_EQ(walk(bv, bv.listFirstNotificationBVUnconditionalProcess(pr.get())), Names{"N-both"});

    auto idle = process("idle");
    // The process does have a success cascade, but to a step that is no notification step, so its
    // list is empty.
    ASSERT_EQ(idle->insertPostCascadeToBV(plain.get()), 0);
    const ZQRC none = bv.listFirstNotificationBVSuccessProcess(idle.get());
    EXPECT_EQ(none, qmd::kNotFound);
    EXPECT_EQ(text(none.GetMethodName()), "BusinessView::listFirstNotificationBVSuccessProcess");
    // The token carries the name the cursor object still holds: N-both was the last step read by
    // the walk above, and an empty list does not overwrite it.
    EXPECT_EQ(text(none.token(1)), "N-both");
}

TEST_F(StepNotificationLists, ANullArgumentIsRefusedBeforeAnyStatement) {
    // Typed null pointers, one for the three step lists and one for the three process lists.
    BusinessView* noStep = nullptr;
    Process* noProcess = nullptr;
    // Each entry pairs a method's name with a call of it, so that one loop can also check the name
    // reported in the return code.
    const std::vector<std::pair<const char*, std::function<ZQRC(BusinessView&)>>> lists = {
        {"listFirstNotificationBVSuccess",
         [&](BusinessView& bv) { return bv.listFirstNotificationBVSuccess(noStep); }},
        {"listFirstNotificationBVFail", [&](BusinessView& bv) { return bv.listFirstNotificationBVFail(noStep); }},
        {"listFirstNotificationBVUnconditional",
         [&](BusinessView& bv) { return bv.listFirstNotificationBVUnconditional(noStep); }},
        {"listFirstNotificationBVSuccessProcess",
         [&](BusinessView& bv) { return bv.listFirstNotificationBVSuccessProcess(noProcess); }},
        {"listFirstNotificationBVFailProcess",
         [&](BusinessView& bv) { return bv.listFirstNotificationBVFailProcess(noProcess); }},
        {"listFirstNotificationBVUnconditionalProcess",
         [&](BusinessView& bv) { return bv.listFirstNotificationBVUnconditionalProcess(noProcess); }},
    };
    for (const auto& [member, list] : lists) {
        SCOPED_TRACE(member);
        BusinessView bv;
        // Opens another list on the same object first. The refused call must disturb neither the
        // step already read nor the open cursor.
        ASSERT_EQ(bv.listFirstByPostCascade(a.get()), 0);
        const std::string first = text(bv.getName());
        const ZQRC rc = list(bv);
        EXPECT_EQ(rc, qmd::kNoDefinitionToList);
        EXPECT_EQ(text(rc.GetMethodName()), std::string("BusinessView::") + member);
        EXPECT_EQ(text(bv.getName()), first);
        // The first step was read at the opening, so three of the four steps that A cascades to
        // remain.
        EXPECT_EQ(walk(bv, bv.listNext()).size(), 3u) << "the open list goes on";
    }
}

TEST_F(StepNotificationLists, AFailedOpeningOfTheProcessListsCarriesItsComment) {
    auto pr = process("run");
    // Without this table the statements of the lists below cannot succeed, which forces the
    // failure path.
    exec("DROP TABLE " + text(db.table("progtype")));
    // The third entry is a step list, called with the fixture's A. Its comment follows the same
    // pattern as those of the process lists.
    const std::vector<std::pair<const char*, std::function<ZQRC(BusinessView&)>>> lists = {
        {"Called from BusinessView::listFirstNotificationBVSuccessProcess",
         [&](BusinessView& bv) { return bv.listFirstNotificationBVSuccessProcess(pr.get()); }},
        // This one's comment has always been spelt so.
        {"Called from BusinessView::listFirstNotificationBVFaiProcess",
         [&](BusinessView& bv) { return bv.listFirstNotificationBVFailProcess(pr.get()); }},
        {"Called from BusinessView::listFirstNotificationBVUnconditional",
         [&](BusinessView& bv) { return bv.listFirstNotificationBVUnconditional(a.get()); }},
    };
    for (const auto& [comment, list] : lists) {
        SCOPED_TRACE(comment);
        BusinessView bv;
        const ZQRC rc = list(bv);
        EXPECT_NE(rc, 0);
        // A failed statement must not look like an empty list, which is what kNotFound means to a
        // caller.
        EXPECT_NE(rc, qmd::kNotFound);
        // Refused when prepared: the comment; refused when run: the
        // fetch's failure as it came.
        const bool commented = text(rc.GetComment()).find(comment) != std::string::npos;
        // Compares two truth values, so the test passes whether the database refuses at prepare or
        // at run, as long as the comment is there in the first case and absent in the second.
        EXPECT_EQ(commented, rc.GetMethodName() == ZQSTRING("ZQOdbcCursor::prepare")) << text(rc.GetComment());
    }
}

}  // namespace
