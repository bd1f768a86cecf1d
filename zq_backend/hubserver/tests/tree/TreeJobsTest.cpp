// The populate and replace tree jobs as the kernel makes them (the maker
// table of kernel commands 1 and 4): their validation of the request against
// the step and its edition rows, what a refusal does to the edition and to a
// waiting process run, and their conflict rules as tables of cases.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ZQJobTable.h"
#include "ZQPopulateTreeJob.h"
#include "ZQProcessManager.h"
#include "ZQReplaceTreeJob.h"
#include "ZQabsFactory.h"
#include "commandcodes.h"
#include "editionjobtesting.h"
#include "editiontesting.h"
#include "jobmakers.h"
#include "servercodes.h"
#include "testjobs.h"

namespace {

using E = ZQBusinessEdition;

// A running job of the kind whose edition has the status.
class RunningJob : public servertest::TestJob {
public:
    // The status is set here, before the job is registered or handed to a check, so a conflict
    // check does not meet the edition without it.
    RunningJob(const char* step, int editionNo, int kind, int status) : TestJob(step, editionNo, kind) {
        edition.setStatus(status);
    }
    // What the job's own thread does to its edition while it runs.
    void change(int status, const ZQSTRING& site) {
        // Two separate writes, so a reader on another thread can come between them and see the new
        // status beside the old site.
        edition.setStatus(status);
        edition.setAgentSiteName(site);
    }
};

// Registered in the job table for the scope.
class Registered {
public:
    // The table is given the address of a job it does not own, so the job must outlive this
    // object. Declare the job first: locals are destroyed in reverse order, and the entry goes
    // before the job does.
    explicit Registered(ZQabsJob& job) : job_(job) { EXPECT_EQ(ZQJobTable::Instance()->AddJob(&job_), 0); }
    ~Registered() { (void)ZQJobTable::Instance()->RemoveJob(&job_); }
    Registered(const Registered&) = delete;
    Registered& operator=(const Registered&) = delete;

private:
    ZQabsJob& job_;
};

// Common ground of the populate and replace tests. Jobs are made from request messages by the
// kernel's own maker, so a test also covers the step from command to job type. The helpers below
// put the step LOAD into states that Validate refuses, and read the edition table directly to see
// what a job wrote.
class TreeJobDatabase : public jobtest::EditionJobDatabase {
protected:
    void SetUp() override {
        EditionJobDatabase::SetUp();
        if (HasFatalFailure()) return;
        shapeStep(2, 2);
    }

    // The job that the kernel makes for the request, its type checked.
    template <class Job>
    std::unique_ptr<Job> made(const ZQKernelMessage& message) {
        // What the test has written so far is committed first, so that the job finds it even if it
        // reads over another connection.
        EXPECT_EQ(db.connection().commit(), 0);
        std::unique_ptr<ZQabsJob> job = makeJob(ZQAddress(0, "localhost", ""), message, nullptr);
        // The cast result is only borrowed at this point. On a wrong type the base pointer still
        // owns the job and destroys it on return; ownership is released and moves to the typed
        // pointer only after the check. Callers get null then, beside the recorded failure.
        auto* typed = dynamic_cast<Job*>(job.get());
        EXPECT_NE(typed, nullptr) << "command " << message.GetCommand() << " makes another job";
        if (!typed) return nullptr;
        (void)job.release();
        return std::unique_ptr<Job>(typed);
    }
    // Edition 0 asks for a new row, any other number for an existing one. The fill function sets
    // further fields of the message, such as the parent and the process step edition.
    std::unique_ptr<ZQPopulateTreeJob> populate(int edition, const std::function<void(ZQKernelMessage&)>& fill = {}) {
        return made<ZQPopulateTreeJob>(request(POPULATE_BV, edition, "LOAD", fill));
    }
    std::unique_ptr<ZQReplaceTreeJob> replace(int edition) {
        return made<ZQReplaceTreeJob>(request(REPLACE_BV, edition));
    }
    // Goes straight to the table, so the object held in load keeps its former status. A failed
    // ASSERT here leaves only this helper; the calling test runs on.
    void develop() {
        exec("UPDATE " + ServerDatabase::table("businessview") + " SET status = 'Development' WHERE name = 'LOAD'");
        ASSERT_EQ(db.connection().commit(), 0);
    }
    // Changes the stored target of LOAD, after which the step keeps no editions. There is no way
    // back within a test, so call it after the checks that need a target with editions.
    void makeTransient() {
        ZQRC rc;
        DataResource* target = load->getTargetResource(rc);
        ASSERT_NE(target, nullptr);
        target->makeTransient();
        ASSERT_EQ(target->update(0), 0);
        ASSERT_EQ(db.connection().commit(), 0);
    }
    // The name is pasted into the SQL text and the result is read as a number, so pass literal
    // names of numeric columns only.
    long long column(const char* name, int edition) {
        return db.number(std::string("SELECT ") + name + " FROM " + ServerDatabase::table("edition") +
                         " WHERE editionNumber = " + std::to_string(edition));
    }
    // Counts the rows of every step and process, not just LOAD's. Take the first count after the
    // test has stored its own rows, or they show up in the difference.
    long long editionRows() { return db.number("SELECT COUNT(*) FROM " + ServerDatabase::table("edition")); }
};

// Empty on purpose: gtest takes the suite name from the fixture class, so the two jobs get suites
// of their own over the same set-up.
class PopulateTreeJob : public TreeJobDatabase {};
class ReplaceTreeJob : public TreeJobDatabase {};

// --- validation ---------------------------------------------------------------------------------

TEST_F(PopulateTreeJob, EditionZeroWritesANewRowFromTheStepWhoseNumberBecomesTheJobs) {
    auto processOwner = ServerDatabase::process("PROC");
    const int processEdition =
        servertest::storeEdition(nullptr, {.status = E::kPopulating}, nullptr, processOwner.get()).getEditionNumber();
    // Counted after the process's edition is stored, so the one extra row expected below can only
    // be the one that Validate inserts.
    const long long before = editionRows();
    auto job = populate(0, [&](ZQKernelMessage& m) { m.ProcessStepEdition = processEdition; });
    ASSERT_NE(job, nullptr);
    ASSERT_EQ(job->Validate(), 0);
    // The request carried 0, so the number is known only after Validate has written the row and
    // taken its number over into the job.
    const int number = job->getEditionNumber();
    EXPECT_NE(number, 0);
    EXPECT_EQ(editionRows(), before + 1);
    EXPECT_EQ(statusOf(number), E::kNew);
    EXPECT_EQ(column("editionprocess", number), processEdition);
    EXPECT_EQ(db.number("SELECT COUNT(*) FROM " + ServerDatabase::table("edition") + " WHERE editionNumber = " +
                        std::to_string(number) + " AND businessview = 'LOAD'"),
              1);
    ZQRC rc;
    EXPECT_EQ(column("numberofretries", number), load->getRetryCount(rc)) << "the row takes the step's data";
}

// One table serves both jobs, so that their answers to the same edition status stand side by side.
// Code 0 means accepted.
struct StatusCase {
    int status;
    int populate;  // Validate's code for a populate tree job
    int replace;   // and for a replace tree job
};

// No status is accepted by both jobs. New, scheduled and retry pending editions can be populated;
// successful, failed, cancelled, interrupted and warning ones can be replaced; an edition that is
// populating or purging is refused by both, with 7309 and 7310.
const StatusCase kStatuses[] = {
    {E::kNew, 0, 7310},           {E::kScheduled, 0, 7310}, {E::kPopulating, 7309, 7310},
    {E::kRetryPending, 0, 7310},  {E::kSuccessful, 7309, 0}, {E::kFailed, 7309, 0},
    {E::kCancelled, 7309, 0},     {E::kPurging, 7309, 7310}, {E::kInterrupted, 7309, 0},
    {E::kWarning, 7309, 0},
};

TEST_F(PopulateTreeJob, OnlyANewScheduledOrRetryPendingEditionIsAcceptedAndARefusedRowIsUnchanged) {
    for (const StatusCase& c : kStatuses) {
        SCOPED_TRACE(c.status);
        // Each case gets a row of its own, so a status left by one case cannot influence the next.
        const int edition = newEdition(c.status);
        auto job = populate(edition);
        ASSERT_NE(job, nullptr);
        EXPECT_EQ(job->Validate().GetCode(), c.populate);
        EXPECT_EQ(statusOf(edition), c.status) << "Validate leaves the row alone";
    }
}

TEST_F(ReplaceTreeJob, OnlyACompletedEditionIsReplacedAndNoRowChanges) {
    for (const StatusCase& c : kStatuses) {
        SCOPED_TRACE(c.status);
        const int edition = newEdition(c.status);
        auto job = replace(edition);
        ASSERT_NE(job, nullptr);
        EXPECT_EQ(job->Validate().GetCode(), c.replace);
        EXPECT_EQ(statusOf(edition), c.status);
    }
}

TEST_F(PopulateTreeJob, RefusalsBeforeTheEditionIsEstablishedWriteNoRow) {
    // An edition that would be accepted if the step were in order. It serves below to show that a
    // refusal comes from the step and not from the edition's status.
    const int scheduled = newEdition(E::kScheduled);
    const long long before = editionRows();
    {
        SCOPED_TRACE("no such step");
        auto job = made<ZQPopulateTreeJob>(request(POPULATE_BV, 0, "NOSUCH"));
        EXPECT_EQ(job->Validate().GetCode(), srvcode::kStepNotRead);
    }
    {
        SCOPED_TRACE("no such edition");
        EXPECT_EQ(populate(scheduled + 1000)->Validate().GetCode(), srvcode::kEditionNotRead);
    }
    // Must follow the two cases above: from here on the step itself is refused, which would hide
    // the missing edition.
    makeTransient();
    // Edition 0 would otherwise insert a row and the scheduled one would otherwise be accepted, so
    // both ways of establishing an edition are shown to stop at the step.
    for (int edition : {0, scheduled}) {
        SCOPED_TRACE(edition);
        EXPECT_EQ(populate(edition)->Validate().GetCode(), srvcode::kStepKeepsNoEditions);
    }
    EXPECT_EQ(editionRows(), before) << "no row was written";
    EXPECT_EQ(statusOf(scheduled), E::kScheduled);
}

TEST_F(ReplaceTreeJob, RefusalsOfTheStepComeBeforeTheEditionIsRead) {
    {
        SCOPED_TRACE("no such step");
        EXPECT_EQ(made<ZQReplaceTreeJob>(request(REPLACE_BV, 1, "NOSUCH"))->Validate().GetCode(),
                  srvcode::kStepNotRead);
    }
    // Edition 987654 has no row in any of the three requests, and each change to the step adds a
    // reason that must win over the earlier ones. The last request has three reasons for refusal
    // at once, and the code returned is that of the development status.
    EXPECT_EQ(replace(987654)->Validate().GetCode(), srvcode::kEditionNotRead);
    makeTransient();
    EXPECT_EQ(replace(987654)->Validate().GetCode(), srvcode::kStepKeepsNoEditions) << "before the edition is read";
    develop();
    EXPECT_EQ(replace(987654)->Validate().GetCode(), srvcode::kStepInDevelopment) << "first of all";
}

TEST_F(ReplaceTreeJob, TheTreeFrameGetsNoParentAndNoRowLimit) {
    // Validate is not called, so edition 5 needs no row; the values checked are those the job has
    // once it is made.
    auto job = replace(5);
    ASSERT_NE(job, nullptr);
    // The same kind numbers appear in the conflict table below: 3 for a replace tree job, 1 for a
    // populate tree job.
    EXPECT_EQ(job->GetJobKind(), 3);
    EXPECT_EQ(job->GetShortName().toAscii(), "RepBusView");
    // An id of ten zeros stands for no parent.
    EXPECT_EQ(job->getParentId().toAscii(), "0000000000");
    EXPECT_EQ(job->getParentEdition(), 0);
    EXPECT_EQ(job->getProcessStepEdition(), 0);
    EXPECT_EQ(job->getRowLimit(), 0);
}

TEST_F(PopulateTreeJob, TheJobCarriesTheRequestsTreeValues) {
    // The numbers all differ (5, 250, 42, 17, 9), so two values swapped on the way from the
    // message to the job would fail a check.
    auto job = populate(5, [](ZQKernelMessage& m) {
        m.RowLimit = 250;
        m.ParentID = "0000000042";
        m.ParentBVEdition = 17;
        m.ProcessStepEdition = 9;
    });
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->GetJobKind(), 1);
    EXPECT_EQ(job->GetShortName().toAscii(), "PopBusView");
    EXPECT_EQ(job->getRowLimit(), 250);
    EXPECT_EQ(job->getParentId().toAscii(), "0000000042");
    EXPECT_EQ(job->getParentEdition(), 17);
    EXPECT_EQ(job->getProcessStepEdition(), 9);
}

// --- a refusal inside a process run ----------------------------------------------------------

class PopulateTreeJobInProcess : public TreeJobDatabase {
protected:
    // Builds the state of a process run that waits for LOAD: a populating edition of PROC, a step
    // SOURCE whose object id the request will carry as its parent, and two entries in the process
    // manager that share one event. The request is refused or accepted later, in the test itself.
    void SetUp() override {
        TreeJobDatabase::SetUp();
        if (HasFatalFailure()) return;
        process_ = ServerDatabase::process("PROC");
        processEdition =
            servertest::storeEdition(nullptr, {.status = E::kPopulating}, nullptr, process_.get()).getEditionNumber();
        source_ = CommandDatabase::step("SOURCE");
        ASSERT_EQ(db.connection().commit(), 0);
        event.reset(ZQabsFactory::Instance()->CreateEventSemaphore(ZQSTRING()));
        // The entry of another source comes first: only the source that the
        // parent id names may take the status.
        ZQProcessManager::getInstance()->addStep(u"PROC", u"OTHER", u"LOAD", event);
        ZQProcessManager::getInstance()->addStep(u"PROC", u"SOURCE", u"LOAD", event);
        // Cleared after both entries are in, so a signal found later can only come from the job
        // under test.
        ASSERT_EQ(event->ResetSignal(), 0);
    }
    // The process manager is a singleton and outlives the fixture. Entries left under PROC would
    // count in the status that the next test reads.
    void TearDown() override {
        ZQProcessManager::getInstance()->deleteProcessSteps(u"PROC");
        TreeJobDatabase::TearDown();
    }
    // Both fields matter: the process step edition leads to the process run, and the parent id
    // picks the entry of SOURCE among those waiting for LOAD.
    std::unique_ptr<ZQPopulateTreeJob> requestedByTheProcess(int edition) {
        const std::string parent = source_->getDIRId().toString().toAscii();
        return populate(edition, [&](ZQKernelMessage& m) {
            m.ProcessStepEdition = processEdition;
            m.ParentID = ZQSTRING(parent);
        });
    }
    // Reads 1 once an entry of PROC has failed and 0 while none has.
    int processStatus() { return ZQProcessManager::getInstance()->getProcessStatus(u"PROC"); }

    std::unique_ptr<Process> process_;
    std::unique_ptr<BusinessView> source_;
    int processEdition = 0;
    // Shared with the entries in the process manager, so the tests can poll the same event that a
    // waiting process job would wait on.
    std::shared_ptr<ZQabsEventSemaphore> event;
};

// The edition is scheduled and therefore established before the development status refuses the
// step, which is why its row is set to failed. A replace request differs: there the development
// status is checked before the edition is read.
TEST_F(PopulateTreeJobInProcess, AStepInDevelopmentFailsItsEditionAndTellsTheWaitingProcess) {
    const int edition = newEdition(E::kScheduled);
    develop();
    auto job = requestedByTheProcess(edition);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->Validate().GetCode(), srvcode::kStepInDevelopment);
    EXPECT_EQ(statusOf(edition), E::kFailed);
    // A wait of 0 polls: it returns 0 only if the event is already signalled, so the signal must
    // have been given inside Validate.
    EXPECT_EQ(event->Wait(0), 0) << "the process job is woken";
    EXPECT_EQ(processStatus(), 1) << "one entry failed, the other is still open";
    // With the entry of SOURCE gone only that of OTHER remains. Had the failure been written to
    // OTHER, the status would still be 1.
    ZQProcessManager::getInstance()->deleteStep(u"PROC", u"SOURCE", u"LOAD");
    EXPECT_EQ(processStatus(), 0) << "the entry of the step's own source took the status";
}

// The request names the same process and parent as in the test above; only the edition's status
// differs. A successful edition is refused before the job takes it on, so neither the row nor the
// process entries may change.
TEST_F(PopulateTreeJobInProcess, ARefusalBeforeTheEditionIsEstablishedTellsNoProcess) {
    const int edition = newEdition(E::kSuccessful);
    auto job = requestedByTheProcess(edition);
    EXPECT_EQ(job->Validate().GetCode(), srvcode::kEditionNotPopulatable);
    EXPECT_EQ(statusOf(edition), E::kSuccessful);
    EXPECT_NE(event->Wait(0), 0) << "the process job was woken";
    EXPECT_EQ(processStatus(), 0);
}

// --- conflicts --------------------------------------------------------------------------------

struct ConflictCase {
    // The running job's kind, as its GetJobKind numbers it.
    int kind;
    const char* step;
    // 0 for a running job of kind 9, which works on the step's target and not on one edition.
    int edition;
    int status;  // of the running job's edition
    // Expected codes by job under test: 0 for no conflict, 7312 for a job of the same kind on the
    // same edition, 7313 for a conflict to wait out.
    int populate, replace;
};

// The job under test works on edition 20 of LOAD.
const ConflictCase kConflicts[] = {
    {1, "LOAD", 20, E::kPopulating, 7312, 7313},  // a populate tree job of the edition
    {1, "LOAD", 21, E::kPopulating, 7313, 7313},  // one populating another edition
    {1, "LOAD", 21, E::kScheduled, 0, 7313},      // one not populating yet
    {1, "LOAD", 21, E::kRetryPending, 0, 7313},   // one waiting to retry
    {3, "LOAD", 20, E::kSuccessful, 7313, 7312},  // a replace tree job of the edition
    {3, "LOAD", 21, E::kSuccessful, 7313, 7313},
    {4, "LOAD", 21, E::kPurging, 7313, 7313},  // a purge of an edition of the step
    {9, "LOAD", 0, E::kNew, 7313, 7313},       // a purge of the step's target table
    {0, "LOAD", 20, E::kPopulating, 0, 0},     // the tree's own edition jobs
    {2, "LOAD", 20, E::kPopulating, 0, 0},
    {1, "OTHER", 20, E::kPopulating, 0, 0},
    {3, "OTHER", 20, E::kSuccessful, 0, 0},
    {9, "OTHER", 0, E::kNew, 0, 0},
    {15, "LOAD", 20, E::kPopulating, 0, 0},
};

// The member pointer selects the column of expected codes, so both jobs run through the same
// cases. The running job is passed straight to CheckConflict; the job table plays no part here.
template <class Job>
void checkConflicts(Job& job, int ConflictCase::*expected) {
    for (const ConflictCase& c : kConflicts) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + c.step + " " + std::to_string(c.edition));
        RunningJob running(c.step, c.edition, c.kind, c.status);
        const ZQRC rc = job.CheckConflict(running);
        EXPECT_EQ(rc.GetCode(), c.*expected);
        if (rc == 0) continue;
        // The tokens fill the message text. Token 0 names the job that is refused; with 7313 the
        // next three name the step, edition and short name of the running job it has to wait for.
        EXPECT_EQ(rc.token(0).toAscii(), job.GetShortName().toAscii());
        if (rc == 7313) {
            EXPECT_EQ(rc.token(1).toAscii(), c.step);
            EXPECT_EQ(rc.token(2).toAscii(), std::to_string(c.edition));
            EXPECT_EQ(rc.token(3).toAscii(), running.GetShortName().toAscii());
        }
    }
}

TEST_F(PopulateTreeJob, ConflictRules) {
    // Built directly and never validated, so edition 20 needs no row; CheckConflict is tried
    // against the table's jobs alone.
    ZQPopulateTreeJob job(ZQAddress(0, "localhost", ""), u"LOAD", 20, 0, ZQSTRING(), 0, 0, nullptr);
    checkConflicts(job, &ConflictCase::populate);
}

// The kernel's thread checks a new job against a running one while the
// running job's thread changes its edition: only the status is read, and
// it is one of those the running job gave it.
TEST_F(PopulateTreeJob, TheConflictCheckReadsARunningJobsStatusWhileItsThreadChangesTheEdition) {
    ZQPopulateTreeJob job(ZQAddress(0, "localhost", ""), u"LOAD", 20, 0, ZQSTRING(), 0, 0, nullptr);
    // Edition 21 is not the job's own 20, so the answer turns on the status alone: 7313 while
    // populating, 0 while waiting to retry. The two codes allowed in the loop follow from that.
    RunningJob running("LOAD", 21, 1, E::kPopulating);
    std::atomic<bool> done{false};
    std::thread owner([&] {
        // Odd rounds set populating, even rounds retry pending, each with a site name of a
        // different length.
        for (int i = 0; !done.load(); ++i)
            running.change(i % 2 ? E::kPopulating : E::kRetryPending, ZQSTRING(i % 2 ? u"SITE_A" : u"A_LONGER_SITE_NAME"));
    });
    int conflicts = 0;
    for (int i = 0; i < 2000; ++i) {
        const int code = job.CheckConflict(running).GetCode();
        ASSERT_TRUE(code == 0 || code == 7313) << code;
        conflicts += code == 7313;
    }
    // Must come before the join, since the thread leaves its loop only when it sees this flag.
    done = true;
    owner.join();
    // Guards against an empty success: if every check had returned 0, the populating status would
    // never have been read.
    EXPECT_GT(conflicts, 0);
}

TEST_F(ReplaceTreeJob, ConflictRules) {
    ZQReplaceTreeJob job(ZQAddress(0, "localhost", ""), u"LOAD", 20, nullptr);
    checkConflicts(job, &ConflictCase::replace);
}

// Through the job table: a conflict to wait out leaves the edition as it
// was (the kernel starts the job to wait); a job of the same edition is a
// refusal, which fails the edition.
TEST_F(PopulateTreeJob, AConflictToWaitOutLeavesTheEditionAndTheSameEditionRunningFailsIt) {
    // Lends its number to the running jobs of another edition. The status in each case is set on
    // the running job's own edition object, not on this row.
    const int populating = newEdition(E::kPopulating);
    const int scheduled = newEdition(E::kScheduled);
    const struct {
        const char* what;
        int kind;
        int edition;  // of the running job; 0 for the scheduled one
        int status;
        int expected;
        int statusAfter;
    } cases[] = {
        {"populate tree of another edition", 1, populating, E::kPopulating, 7313, E::kScheduled},
        {"replace tree", 3, populating, E::kSuccessful, 7313, E::kScheduled},
        {"purge of an edition", 4, populating, E::kPurging, 7313, E::kScheduled},
        {"purge of the step", 9, 0, E::kNew, 7313, E::kScheduled},
        {"populate tree of the same edition", 1, -1, E::kPopulating, 7312, E::kFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a scheduled row, whatever the case before it did; the refusal for
        // the same edition leaves it failed.
        setStatus(scheduled, E::kScheduled);
        // A negative edition stands for the scheduled row, whose number is known only at run time.
        // The 0 in the purge case is passed on as it is.
        RunningJob running("LOAD", c.edition < 0 ? scheduled : c.edition, c.kind, c.status);
        Registered registered(running);
        auto job = populate(scheduled);
        ASSERT_NE(job, nullptr);
        // Here Validate has to find the running job through the job table, unlike in the rule
        // tests, which hand it over directly.
        EXPECT_EQ(job->Validate().GetCode(), c.expected);
        EXPECT_EQ(statusOf(scheduled), c.statusAfter);
    }
}

TEST_F(ReplaceTreeJob, ARunningPopulateOrPurgeOfTheStepIsAConflictToWaitOut) {
    const int completed = newEdition(E::kSuccessful);
    for (int kind : {1, 3, 4, 9}) {
        SCOPED_TRACE(kind);
        // The number after the completed edition makes this a job of another edition. Only the
        // number is compared, so it needs no row.
        RunningJob running("LOAD", completed + 1, kind, E::kPopulating);
        Registered registered(running);
        EXPECT_EQ(replace(completed)->Validate().GetCode(), srvcode::kWaitsOutConflict);
        EXPECT_EQ(statusOf(completed), E::kSuccessful);
    }
    // The jobs of the loop have left the table by now, so this one, on the very edition to be
    // replaced, is the only conflict. The populate job fails its edition in the same situation;
    // the replace job must leave the completed one as it is.
    RunningJob same("LOAD", completed, 3, E::kSuccessful);
    Registered registered(same);
    EXPECT_EQ(replace(completed)->Validate().GetCode(), srvcode::kSameJobRunning);
    EXPECT_EQ(statusOf(completed), E::kSuccessful) << "a replace refusal writes no edition";
}

}  // namespace
