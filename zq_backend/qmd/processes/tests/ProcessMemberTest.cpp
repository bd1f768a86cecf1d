// The members of a process on a control database: steps (and the run
// history that takes the process's name, all or nothing), tables with the
// check that keeps a table a step uses, schedules, security groups, the
// lists of processes by member, the table count, and the user's access.
#include <functional>

#include "BVSchedule.h"
#include "DataResource.h"
#include "InformationResource.h"
#include "proctesting.h"

namespace proctest {
namespace {

using Names = std::vector<std::string>;

// The fixture adds one stored source to the process database, for the tables of the tests to
// belong to. The helpers write run-history rows directly with SQL, so a test can set up runs
// without running a step.
class ProcessMember : public ProcessDatabase {
protected:
    void SetUp() override {
        // The base set-up has to come first, because source->create needs the control database
        // that it provides.
        ProcessDatabase::SetUp();
        source = std::make_unique<InformationResource>();
        ASSERT_EQ(source->setName("source"), 0);
        ASSERT_EQ(source->setDbType(IR_DBTYPE_KVT_FAMILY), 0);
        ASSERT_EQ(source->create(1), 0);
    }
    // A stored table of the source.
    std::unique_ptr<DataResource> table(const char* name) {
        auto dr = std::make_unique<DataResource>();
        EXPECT_EQ(dr->setName(name), 0);
        // Creating the table through the source also links the two by an IR_TO_DR_Rel row. Tests
        // that count relationship rows have to allow for it.
        EXPECT_EQ(source->createDataResource(dr.get()), 0) << name;
        return dr;
    }
    // A row of each run-history table for the step named stepName.
    void runsOf(const char* stepName, int number) {
        // The number serves as both edition number and message record number, so each call within
        // a test passes a different one. The process name is not among the columns filled in,
        // which leaves it null until a rename sets it.
        const std::string n = std::to_string(number);
        exec("INSERT INTO " + text(db.table("edition")) +
             " (businessview, editionNumber, status, reschedule, retries, bvtype, StepGroupType)"
             " VALUES ('" + stepName + "', " + n + ", 0, 0, 0, 0, 0)");
        exec("INSERT INTO " + text(db.table("logmsgs")) + " (MsgRecNum, MsgBVName) VALUES (" + n +
             ", '" + stepName + "')");
        exec("INSERT INTO " + text(db.table("statistics")) + " (BVName) VALUES ('" + stepName + "')");
    }
    // The rows of each run-history table of the step that carry the process name.
    std::vector<long long> runsNaming(const char* stepName, const char* processName) {
        const std::string p = "processName = '" + std::string(processName) + "'";
        // This piece carries only the closing quote; the opening one stands in each clause below.
        // For step "test" and process "p" the first clause reads processName = 'p' AND
        // businessview = 'test'. The counts come back in the order edition, logmsgs, statistics.
        const std::string s = std::string(stepName) + "'";
        return {count("edition", "WHERE " + p + " AND businessview = '" + s),
                count("logmsgs", "WHERE " + p + " AND MsgBVName = '" + s),
                count("statistics", "WHERE " + p + " AND BVName = '" + s)};
    }
    // The id is taken by value because the list starts want a non-const reference; callers can
    // then pass the result of getDIRId() directly. The names are returned unsorted, so tests that
    // use this also check the order of the list.
    static std::vector<std::string> processesOf(ZQRC (Process::*first)(DIRId&), DIRId id) {
        Process lister;
        return walk(lister, (lister.*first)(id));
    }

    std::unique_ptr<InformationResource> source;
};

// The using-declaration makes the rename callable from a test, so that it can be tried without
// moving a step.
class ExposedProcess : public Process {
public:
    using Process::updateProcessNameEditions;
};

// The members are added in the order b, a, so a result of a, b shows that the lists sort by name
// and do not follow the order of insertion.
TEST_F(ProcessMember, TheListsByMemberGoByName) {
    auto b = process("b");
    auto a = process("a");
    auto other = process("other");
    auto area = subject("area");
    ASSERT_EQ(area->addProcess(b.get()), 0);
    ASSERT_EQ(area->addProcess(a.get()), 0);
    auto g = group("group");
    ASSERT_EQ(b->addSecurityGroup(g.get()), 0);
    ASSERT_EQ(a->addSecurityGroup(g.get()), 0);
    auto s = step("S000000001");
    ASSERT_EQ(a->addBusinessView(s.get()), 0);
    // b holds two tables of the source, a one: each process comes once.
    auto t1 = table("T1");
    auto t2 = table("T2");
    auto elsewhere = table("T3");
    ASSERT_EQ(b->addDataResource(t1.get()), 0);
    ASSERT_EQ(b->addDataResource(t2.get()), 0);
    ASSERT_EQ(a->addDataResource(t2.get()), 0);
    ASSERT_EQ(other->addDataResource(elsewhere.get()), 0);
    // With its link to the source deleted, T3 no longer counts as a table of the source. The
    // process "other" still holds T3 but must be missing from the list by source.
    exec("DELETE FROM " + text(db.table("relationship")) +
         " WHERE relation_name = 'IR_TO_DR_Rel' AND target_rztid = '" + idOf(*elsewhere) + "'");

    EXPECT_EQ(processesOf(&Process::listFirstBySubject, area->getDIRId()), (Names{"a", "b"}));
    EXPECT_EQ(processesOf(&Process::listFirstBySG, g->getDIRId()), (Names{"a", "b"}));
    EXPECT_EQ(processesOf(&Process::listFirstByBV, s->getDIRId()), Names{"a"});
    EXPECT_EQ(processesOf(&Process::listFirstByIR, source->getDIRId()), (Names{"a", "b"}));
}

// One lister goes through all the cases. The name "before" must survive every failed start, since
// each failure reports it as token 1, and each start must leave the object ready for the next one.
TEST_F(ProcessMember, AListWithoutRowsIs3142AndLeavesNoListOpen) {
    auto area = subject("empty");
    auto lone = step("S000000001");
    Process lister;
    ASSERT_EQ(lister.setName("before"), 0);
    const struct {
        ZQRC (Process::*first)(DIRId&);
        DIRId id;
        const char* method;
    } cases[] = {
        {&Process::listFirstBySubject, area->getDIRId(), " Process::listFirstBySubject"},
        {&Process::listFirstByBV, lone->getDIRId(), " Process::listFirstByBV"},
        {&Process::listFirstByIR, source->getDIRId(), " Process::listFirstByIR"},
        {&Process::listFirstBySG, area->getDIRId(), " Process::listFirstBySG"},
    };
    for (const auto& c : cases) {
        DIRId id = c.id;
        const ZQRC rc = (lister.*c.first)(id);
        EXPECT_EQ(rc, qmd::kNotFound) << c.method;
        EXPECT_EQ(text(rc.GetMethodName()), c.method);
        EXPECT_EQ(text(rc.token(0)), "Process");
        EXPECT_EQ(text(rc.token(1)), "before");
        EXPECT_EQ(lister.listNext(), qmd::kNoListing) << c.method;
    }
}

// The first list is left open on purpose after its first row. The second start must drop it: rows
// left over from the subject's list would bring in "a", which does not hold the step.
TEST_F(ProcessMember, ASecondListStartRunsItsOwnQuery) {
    auto a = process("a");
    auto b = process("b");
    auto area = subject("area");
    ASSERT_EQ(area->addProcess(a.get()), 0);
    ASSERT_EQ(area->addProcess(b.get()), 0);
    auto s = step("S000000001");
    ASSERT_EQ(b->addBusinessView(s.get()), 0);
    Process lister;
    DIRId areaId = area->getDIRId(), stepId = s->getDIRId();
    ASSERT_EQ(lister.listFirstBySubject(areaId), 0);
    EXPECT_EQ(walk(lister, lister.listFirstByBV(stepId)), Names{"b"});
}

// A step belongs to one process at a time. Adding it to the second process replaces the first
// link, and no remove is needed in between.
TEST_F(ProcessMember, AStepMovesBetweenProcessesAndIsLinkedOnce) {
    auto first = process("first");
    auto second = process("second");
    auto s = step("S000000001");
    ASSERT_EQ(first->addBusinessView(s.get()), 0);
    ASSERT_EQ(second->addBusinessView(s.get()), 0);
    EXPECT_EQ(processesOf(&Process::listFirstByBV, s->getDIRId()), Names{"second"});
    EXPECT_EQ(rows("Process_TO_BV", "", "S000000001"), 1);

    // Adding the step again to the process that already holds it is refused, and the existing row
    // stays as it was.
    EXPECT_EQ(second->addBusinessView(s.get()), qmd::kDuplicateTarget);
    EXPECT_EQ(rows("Process_TO_BV", idOf(*second), "S000000001"), 1);

    ASSERT_EQ(second->removeBusinessView(s.get()), 0);
    EXPECT_EQ(rows("Process_TO_BV"), 0);
    EXPECT_EQ(second->removeBusinessView(s.get()), 0) << "a link that is not there";
}

// Tables differ from steps and groups here: a second add of the same table is success, not
// kDuplicateTarget, and still leaves one row.
TEST_F(ProcessMember, ATableAddedTwiceIsLinkedOnceAndCounted) {
    auto p = process("p");
    // The code starts out set, so the 0 expected after the call shows that getDRCount writes rc
    // itself and does not merely leave it alone.
    ZQRC rc(1, 0, ZQRC::WhsQMD);
    EXPECT_EQ(p->getDRCount(rc), 0);
    EXPECT_EQ(rc, 0);
    auto t = table("T");
    ASSERT_EQ(p->addDataResource(t.get()), 0);
    EXPECT_EQ(p->addDataResource(t.get()), 0);
    EXPECT_EQ(rows("Process_TO_DR", idOf(*p), idOf(*t)), 1);
    EXPECT_EQ(p->getDRCount(rc), 1);
    // The count reads the links anew, those that others wrote included.
    auto u = table("U");
    // This row is written past the object p, so a count taken from its collection in memory would
    // still say 1.
    relate("Process_TO_DR", idOf(*p), idOf(*u));
    EXPECT_EQ(p->getDRCount(rc), 2);
    EXPECT_EQ(rc, 0);
}

// The count is 0 on failure too, so only rc tells a caller whether the process has no tables or
// the count could not be read.
TEST_F(ProcessMember, AFailedTableCountReachesTheCaller) {
    auto p = process("p");
    exec("DROP TABLE " + text(db.table("relationship")));
    ZQRC rc;
    EXPECT_EQ(p->getDRCount(rc), 0);
    EXPECT_NE(rc, 0);
}

// A table linked to a step of the same process cannot be taken from the process. The code depends
// on the use: a table that the step fills gives kTargetOfStep, the other two relations give
// kTableUsedByStep.
TEST_F(ProcessMember, RemoveDataResourceKeepsATableThatAStepUses) {
    const struct {
        const char* relation;
        int code;
    } uses[] = {
        {"BV_TO_Input_DR", qmd::kTableUsedByStep},
        {"BV_TO_Output_DR", qmd::kTargetOfStep},
        {"BV_TO_UDPManagedDR", qmd::kTableUsedByStep},
    };
    auto p = process("p");
    auto s = step("S000000001");
    ASSERT_EQ(p->addBusinessView(s.get()), 0);
    for (const auto& use : uses) {
        // Each use gets a table of its own, named after the relation, so the links that stay
        // behind from one round cannot decide the next.
        auto t = table(use.relation);
        ASSERT_EQ(p->addDataResource(t.get()), 0);
        relate(use.relation, "S000000001", idOf(*t));
        const ZQRC rc = p->removeDataResource(t.get());
        EXPECT_EQ(rc, use.code) << use.relation;
        EXPECT_EQ(text(rc.GetMethodName()), "Process::removeDataResource");
        EXPECT_EQ(text(rc.token(0)), "Process");
        EXPECT_EQ(text(rc.token(1)), "p");
        EXPECT_EQ(rows("Process_TO_DR", idOf(*p), idOf(*t)), 1) << "the link stays";
    }
    // A step of another process uses the table: no hindrance.
    auto q = process("q");
    auto t = table("free");
    ASSERT_EQ(q->addDataResource(t.get()), 0);
    relate("BV_TO_Output_DR", "S000000001", idOf(*t));
    // The step S000000001 belongs to p, so its use of the table does not bind q. The check looks
    // only at steps of the process that is giving the table up.
    EXPECT_EQ(q->removeDataResource(t.get()), 0);
    EXPECT_EQ(rows("Process_TO_DR", idOf(*q)), 0);
}

// Several steps may use the table in different ways, but only one code can be returned, so the
// order in which uses are looked at is part of the result.
TEST_F(ProcessMember, TheFirstStepByNameThatUsesTheTableDecides) {
    auto p = process("p");
    auto t = table("T");
    ASSERT_EQ(p->addDataResource(t.get()), 0);
    // Step "a" fills the table, step "b" reads it: a comes first by name,
    // though its id is the higher.
    auto a = step("S000000002", "Development", "a");
    auto b = step("S000000001", "Development", "b");
    ASSERT_EQ(p->addBusinessView(a.get()), 0);
    ASSERT_EQ(p->addBusinessView(b.get()), 0);
    relate("BV_TO_Output_DR", "S000000002", idOf(*t));
    relate("BV_TO_Input_DR", "S000000001", idOf(*t));
    // By id, b would come first and its reading would give kTableUsedByStep. The expected
    // kTargetOfStep is only reached if a, which fills the table, is looked at first.
    EXPECT_EQ(p->removeDataResource(t.get()), qmd::kTargetOfStep);
    // Within one step its reading comes before its filling.
    relate("BV_TO_Input_DR", "S000000002", idOf(*t));
    // Step a now both reads and fills the table, and the code changes although a is still the
    // first step.
    EXPECT_EQ(p->removeDataResource(t.get()), qmd::kTableUsedByStep);
    // Without the steps' links the table goes.
    exec("DELETE FROM " + text(db.table("relationship")) + " WHERE relation_name LIKE 'BV_TO_%'");
    EXPECT_EQ(p->removeDataResource(t.get()), 0);
    EXPECT_EQ(rows("Process_TO_DR"), 0);
}

// An unstored process, an unstored member and a null member all give the same code. The tokens
// name the process, never the member, so the message alone does not tell which of the two was at
// fault.
TEST_F(ProcessMember, MembersNeedAStoredProcessAndAStoredMember) {
    auto p = process("p");
    Process unstored;
    ASSERT_EQ(unstored.setName("unstored"), 0);
    auto s = step("S000000001");
    BusinessView freshStep;
    auto t = table("T");
    DataResource freshTable;
    auto g = group("g");
    SecurityGroup freshGroup;
    const struct {
        Process* process;
        // The methods take different member types, so each call is wrapped in a function of the
        // process alone, which lets one loop check them all.
        std::function<ZQRC(Process&)> call;
        const char* method;
    } cases[] = {
        {&unstored, [&](Process& x) { return x.addBusinessView(s.get()); }, " Process::addBusinessView"},
        {p.get(), [&](Process& x) { return x.addBusinessView(&freshStep); }, " Process::addBusinessView"},
        {p.get(), [&](Process& x) { return x.addBusinessView(nullptr); }, " Process::addBusinessView"},
        {&unstored, [&](Process& x) { return x.removeBusinessView(s.get()); }, "Process::removeBusinessView"},
        {&unstored, [&](Process& x) { return x.addDataResource(t.get()); }, " Process::addDataResource"},
        {p.get(), [&](Process& x) { return x.addDataResource(&freshTable); }, " Process::addDataResource"},
        {p.get(), [&](Process& x) { return x.removeDataResource(nullptr); }, "Process::removeDataResource"},
        {&unstored, [&](Process& x) { return x.removeDataResource(t.get()); }, "Process::removeDataResource"},
        {&unstored, [&](Process& x) { return x.addSecurityGroup(g.get()); }, " Process::addSecurityGroup"},
        {p.get(), [&](Process& x) { return x.addSecurityGroup(&freshGroup); }, " Process::addSecurityGroup"},
        {p.get(), [&](Process& x) { return x.removeSecurityGroup(nullptr); }, "Process::removeSecurityGroup"},
        {&unstored, [&](Process& x) { return x.createBVSchedule(nullptr); }, "Process::createBVSchedule"},
        {p.get(), [&](Process& x) { return x.createBVSchedule(nullptr); }, "Process::createBVSchedule"},
        {p.get(), [&](Process& x) { return x.deleteBVSchedule(nullptr); }, "Process::deleteBVSchedule"},
    };
    for (const auto& c : cases) {
        const ZQRC rc = c.call(*c.process);
        EXPECT_EQ(rc, qmd::kNotStored) << c.method;
        EXPECT_EQ(text(rc.GetMethodName()), c.method);
        EXPECT_EQ(text(rc.token(0)), "Process");
        EXPECT_EQ(text(rc.token(1)), text(c.process->getName()));
    }
    // The one relationship row that may exist is the link made when table T was created. Equal
    // counts mean that none of the refused calls wrote a link.
    EXPECT_EQ(count("relationship"), count("relationship", "WHERE relation_name = 'IR_TO_DR_Rel'"));
    EXPECT_EQ(count("bvschedule"), 0);
}

// Like a step, a group that is already linked is refused with kDuplicateTarget. Unlike a step,
// nothing here moves: the test has only one process.
TEST_F(ProcessMember, AGroupIsLinkedOnce) {
    auto p = process("p");
    auto g = group("g");
    ASSERT_EQ(p->addSecurityGroup(g.get()), 0);
    EXPECT_EQ(p->addSecurityGroup(g.get()), qmd::kDuplicateTarget);
    EXPECT_EQ(rows("Process_TO_SG", idOf(*p), idOf(*g)), 1);
    ASSERT_EQ(p->removeSecurityGroup(g.get()), 0);
    EXPECT_EQ(rows("Process_TO_SG"), 0);
}

// createBVSchedule stores the schedule and links it in one call, and deleteBVSchedule undoes both.
// The list in memory must follow each time, so it is checked beside the two tables.
TEST_F(ProcessMember, SchedulesAreStoredLinkedAndDeleted) {
    auto p = process("p");
    BVSchedule s;
    ASSERT_EQ(s.setName("nightly"), 0);
    ASSERT_EQ(s.setSchedType(BVSchedule::daily), 0);
    ASSERT_EQ(p->createBVSchedule(&s), 0);
    EXPECT_EQ(count("bvschedule"), 1);
    EXPECT_EQ(rows("Process_TO_BVSchedul", idOf(*p), idOf(s)), 1);
    ZQRC rc;
    EXPECT_EQ(p->getBVScheduleList()->entries(rc), 1);

    ASSERT_EQ(p->deleteBVSchedule(&s), 0);
    EXPECT_EQ(count("bvschedule"), 0);
    EXPECT_EQ(rows("Process_TO_BVSchedul"), 0);
    EXPECT_EQ(p->getBVScheduleList()->entries(rc), 0);
    // The object s still exists in memory, but its row is gone, so the second delete ends in
    // kNotFound. A null schedule gives kNotStored instead.
    EXPECT_EQ(p->deleteBVSchedule(&s), qmd::kNotFound) << "a schedule no longer there";
}

// Adding a step writes the process name into its run history only when its status is Test or
// Production. Runs of a step in Development keep a null name.
TEST_F(ProcessMember, AStepInTestOrProductionTakesTheProcessNameIntoItsRuns) {
    auto p = process("p");
    const struct {
        const char* id;
        const char* status;
        const char* name;
        long long carrying;
    } steps[] = {
        {"S000000001", "Development", "dev", 0},
        {"S000000002", "Test", "test", 1},
        {"S000000003", "Production", "prod", 1},
    };
    // The pointer difference is the index of the entry, so the runs are numbered 0, 1 and 2; the
    // bystander's 9 stays clear of them.
    for (const auto& s : steps) runsOf(s.name, static_cast<int>(&s - steps));
    runsOf("bystander", 9);
    for (const auto& s : steps) {
        auto bv = step(s.id, s.status, s.name);
        ASSERT_EQ(p->addBusinessView(bv.get()), 0) << s.status;
        // The parentheses build three equal counts, one for each history table: {1, 1, 1} for
        // "test" and {0, 0, 0} for "dev".
        EXPECT_EQ(runsNaming(s.name, "p"), std::vector<long long>(3, s.carrying)) << s.status;
    }
    // Two rows in each table are those of "test" and "prod". The bystander's row would raise the
    // count if the rename were not limited to the step's own name.
    EXPECT_EQ(count("edition", "WHERE processName IS NOT NULL"), 2);
    EXPECT_EQ(count("logmsgs", "WHERE processName IS NOT NULL"), 2);
    EXPECT_EQ(count("statistics", "WHERE processName IS NOT NULL"), 2);
    // Removing the step leaves its runs as they are.
    DIRId id;
    // The step objects of the loop are gone by now, so the step is read back by id before it is
    // removed.
    id.setValue("S000000002");
    BusinessView again;
    ASSERT_EQ(again.retrieveId(id), 0);
    ASSERT_EQ(p->removeBusinessView(&again), 0);
    EXPECT_EQ(runsNaming("test", "p"), std::vector<long long>(3, 1));
}

// Moving a step takes in the old link, the new link and the names in three history tables. If any
// part fails, all of it must be undone, in the database and in memory.
TEST_F(ProcessMember, AFailedRenameUndoesTheMoveOfTheStep) {
    auto first = process("first");
    auto second = process("second");
    auto s = step("S000000001", "Test", "moving");
    runsOf("moving", 1);
    ASSERT_EQ(first->addBusinessView(s.get()), 0);
    ASSERT_EQ(runsNaming("moving", "first"), std::vector<long long>(3, 1));
    // The last of the three tables is gone: the rename fails half-way.
    exec("DROP TABLE " + text(db.table("statistics")));
    // Which code comes back is left open; what matters is that the failure reaches the caller and
    // is not hidden by the undoing.
    EXPECT_NE(second->addBusinessView(s.get()), 0);
    EXPECT_EQ(processesOf(&Process::listFirstByBV, s->getDIRId()), Names{"first"});
    EXPECT_EQ(count("edition", "WHERE processName = 'first'"), 1);
    EXPECT_EQ(count("logmsgs", "WHERE processName = 'first'"), 1);
    // The collections in memory follow what the database holds.
    ZQRC rc;
    // Both ends are checked: the second process must not keep the step in its list, and the step
    // must still have one process.
    EXPECT_EQ(second->getBusinessViewList()->entries(rc), 0);
    EXPECT_EQ(s->getProcessList()->entries(rc), 1);
    EXPECT_EQ(rc, 0);
}

// The rename is tried alone here, without a move around it, so it has to undo its own partial
// work. A step name without any runs is success, since there is nothing to rename.
TEST_F(ProcessMember, UpdateProcessNameEditionsIsAllOrNothing) {
    runsOf("step", 1);
    runsOf("other", 2);
    ExposedProcess p;
    ASSERT_EQ(p.updateProcessNameEditions("renamed", "step"), 0);
    EXPECT_EQ(runsNaming("step", "renamed"), std::vector<long long>(3, 1));
    EXPECT_EQ(runsNaming("other", "renamed"), std::vector<long long>(3, 0));
    EXPECT_EQ(p.updateProcessNameEditions("renamed", "no such step"), 0);

    exec("DROP TABLE " + text(db.table("statistics")));
    // The names in edition and logmsgs must still read "renamed" afterwards; "again" in either
    // would mean that an update outlived the failure.
    EXPECT_NE(p.updateProcessNameEditions("again", "step"), 0);
    EXPECT_EQ(count("edition", "WHERE processName = 'renamed'"), 1);
    EXPECT_EQ(count("logmsgs", "WHERE processName = 'renamed'"), 1);
}

// --- the user's access -------------------------------------------------------------------

using ProcessAccess = ProcessDatabase;

// Access runs from the user through a group to the process. The three processes cover a group the
// user is in, a group he is not in, and no group at all.
TEST_F(ProcessAccess, TheUserMayUseAProcessOfOneOfHisGroups) {
    auto shared = process("shared");
    auto foreign = process("foreign");
    auto without = process("without groups");
    auto g = group("members");
    auto other = group("others");
    auto u = user("someone");
    ASSERT_EQ(g->addUser(u.get()), 0);
    ASSERT_EQ(shared->addSecurityGroup(g.get()), 0);
    ASSERT_EQ(foreign->addSecurityGroup(other.get()), 0);

    // The value 7 is neither of the two answers, so finding it unchanged shows that a failed check
    // leaves the caller's flag alone. A caller must therefore look at the return code before the
    // flag.
    int access = 7;
    const ZQRC rc = shared->checkUserAccess(access);
    EXPECT_EQ(rc, qmd::kNoLoggedOnUser);
    EXPECT_EQ(text(rc.GetMethodName()), "Process::checkUserAccess");
    EXPECT_EQ(access, 7);

    ASSERT_EQ(ZQUser::setLoggedOnUser(u.get()), 0);
    ASSERT_EQ(shared->checkUserAccess(access), 0);
    EXPECT_EQ(access, 1);
    ASSERT_EQ(foreign->checkUserAccess(access), 0);
    EXPECT_EQ(access, 0);
    // The flag is 0 from the check before; setting it to 7 again makes the next 0 proof that the
    // call wrote it.
    access = 7;
    ASSERT_EQ(without->checkUserAccess(access), 0);
    EXPECT_EQ(access, 0);
    // The group reaches the other process too: access follows the link.
    ASSERT_EQ(foreign->addSecurityGroup(g.get()), 0);
    // The same object answered 0 a moment ago, so the check must take in the new link and not hold
    // on to an earlier answer. One shared group is enough, although the user is still not in
    // "others".
    ASSERT_EQ(foreign->checkUserAccess(access), 0);
    EXPECT_EQ(access, 1);
}

}  // namespace
}  // namespace proctest
