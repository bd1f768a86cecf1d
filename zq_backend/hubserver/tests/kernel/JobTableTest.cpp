// The job table with jobs of the test: the conflict walk, which entry a
// removal takes, the look-up, the count, the runtime trace of a removal,
// mutex failures (a failing factory, a lock that cannot be given back), and
// the job base's own behaviours as the table and the kernel's cancel see them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "ZQJobTable.h"
#include "failingmutex.h"
#include "servercodes.h"
#include "servertesting.h"
#include "testjobs.h"
#include "trace.h"

namespace {

using servertest::CheckedJob;
using servertest::ExclusiveJob;
using servertest::SameStepJob;
using servertest::ServerState;
using servertest::TestJob;
using testing::ElementsAre;
using testing::IsEmpty;

// Puts jobs that live on the test's stack into the one job table and reads back what happened
// through the look-up and count, the list a job keeps of the entries it was checked against, and
// the reports that reach the logger. The table stores the job pointers it is given, so a job has
// to outlive its use there. The plain fixture takes the table as the set-up leaves it. The mutex
// fixture first replaces the factory and then resets the table, in that order, because a table
// takes its mutex from the factory in force when it is made.
class JobTable : public ServerState {
protected:
    // Asks for the instance at every call instead of keeping a reference, so a test that resets
    // the table reaches the new one with its next call.
    static ZQJobTable& table() { return *ZQJobTable::Instance(); }
    // The kind, step name and edition of the job FindJob gives, or "none".
    static std::string found(int kind, const ZQSTRING& step, int edition) {
        // The action runs on a match alone, so this start value survives a miss. A job of kind 2,
        // step "Load Orders", edition 5 gives "2 Load Orders 5".
        std::string what = "none";
        (void)table().FindJob(kind, step, edition, [&](ZQabsJob& job) {
            what = std::to_string(job.GetJobKind()) + " " + job.getName().toAscii() + " " +
                   std::to_string(job.getEditionNumber());
        });
        return what;
    }
};

TEST_F(JobTable, TheConflictWalkRunsInTableOrderAndStopsAtTheFirstConflict) {
    SameStepJob loadA("LOAD A", 1);
    ExclusiveJob purge("PURGE");
    SameStepJob loadB("LOAD B", 2);
    {
        // Has the name and edition of sameAsLast below, so what the table holds is the one
        // difference between the 0 here and the conflict there.
        SameStepJob fresh("LOAD B", 3);
        EXPECT_EQ(table().CheckConflicts(&fresh), 0) << "an empty table";
        EXPECT_THAT(fresh.checked, IsEmpty());
    }
    // The casts give the braced list one element type; without them the loop cannot deduce it from
    // pointers to two different classes.
    for (ZQabsJob* job : {static_cast<ZQabsJob*>(&loadA), static_cast<ZQabsJob*>(&purge),
                          static_cast<ZQabsJob*>(&loadB)})
        ASSERT_EQ(table().AddJob(job), 0);

    // Edition 3 against the entry's 2: the step name alone makes the conflict. It is with the last
    // entry, so the walk has to pass the other two first, and checked records all three in the
    // order they were added.
    SameStepJob sameAsLast("LOAD B", 3);
    const ZQRC last = table().CheckConflicts(&sameAsLast);
    EXPECT_EQ(last, CheckedJob::kConflictCode);
    EXPECT_EQ(last.token(0), ZQSTRING("LOAD B"));
    EXPECT_THAT(sameAsLast.checked, ElementsAre("LOAD A", "PURGE", "LOAD B"));

    // This job conflicts with whatever it meets, so a walk that went on after a conflict would
    // show more than LOAD A in checked. The secondary code is the new job's kind, which shows that
    // its CheckConflict was asked and not that of the entry.
    ExclusiveJob exclusive("ALTER");
    const ZQRC first = table().CheckConflicts(&exclusive);
    EXPECT_EQ(first.token(0), ZQSTRING("LOAD A"));
    EXPECT_EQ(first.GetSecondaryCode(), exclusive.GetJobKind()) << "the new job's rule decides";
    EXPECT_THAT(exclusive.checked, ElementsAre("LOAD A"));

    SameStepJob other("LOAD C", 1);
    EXPECT_EQ(table().CheckConflicts(&other), 0);
    EXPECT_THAT(other.checked, ElementsAre("LOAD A", "PURGE", "LOAD B"));
    // A conflict goes back to the caller as a return code; the table itself sends no report of it.
    EXPECT_TRUE(logger->drain().empty());
}

TEST_F(JobTable, ARemovalTakesTheEntryOfTheJobGivenEvenBeforeItsThreadStarted) {
    TestJob first("LOAD", 1), second("LOAD", 2), outsider("LOAD", 3);
    // Jobs with the same thread id pass EqualityTest, so a removal that went by equality would
    // take first, the earlier entry, when asked for second. The look-ups after the removal hold
    // only if the entry is found by the identity of the job.
    ASSERT_EQ(first.getThreadId(), second.getThreadId()) << "neither has started";
    ASSERT_EQ(table().AddJob(&first), 0);
    ASSERT_EQ(table().AddJob(&second), 0);

    EXPECT_EQ(table().RemoveJob(&second), 0);
    EXPECT_EQ(found(0, "LOAD", 1), "0 LOAD 1");
    EXPECT_EQ(found(0, "LOAD", 2), "none");

    // The outsider shares its step name and its unstarted thread id with the entry that is left,
    // and still must not take it out.
    EXPECT_EQ(table().RemoveJob(&outsider), 0) << "not in the table: nothing happens";
    EXPECT_EQ(table().GetNumberOfJobs(), 1u);

    ASSERT_EQ(table().AddJob(&first), 0);  // twice: one removal takes one entry
    EXPECT_EQ(table().RemoveJob(&first), 0);
    EXPECT_EQ(table().GetNumberOfJobs(), 1u);
    EXPECT_EQ(table().RemoveJob(&first), 0);
    EXPECT_EQ(table().GetNumberOfJobs(), 0u);
}

TEST_F(JobTable, FindJobNeedsTheKindTheExactStepNameAndTheEdition) {
    // Step and edition are the same for all three, so the kind, the last argument, is what tells
    // them apart.
    TestJob populate("Load Orders", 5, 0), replace("Load Orders", 5, 2), tree("Load Orders", 5, 1);
    for (TestJob* job : {&populate, &replace, &tree}) ASSERT_EQ(table().AddJob(job), 0);
    struct Case {
        int kind;
        const char* step;
        int edition;
        const char* expected;
    };
    // Every miss differs from an entry in one part: a kind nobody has, letter case, a trailing
    // blank, a missing last letter, or the edition. A look-up that folded case or trimmed names
    // would turn a "none" into a hit.
    const Case cases[] = {
        {0, "Load Orders", 5, "0 Load Orders 5"}, {2, "Load Orders", 5, "2 Load Orders 5"},
        {1, "Load Orders", 5, "1 Load Orders 5"}, {3, "Load Orders", 5, "none"},
        {0, "LOAD ORDERS", 5, "none"},            {0, "Load Orders ", 5, "none"},
        {0, "Load Order", 5, "none"},             {0, "Load Orders", 6, "none"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(found(c.kind, c.step, c.edition), c.expected) << c.kind << " '" << c.step << "' " << c.edition;
}

TEST_F(JobTable, FindJobGivesTheFirstMatchAndTheActionMayRemoveIt) {
    // Kind, step and edition are all equal, so the order of adding decides which one is found.
    TestJob older("LOAD", 1), newer("LOAD", 1);
    ASSERT_EQ(table().AddJob(&older), 0);
    ASSERT_EQ(table().AddJob(&newer), 0);
    ZQabsJob* seen = nullptr;
    EXPECT_TRUE(table().FindJob(0, "LOAD", 1, [&](ZQabsJob& job) {
        seen = &job;
        // This removal runs inside FindJob on the same thread, so the look-up has to bear both a
        // second entry into the table and the loss of the entry it stands at.
        EXPECT_EQ(table().RemoveJob(&job), 0);  // as a cancel that unregisters its job
    }));
    EXPECT_EQ(seen, &older);
    EXPECT_EQ(table().GetNumberOfJobs(), 1u);
    EXPECT_TRUE(table().FindJob(0, "LOAD", 1, [&](ZQabsJob& job) { seen = &job; }));
    EXPECT_EQ(seen, &newer);
}

TEST_F(JobTable, ARemovalWritesFourRuntimeLinesAboveRuntimeLevelThree) {
    TestJob job("LOAD ORDERS", 42);
    // An id set by hand keeps two traced values apart: the first line shows the thread that calls
    // RemoveJob, the second the job's own 777.
    job.setThreadId(777);
    ASSERT_EQ(table().AddJob(&job), 0);
    // The trace level outlives the test, so the old value is kept and put back after the capture.
    const int before = getDebugBasert();
    setDebugBasert(4);
    std::vector<std::string> lines;
    {
        CapturedTrace trace;
        EXPECT_EQ(table().RemoveJob(&job), 0);
        for (const std::string& line : trace.lines())
            if (line.find("ZQJobTable::RemoveJob;") != std::string::npos) lines.push_back(line);
    }
    setDebugBasert(before);
    // The marks for time and thread are literal text in the captured lines, while the process id
    // is the real one and has to be read at run time.
    const std::string head = "basert: ts=<ts>: tid=<tid>/" + std::to_string(getpid()) + ": \tZQJobTable::RemoveJob; ";
    EXPECT_THAT(lines, ElementsAre(head + "tid= ; Value : " + std::to_string(currentThreadId()),
                                   head + "job id  ; Value : 777", head + "and editionNumber = ; Value : 42",
                                   head + "and viewName = ; Value : LOAD ORDERS"));
}

class JobTableMutex : public JobTable {
protected:
    // The last message of a report: the rewritten code.
    ZQRC lastReport() {
        // Draining empties the logger, so a further call sees only what was sent since. The -1
        // stands for no report at all and cannot pass for one of the expected codes.
        const auto sent = logger->drain();
        return sent.empty() ? ZQRC(-1) : sent.back().GetRC();
    }
};

TEST_F(JobTableMutex, AMutexThatCannotBeTakenIsReportedAndChangesNothing) {
    zqtest::FailingMutexFactory factory;
    zqtest::ReplacedFactory replaced(factory);
    ZQJobTable::resetForTests();  // the next table takes its mutex from this factory
    TestJob running("LOAD", 1);
    SameStepJob fresh("NEW LOAD", 7);
    // Added while the mutex can still be taken, so that the removal, the look-up and the count
    // below each have an entry they could wrongly act on.
    ASSERT_EQ(table().AddJob(&running), 0);
    factory.failing = true;

    struct Case {
        const char* method;
        const char* step;  // what the report names
        int edition;
        std::function<int()> call;  // the code returned, or 7400 for a null result
    };
    int actions = 0;
    // FindJob and GetNumberOfJobs return no code, so their failure values, false and 0, are mapped
    // to the expected one. The table holds one job all the while, so a count of 0 can come only
    // from the failure.
    const Case cases[] = {
        {"ZQJobTable::AddJob", "NEW LOAD", 7, [&] { return table().AddJob(&fresh).GetCode(); }},
        {"ZQJobTable::RemoveJob", "LOAD", 1, [&] { return table().RemoveJob(&running).GetCode(); }},
        {"ZQJobTable::CheckConflicts", "", 0, [&] { return table().CheckConflicts(&fresh).GetCode(); }},
        {"ZQJobTable::FindJob", "", 0,
         [&] {
             return table().FindJob(0, "LOAD", 1, [&](ZQabsJob&) { ++actions; }) ? 1 : srvcode::kMutexNotTaken;
         }},
        {"ZQJobTable::GetNumberOfJobs", "", 0,
         [&] { return table().GetNumberOfJobs() == 0 ? srvcode::kMutexNotTaken : 1; }},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(), srvcode::kMutexNotTaken) << c.method;
        // The operation's report comes last, after that of Instance.
        const auto sent = logger->drain();
        ASSERT_FALSE(sent.empty()) << c.method;
        const ZQRC rc = sent.back().GetRC();
        EXPECT_EQ(rc.GetCode(), srvcode::kMutexNotTaken) << c.method;
        // The primary code says that the table could not take its mutex; the secondary one keeps
        // the cause that came from the factory.
        EXPECT_EQ(rc.GetSecondaryCode(), zqcode::kMutexNotCreated) << c.method;
        EXPECT_EQ(rc.GetMethodName(), ZQSTRING(c.method));
        EXPECT_EQ(rc.token(0), ZQSTRING("ZQJobTableMutex")) << c.method;
        // Adding and removing name the step and edition of the job they were given. CheckConflicts
        // is given a job too, but its report names none.
        EXPECT_EQ(sent.back().GetBVName(), ZQSTRING(c.step)) << c.method;
        EXPECT_EQ(sent.back().GetBENumber(), static_cast<unsigned>(c.edition)) << c.method;
    }
    // Neither the conflict walk nor the action of the look-up may run without the mutex.
    EXPECT_THAT(fresh.checked, IsEmpty());
    EXPECT_EQ(actions, 0);

    EXPECT_NE(ZQJobTable::Instance(), nullptr) << "the table all the same";
    EXPECT_EQ(lastReport().GetMethodName(), ZQSTRING("ZQJobTable::Instance"));
    factory.failing = false;
    EXPECT_EQ(found(0, "LOAD", 1), "0 LOAD 1") << "the removal removed nothing";
    EXPECT_EQ(found(0, "NEW LOAD", 7), "none") << "the job was not added";
    EXPECT_EQ(table().GetNumberOfJobs(), 1u);
}

// A factory whose one mutex is a scripted lock of the test.
class ScriptedFactory : public ZQabsFactory {
public:
    ZQabsMutexSemaphore* CreateMutexSemaphore(const ZQSTRING&) const override {
        made = new zqtest::ScriptedMutex;
        return made;
    }
    // Mutable because the create method is const. The factory does not delete the mutex, so this
    // pointer is good only while the receiver keeps it.
    mutable zqtest::ScriptedMutex* made = nullptr;
};

TEST_F(JobTableMutex, AnAddedJobStaysRegisteredWhenTheMutexCannotBeGivenBack) {
    ScriptedFactory factory;
    zqtest::ReplacedFactory replaced(factory);
    ZQJobTable::resetForTests();
    // Has to come before the next line: made is null until the new table has asked the factory for
    // its mutex.
    ZQJobTable& t = table();
    factory.made->failRelease = true;
    TestJob job("LOAD", 3);
    // The entry is already in the table when the release fails. An error here would tell the
    // caller that a job is not registered although it is.
    EXPECT_EQ(t.AddJob(&job), 0) << "the job runs as registered";
    ZQRC rc = lastReport();
    EXPECT_EQ(rc.GetCode(), srvcode::kMutexNotGivenBack);
    EXPECT_EQ(rc.token(0), ZQSTRING("ZQJobTableMutex"));

    EXPECT_EQ(t.GetNumberOfJobs(), 1u) << "a count is returned all the same";
    EXPECT_EQ(t.RemoveJob(&job), 0);
    EXPECT_EQ(lastReport().GetMethodName(), ZQSTRING("ZQJobTable::RemoveJob"));
    factory.made->failRelease = false;
    EXPECT_EQ(t.GetNumberOfJobs(), 0u);
    EXPECT_EQ(factory.made->held, 0) << "every take was given back";
    ZQJobTable::resetForTests();  // the table's mutex goes with the factory
}

TEST_F(JobTable, TheJobBaseFindsNoConflictAndCannotCancel) {
    // Edition 0: the reporter reads no edition (which this test has not).
    TestJob running("LOAD", 0), job("LOAD", 0);
    // Both jobs have the same step and edition, and the base still finds no conflict: such rules
    // come from the derived jobs.
    EXPECT_EQ(job.Validate(), 0);
    EXPECT_EQ(job.CheckConflict(running), 0);
    EXPECT_EQ(job.GetShortName(), ZQSTRING("ZQAbstractJob"));

    const ZQRC rc = job.Cancel();
    EXPECT_EQ(rc, srvcode::kCancelNotPossible);
    const auto sent = logger->drain();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].GetRC().GetMethodName(), ZQSTRING("ZQabsJob::Cancel"));
    EXPECT_EQ(sent[0].GetRC().token(0), ZQSTRING("ZQAbstractJob"));
    EXPECT_EQ(sent[0].GetBVName(), ZQSTRING("LOAD"));
}

TEST_F(JobTable, JobsOfOneThreadAreEqualWhateverTheirKindsAndNames) {
    // Name, edition and kind all differ, so equality can rest on the thread ids alone: equal
    // before either starts, unequal once a has 12, equal again when b gets 12 too.
    TestJob a("LOAD", 1, 0), b("PURGE", 9, 4);
    EXPECT_TRUE(a.EqualityTest(b)) << "neither has started";
    a.setThreadId(12);
    EXPECT_FALSE(a.EqualityTest(b));
    b.setThreadId(12);
    EXPECT_TRUE(b.EqualityTest(a));
}

}  // namespace
