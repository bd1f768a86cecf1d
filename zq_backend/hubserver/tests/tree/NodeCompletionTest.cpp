// The composite and the atomic node: children first on a diamond of steps
// (A depends on B and C, both on D), the completion codes on one node and
// on the diamond, the failures each keeps, the bookkeeping inside a process
// run; against a recording kernel at the kernel's address.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <type_traits>

#include "ZQProcessManager.h"
#include "ZQabsFactory.h"
#include "commandcodes.h"
#include "dependencytesting.h"
#include "loggerstandin.h"
#include "servercodes.h"

namespace {

using nodetest::Diamond;
using nodetest::NodeDatabase;
using Node = ZQabsDependencyToBePopulated;
using Names = std::vector<std::string>;

// Each TYPED_TEST body below is built once for each entry of Kinds, with TypeParam as the node
// class. The fixture then depends on a template parameter, so its members are reached through
// this-> and its member templates through this->template.
template <class Kind>
class DependencyNodeOfEachKind : public NodeDatabase {};

using Kinds = testing::Types<ZQCompositeDependencyToBePopulated, ZQAtomicDependencyToBePopulated>;
// Gives the two instantiations readable names in place of the running index gtest would use.
struct KindNames {
    template <class T>
    static std::string GetName(int) {
        // Whatever is not the composite class is named AtomicNode, so a third entry in Kinds would
        // need a branch of its own here to be told apart.
        return std::is_same_v<T, ZQCompositeDependencyToBePopulated> ? "CompositeNode" : "AtomicNode";
    }
};
TYPED_TEST_SUITE(DependencyNodeOfEachKind, Kinds, KindNames);

TYPED_TEST(DependencyNodeOfEachKind, TheDiamondRunsChildrenFirstAndPurgesTheSharedChildOnce) {
    const Diamond t = this->template diamond<TypeParam>();
    ASSERT_EQ(t.a->Populate(this->queue), 0);
    ASSERT_TRUE(this->kernel->waitForCount(1, 10000));
    EXPECT_EQ(this->requested(POPULATE_BE), Names{"D"}) << "one Populate of the root starts the leaf only";

    // D's completion is the only reply due here. Handling it starts both B and C, in that order,
    // which brings the populate requests to three.
    ASSERT_TRUE(this->handleNext(*t.a));
    EXPECT_EQ(this->waitRequested(POPULATE_BE, 3), (Names{"D", "B", "C"}));
    ASSERT_TRUE(this->handleNext(*t.a));  // the first of B and C
    EXPECT_EQ(t.a->state, Node::kNotStarted) << "A waits for its other child";
    EXPECT_EQ(t.d->state, Node::kCompleted) << "D is still needed by the other";
    // The second of B and C completes. This one reply has two effects: A has no child left to wait
    // for and starts, and D has no parent left that needs it, so its purge is requested.
    ASSERT_TRUE(this->handleNext(*t.a));
    EXPECT_EQ(t.a->state, Node::kPopulating);
    EXPECT_EQ(t.d->state, Node::kPurgeRequested);
    // The two waits each look at one command, so the order between A's start and D's purge is left
    // open.
    EXPECT_EQ(this->waitRequested(POPULATE_BE, 4), (Names{"D", "B", "C", "A"}));
    EXPECT_EQ(this->waitRequested(PURGE_BE, 1), Names{"D"}) << "D's purge goes once both parents completed";

    ASSERT_TRUE(this->runToEnd(*t.a)) << "the root did not end completed and clean";
    // B and C are needed until A completes, so their purges come after D's. D has two parents but
    // appears once.
    EXPECT_EQ(this->requested(PURGE_BE), (Names{"D", "B", "C"})) << "never one for the root";
    EXPECT_EQ(t.a->state, Node::kCompleted);
    EXPECT_EQ(t.a->returnCode, 0);
    // Read after the purges of B, C and D: purging a node leaves the status of its edition at
    // successful.
    for (const Node* n : {t.a, t.b, t.c, t.d})
        EXPECT_EQ(this->statusOf(n->editionNumber()), ZQBusinessEdition::kSuccessful) << n->stepName().toAscii();
    EXPECT_EQ(this->parentLinks(), (Names{"B->A", "C->A", "D->B", "D->C"}));
    EXPECT_EQ(this->reported(), std::vector<int>{});
}

// What a completion does, by its code: on a root alone (with an entry of
// each cascade moment), and on D of the diamond.
struct CompletionCase {
    const char* name;
    RecordingKernel::Answer answer;
    // State in which a lone root ends. The diamond test does not read it, because D goes on to
    // kPurged whatever its code was.
    int state;
    int returnCode;  // its code; the warning flag is the answer's
    int status;
    Names cascades;  // started after the request's own start cascade
};

// The two failing rows differ in their cascades: both end in kFailed, but a cancelled run starts
// no failure cascade while 7180 starts ONFAIL. A warning keeps code 0 and counts as a success;
// only its flag and the edition's status differ.
const CompletionCase kCompletions[] = {
    {"success", {}, Node::kCompleted, 0, ZQBusinessEdition::kSuccessful, {"ONOK"}},
    {"warning", {.warning = true}, Node::kCompleted, 0, ZQBusinessEdition::kWarning, {"ONOK"}},
    {"cancelled", {.code = srvcode::kEditionCancelled}, Node::kFailed, srvcode::kEditionCancelled,
     ZQBusinessEdition::kCancelled, {}},
    {"failed", {.code = 7180}, Node::kFailed, 7180, ZQBusinessEdition::kFailed, {"ONFAIL"}},
};

TYPED_TEST(DependencyNodeOfEachKind, ACompletionCodeDecidesStateEditionStatusAndCascades) {
    for (const CompletionCase& c : kCompletions) {
        SCOPED_TRACE(c.name);
        // The cases share one tree and one database, so each gets a step of its own, such as
        // Rsuccess or Rfailed. The names in the table must therefore stay distinct.
        const std::string stepName = std::string("R") + c.name;
        auto& root = this->template root<TypeParam>(this->stored(stepName.c_str()));
        // One cascade for each moment is attached in every case, so that one started at the wrong
        // moment shows up in the comparison.
        root.cascades = {ZQCascade(u"PRE", Node::kCascadeAtStart, 0), ZQCascade(u"ONOK", Node::kCascadeOnSuccess, 0),
                         ZQCascade(u"ONFAIL", Node::kCascadeOnFailure, 0)};
        this->kernel->answer(stepName, {c.answer});
        // The kernel's record grows over all cases; this index marks where the requests of the
        // current case begin.
        const auto before = this->kernel->requests().size();
        ASSERT_EQ(root.Populate(this->queue), 0);
        ASSERT_TRUE(this->runToEnd(root));
        EXPECT_EQ(root.state, c.state);
        EXPECT_EQ(root.returnCode.GetCode(), c.returnCode);
        EXPECT_EQ(root.returnCode.GetWarning(), c.answer.warning ? 1 : 0);
        EXPECT_EQ(this->statusOf(root.editionNumber()), c.status);
        // PRE is expected even for a run that fails, since it goes out at the start, before the
        // outcome is known.
        Names expected{"PRE"};
        expected.insert(expected.end(), c.cascades.begin(), c.cascades.end());
        // One request for the root's own run plus the cascades: three more than before for success
        // (the run, PRE, ONOK), two for cancelled (the run, PRE). Without the wait, the copy taken
        // below could lack the last cascade.
        ASSERT_TRUE(this->kernel->waitForCount(before + 1 + expected.size(), 10000));
        Names started;
        const auto all = this->kernel->requests();
        // The root's own run is a POPULATE_BE, so picking POPULATE_BV leaves the cascades alone,
        // in the order they were started.
        for (auto i = before; i < all.size(); ++i)
            if (all[i].command == POPULATE_BV) started.push_back(all[i].name);
        EXPECT_EQ(started, expected);
    }
}

TYPED_TEST(DependencyNodeOfEachKind, OnTheDiamondDsCodeDecidesWhatRunsAbove) {
    for (const CompletionCase& c : kCompletions) {
        SCOPED_TRACE(c.name);
        // The step names A to D are used again in each case, so the tree of the case before has to
        // go first.
        this->freshTree();
        const Diamond t = this->template diamond<TypeParam>();
        t.a->cascades = {ZQCascade(u"ONOK", Node::kCascadeOnSuccess, 0), ZQCascade(u"ONFAIL", Node::kCascadeOnFailure, 0)};
        this->kernel->answer("D", {c.answer});
        const auto before = this->kernel->requests().size();
        ASSERT_EQ(t.a->Populate(this->queue), 0);
        ASSERT_TRUE(this->runToEnd(*t.a));
        Names runs, purges, cascades;
        const auto all = this->kernel->requests();
        // Sorts the requests of this case by command. Anything that is neither a purge nor a
        // cascade lands in runs, so an unexpected cancel would also break the comparison of runs.
        for (auto i = before; i < all.size(); ++i)
            (all[i].command == PURGE_BE ? purges : all[i].command == POPULATE_BV ? cascades : runs).push_back(all[i].name);
        // D is purged after a failure too, not only after a success.
        EXPECT_EQ(t.d->state, Node::kPurged);
        EXPECT_EQ(t.d->returnCode.GetCode(), c.returnCode);
        EXPECT_EQ(this->statusOf(t.d->editionNumber()), c.status);
        // Holds for both success and warning. A warning lets B and C start, and its flag stays on
        // D: the root ends with a plain 0.
        if (c.returnCode == 0) {
            EXPECT_EQ(runs, (Names{"D", "B", "C", "A"}));
            EXPECT_EQ(purges, (Names{"D", "B", "C"}));
            EXPECT_EQ(cascades, Names{"ONOK"});
            EXPECT_EQ(t.d->returnCode.GetWarning(), c.answer.warning ? 1 : 0);
            EXPECT_EQ(t.a->returnCode, 0) << "the parents ran well";
            continue;
        }
        EXPECT_EQ(runs, Names{"D"}) << "no request for B, C or A";
        EXPECT_EQ(purges, Names{"D"}) << "B and C release D; what never ran has nothing to purge";
        EXPECT_EQ(cascades, Names{}) << "the root's own run never ended";
        // D's code reaches B, C and A unchanged, for example 7180 on all three, although none of
        // them ran. The root's edition is still at scheduled, while for B and C the status lookup
        // gives -1.
        for (const Node* n : {t.a, t.b, t.c}) {
            EXPECT_EQ(n->state, Node::kFailed) << n->stepName().toAscii();
            EXPECT_EQ(n->returnCode.GetCode(), c.returnCode) << n->stepName().toAscii();
            EXPECT_EQ(this->statusOf(n->editionNumber()), n == t.a ? ZQBusinessEdition::kScheduled : -1)
                << n->stepName().toAscii();
        }
    }
}

TYPED_TEST(DependencyNodeOfEachKind, AFailedChildCancelsItsRunningSibling) {
    const Diamond t = this->template diamond<TypeParam>();
    // With none set, the kernel holds C's reply until answerHeld, so C is still populating when
    // B's failure is handled.
    this->kernel->answer("C", {{.none = true}});
    this->kernel->answer("B", {{.code = 7180}});
    ASSERT_EQ(t.a->Populate(this->queue), 0);
    ASSERT_TRUE(this->handleNext(*t.a));  // D: B and C start
    ASSERT_TRUE(this->handleNext(*t.a));  // B failed
    // The predicate reads the last request, which is valid here because D, B and C have already
    // been requested.
    ASSERT_TRUE(this->kernel->waitFor([](const auto& r) { return r.back().command == CANCEL_BE; }, 10000));
    EXPECT_EQ(this->kernel->requests().back().name, "C");
    // A fails at once, while C is still running. The tree is not at its end yet: C must first
    // report and be purged, and D stays in use until then.
    EXPECT_EQ(t.a->state, Node::kFailed);
    EXPECT_EQ(t.c->state, Node::kPopulating);
    // C ends only through this reply; the cancel request by itself leaves it populating.
    ASSERT_TRUE(this->kernel->answerHeld("C", {.code = srvcode::kEditionCancelled}));
    ASSERT_TRUE(this->runToEnd(*t.a));
    EXPECT_EQ(this->requested(POPULATE_BE), (Names{"D", "B", "C"}));
    EXPECT_EQ(this->requested(PURGE_BE), (Names{"B", "D", "C"})) << "B at A's failure, D and C at C's end";
    EXPECT_EQ(t.a->returnCode.GetCode(), 7180) << "the first failure that reached the root";
    EXPECT_EQ(this->statusOf(t.c->editionNumber()), ZQBusinessEdition::kCancelled);
}

TYPED_TEST(DependencyNodeOfEachKind, StartsWithoutChildrenOrWithAPersistentChildOnlyAndStartsAPendingSibling) {
    auto& alone = this->template root<TypeParam>(this->stored("ALONE"));
    ASSERT_EQ(alone.Populate(this->queue), 0);
    EXPECT_EQ(alone.state, Node::kPopulating);
    auto& withPersistent = this->template root<TypeParam>(this->stored("WITHP"));
    // A persistent child does not hold its parent back: WITHP starts at once, and P never appears
    // among the populate requests.
    auto& p = this->tree->template add<ZQPersistentChildDependency>(&this->stored("P"));
    ASSERT_EQ(withPersistent.AddAsChild(p), 0);
    ASSERT_EQ(withPersistent.Populate(this->queue), 0);
    EXPECT_EQ(withPersistent.state, Node::kPopulating);
    auto& parent = this->template root<TypeParam>(this->stored("PARENT"));
    auto& running = this->template child<TypeParam>(this->stored("RUNNING"), parent);
    auto& waiting = this->template child<TypeParam>(this->stored("WAITING"), parent);
    this->kernel->answer("RUNNING", {{.none = true}});
    // This child is started directly, before its parent. The parent's Populate must then start
    // only WAITING, without a second request for RUNNING, and must stay unstarted itself.
    ASSERT_EQ(running.Populate(this->queue), 0);
    ASSERT_EQ(parent.Populate(this->queue), 0);
    EXPECT_EQ(waiting.state, Node::kPopulating);
    EXPECT_EQ(parent.state, Node::kNotStarted);
    EXPECT_TRUE(this->kernel->waitForCount(4, 10000));
    EXPECT_EQ(this->requested(POPULATE_BE), (Names{"ALONE", "WITHP", "RUNNING", "WAITING"}));
    ASSERT_TRUE(this->kernel->answerHeld("RUNNING", {}));
    // Each root takes every reply, as it would take one meant for a node of another tree.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Only the tree under parent has children to purge, so it alone must also be clean. The
    // deadline ends the test if a reply never comes, instead of looping forever.
    while (!(parent.isCompleted() && parent.isClean() && alone.isCompleted() && withPersistent.isCompleted())) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the three roots did not end";
        ZQKernelMessage reply;
        if (this->queue.Receive(reply, 100) != 0) continue;
        ZQRC code;
        (void)reply.GetRCFromReply(code);
        // A reply is offered to all three roots because they share one queue; a root that has no
        // node of that name ignores it.
        for (Node* root : {static_cast<Node*>(&alone), static_cast<Node*>(&withPersistent), static_cast<Node*>(&parent)})
            (void)(reply.GetCommand() == PURGE_BE ? root->HandlePurgeReply(reply.GetBVName())
                                                  : root->HandleCompletion(reply.GetBVName(), code, this->queue));
    }
}

TYPED_TEST(DependencyNodeOfEachKind, CancelGoesToTheNodeThenItsChildren) {
    auto& a = this->template root<TypeParam>(this->stored("A"));
    auto& b = this->template child<TypeParam>(this->stored("B"), a);
    (void)this->template child<TypeParam>(this->stored("C"), a);
    this->kernel->answer("B", {{.none = true}});
    // Only B runs. A and C are not started, so the cancel given to A has to pass through it and
    // reach B, and must send nothing for A or C.
    ASSERT_EQ(b.Populate(this->queue), 0);
    ASSERT_EQ(a.Cancel(this->queue), 0);
    ASSERT_TRUE(this->kernel->waitForCount(2, 10000));
    EXPECT_EQ(this->requested(CANCEL_BE), Names{"B"}) << "only the populating node is told";
    ASSERT_TRUE(this->kernel->answerHeld("B", {.code = srvcode::kEditionCancelled}));
    ASSERT_TRUE(this->runToEnd(a));
    // A never ran; it takes its code from the cancelled child.
    EXPECT_EQ(a.returnCode.GetCode(), srvcode::kEditionCancelled);
}

// A node that already holds a failure when its own run fails with another
// code: the composite node keeps the first, the atomic one takes the last.
TYPED_TEST(DependencyNodeOfEachKind, AFailureHeldBeforeTheRunsOwnFailure) {
    auto& a = this->template root<TypeParam>(this->stored("A"));
    this->kernel->answer("A", {{.code = srvcode::kEditionCancelled}});
    ASSERT_EQ(a.Populate(this->queue), 0);
    // Set after Populate and before the reply is handled, so the node already holds 7180 when its
    // own run reports the cancellation.
    a.returnCode = ZQRC(7180);
    ASSERT_TRUE(this->runToEnd(a));
    const bool composite = std::is_same_v<TypeParam, ZQCompositeDependencyToBePopulated>;
    EXPECT_EQ(a.returnCode.GetCode(), composite ? 7180 : srvcode::kEditionCancelled);
    // The edition's status follows the code of the run itself for both kinds, whichever code the
    // node keeps.
    EXPECT_EQ(this->statusOf(a.editionNumber()), ZQBusinessEdition::kCancelled);
}

TYPED_TEST(DependencyNodeOfEachKind, AReplyForNoNodeOrForAnEndedNodeChangesNothing) {
    const Diamond t = this->template diamond<TypeParam>();
    ASSERT_EQ(t.a->Populate(this->queue), 0);
    ASSERT_TRUE(this->handleNext(*t.a));
    // An unknown step name is not an error: the call returns 0.
    EXPECT_EQ(t.a->HandleCompletion(u"NOSUCH", ZQRC(7180), this->queue), 0);
    // D has already completed, so this late failure must not turn it to kFailed, nor reach B and
    // C, which are running because D succeeded.
    EXPECT_EQ(t.a->HandleCompletion(u"D", ZQRC(7180), this->queue), 0);
    EXPECT_EQ(t.d->state, Node::kCompleted);
    EXPECT_EQ(t.b->state, Node::kPopulating) << "no failure travelled up";
    EXPECT_EQ(this->statusOf(t.d->editionNumber()), ZQBusinessEdition::kSuccessful);
    ASSERT_TRUE(this->runToEnd(*t.a));
    EXPECT_EQ(this->requested(PURGE_BE), (Names{"D", "B", "C"}));
}

class AtomicNode : public NodeDatabase {};

TEST_F(AtomicNode, HandleCompletionTracesTheNodeAndTheCode) {
    auto& a = root<ZQAtomicDependencyToBePopulated>(stored("A"));
    kernel->answer("A", {{.code = 7180}});
    ASSERT_EQ(a.Populate(queue), 0);
    const auto lines = traced(4, [&] { EXPECT_TRUE(handleNext(a)); });
    const auto at = std::find(lines.begin(), lines.end(),
                              "Kernel: ts=<ts>: tid=<tid>ZQAtomicDependencyToBePopulated::HandleCompletion for: A");
    // Both checks must come before at[1] is read: the first makes at + 1 valid, the second makes
    // sure a line follows.
    ASSERT_NE(at, lines.end());
    ASSERT_NE(at + 1, lines.end());
    EXPECT_EQ(at[1], "Kernel: ts=<ts>: tid=<tid>\t Completion RC = 7180");
}

// Inside a process run: the process step's edition names the process; the
// step's end goes into the process table and wakes the process job.
class CompositeNodeInProcess : public NodeDatabase {
protected:
    void SetUp() override {
        NodeDatabase::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the setup would go on with a database that is not ready.
        if (HasFatalFailure()) return;
        process_ = process("PROC");
        other_ = process("ELSEWHERE");
        processEdition = servertest::storeEdition(nullptr, {.status = ZQBusinessEdition::kPopulating}, nullptr,
                                                  process_.get())
                             .getEditionNumber();
        event.reset(ZQabsFactory::Instance()->CreateEventSemaphore(ZQSTRING()));
        source = &stored("SOURCE");
        ZQProcessManager::getInstance()->addStep(u"PROC", u"SOURCE", u"A", event);
    }
    // The root A of the process run, started by SOURCE, with the cascades.
    ZQCompositeDependencyToBePopulated& startedRoot(std::vector<ZQCascade> cascades) {
        auto& a = root<ZQCompositeDependencyToBePopulated>(stored("A", process_.get()), processEdition, 0, 0,
                                                           source->getDIRId().toString().toAscii());
        a.cascades = std::move(cascades);
        return a;
    }
    int processStatus() { return ZQProcessManager::getInstance()->getProcessStatus(u"PROC"); }

    std::unique_ptr<Process> process_, other_;
    int processEdition = 0;
    // Handed to the process manager with each addStep; the test keeps its own share so that it can
    // reset the event and wait on it.
    std::shared_ptr<ZQabsEventSemaphore> event;
    BusinessView* source = nullptr;
};

TEST_F(CompositeNodeInProcess, TheStepsEndGoesIntoTheProcessTable) {
    (void)stored("SAME", process_.get());
    (void)stored("APART", other_.get());
    (void)stored("NONE");
    const struct {
        const char* name;
        int code;
        const char* cascaded;
        // A success, or a failure whose cascade is a step of PROC itself, leaves 2. A failure
        // whose cascade lies in another process or in none leaves 4.
        int processStatus;   // of PROC after A's end
        // The edition is known only at run time, so -2 in the table stands for processEdition and
        // is replaced in the comparison below; 0 is compared as it is.
        int cascadeEdition;  // the cascade's ProcessStepEdition; -1 none
    } cases[] = {
        {"success", 0, "SAME", 2, -2},  // A succeeded, SAME runs in the process
        {"failure without a cascade there", 7180, "APART", 4, 0},
        {"failure cascaded in the process", 7180, "SAME", 2, -2},
        {"failure cascaded to no process", 7180, "NONE", 4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing and adding the step again clears the outcome of the case before, so the status
        // read later belongs to this run.
        ZQProcessManager::getInstance()->deleteProcessSteps(u"PROC");
        ZQProcessManager::getInstance()->addStep(u"PROC", u"SOURCE", u"A", event);
        // The event must be reset before the run, or a signal left from the previous case would
        // satisfy the wait below.
        ASSERT_EQ(event->ResetSignal(), 0);
        auto& a = startedRoot({ZQCascade(ZQSTRING(c.cascaded), c.code == 0 ? Node::kCascadeOnSuccess
                                                                           : Node::kCascadeOnFailure, 0)});
        kernel->answer("A", {{.code = c.code}});
        const auto before = kernel->requests().size();
        ASSERT_EQ(a.Populate(queue), 0);
        ASSERT_TRUE(runToEnd(a));
        // A wait of 0 does not block, so the signal must already have been given by the time
        // runToEnd returns.
        EXPECT_EQ(event->Wait(0), 0) << "the process job is woken";
        EXPECT_EQ(processStatus(), c.processStatus);
        // The run of A is at index before and its cascade at before + 1, so both must be recorded
        // before they are read.
        ASSERT_TRUE(kernel->waitForCount(before + 2, 10000));
        const auto cascade = kernel->requests()[before + 1];
        EXPECT_EQ(cascade.command, POPULATE_BV);
        EXPECT_EQ(cascade.name, c.cascaded);
        EXPECT_EQ(cascade.processStepEdition, c.cascadeEdition == -2 ? processEdition : c.cascadeEdition);
        EXPECT_EQ(kernel->requests()[before].processStepEdition, processEdition);
    }
    EXPECT_EQ(reported(), std::vector<int>{}) << "every entry was found";
}

}  // namespace
