// The kernel's start of jobs of the test: which validation answers start a
// job and whether it is registered, a thread that cannot start, exceptions
// in validation, start and run, and the job's end on its own thread.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <new>

#include "ZQJobTable.h"
#include "ZQKernel.h"
#include "boundedwait.h"
#include "failingmutex.h"
#include "kerneltesting.h"
#include "kerneltrace.h"
#include "servercodes.h"
#include "servertesting.h"

namespace {

using servertest::JobJournal;
using servertest::KernelJobSpec;
using servertest::KernelTestJob;
using testing::ElementsAre;

// Hands jobs with scripted behaviour to ZQKernel::StartJob and checks the returned code, who owns
// the job afterwards, and what the job table and the server's reports hold. A job writes its
// events into the fixture's journal under its name, which is how a test follows it once its own
// thread has it. Held jobs wait until the journal is opened, so a test can look at them while they
// surely have not ended.
class KernelJobStart : public servertest::ServerState {
protected:
    // Opening the journal first lets jobs still held by a test that stopped early come to their
    // end. The jobs write to the fixture's journal from their threads, so all of them must be over
    // before the fixture is destroyed.
    void TearDown() override {
        journal.open();
        EXPECT_TRUE(zqtest::waitUntil([] { return ZQKernel::Instance()->RunningJobs() == 0; }, "the end of every job"));
        ServerState::TearDown();
    }

    // The number 7 is part of the key under which registered() looks the job up, so the two must
    // change together.
    std::unique_ptr<ZQabsJob> job(const char* name, KernelJobSpec spec) {
        return std::make_unique<KernelTestJob>(ZQAddress(0, "hostA", ""), name, 7, nullptr, std::move(spec), journal);
    }
    static ZQKernel& kernel() { return *ZQKernel::Instance(); }
    // Whether the job of the name is in the job table now.
    static bool registered(const char* name) { return ZQJobTable::Instance()->FindJob(0, name, 7, [](ZQabsJob&) {}); }
    std::vector<int> reported() { return servertest::serverReports(*logger); }

    JobJournal journal;
};

TEST_F(KernelJobStart, ValidationDecidesTheStartAndTheRegistration) {
    struct Case {
        const char* name;
        const char* shortName;
        int validation;
        int result;
        bool started;
        bool registered;
    };
    // Answer 7313 starts a PopBusView or RepBusView job with result 0 but leaves it out of the job
    // table. The same answer for a TestJob is returned as it is and nothing starts.
    const Case cases[] = {
        {"accepted", "TestJob", 0, 0, true, true},
        {"pop waits", "PopBusView", 7313, 0, true, false},
        {"rep waits", "RepBusView", 7313, 0, true, false},
        // A populate that validation refuses otherwise runs nothing.
        {"pop refused", "PopBusView", 7302, 7302, false, false},
        {"pop no edition", "PopBusView", 7000, 7000, false, false},
        {"rep refused", "RepBusView", 7309, 7309, false, false},
        {"other waits", "TestJob", 7313, 7313, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KernelJobSpec spec{.shortName = c.shortName, .validation = c.validation, .held = true};
        auto j = job(c.name, spec);
        // The plain pointer is taken before StartJob empties j. It stays valid for a started job
        // because a held job cannot be destroyed before journal.open() below.
        auto* seen = static_cast<KernelTestJob*>(j.get());
        EXPECT_EQ(kernel().StartJob(j), c.result);
        EXPECT_EQ(j == nullptr, c.started) << "a started job is its thread's";
        EXPECT_EQ(registered(c.name), c.registered);
        if (c.started) {
            EXPECT_EQ(seen->getRegisterLater(), !c.registered) << "the conflict-wait flag";
        } else {
            EXPECT_FALSE(j->getRegisterLater());
        }
    }
    journal.open();
    for (const Case& c : cases)
        if (c.started) {
            // "gone" is a job's last event, so the list compared next is complete.
            ASSERT_TRUE(journal.waitFor(c.name, "gone")) << c.name;
            EXPECT_THAT(journal.of(c.name), ElementsAre("made", "validated", "ran", "answered", "gone"));
        }
    EXPECT_EQ(ZQJobTable::Instance()->GetNumberOfJobs(), 0u);
}

TEST_F(KernelJobStart, AJobRunsOnAThreadOfItsOwnAndIsDestroyedThere) {
    auto j = job("run", {});
    ASSERT_EQ(kernel().StartJob(j), 0);
    ASSERT_TRUE(journal.waitFor("run", "gone"));
    // The job's destruction does not tell that the kernel has already counted it out, so the count
    // is waited for.
    EXPECT_TRUE(zqtest::waitUntil([] { return ZQKernel::Instance()->RunningJobs() == 0; }, "the completion"));
    EXPECT_THAT(journal.of("run"), ElementsAre("made", "validated", "ran", "answered", "gone"));
    EXPECT_TRUE(reported().empty());
}

TEST_F(KernelJobStart, ExceptionsAndThreadsThatCannotStartAre7252) {
    {
        SCOPED_TRACE("validation throws");
        auto j = job("throws", {.validationThrows = true});
        const ZQRC rc = kernel().StartJob(j);
        EXPECT_EQ(rc, srvcode::kJobNotStarted);
        EXPECT_EQ(rc.GetSecondaryCode(), 9002);
        // The first token tells where the start broke off: validation here, "(StartThread)" when
        // CreateThread throws, and "TestJob", not the job's name "threadless", when the thread
        // cannot start.
        EXPECT_EQ(rc.token(0), ZQSTRING("JobValidation"));
        ASSERT_NE(j, nullptr) << "the caller keeps the job";
    }
    for (const bool throws : {false, true}) {
        SCOPED_TRACE(throws ? "CreateThread throws" : "the thread cannot start");
        servertest::ThreadlessFactory factory(throws);
        (void)ZQJobTable::Instance();  // its mutex from the platform's factory
        // Declared after the factory, so it is destroyed before the factory it refers to at the
        // end of the round.
        zqtest::ReplacedFactory replaced(factory);
        auto j = job("threadless", {});
        const ZQRC rc = kernel().StartJob(j);
        EXPECT_EQ(rc, srvcode::kJobNotStarted);
        EXPECT_EQ(rc.token(0), ZQSTRING(throws ? "(StartThread)" : "TestJob"));
        ASSERT_NE(j, nullptr);
        EXPECT_FALSE(registered("threadless")) << "taken out of the job table again";
        // A count left above zero would make the wait in TearDown fail.
        EXPECT_EQ(kernel().RunningJobs(), 0u);
    }
    // One failed validation and two failed threads make three reports, one for each.
    EXPECT_THAT(reported(), ElementsAre(srvcode::kJobNotStarted, srvcode::kJobNotStarted, srvcode::kJobNotStarted));
}

TEST_F(KernelJobStart, AnExceptionInTheRunEndsTheJobNotTheProcess) {
    CapturedTrace trace;
    auto j = job("breaks", {.runThrows = true});
    ASSERT_EQ(kernel().StartJob(j), 0);
    ASSERT_TRUE(journal.waitFor("breaks", "gone"));
    // Written whatever the trace level.
    EXPECT_THAT(trace.lines(), testing::Contains(testing::HasSubstr(": ZQKernel::StartJobThread Exception")));
    // "abnormal" stands where "ran" would, and "answered" still follows: a requester gets its
    // reply although the run threw.
    EXPECT_THAT(journal.of("breaks"), ElementsAre("made", "validated", "abnormal", "answered", "gone"));
    EXPECT_FALSE(registered("breaks"));
    EXPECT_TRUE(zqtest::waitUntil([] { return ZQKernel::Instance()->RunningJobs() == 0; }, "the completion"));
    // The cause is 7252 itself, then its report.
    EXPECT_THAT(reported(), ElementsAre(srvcode::kJobNotStarted, srvcode::kJobNotStarted));
}

// Throwing matters while this is installed: operator new calls its handler again and again until
// memory is found or the handler throws.
void failingAllocation() { throw std::bad_alloc(); }

TEST_F(KernelJobStart, AJobLeavesTheAllocationFailureHandlerAlone) {
    // The handler is one for all threads: a job that put in its own would
    // race with the others putting back theirs.
    const std::new_handler before = std::set_new_handler(failingAllocation);
    // Written on the job's thread and read on the test's. The wait for "gone" also keeps it alive
    // as long as the job may write to it.
    std::atomic<std::new_handler> during{nullptr};
    auto j = job("handler", {.duringRun = [&] { during = std::get_new_handler(); }});
    ASSERT_EQ(kernel().StartJob(j), 0);
    ASSERT_TRUE(journal.waitFor("handler", "gone"));
    EXPECT_EQ(during.load(), &failingAllocation);
    EXPECT_EQ(std::get_new_handler(), &failingAllocation);
    std::set_new_handler(before);
}

TEST_F(KernelJobStart, TheThreadRoutineWithoutJobReports7252) {
    // The code comes back as the thread's unsigned exit value, hence the cast. Without a job there
    // is nobody to answer, so the report is what remains.
    EXPECT_EQ(StartJobThread(nullptr), static_cast<std::uint32_t>(srvcode::kJobNotStarted));
    EXPECT_THAT(reported(), ElementsAre(srvcode::kJobNotStarted));
}

}  // namespace
