// Process cascades on a control database: the inserts and removes of step
// and process cascades, and the server's and the GUI's lists.
#include <algorithm>

#include "proctesting.h"

namespace proctest {
namespace {

using ProcessCascade = ProcessDatabase;

using Names = std::vector<std::string>;

// The names of a cascade list started on a new object; its first result in first.
Names listed(ZQRC (Process::*start)(Process*), Process& parent, ZQRC* first = nullptr) {
    // The lister is a new object for each call, so no open list or loaded name from an earlier
    // list can colour the result. The parent only says whose cascades are wanted.
    Process lister;
    const ZQRC rc = (lister.*start)(&parent);
    // The start's result is handed out before the walk, so a caller can still tell an empty list
    // from a failed start when both give no names.
    if (first) *first = rc;
    Names names = walk(lister, rc);
    // Sorting makes the comparisons independent of the order in which the list returns its rows.
    std::sort(names.begin(), names.end());
    return names;
}

// The second insert goes through another object, read back by id, that took no part in the first
// one. It must still end as success with a single row for the pair.
TEST_F(ProcessCascade, ACascadeThatExistsIsSuccessAndStaysOneRow) {
    auto a = process("a");
    auto b = process("b");
    ASSERT_EQ(a->insertPostCascadeToPR(b.get()), 0);
    Process again;
    DIRId id = a->getDIRId();
    ASSERT_EQ(again.retrieveId(id), 0);
    EXPECT_EQ(again.insertPostCascadeToPR(b.get()), 0);
    EXPECT_EQ(rows("Process_TO_PRPOSTCAS", idOf(*a), idOf(*b)), 1);
}

// An unconditional cascade is held as two rows, one in the success relation and one in the failure
// relation. The success row from the first insert is kept, so each relation counts 1 afterwards,
// not 2 and 1.
TEST_F(ProcessCascade, AnUnconditionalCascadeOverASuccessOneAddsTheFailureRowOnly) {
    auto a = process("a");
    auto b = process("b");
    ASSERT_EQ(a->insertPostCascadeToPR(b.get()), 0);
    ASSERT_EQ(a->insertPostCascadeToPRUnconditional(b.get()), 0);
    EXPECT_EQ(rows("Process_TO_PRPOSTCAS"), 1);
    EXPECT_EQ(rows("Process_TO_PRPOSTCAF"), 1);
    // With both rows present, b belongs to the unconditional list alone: the plain success and
    // failure lists must leave it out. The From list asks the same question from the target's
    // side, so it starts at b and yields a.
    EXPECT_EQ(listed(&Process::listFirstByPostCascadeUnconditionalGUI, *a), Names{"b"});
    EXPECT_EQ(listed(&Process::listFirstByPostCascadeGUI, *a), Names{});
    EXPECT_EQ(listed(&Process::listFirstByPostCascadeFailGUI, *a), Names{});
    EXPECT_EQ(listed(&Process::listFirstByPostCascadeFromUnconditionalGUI, *b), Names{"a"});
}

// Success and failure are separate slots of a step. When b takes over the success slot, a's
// success row goes, but a's failure row for the same step stays.
TEST_F(ProcessCascade, AStepFollowsOneProcessEachWay) {
    auto a = process("a");
    auto b = process("b");
    auto s = step("S1");
    ASSERT_EQ(a->insertPostCascadeToBV(s.get()), 0);
    ASSERT_EQ(a->insertPostCascadeToBVFail(s.get()), 0);
    ASSERT_EQ(b->insertPostCascadeToBV(s.get()), 0);
    EXPECT_EQ(rows("Process_TO_BVPOSTCAS", "", "S1"), 1);
    EXPECT_EQ(rows("Process_TO_BVPOSTCAS", idOf(*b), "S1"), 1);
    EXPECT_EQ(rows("Process_TO_BVPOSTCAF", idOf(*a), "S1"), 1);
}

// The unconditional insert writes both rows, and each plain remove takes away only the row of its
// own kind. After the failure row is removed, the success row is still there for the next remove.
TEST_F(ProcessCascade, StepCascadesAreInsertedAndRemovedByKind) {
    auto a = process("a");
    auto s = step("S1");
    ASSERT_EQ(a->insertPostCascadeToBVUnconditional(s.get()), 0);
    EXPECT_EQ(rows("Process_TO_BVPOSTCAS", idOf(*a), "S1"), 1);
    EXPECT_EQ(rows("Process_TO_BVPOSTCAF", idOf(*a), "S1"), 1);
    ASSERT_EQ(a->removePostCascadeToBVFail(s.get()), 0);
    EXPECT_EQ(rows("Process_TO_BVPOSTCAF"), 0);
    ASSERT_EQ(a->removePostCascadeToBV(s.get()), 0);
    EXPECT_EQ(rows("Process_TO_BVPOSTCAS"), 0);
    ASSERT_EQ(a->insertPostCascadeToBVFail(s.get()), 0);
    // Only a failure row exists at this point, so the unconditional remove must also cope with
    // half a pair.
    ASSERT_EQ(a->removePostCascadeToBVUnconditional(s.get()), 0);
    EXPECT_EQ(rows("Process_TO_BVPOSTCAF"), 0);
}

// Source and target may be the same id: the row counted here has a's id on both sides.
TEST_F(ProcessCascade, AProcessMayFollowItself) {
    auto a = process("a");
    ASSERT_EQ(a->insertPostCascadeToPR(a.get()), 0);
    EXPECT_EQ(rows("Process_TO_PRPOSTCAS", idOf(*a), idOf(*a)), 1);
}

// The target object exists but has no stored row, which gives a different code from a null target.
// The count over the whole table shows that no half-made link is left.
TEST_F(ProcessCascade, ATargetNeverStoredIs3103AndWritesNothing) {
    auto a = process("a");
    Process never;
    EXPECT_EQ(a->insertPostCascadeToPR(&never), qmd::kUnsetTarget);
    EXPECT_EQ(count("relationship"), 0);
}

// The owner is checked before the target: an unstored process with a null target answers
// kNotStored, and only a stored process gets as far as kNullObject.
TEST_F(ProcessCascade, AnUnstoredProcessIs3104AndANullTarget3106) {
    Process unstored;
    auto s = step("S1");
    auto b = process("b");
    // Each entry pairs the step and the process form of one kind of insert through member
    // pointers, so one loop can hold all six methods to the same rules.
    const struct {
        ZQRC (Process::*bv)(BusinessView*);
        ZQRC (Process::*pr)(Process*);
        const char* bvName;
        const char* prName;
    } inserts[] = {
        {&Process::insertPostCascadeToBV, &Process::insertPostCascadeToPR, "insertPostCascadeToBV",
         "insertPostCascadeToPR"},
        {&Process::insertPostCascadeToBVFail, &Process::insertPostCascadeToPRFail,
         "insertPostCascadeToBVFail", "insertPostCascadeToPRFail"},
        {&Process::insertPostCascadeToBVUnconditional, &Process::insertPostCascadeToPRUnconditional,
         "insertPostCascadeToBVUnconditional", "insertPostCascadeToPRUnconditional"},
    };
    for (const auto& op : inserts) {
        EXPECT_EQ((unstored.*op.bv)(nullptr), qmd::kNotStored) << op.bvName;
        EXPECT_EQ((unstored.*op.bv)(s.get()), qmd::kNotStored) << op.bvName;
        EXPECT_EQ((unstored.*op.pr)(nullptr), qmd::kNotStored) << op.prName;
        ZQRC rc = (b.get()->*op.bv)(nullptr);
        EXPECT_EQ(rc, qmd::kNullObject);
        // Token 1 of this failure is the bare method name, without the "Process::" prefix that
        // GetMethodName() carries elsewhere.
        EXPECT_EQ(text(rc.token(1)), op.bvName);
        rc = (b.get()->*op.pr)(nullptr);
        EXPECT_EQ(rc, qmd::kNullObject);
        EXPECT_EQ(text(rc.token(1)), op.prName);
    }
    EXPECT_EQ(unstored.removePostCascadeToPR(b.get()), qmd::kNotStored);
    EXPECT_EQ(count("relationship"), 0);
}

// Removing a cascade that was never inserted is success. The unconditional remove then clears a
// lone failure row, so it does not require the success row to be there.
TEST_F(ProcessCascade, RemovesSucceedWithoutRowsAndTheUnconditionalOneTakesEither) {
    auto a = process("a");
    auto b = process("b");
    EXPECT_EQ(a->removePostCascadeToPR(b.get()), 0);
    ASSERT_EQ(a->insertPostCascadeToPRFail(b.get()), 0);
    ASSERT_EQ(a->removePostCascadeToPRUnconditional(b.get()), 0);
    EXPECT_EQ(rows("Process_TO_PRPOSTCAF"), 0);
    ASSERT_EQ(a->insertPostCascadeToPRFail(b.get()), 0);
    ASSERT_EQ(a->removePostCascadeToPRFail(b.get()), 0);
    EXPECT_EQ(rows("Process_TO_PRPOSTCAF"), 0);
}

// The second argument of process() sets the flag that the server lists filter on. The process
// "off" gets a success and a failure row in two separate inserts, which makes it unconditional
// just as a single unconditional insert does for "both ways".
TEST_F(ProcessCascade, TheServerListsHoldOnlyProcessesWithAnActivatedSchedule) {
    auto a = process("a");
    auto on = process("activated", 1);
    auto off = process("not activated", 0);
    auto both = process("both ways", 1);
    ASSERT_EQ(a->insertPostCascadeToPR(on.get()), 0);
    ASSERT_EQ(a->insertPostCascadeToPR(off.get()), 0);
    ASSERT_EQ(a->insertPostCascadeToPRUnconditional(both.get()), 0);
    ASSERT_EQ(a->insertPostCascadeToPRFail(off.get()), 0);
    EXPECT_EQ(listed(&Process::listFirstByPostCascade, *a), (Names{"activated", "both ways"}));
    // Failure rows exist for "both ways" and "not activated"; the flag drops the second. Unlike
    // the GUI failure list, the server list does include unconditional cascades.
    EXPECT_EQ(listed(&Process::listFirstByPostCascadeFail, *a), Names{"both ways"});
    // The GUI lists do not look at the flag; off is unconditional now.
    EXPECT_EQ(listed(&Process::listFirstByPostCascadeGUI, *a), Names{"activated"});
    EXPECT_EQ(listed(&Process::listFirstByPostCascadeUnconditionalGUI, *a),
              (Names{"both ways", "not activated"}));
}

// Both targets have the same kind of row, so the flag alone explains why the server list has one
// name and the GUI list two.
TEST_F(ProcessCascade, OfTwoSuccessTargetsOnlyTheActivatedOneIsAServerCascade) {
    auto a = process("a");
    auto on = process("on", 1);
    auto off = process("off", 0);
    ASSERT_EQ(a->insertPostCascadeToPR(on.get()), 0);
    ASSERT_EQ(a->insertPostCascadeToPR(off.get()), 0);
    EXPECT_EQ(listed(&Process::listFirstByPostCascade, *a), Names{"on"});
    EXPECT_EQ(listed(&Process::listFirstByPostCascadeGUI, *a), (Names{"off", "on"}));
}

// A From list is started with the target and returns the sources. The failure row p to q therefore
// shows up as p when asked from q, and as q when asked from p.
TEST_F(ProcessCascade, TheFromListsMirrorTheToLists) {
    auto p = process("p");
    auto q = process("q");
    ASSERT_EQ(p->insertPostCascadeToPRFail(q.get()), 0);
    EXPECT_EQ(listed(&Process::listFirstByPostCascadeFromFailGUI, *q), Names{"p"});
    EXPECT_EQ(listed(&Process::listFirstByPostCascadeFailGUI, *p), Names{"q"});
    EXPECT_EQ(listed(&Process::listFirstByPostCascadeFromGUI, *q), Names{});
    // Adding the success row makes the pair unconditional for a moment. Once the failure row is
    // removed only success is left, so p moves to the plain From list.
    ASSERT_EQ(p->insertPostCascadeToPR(q.get()), 0);
    ASSERT_EQ(p->removePostCascadeToPRFail(q.get()), 0);
    EXPECT_EQ(listed(&Process::listFirstByPostCascadeFromGUI, *q), Names{"p"});
}

TEST_F(ProcessCascade, AListWithoutCascadesIs3142AndLeavesNoList) {
    auto a = process("a");
    Process never;
    // A parent that was never stored is treated like a stored one without cascades: both end in
    // kNotFound, not in a failure about the parent.
    for (Process* parent : {a.get(), &never}) {
        Process lister;
        ASSERT_EQ(lister.setName("the lister"), 0);
        const ZQRC rc = lister.listFirstByPostCascadeFromUnconditionalGUI(parent);
        EXPECT_EQ(rc, qmd::kNotFound);
        EXPECT_EQ(text(rc.GetMethodName()), "Process::listFirstByPostCascadeFromUnconditionalGUI");
        EXPECT_EQ(text(rc.token(0)), "Process");
        // The name in the failure is the one the lister held before the start, not the parent's.
        EXPECT_EQ(text(rc.token(1)), "the lister");
        // kNoListing shows that the failed start closed its list; a list left open would answer
        // differently.
        EXPECT_EQ(lister.listNext(), qmd::kNoListing);
    }
}

// A row reached through a cascade list must load as a full stored object, not just as a name. The
// lister is changed and updated in place, and a separate object read by b's id proves that the
// change reached b's row.
TEST_F(ProcessCascade, EveryListedRowHoldsAStoredProcessThatCanBeUpdated) {
    auto a = process("a");
    auto b = process("b");
    ASSERT_EQ(a->insertPostCascadeToPR(b.get()), 0);
    Process lister;
    ASSERT_EQ(lister.listFirstByPostCascadeGUI(a.get()), 0);
    EXPECT_EQ(lister.isValid(), 1);
    ASSERT_EQ(lister.setContact("reached through a cascade"), 0);
    EXPECT_EQ(lister.update(), 0);
    Process check;
    DIRId id = b->getDIRId();
    ASSERT_EQ(check.retrieveId(id), 0);
    EXPECT_EQ(text(check.getContact()), "reached through a cascade");
}

}  // namespace
}  // namespace proctest
