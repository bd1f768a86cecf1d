// How an edition moves from status to status: one table of cases (from
// status, event, to status, what goes with it), the refusals, and a status
// change whose row cannot be written.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "RuntimeClock.h"
#include "ZQKernel.h"
#include "runstatetesting.h"
#include "servercodes.h"

namespace {

using E = ZQBusinessEdition;

// Every test starts with the step made in SetUp. The tests move an edition through its public
// calls, then compare the record in memory, the row read back, the scheduler's list and what the
// clients were told, because a status change has to keep all four in step.
class EditionRunState : public servertest::RunStateDatabase {
protected:
    // A stored edition of the step in the status, with a completion time
    // an hour before the clock and no follow-up mode.
    E edition(int status) {
        E e = stored(step.get(), {.status = status, .completedIn = 0});
        e.setCompletedTS(at(-3600));
        // This writes the old completion time to the row, where the cases look for it. EXPECT is
        // used because an ASSERT cannot return from a function that has a result. The
        // announcements made so far are then dropped, so that a test hears only its own event.
        EXPECT_EQ(e.Update(), 0);
        (void)announced();
        return e;
    }
    std::vector<int> listed() {
        std::vector<int> numbers;
        for (const E& e : ZQKernel::Instance()->GetScheduler().Scheduled()) numbers.push_back(e.getEditionNumber());
        return numbers;
    }

    void SetUp() override {
        RunStateDatabase::SetUp();
        // The qualified call is needed because the member step hides the base class's function of
        // the same name.
        step = this->servertest::ServerDatabase::step("S", 0);
    }

    std::unique_ptr<BusinessView> step;
};

// One row of the state table. A row that stops at the status reached expects the old completion
// time, no re-run flag, no saved status and no retries.
struct Case {
    const char* name;
    int from;
    std::function<ZQRC(E&)> event;
    int to;
    bool newCompletion = false;  // completedts is the clock's time, not the old one
    // 1 only while a re-run is under way; the end of the run clears it, whatever the outcome.
    int rerunFlag = 0;
    // The status held before a re-run or a purge. It stays set after the run has ended: a failed
    // edition whose re-run ends with a warning still carries kFailed here.
    int savedStatus = 0;
    int retries = 0;
};

TEST_F(EditionRunState, EachEventMovesTheEditionAsTheStateTableSays) {
    const auto start = [](E& e) { return e.StartPopulation(); };
    const auto startProcess = [](E& e) { return e.StartPopulationProcess(); };
    // Makes an event out of an ending status. The status is captured by value because the event is
    // called long after this function has returned.
    const auto complete = [](int v) { return [v](E& e) { return e.CompletePopulation(v); }; };
    const auto completeProcess = [](int v) { return [v](E& e) { return e.CompletePopulationProcess(v); }; };
    // A re-run: started from the ended status, then completed.
    const auto rerun = [](int v) {
        return [v](E& e) {
            // An error of the start is returned at once; otherwise the result of the completion
            // would hide it.
            const ZQRC rc = e.StartPopulation();
            return rc != 0 ? rc : e.CompletePopulation(v);
        };
    };
    // Only success or a warning gives a re-run a new status and completion time. For example, a
    // failed edition that is started has flag 1 and saved status 5; when that run is cancelled it
    // is back at 5 with flag 0 and the completion time of an hour ago. A start by
    // StartPopulationProcess sets neither flag nor saved status.
    const std::vector<Case> cases = {
        {"new, start", E::kNew, start, E::kPopulating},
        {"scheduled, start", E::kScheduled, start, E::kPopulating},
        {"retry pending, start", E::kRetryPending, start, E::kPopulating},
        {"successful, start: a re-run", E::kSuccessful, start, E::kPopulating, false, 1, E::kSuccessful},
        {"failed, start: a re-run", E::kFailed, start, E::kPopulating, false, 1, E::kFailed},
        {"cancelled, start: a re-run", E::kCancelled, start, E::kPopulating, false, 1, E::kCancelled},
        {"interrupted, start: a re-run", E::kInterrupted, start, E::kPopulating, false, 1, E::kInterrupted},
        {"warning, start: a re-run", E::kWarning, start, E::kPopulating, false, 1, E::kWarning},
        {"successful, process start", E::kSuccessful, startProcess, E::kPopulating},
        {"populating, successful", E::kPopulating, complete(E::kSuccessful), E::kSuccessful, true},
        {"populating, warning", E::kPopulating, complete(E::kWarning), E::kWarning, true},
        {"populating, failed", E::kPopulating, complete(E::kFailed), E::kFailed, true},
        {"populating, cancelled", E::kPopulating, complete(E::kCancelled), E::kCancelled, true},
        {"populating, interrupted", E::kPopulating, complete(E::kInterrupted), E::kInterrupted, true},
        {"scheduled, failed without a run", E::kScheduled, complete(E::kFailed), E::kFailed, true},
        {"re-run of successful fails: back to 4", E::kSuccessful, rerun(E::kFailed), E::kSuccessful, false, 0,
         E::kSuccessful},
        {"re-run of failed is cancelled: back to 5", E::kFailed, rerun(E::kCancelled), E::kFailed, false, 0,
         E::kFailed},
        {"re-run of successful succeeds", E::kSuccessful, rerun(E::kSuccessful), E::kSuccessful, true, 0,
         E::kSuccessful},
        {"re-run of failed ends with a warning", E::kFailed, rerun(E::kWarning), E::kWarning, true, 0, E::kFailed},
        {"process populating, successful", E::kPopulating, completeProcess(E::kSuccessful), E::kSuccessful, true},
        {"process scheduled, failed", E::kScheduled, completeProcess(E::kFailed), E::kFailed, true},
        {"failed, retry", E::kFailed, [](E& e) { return e.Retry(); }, E::kRetryPending, false, 0, 0, 1},
        {"failed, retry twice", E::kFailed,
         [](E& e) {
             // The second call starts from retry pending, not from failed, and still counts, which
             // gives 2.
             const ZQRC rc = e.Retry();
             return rc != 0 ? rc : e.Retry();
         },
         E::kRetryPending, false, 0, 0, 2},
        {"warning, purge", E::kWarning, [](E& e) { return e.StartPurge(); }, E::kPurging, false, 0, E::kWarning},
        {"warning, purge that fails", E::kWarning,
         [](E& e) {
             const ZQRC rc = e.StartPurge();
             // The saved status is read after StartPurge has set it, so the failed purge returns
             // the edition to the warning it came from.
             return rc != 0 ? rc : e.HandlePurgeFailure(e.getSavedStatus());
         },
         E::kWarning, false, 0, E::kWarning},
    };
    for (const Case& c : cases) {
        // Rows of earlier cases stay in the table, so the checks below find theirs by edition
        // number.
        E e = edition(c.from);
        ASSERT_EQ(c.event(e), 0) << c.name;
        EXPECT_EQ(e.getStatus(), c.to) << c.name;
        EXPECT_EQ(row(e.getEditionNumber()).getStatus(), c.to) << c.name;
        const TimeStamp completed = row(e.getEditionNumber()).getCompletedTS();
        // The two possible times are an hour apart, so a completion time that was wrongly kept or
        // wrongly renewed cannot pass for the other.
        EXPECT_EQ(completed.get_Stamp(), (c.newCompletion ? clockStart() : at(-3600)).get_Stamp()) << c.name;
        // The flag and the saved status are checked on the record because reading a row does not
        // fill them; the retries are checked in the row.
        EXPECT_EQ(e.getRerunFlag(), c.rerunFlag) << c.name;
        EXPECT_EQ(e.getSavedStatus(), c.savedStatus) << c.name;
        EXPECT_EQ(row(e.getEditionNumber()).getRetries(), c.retries) << c.name;
        const std::vector<int> heard = announced();
        // This has to stop the test, since back() on an empty vector is undefined. Only the last
        // announcement is compared, as an event of two calls passes through another status first.
        ASSERT_FALSE(heard.empty()) << c.name;
        EXPECT_EQ(heard.back(), c.to) << c.name << ": the clients hear the new status";
        EXPECT_TRUE(listed().empty()) << c.name << ": nothing is left scheduled";
        EXPECT_EQ(editions("status = 0"), 0) << c.name << ": no follow-up without a schedule";
    }
    EXPECT_TRUE(reported().empty());
}

TEST_F(EditionRunState, AnEndingStatusOutsideTheListIsRefusedWith7901AndChangesNothing) {
    struct Refusal {
        std::function<ZQRC(E&, int)> complete;
        int status;
    };
    const auto step = [](E& e, int v) { return e.CompletePopulation(v); };
    const auto process = [](E& e, int v) { return e.CompletePopulationProcess(v); };
    for (const Refusal& r : {Refusal{step, 7}, Refusal{step, 3}, Refusal{step, 0}, Refusal{process, 6},
                             Refusal{process, 12}}) {
        E e = edition(E::kPopulating);
        // The record is made to look like a re-run in progress. A completion that cleared the flag
        // before checking the status would be caught by this.
        e.setRerunFlag(1);
        e.setSavedStatus(E::kSuccessful);
        const ZQRC rc = r.complete(e, r.status);
        EXPECT_EQ(rc.GetCode(), srvcode::kNotAnEndingStatus) << r.status;
        EXPECT_EQ(rc.token(0).toAscii(), std::to_string(r.status));
        EXPECT_EQ(e.getStatus(), E::kPopulating);
        EXPECT_EQ(e.getRerunFlag(), 1) << "the re-run flag stays too";
        EXPECT_EQ(row(e.getEditionNumber()).getStatus(), E::kPopulating);
        // Exactly one report is expected in each round, with nothing left over from the round
        // before.
        EXPECT_EQ(reported(), std::vector<int>{srvcode::kNotAnEndingStatus});
        EXPECT_TRUE(announced().empty());
    }
}

TEST_F(EditionRunState, ACancelledEditionIsNotTriedAgain) {
    E e = edition(E::kFailed);
    // Two retries bring the count to 2, so the refusal below must leave a number that is neither
    // zero nor one higher.
    ASSERT_EQ(e.Retry(), 0);
    ASSERT_EQ(e.Retry(), 0);
    // The cancellation is set and written directly, so that the record and its row agree before
    // the retry is tried.
    e.setStatus(E::kCancelled);
    ASSERT_EQ(e.Update(), 0);
    const ZQRC rc = e.Retry();
    EXPECT_EQ(rc.GetCode(), srvcode::kEditionCancelled);
    EXPECT_EQ(e.getRetries(), 2);
    EXPECT_EQ(row(e.getEditionNumber()).getStatus(), E::kCancelled);
    EXPECT_EQ(row(e.getEditionNumber()).getRetries(), 2);
    EXPECT_EQ(reported(), std::vector<int>{srvcode::kEditionCancelled});
}

// A row that cannot be written (here: gone) leaves the record as it was,
// the scheduler holding it exactly when its old status is 1, and the
// clients unaware.
TEST_F(EditionRunState, AStatusChangeWhoseRowCannotBeWrittenIsUndone) {
    E scheduled = edition(E::kNew);
    auto daily = schedule(BVSchedule::daily);
    ASSERT_EQ(scheduled.Schedule(at(3600), *daily), 0);
    ASSERT_EQ(listed(), std::vector<int>{scheduled.getEditionNumber()});
    (void)announced();
    // With the table empty, each later attempt to write a status finds no row and fails.
    exec("DELETE FROM " + table("edition"));

    // Leaving status 1: the edition goes back into the scheduler.
    EXPECT_NE(scheduled.StartPopulation(), 0);
    EXPECT_EQ(scheduled.getStatus(), E::kScheduled);
    // The number is listed once: the edition was put back, not added a second time.
    EXPECT_EQ(listed(), std::vector<int>{scheduled.getEditionNumber()});

    // Entering status 1: out of the scheduler again, the plan forgotten.
    E fresh;
    fresh.SetBusinessView(*step);
    // The number is set by hand because this record was never created; no row has it, so the write
    // in Schedule fails.
    fresh.setEditionNumber(4711);
    EXPECT_NE(fresh.Schedule(at(60), *daily), 0);
    EXPECT_EQ(fresh.getStatus(), E::kNew);
    EXPECT_EQ(fresh.getScheduleId().toAscii(), "");
    // Undoing the failed plan removes the new edition alone and leaves the one that was already
    // listed.
    EXPECT_EQ(listed(), std::vector<int>{scheduled.getEditionNumber()});

    // Any other change: the fields set with it go back as well.
    E failed = scheduled;
    failed.setStatus(E::kFailed);
    EXPECT_NE(failed.Retry(), 0);
    EXPECT_EQ(failed.getStatus(), E::kFailed);
    // The count raised for the retry is taken back together with the status.
    EXPECT_EQ(failed.getRetries(), 0);
    EXPECT_NE(failed.CompletePopulation(E::kSuccessful), 0);
    // The record was copied from the scheduled one, so an equal stamp shows that the time set for
    // the success was taken back.
    EXPECT_EQ(failed.getCompletedTS().get_Stamp(), scheduled.getCompletedTS().get_Stamp());
    EXPECT_TRUE(announced().empty());
}

TEST_F(EditionRunState, TheOldestEditionsAreThoseBeyondTheNewestKept) {
    auto table = targetOf(*step);
    auto other = this->servertest::ServerDatabase::step("T", 0);
    // Both steps now fill the same table, and their editions are counted together.
    ASSERT_EQ(other->setTargetResource(table.get()), 0);
    // Completed editions planned for the 1st to the 4th day, by two steps
    // on one table, and editions that never count.
    std::vector<int> byDay;
    // Odd days belong to the first step and even days to the other, and day 3 ends with a warning,
    // which counts as completed. byDay[0] is therefore day 1 of the first step and byDay[3] is day
    // 4 of the other.
    for (int day = 1; day <= 4; ++day)
        byDay.push_back(stored(day % 2 ? step.get() : other.get(),
                               {.status = day == 3 ? E::kWarning : E::kSuccessful, .scheduledIn = day * 86400},
                               table.get())
                            .getEditionNumber());
    // These two are planned later than the completed ones. If they counted, they would use up the
    // places of the editions to keep, and keeping 2 would return all four days.
    stored(step.get(), {.status = E::kFailed, .scheduledIn = 5 * 86400}, table.get());
    stored(step.get(), {.status = E::kPopulating, .scheduledIn = 6 * 86400}, table.get());

    // Returns the numbers in the order of the list, which runs from the newest of the surplus
    // editions to the oldest.
    const auto oldest = [&](BusinessView& s, int keep) {
        ZQLIST<E> found;
        EXPECT_EQ(E::GetOldestEditions(s, keep, found), 0);
        std::vector<int> numbers;
        for (const E& e : found) numbers.push_back(e.getEditionNumber());
        return numbers;
    };
    EXPECT_EQ(oldest(*step, 2), (std::vector<int>{byDay[1], byDay[0]})) << "the 2nd and the 1st, in that order";
    EXPECT_EQ(oldest(*step, 0), (std::vector<int>{byDay[3], byDay[2], byDay[1], byDay[0]}));
    // A negative number to keep acts like 0: all four completed editions are returned.
    EXPECT_EQ(oldest(*step, -1).size(), 4u);
    EXPECT_TRUE(oldest(*step, 4).empty());

    // A step of bvType 3 purges its own editions only.
    step->setBVType(3);
    // The step's own editions are days 1 and 3. Keeping one keeps day 3 and leaves day 1; the
    // other step's days 2 and 4 no longer count.
    EXPECT_EQ(oldest(*step, 1), std::vector<int>{byDay[0]});

    // A step without a target table: the list stays as it was.
    auto lone = this->servertest::ServerDatabase::step("U", 0);
    ZQLIST<E> found;
    // One entry is put in beforehand, so that a list that was cleared can be told from one left
    // alone.
    found.append(E());
    (void)E::GetOldestEditions(*lone, 0, found);
    EXPECT_EQ(found.entries(), 1u);
}

TEST_F(EditionRunState, TheOldestEditionsOfAProcessAreItsOwnCompletedOnes) {
    auto p = process("P");
    auto q = process("Q");
    std::vector<int> mine;
    for (int day = 1; day <= 3; ++day)
        mine.push_back(stored(nullptr, {.scheduledIn = day * 86400}, nullptr, p.get()).getEditionNumber());
    // The failed edition and the one of the other process are planned before all of the expected
    // ones, so either would lengthen the result if it were counted.
    stored(nullptr, {.status = E::kFailed, .scheduledIn = 0}, nullptr, p.get());
    stored(nullptr, {.scheduledIn = 0}, nullptr, q.get());
    ZQLIST<E> found;
    ASSERT_EQ(E::GetOldestEditionsProcess(p->getName(), 1, found), 0);
    // Three completed editions less the one kept leaves days 2 and 1, newest first. The size is
    // asserted before the entries are read.
    ASSERT_EQ(found.entries(), 2u);
    EXPECT_EQ(found[0].getEditionNumber(), mine[1]);
    EXPECT_EQ(found[1].getEditionNumber(), mine[0]);
}

}  // namespace
