// The operations that every node to be populated shares, against a
// recording kernel at the kernel's address: the requests it sends, the state
// machine, the release of an edition by its parents, the notifications, the
// lookups and the currency question.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include <sql.h>
#include <sqlext.h>

#include "DispatchReads.h"
#include "ZQKernelMessage.h"
#include "commandcodes.h"
#include "dependencytesting.h"
#include "loggerstandin.h"
#include "servercodes.h"

namespace {

using nodetest::NodeDatabase;
using Node = ZQabsDependencyToBePopulated;

// Adds nothing to NodeDatabase; it gives the tests below a suite name of their own.
class DependencyNode : public NodeDatabase {};

TEST_F(DependencyNode, PopulateSendsOneRequestThatCarriesTheRunAndStartsTheStartCascades) {
    const struct {
        int replace;
        int command;
    } cases[] = {{0, POPULATE_BE}, {1, REPLACE_BE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.replace);
        // A tree for each case, so that the node of the first case takes no part in the second.
        DependencyTree own;
        BusinessView& a = stored(c.replace ? "RA" : "PA");
        // The values 42, 17 and 250 are picked to be told apart in the request: they must come
        // back as parent id, parent edition and row limit, while the replace flag decides between
        // POPULATE_BE and REPLACE_BE.
        auto& node = own.add<ZQCompositeDependencyToBePopulated>(&a, NodeEdition(rootEdition(a)), ZQSTRING(u"0000000042"),
                                                                 17, 0, c.replace, 250);
        node.cascades = {ZQCascade(u"PRE", Node::kCascadeAtStart, 0), ZQCascade(u"OK", Node::kCascadeOnSuccess, 0),
                         ZQCascade(u"FAIL", Node::kCascadeOnFailure, 0)};
        // The kernel keeps its record over both cases, so the requests of this case are found
        // relative to the count before it.
        const auto before = kernel->requests().size();
        ASSERT_EQ(node.Populate(queue), 0);
        // Two more are awaited, the node's own request and the start cascade PRE. OK and FAIL
        // depend on the outcome and must not be among them yet.
        ASSERT_TRUE(kernel->waitForCount(before + 2, 10000)) << "the request and the start cascade did not arrive";
        const auto all = kernel->requests();
        const auto& r = all[before];
        EXPECT_EQ(r.command, c.command);
        EXPECT_EQ(r.name, a.getName().toAscii());
        EXPECT_EQ(r.edition, node.editionNumber());
        EXPECT_EQ(r.replyNeeded, 1);
        EXPECT_EQ(r.parentId, "0000000042");
        EXPECT_EQ(r.parentEdition, 17);
        EXPECT_EQ(r.rowLimit, 250);
        const auto& pre = all[before + 1];
        EXPECT_EQ(pre.command, POPULATE_BV);
        EXPECT_EQ(pre.name, "PRE");
        EXPECT_EQ(pre.parentId, a.getDIRId().toString().toAscii()) << "the cascade names the step that started it";
        EXPECT_EQ(pre.parentEdition, node.editionNumber());
        EXPECT_EQ(node.state, Node::kPopulating);
        EXPECT_EQ(statusOf(node.editionNumber()), ZQBusinessEdition::kPopulating);
        ASSERT_TRUE(handleNext(node));
        // The success cascade is sent after the reply: let it arrive before
        // the next case counts the requests.
        ASSERT_TRUE(kernel->waitFor([](const auto& r) { return !r.empty() && r.back().name == "OK"; }, 10000))
            << "the success cascade did not arrive";
    }
}

TEST_F(DependencyNode, AChildWritesItsEditionRowFirstAndTheRootNever) {
    BusinessView& a = stored("A");
    auto& top = root<ZQCompositeDependencyToBePopulated>(a);
    auto& b = child<ZQCompositeDependencyToBePopulated>(stored("B"), top);
    // Counted after both nodes exist. The root's row is already there, while the child has an
    // edition number but no row, which statusOf shows as -1.
    const long long rowsBefore = editions();
    EXPECT_EQ(statusOf(b.editionNumber()), -1);
    // Starting the root passes the start down to its child, so B is populating and A is still
    // waiting afterwards.
    ASSERT_EQ(top.Populate(queue), 0);
    EXPECT_EQ(editions(), rowsBefore + 1) << "only the child's row is new";
    EXPECT_EQ(statusOf(b.editionNumber()), ZQBusinessEdition::kPopulating);
    EXPECT_EQ(top.state, Node::kNotStarted) << "the root waits for its child";
    ASSERT_TRUE(runToEnd(top));
    EXPECT_EQ(parentLinks(), (std::vector<std::string>{"B->A"}));
}

TEST_F(DependencyNode, PopulateOnAStartedNodeSendsNothingAndReports7259) {
    for (int state : {Node::kPopulating, Node::kCompleted, Node::kFailed, Node::kPurgeRequested, Node::kPurged}) {
        SCOPED_TRACE(state);
        auto& node = tree->add<ZQCompositeDependencyToBePopulated>(&stored("A"), NodeEdition(rootEdition(stored("A"))),
                                                                  ZQSTRING(), 0, 0, 0, 0);
        // The state is set by hand to reach each started state without running the node.
        node.state = state;
        (void)reported();
        EXPECT_EQ(node.Populate(queue).GetCode(), srvcode::kNodeAlreadyStarted);
        // One report, and the state is left as it was: a second start must not disturb a run or
        // its result.
        EXPECT_EQ(reported(), std::vector<int>{srvcode::kNodeAlreadyStarted});
        EXPECT_EQ(node.state, state);
    }
    EXPECT_TRUE(kernel->requests().empty());
}

TEST_F(DependencyNode, AStepThatCannotBeLoadedSendsNoRequestAndFailsItsParents) {
    // Has a name but was never stored, so the node's attempt to load the step fails and leaves the
    // reason in stepLoad.
    BusinessView ghost;
    ASSERT_EQ(ghost.setName("GHOST"), 0);
    auto& a = root<ZQCompositeDependencyToBePopulated>(stored("A"));
    auto& g = child<ZQCompositeDependencyToBePopulated>(ghost, a);
    EXPECT_NE(g.stepLoad, 0);
    EXPECT_EQ(a.FindDependency(u"GHOST"), &g) << "the node keeps the step's name";
    (void)reported();
    // The start goes down from A to GHOST, whose failure then comes back up. A takes over its code
    // and fails as well, so nothing is left waiting for a reply that cannot come.
    const ZQRC rc = a.Populate(queue);
    EXPECT_EQ(rc.GetCode(), srvcode::kStepNotRead);
    EXPECT_EQ(rc.GetSecondaryCode(), g.stepLoad.GetCode()) << "the load's failure is carried";
    EXPECT_EQ(reported(), (std::vector<int>{g.stepLoad.GetCode(), srvcode::kStepNotRead}))
        << "logQMDError: the load's code, then 7000";
    EXPECT_EQ(g.state, Node::kFailed);
    EXPECT_EQ(a.state, Node::kFailed);
    EXPECT_EQ(a.returnCode.GetCode(), srvcode::kStepNotRead);
    EXPECT_TRUE(a.isCompleted() && a.isClean()) << "the tree comes to its end";
    EXPECT_TRUE(kernel->requests().empty()) << "no request names an empty or unknown step";
}

TEST_F(DependencyNode, CancelSendsACancelWithoutReplyOnlyWhilePopulating) {
    BusinessView& a = stored("A");
    auto& node = root<ZQCompositeDependencyToBePopulated>(a);
    // A node that was not started has nothing to cancel: the result is 0 and nothing is sent. The
    // check further down that the first request is the populate confirms it.
    EXPECT_EQ(node.Cancel(queue), 0);
    // The kernel records the request but holds its reply back, which keeps the node in the
    // populating state for the cancel.
    kernel->answer("A", {{.none = true}});
    ASSERT_EQ(node.Populate(queue), 0);
    EXPECT_EQ(node.Cancel(queue), 0);
    EXPECT_EQ(node.state, Node::kPopulating) << "the cancelled run still ends with a reply";
    ASSERT_TRUE(kernel->waitForCount(2, 10000));
    const auto r = kernel->requests();
    EXPECT_EQ(r[0].command, POPULATE_BE);
    EXPECT_EQ(r[1].command, CANCEL_BE);
    EXPECT_EQ(r[1].name, "A");
    EXPECT_EQ(r[1].edition, node.editionNumber());
    // The cancel asks for no reply of its own. The held reply to the populate request, released
    // below with the cancelled code, is what ends the run.
    EXPECT_EQ(r[1].replyNeeded, 0);
    ASSERT_TRUE(kernel->answerHeld("A", {.code = srvcode::kEditionCancelled}));
    ASSERT_TRUE(runToEnd(node));
    EXPECT_EQ(node.returnCode.GetCode(), srvcode::kEditionCancelled);
    EXPECT_EQ(statusOf(node.editionNumber()), ZQBusinessEdition::kCancelled);
}

// A Populate that fails before its request went leaves the node at 0 and
// reports its step's failure once.
TEST_F(DependencyNode, AFailedStartLeavesTheNodeNotStarted) {
    // Each case prepares its own steps, since the refusals work by step name. The case that
    // removes the kernel has to stay last, because no case brings it back.
    const struct {
        const char* name;
        int expected;
        std::function<Node&()> prepare;  // the node to start
    } cases[] = {
        {"the child's row refused", srvcode::kJobEditionNotStored,
         [&]() -> Node& {
             EXPECT_EQ(db.refuseInserts("edition", "businessview", "B1"), 0);
             auto& a = root<ZQCompositeDependencyToBePopulated>(stored("A1"));
             // Returns the child and not the root: a child's row is written by its own start, so
             // the refused insert is met there.
             return child<ZQCompositeDependencyToBePopulated>(stored("B1"), a);
         }},
        {"the edition's rewrite refused", srvcode::kNodeEditionNotStarted,
         [&]() -> Node& {
             auto& a = root<ZQCompositeDependencyToBePopulated>(stored("A2"));
             EXPECT_EQ(db.refuseUpdates("edition", "businessview", "A2"), 0);
             return a;
         }},
        {"a child's edition without its row", srvcode::kParentEditionNotLinked,
         [&]() -> Node& {
             auto& a = root<ZQCompositeDependencyToBePopulated>(stored("A3"));
             // Marked completed without having run. The row is written at the start of a child, so
             // A finds a finished child whose edition has no row to link to.
             child<ZQCompositeDependencyToBePopulated>(stored("B3"), a).state = Node::kCompleted;
             return a;
         }},
        {"no kernel listening", srvcode::kPopulateNotSent,
         [&]() -> Node& {
             kernel.reset();
             return root<ZQCompositeDependencyToBePopulated>(stored("A4"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Prepared only now and not while the table is built, so that the refusals and the missing
        // kernel do not touch the cases before.
        Node& node = c.prepare();
        (void)reported();
        EXPECT_EQ(node.Populate(queue).GetCode(), c.expected);
        const std::vector<int> codes = reported();
        // Other codes may be reported beside it, so the expected one is counted: it must appear
        // once, not again at each level it passes.
        EXPECT_EQ(std::count(codes.begin(), codes.end(), c.expected), 1);
        EXPECT_EQ(node.state, Node::kNotStarted);
        (void)db.stopRefusing("edition");
    }
    kernel = std::make_unique<RecordingKernel>(logger->folder(), logger->port());
    EXPECT_TRUE(requested(POPULATE_BE).empty());
}

// The cancel and the purge request with no kernel listening.
TEST_F(DependencyNode, ACancelOrPurgeThatCannotBeSentIsReportedAndChangesNoState) {
    auto& a = root<ZQCompositeDependencyToBePopulated>(stored("A"));
    auto& b = child<ZQCompositeDependencyToBePopulated>(stored("B"), a);
    auto& c = child<ZQCompositeDependencyToBePopulated>(stored("C"), a);
    // C's reply is held back, so C is still running when its cancel is tried, while B has
    // completed and can be purged.
    kernel->answer("C", {{.none = true}});
    ASSERT_EQ(b.Populate(queue), 0);
    ASSERT_TRUE(handleNext(b));  // B's success starts C through A
    // Two requests: B's, and C's, which A sends while it handles B's success.
    ASSERT_TRUE(kernel->waitForCount(2, 10000));
    ASSERT_EQ(c.state, Node::kPopulating);
    kernel.reset();
    (void)reported();
    EXPECT_EQ(c.Cancel(queue).GetCode(), srvcode::kCancelNotSent);
    EXPECT_EQ(c.state, Node::kPopulating);
    // A is B's only parent, so its release is the last one and calls for a purge. As that cannot
    // be sent, B stays completed and does not move to kPurgeRequested.
    EXPECT_EQ(b.CleanUp(queue, &a).GetCode(), srvcode::kPurgeNotSent);
    EXPECT_EQ(b.state, Node::kCompleted);
    const std::vector<int> codes = reported();
    for (int code : {srvcode::kCancelNotSent, srvcode::kPurgeNotSent})
        EXPECT_EQ(std::count(codes.begin(), codes.end(), code), 1) << code;
}

// A child of three parents is purged at the release of the third distinct
// parent; the same parent twice and a fourth release do nothing.
TEST_F(DependencyNode, ASharedEditionIsPurgedOnceEveryParentReleasedIt) {
    auto& p1 = root<ZQCompositeDependencyToBePopulated>(stored("P1"));
    auto& x = child<ZQCompositeDependencyToBePopulated>(stored("X"), p1);
    // P2 and P3 are added to the tree beside P1 and get X through AddAsChild below, so X ends up
    // with three parents.
    auto& p2 = tree->add<ZQCompositeDependencyToBePopulated>(&stored("P2"), NodeEdition(rootEdition(stored("P2"))),
                                                            ZQSTRING(), 0, 0, 0, 0);
    auto& p3 = tree->add<ZQCompositeDependencyToBePopulated>(&stored("P3"), NodeEdition(rootEdition(stored("P3"))),
                                                            ZQSTRING(), 0, 0, 0, 0);
    ASSERT_EQ(p2.AddAsChild(x), 0);
    ASSERT_EQ(p3.AddAsChild(x), 0);
    // X's success starts its parents. Their replies are held back so that they stay populating and
    // do not release X themselves; the releases counted below are then the test's own.
    kernel->answer("P1", {{.none = true}});
    kernel->answer("P2", {{.none = true}});
    kernel->answer("P3", {{.none = true}});
    ASSERT_EQ(x.Populate(queue), 0);
    ASSERT_TRUE(handleNext(x));
    ASSERT_EQ(x.state, Node::kCompleted);
    const auto purges = [&] { return requested(PURGE_BE).size(); };
    EXPECT_EQ(x.CleanUp(queue, &p1), 0);
    EXPECT_EQ(x.CleanUp(queue, &p1), 0);
    EXPECT_EQ(x.CleanUp(queue, &p2), 0);
    // P1 released twice and P2 once, which makes two distinct parents of three: not enough for a
    // purge.
    EXPECT_EQ(x.cleanUpCount, 2);
    EXPECT_EQ(x.state, Node::kCompleted);
    EXPECT_EQ(x.CleanUp(queue, &p3), 0);
    EXPECT_EQ(x.state, Node::kPurgeRequested);
    EXPECT_FALSE(x.isClean());
    // A release after the purge was requested returns 0 and sends no second request, as the count
    // below shows.
    EXPECT_EQ(x.CleanUp(queue, nullptr), 0);
    ASSERT_TRUE(kernel->waitFor([](const auto& r) { return r.back().command == PURGE_BE; }, 10000));
    EXPECT_EQ(purges(), 1u);
    EXPECT_EQ(kernel->requests().back().replyNeeded, 1);
    // The parents' replies are held, so the next message is the reply to the purge. It is handled
    // through P1 and has to find its way to X.
    ASSERT_TRUE(handleNext(p1));
    EXPECT_EQ(x.state, Node::kPurged);
    EXPECT_TRUE(x.isClean());
}

TEST_F(DependencyNode, TheLastReleaseOfARunningNodeIs7260AndTheRootIsNeverPurged) {
    auto& a = root<ZQCompositeDependencyToBePopulated>(stored("A"));
    auto& b = child<ZQCompositeDependencyToBePopulated>(stored("B"), a);
    // B's reply is held back, so B is still running when its only parent releases it.
    kernel->answer("B", {{.none = true}});
    ASSERT_EQ(a.Populate(queue), 0);
    (void)reported();
    // A release by the last parent asks for a purge, which a running node cannot take. It is
    // reported once and B stays populating.
    EXPECT_EQ(b.CleanUp(queue, &a).GetCode(), srvcode::kNodeNotCompleted);
    EXPECT_EQ(reported(), std::vector<int>{srvcode::kNodeNotCompleted});
    EXPECT_EQ(b.state, Node::kPopulating);
    EXPECT_EQ(a.CleanUp(queue, nullptr), 0) << "the root has no parent to release it";
    EXPECT_EQ(requested(PURGE_BE), std::vector<std::string>{});
}

// A starts B (which depends on D too) while it looks at its children after
// D's success; B then hears of D itself and has nothing left to start.
TEST_F(DependencyNode, ANodeThatAnAncestorStartedIsNotStartedAgainByItsChild) {
    auto& a = root<ZQCompositeDependencyToBePopulated>(stored("A"));
    auto& d = child<ZQCompositeDependencyToBePopulated>(stored("D"), a);
    auto& b = child<ZQCompositeDependencyToBePopulated>(stored("B"), a);
    ASSERT_EQ(b.AddAsChild(d), 0);
    // A was linked to D first and is told of its success before B. That order is what the test
    // needs: A starts B, and only then does B hear of D.
    ASSERT_EQ(d.parents.front(), &a);
    (void)reported();
    ASSERT_EQ(a.Populate(queue), 0);
    ASSERT_TRUE(runToEnd(a));
    EXPECT_EQ(reported(), std::vector<int>{}) << "no 7259";
    // D runs first as the child of both, then B, then A, each populated once although D's success
    // reaches two parents.
    EXPECT_EQ(requested(POPULATE_BE), (std::vector<std::string>{"D", "B", "A"}));
    EXPECT_EQ(requested(PURGE_BE), (std::vector<std::string>{"D", "B"}));
    EXPECT_EQ(a.returnCode, 0);
}

TEST_F(DependencyNode, FindDependencyIsDepthFirstInChildOrder) {
    auto& a = root<ZQCompositeDependencyToBePopulated>(stored("A"));
    auto& b = child<ZQCompositeDependencyToBePopulated>(stored("B"), a);
    auto& c = child<ZQCompositeDependencyToBePopulated>(stored("C"), a);
    // D lies two levels below A and P is linked under C, so finding them takes a search through
    // both branches.
    auto& d = child<ZQAtomicDependencyToBePopulated>(stored("D"), b);
    auto& p = tree->add<ZQPersistentChildDependency>(&stored("P"));
    ASSERT_EQ(c.AddAsChild(p), 0);
    EXPECT_EQ(a.FindDependency(u"A"), &a);
    EXPECT_EQ(a.FindDependency(u"D"), &d);
    EXPECT_EQ(a.FindDependency(u"P"), &p);
    EXPECT_EQ(a.FindDependency(u"Z"), nullptr);
    EXPECT_EQ(p.FindDependency(u"A"), nullptr) << "a persistent child looks at itself only";
    EXPECT_TRUE(a.isRoot());
    EXPECT_FALSE(d.isRoot());
    EXPECT_EQ(d.parents, std::vector<Node*>{&b});
}

TEST_F(DependencyNode, AddAsChildTracesTheLinkAtLevelTwo) {
    auto& a = root<ZQCompositeDependencyToBePopulated>(stored("A"));
    // The child is built inside the traced call because the link itself writes the line. The
    // expected text has placeholders where time and thread id would differ from run to run.
    const auto lines = traced(2, [&] { (void)child<ZQCompositeDependencyToBePopulated>(stored("B"), a); });
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Kernel: ts=<ts>: tid=<tid>B... is a child of A"), lines.end());
}

// Nodes of every class, shared children included, go with their owner once.
TEST_F(DependencyNode, ATreeOfMixedNodesGoesWithItsOwner) {
    BusinessView& pStep = stored("P");
    {
        DependencyTree own;
        auto& a = own.add<ZQAtomicDependencyToBePopulated>(&stored("A"), NodeEdition(rootEdition(stored("A"))),
                                                           ZQSTRING(), 0, 0, 0, 0);
        auto& b = own.add<ZQCompositeDependencyToBePopulated>(&stored("B"), NodeEdition(childEdition(stored("B"))),
                                                              ZQSTRING(), 0, 0, 0, 0);
        auto& c = own.add<ZQAtomicDependencyToBePopulated>(&stored("C"), NodeEdition(childEdition(stored("C"))),
                                                           ZQSTRING(), 0, 0, 0, 0);
        auto& p = own.add<ZQPersistentChildDependency>(&pStep);
        // Four links between four nodes: P is linked under B and under C. The size counts nodes,
        // so the shared P counts once, while it knows both of its parents.
        for (auto [parent, kid] : std::vector<std::pair<Node*, ZQabsDependency*>>{{&a, &b}, {&a, &c}, {&b, &p}, {&c, &p}})
            ASSERT_EQ(parent->AddAsChild(*kid), 0);
        EXPECT_EQ(own.root(), &a);
        EXPECT_EQ(own.size(), 4u);
        EXPECT_EQ(p.parents.size(), 2u);
    }
    SUCCEED() << "no node was destroyed twice (the sanitizer presets check it)";
}

// Whether the run of a step needs its persistent children to be current.
class DependencyNodeCurrency : public NodeDatabase {};

TEST_F(DependencyNodeCurrency, TheCheckIsNeededUnlessOnlyStepsOfType2WriteTheTable) {
    (void)stored("PLAIN");  // type 2, no target table
    (void)stored("OTHER");
    // SHARED and WRITER write the same table and ALONE has one to itself, so a change of WRITER's
    // columns can change the answer for SHARED.
    BusinessView& shared = stored("SHARED");
    auto table = targetOf(shared);
    BusinessView& writer = stored("WRITER");
    ASSERT_EQ(writer.setTargetResource(table.get()), 0);
    auto own = targetOf(stored("ALONE"));
    ASSERT_EQ(db.connection().commit(), 0);
    setColumns("OTHER", "bvType = 1");
    for (const char* name : {"SHARED", "WRITER", "ALONE"}) setColumns(name, "status = 'Production'");
    // An unknown step needs no check, and neither does one of type 2 without a table. OTHER is of
    // type 1 and needs it even without a table. SHARED does not, as long as WRITER is of type 2
    // too.
    const struct {
        const char* step;
        bool needed;
    } cases[] = {{"NOSUCH", false}, {"OTHER", true}, {"PLAIN", false}, {"ALONE", false}, {"SHARED", false}};
    for (const auto& c : cases) EXPECT_EQ(Node::isCurrentCheckedNeeded(ZQSTRING(c.step)), c.needed) << c.step;
    setColumns("WRITER", "bvType = 1");
    EXPECT_TRUE(Node::isCurrentCheckedNeeded(u"SHARED")) << "a writer of another type";
    // WRITER keeps type 1 here, so the answer turns back to false because of the status alone.
    setColumns("WRITER", "status = 'Development'");
    setColumns("SHARED", "status = 'Development'");
    EXPECT_FALSE(Node::isCurrentCheckedNeeded(u"SHARED")) << "the walk ends at the first writer in development";
}

// Inside a dispatch's keep, a step that its table's links, as the keep read
// them, name as the table's only writer needs no check without a list: a
// writer of another type linked behind the process's back (raw ODBC, as
// another program would) counts only after the keep ends.
TEST_F(DependencyNodeCurrency, InsideADispatchKeepTheSoleWriterOfItsTableIsToldFromTheLinks) {
    BusinessView& alone = stored("ALONE");
    auto table = targetOf(alone);
    BusinessView& other = stored("OTHER");
    ASSERT_EQ(db.connection().commit(), 0);
    // OTHER is of the type that makes a check necessary but is not linked to the table yet; the
    // insert below adds that link.
    setColumns("OTHER", "bvType = 1");
    for (const char* name : {"ALONE", "OTHER"}) setColumns(name, "status = 'Production'");
    auto keep = DispatchReads::make();
    {
        const DispatchReads::Scope scope(keep);
        // The keep reads the step's links, and its table's, as a tree job does first.
        BusinessView reader;
        // Must come before the insert: the keep answers from the links it has read, and here it
        // takes them in while ALONE is still the only writer.
        ASSERT_EQ(reader.retrieve(ZQSTRING(u"ALONE")), 0);
        ZQRC rc;
        ASSERT_NE(reader.getTargetResource(rc), nullptr);
        // Plain SQL goes past the program's own classes, so the keep is not told of the new link.
        const std::string sql = "INSERT INTO " + this->table("relationship") +
                                " (relation_name, source_rztid, target_rztid) VALUES ('BV_TO_Output_DR', '" +
                                other.getDIRId().toString().toAscii() + "', '" +
                                table->getDIRId().toString().toAscii() + "')";
        SQLHSTMT statement = SQL_NULL_HSTMT;
        ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, db.connection().handle(), &statement)));
        const SQLRETURN inserted =
            SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
        // Freed before the result is asserted, because a failing ASSERT leaves the test at once
        // and the handle would stay behind.
        SQLFreeHandle(SQL_HANDLE_STMT, statement);
        ASSERT_TRUE(SQL_SUCCEEDED(inserted));
        ASSERT_EQ(db.connection().commit(), 0);
        EXPECT_FALSE(Node::isCurrentCheckedNeeded(u"ALONE")) << "from the links as the keep read them";
    }
    keep->end();
    // With the keep ended the links are read afresh. OTHER, of type 1, now shows as a second
    // writer, and the answer changes with no further change to the database.
    EXPECT_TRUE(Node::isCurrentCheckedNeeded(u"ALONE")) << "a writer of another type";
}

TEST_F(DependencyNodeCurrency, TheQuestionGoesDownOnlyWhenTheCheckIsNeeded) {
    BusinessView& p = stored("P");
    auto table = targetOf(p);
    BusinessView& busy = stored("BUSY");
    ASSERT_EQ(busy.setTargetResource(table.get()), 0);
    ASSERT_EQ(db.connection().commit(), 0);
    // An edition of BUSY is populating the table that P writes too. That is what makes P not
    // current, and it can be noticed only if the question gets as far as P.
    servertest::storeEdition(&busy, {.status = ZQBusinessEdition::kPopulating}, table.get());
    auto& top = root<ZQCompositeDependencyToBePopulated>(stored("A"));
    auto& b = child<ZQAtomicDependencyToBePopulated>(stored("B"), top);
    auto& persistent = tree->add<ZQPersistentChildDependency>(&p);
    // P hangs under B and not under A, so the question has to pass through B to reach it.
    ASSERT_EQ(b.AddAsChild(persistent), 0);
    // Returns 0 although P is not current: for a step that needs no check the question does not go
    // down at all.
    EXPECT_EQ(top.isCurrent(u"A", top.editionNumber()), 0) << "A is of type 2 and writes no table";
    // Type 1 makes the check necessary, and the same call now brings back kEditionPopulating from
    // P.
    setColumns("A", "bvType = 1");
    const auto lines = traced(4, [&] {
        EXPECT_EQ(top.isCurrent(u"A", top.editionNumber()).GetCode(), srvcode::kEditionPopulating);
        EXPECT_EQ(top.isCurrent(u"", 0).GetCode(), 0) << "no step, nothing to check";
    });
    // The first three paths show the question for A at A itself, at B and at P, so the walk went
    // all the way down.
    for (const char* path : {"A->A", "A->B", "A->P", "..->A"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), std::string("Kernel: ts=<ts>: tid=<tid>") + path), lines.end())
            << path;
}

}  // namespace
