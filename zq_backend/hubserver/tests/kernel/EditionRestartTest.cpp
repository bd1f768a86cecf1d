// The editions that an earlier run left running, over seeded rows of every
// running status: the restart in automatic mode (makers of the test record
// the jobs it builds and starts) and the clean-up in manual mode.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "ZQKernel.h"
#include "boundedwait.h"
#include "commandcodes.h"
#include "editiontesting.h"
#include "kerneltesting.h"
#include "servercodes.h"

namespace {

using servertest::JobJournal;
using servertest::KernelTestJob;
using servertest::ScopedJobMaker;
using testing::ElementsAre;
using testing::UnorderedElementsAre;

// Seeds seven editions over two steps and a process, and puts recording makers in the place of
// those for replace, purge and populate jobs. The recorded jobs are held at the journal's gate, so
// a test can look at the rows as the restart left them before a job runs.
class EditionRestart : public servertest::EditionDatabase {
protected:
    void SetUp() override {
        EditionDatabase::SetUp();
        lasting = step("LASTING", 2);
        passing = step("PASSING", 2);
        auto table = targetOf(*passing);
        // The transient target is what sets PASSING apart from LASTING: of two editions in the
        // same status, the one of LASTING is replaced and the one of PASSING purged.
        table->makeTransient();
        ASSERT_EQ(table->update(0), 0);
        ASSERT_EQ(db.connection().commit(), 0);
        proc = process("NIGHTLY");
        // Editions 1, 2 and 6 share status 2 and differ in their step or kind, so their different
        // treatment comes from that alone. Editions 3, 4 and 5 bring the other running statuses:
        // 3, 9 and 10.
        seed(1, "LASTING", 2);
        seed(2, "PASSING", 2);
        seed(3, "LASTING", 3);
        seed(4, "LASTING", 9);
        seed(5, "PASSING", 10);
        seed(6, "NIGHTLY", 2, 6);
        seed(7, "LASTING", 4);  // not running: neither restarted nor closed
    }
    void TearDown() override {
        // The gate opens first, since a held job would never end and the wait would time out. The
        // jobs use the journal and the database, so they must be over before either goes.
        journal.open();
        EXPECT_TRUE(zqtest::waitUntil([] { return ZQKernel::Instance()->RunningJobs() == 0; }, "the end of every job"));
        EditionDatabase::TearDown();
    }

    void seed(int number, const char* name, int status, int bvType = 2) {
        // The edition is created first and then forced into its status by SQL, without going
        // through the calls that would lead there.
        edition(number, name, bvType);
        exec("UPDATE " + table("edition") + " SET status = " + std::to_string(status) +
             " WHERE editionNumber = " + std::to_string(number));
    }
    int status(int number) {
        return static_cast<int>(db.number(ZQSTRING("SELECT status FROM ") + db.table("edition") +
                                          " WHERE editionNumber = " + ZQSTRING(std::to_string(number))));
    }
    // Records each job as "<kind> <step> <edition> <row limit> <parent>".
    JobMaker recorder(const char* kind) {
        // An edition restarted without a parent has an empty parent id and parent edition 0, which
        // join to "0". So "replace LASTING 1 0 0" reads as edition 1, row limit 0, no parent.
        return [this, kind](const ZQAddress& address, const ZQKernelMessage& m, ZQRequest* reply) {
            EXPECT_EQ(reply, nullptr) << "nobody waits for a restarted job";
            const std::string name = std::string(kind) + " " + m.GetBVName().toAscii() + " " +
                                     std::to_string(m.GetBENumber()) + " " + std::to_string(m.RowLimit) + " " +
                                     m.GetParentID().toAscii() + std::to_string(m.ParentBVEdition);
            // Guards made between makers; the tests read it without the lock, once RestartJobs has
            // returned.
            std::lock_guard lock(mutex);
            made.push_back(name);
            return std::make_unique<KernelTestJob>(address, ZQSTRING(name), static_cast<int>(m.GetBENumber()), reply,
                                                   servertest::KernelJobSpec{.held = true}, journal);
        };
    }

    std::unique_ptr<BusinessView> lasting, passing;
    std::unique_ptr<Process> proc;
    JobJournal journal;
    std::mutex mutex;
    std::vector<std::string> made;
    // The makers stand after journal, mutex and made: members are destroyed in reverse order, so
    // the makers go before the things they write to.
    ScopedJobMaker replace{{.command = REPLACE_BV}, recorder("replace")};
    ScopedJobMaker purge{{.command = PURGE_BE}, recorder("purge")};
    ScopedJobMaker populate{{.command = POPULATE_BV}, recorder("populate")};
};

TEST_F(EditionRestart, RestartsPopulationsAndPurgesAndClosesCancels) {
    // The order the running editions come in, which the jobs keep.
    ZQLIST<ZQBusinessEdition> running;
    // Read before the restart, which changes the statuses that this list is chosen by.
    ASSERT_EQ(ZQBusinessEdition::GetInProgressEditions(running), 0);
    // Edition 4 is a cancel, which is closed without a job, and 6 belongs to a process, so neither
    // has an entry.
    const std::map<int, std::string> jobOf = {{1, "replace LASTING 1 0 0"}, {2, "purge PASSING 2 0 0"},
                                              {3, "populate LASTING 3 0 0"}, {5, "purge PASSING 5 0 0"}};
    std::vector<std::string> expected;
    for (const ZQBusinessEdition& e : running)
        if (jobOf.contains(e.getEditionNumber())) expected.push_back(jobOf.at(e.getEditionNumber()));
    // Makes sure that the list held all four, so the comparison below cannot pass on a shorter
    // one.
    ASSERT_EQ(expected.size(), 4u);

    EXPECT_EQ(ZQKernel::Instance()->RestartJobs(), 0);
    // A step that keeps its editions replaces, another purges.
    EXPECT_EQ(made, expected);
    // The jobs wait at the gate: their rows were settled before they ran.
    EXPECT_EQ(status(1), ZQBusinessEdition::kInterrupted) << "closed with 11 before the replace";
    EXPECT_EQ(status(2), ZQBusinessEdition::kInterrupted) << "closed with 11 before the purge";
    EXPECT_EQ(status(3), ZQBusinessEdition::kRetryPending);
    EXPECT_EQ(status(4), ZQBusinessEdition::kInterrupted);
    EXPECT_EQ(status(5), ZQBusinessEdition::kInterrupted) << "the failed purge recorded";
    EXPECT_EQ(status(6), ZQBusinessEdition::kPopulating) << "a process edition is left alone";
    EXPECT_EQ(status(7), ZQBusinessEdition::kSuccessful);
    journal.open();
    ASSERT_TRUE(zqtest::waitUntil([] { return ZQKernel::Instance()->RunningJobs() == 0; }, "the restarted jobs"));
    EXPECT_EQ(journal.count("ran"), 4u) << "each started";
    const std::vector<int> codes = reported();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), srvcode::kCancelClosed), 1);
    // kPopulationClosed belongs here too: editions 1 and 2 were closed with 11, but each got a
    // job, and the report is for a population that gets none.
    for (const int code : {srvcode::kStepNotRead, srvcode::kOverdueNotCompleted, srvcode::kPurgeFailureNotRecorded,
                           srvcode::kUnknownRunningStatus, srvcode::kPopulationClosed})
        EXPECT_EQ(std::count(codes.begin(), codes.end(), code), 0) << code;
}

TEST_F(EditionRestart, AStepThatCannotBeReadIsReportedAndTheOthersGoOn) {
    seed(8, "GONE", 2);
    // The result is that of the last step load (of the editions in 2).
    ZQLIST<ZQBusinessEdition> running;
    ASSERT_EQ(ZQBusinessEdition::GetInProgressEditions(running), 0);
    // Finds the edition whose step is loaded last, as a later load overwrites the result of an
    // earlier one. Only 1, 2 and 8 count: if 8 comes last the restart returns kStepNotRead, and if
    // 1 or 2 follows it returns 0, though the failure is still reported.
    int lastLoaded = 0;
    for (const ZQBusinessEdition& e : running)
        if (e.getStatus() == ZQBusinessEdition::kPopulating && e.getBVType() != 6) lastLoaded = e.getEditionNumber();
    const ZQRC rc = ZQKernel::Instance()->RestartJobs();
    EXPECT_EQ(rc, lastLoaded == 8 ? int{srvcode::kStepNotRead} : 0);
    journal.open();
    ASSERT_TRUE(zqtest::waitUntil([] { return ZQKernel::Instance()->RunningJobs() == 0; }, "the restarted jobs"));
    EXPECT_EQ(made.size(), 4u);
    // Without its step the edition is neither closed nor given a job; it stays in the status it
    // was seeded with.
    EXPECT_EQ(status(8), ZQBusinessEdition::kPopulating);
    EXPECT_THAT(reported(), testing::Contains(srvcode::kStepNotRead));
}

TEST_F(EditionRestart, APopulationWithoutAJobIsClosedAsInterrupted) {
    // No replace job for LASTING: edition 1 is not run again.
    ScopedJobMaker none({.command = REPLACE_BV}, JobMaker());
    EXPECT_EQ(ZQKernel::Instance()->RestartJobs(), 0);
    EXPECT_EQ(status(1), ZQBusinessEdition::kInterrupted);
    EXPECT_EQ(status(2), ZQBusinessEdition::kInterrupted) << "its purge job runs";
    const std::vector<int> codes = reported();
    // Edition 1 ends at 11 with or without a job, so this report is what tells the two cases
    // apart.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), srvcode::kPopulationClosed), 1);
    // The jobs of editions 2, 3 and 5.
    EXPECT_EQ(made.size(), 3u);
}

// A restarted job that the kernel refuses (a shutdown's 7314, a conflict)
// never runs: its editions keep the 11 they were closed with, never a
// completion without their rows.
using EditionRestartFailure = EditionRestart;

TEST_F(EditionRestartFailure, ARefusedRestartLeavesTheEditionsInterrupted) {
    for (const int refusal : {int{srvcode::kShuttingDown}, int{srvcode::kEditionNotReplaceable}}) {
        SCOPED_TRACE(refusal);
        // These makers do hand over a job, but its validation fails with the refusal, and nothing
        // is added to made.
        const auto refused = [&](const ZQAddress& address, const ZQKernelMessage& m, ZQRequest* reply) {
            return std::make_unique<KernelTestJob>(address, m.GetBVName(), static_cast<int>(m.GetBENumber()), reply,
                                                   servertest::KernelJobSpec{.validation = refusal}, journal);
        };
        ScopedJobMaker replaceRefused({.command = REPLACE_BV}, refused);
        ScopedJobMaker purgeRefused({.command = PURGE_BE}, refused);
        // The first pass leaves both editions at 11, where a restart would pass them by, so each
        // pass puts them back to 2.
        exec("UPDATE " + table("edition") + " SET status = 2 WHERE editionNumber IN (1, 2)");
        // A refused job does not show in the result of the restart.
        EXPECT_EQ(ZQKernel::Instance()->RestartJobs(), 0);
        EXPECT_EQ(status(1), ZQBusinessEdition::kInterrupted) << "the replace refused";
        EXPECT_EQ(status(2), ZQBusinessEdition::kInterrupted) << "the purge refused";
        journal.open();
        ASSERT_TRUE(zqtest::waitUntil([] { return ZQKernel::Instance()->RunningJobs() == 0; }, "the other jobs"));
    }
}

// The run states a re-run ends in: a failed one gives the edition back the
// 11 that the restart closed it with; a successful one makes it good.
TEST_F(EditionRestartFailure, AFailedReRunReturnsToInterruptedAndOnlySuccessCompletes) {
    ScopedJobMaker none({.command = REPLACE_BV}, JobMaker());
    EXPECT_EQ(ZQKernel::Instance()->RestartJobs(), 0);
    // Success has to come last: failed and cancelled both return the edition to 11, from which the
    // next pass can start it again.
    for (const int ending : {ZQBusinessEdition::kFailed, ZQBusinessEdition::kCancelled, ZQBusinessEdition::kSuccessful}) {
        SCOPED_TRACE(ending);
        ZQBusinessEdition e;
        ASSERT_EQ(e.Retrieve(1), 0);
        ASSERT_EQ(e.StartPopulation(), 0);
        ASSERT_EQ(e.CompletePopulation(ending), 0);
        EXPECT_EQ(status(1), ending == ZQBusinessEdition::kSuccessful ? ending : ZQBusinessEdition::kInterrupted);
    }
}

TEST_F(EditionRestart, NothingRunningNothingDone) {
    exec("DELETE FROM " + table("edition"));
    EXPECT_EQ(ZQKernel::Instance()->RestartJobs(), 0);
    EXPECT_EQ(ZQKernel::Instance()->CleanUpOldJobs(), 0);
    EXPECT_TRUE(made.empty());
    EXPECT_TRUE(reported().empty());
}

using EditionCleanUp = EditionRestart;

TEST_F(EditionCleanUp, ClosesEveryRunningEditionWithoutAJob) {
    EXPECT_EQ(ZQKernel::Instance()->CleanUpOldJobs(), 0);
    EXPECT_TRUE(made.empty());
    // Unlike the restart, the clean-up also closes the process edition 6 and the waiting edition
    // 3.
    for (const int number : {1, 2, 3, 4, 5, 6}) EXPECT_EQ(status(number), ZQBusinessEdition::kInterrupted) << number;
    EXPECT_EQ(status(7), ZQBusinessEdition::kSuccessful);
    std::vector<int> codes;
    // Keeps only the codes 7060 to 7069 and leaves other reports aside. Editions 1, 2, 3 and 6
    // give four kPopulationClosed, 4 gives kCancelClosed and 5 gives kPurgeClosed, in whatever
    // order the editions were read.
    for (const int code : reported())
        if (code >= 7060 && code < 7070) codes.push_back(code);
    EXPECT_THAT(codes, UnorderedElementsAre(srvcode::kPopulationClosed, srvcode::kPopulationClosed,
                                            srvcode::kPopulationClosed, srvcode::kCancelClosed, srvcode::kPurgeClosed,
                                            srvcode::kPopulationClosed));
}

}  // namespace
