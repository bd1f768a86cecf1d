/*
 * Tests starting, waiting for and stopping the threads that ZQabsFactory creates, and the sleep of
 * its thread control. Most tests fill a Job, pass its address to a new thread through make, and
 * let runJob execute the body and record what it saw. The Job is shared, not copied, so it has to
 * outlive the routine. Tests that need the thread at a known point use promises instead of delays.
 * The failure codes checked are 9007 for a thread that could not be ended, 9008 for a second start
 * and 9009 for a thread not started.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>

#include "ZQabsFactory.h"
#include "commandline.h"
#include "failureorigin.h"
#include "trace.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// What a test routine needs: a body to run and what it saw.
struct Job {
    // Set before the start and left alone while the thread runs, so it needs no lock. The other
    // fields are atomic because a test may read them while the routine is still running.
    std::function<void()> body = [] {};
    std::atomic<int> runs{0};
    std::atomic<int> threadId{0};
    std::atomic<bool> sawStop{false};
};

// The order matters: the id is stored before the body, the stop state is read after it, and runs
// is raised last. A test that sees runs == 1 can therefore rely on the other two fields.
std::uint32_t runJob(void* arg) {
    auto* job = static_cast<Job*>(arg);
    job->threadId = currentThreadId();
    job->body();
    job->sawStop = ZQabsThread::StopRequested();
    ++job->runs;
    return 0;
}

class Thread : public testing::Test {
protected:
    // Resets the trace level even when a failed ASSERT leaves a test before its own reset.
    void TearDown() override { setDebugBasert(0); }

    std::unique_ptr<ZQabsThread> make(Job& job) {
        return std::unique_ptr<ZQabsThread>(
            ZQabsFactory::Instance()->CreateThread(&runJob, &job));
    }
};

void expectOrigin(const ZQRC& rc, int code, const char* method) {
    EXPECT_EQ(rc.GetCode(), code);
    EXPECT_EQ(rc.GetSecondaryCode(), 0);
    EXPECT_EQ(rc.GetDomain(), ZQRC::WhsSrv);
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING(method));
    EXPECT_EQ(rc.GetExecutableName(), getProcessCommandLine());
    ZQSTRING host;
    readLocalHostName(host);
    // Without this check, two empty host names would compare equal and hide a failed lookup.
    EXPECT_FALSE(host.empty());
    EXPECT_EQ(rc.GetHostname(), host);
}

TEST_F(Thread, RunsTheRoutineWithItsArgumentAndReportsItsId) {
    Job job;
    auto thread = make(job);
    setDebugBasert(4);
    CaptureStdout();
    ASSERT_EQ(thread->StartThread(), 0);
    // The capture ends before the wait, so the line with the id has to be written by the time
    // StartThread returns. The id itself is compared after the wait, when the routine has surely
    // stored it.
    const std::string out = GetCapturedStdout();
    setDebugBasert(0);
    ASSERT_EQ(thread->WaitForTermination(ZQ_INFINITE), 0);
    EXPECT_EQ(job.runs, 1);
    EXPECT_NE(job.threadId, currentThreadId());
    EXPECT_NE(out.find("Thread started with ID = ; Value : " + std::to_string(job.threadId)),
              std::string::npos)
        << out;
}

TEST_F(Thread, SecondStartFailsWithOriginAndStartsNothing) {
    Job job;
    auto thread = make(job);
    ASSERT_EQ(thread->StartThread(), 0);
    expectOrigin(thread->StartThread(), 9008, "ZQNTThread::StartThread");
    EXPECT_EQ(thread->WaitForTermination(ZQ_INFINITE), 0);
    // A thread that ended by itself still counts as started.
    EXPECT_EQ(thread->StartThread().GetCode(), 9008);
    EXPECT_EQ(thread->TerminateThread(), 0);
    EXPECT_EQ(job.runs, 1);
}

TEST_F(Thread, OperationsOnANeverStartedThreadFail) {
    Job job;
    auto thread = make(job);
    expectOrigin(thread->TerminateThread(), 9009, "ZQNTThread::TerminateThread");
    expectOrigin(thread->WaitForTermination(0), 9009, "ZQNTThread::WaitForTermination");
    EXPECT_EQ(job.runs, 0);
}

// The ways a routine waits that a stop request must end.
struct BlockingWait {
    const char* name;
    std::function<void()> wait;
};

// GoogleTest calls this to show a parameter by its name instead of its raw bytes.
void PrintTo(const BlockingWait& wait, std::ostream* out) { *out << wait.name; }

class ThreadStop : public Thread, public testing::WithParamInterface<BlockingWait> {};

TEST_P(ThreadStop, TerminateWakesTheThreadAndEndsIt) {
    Job job;
    std::promise<void> waiting;
    job.body = [&] {
        waiting.set_value();
        GetParam().wait();
    };
    auto thread = make(job);
    ASSERT_EQ(thread->StartThread(), 0);
    // The promise is set just before the wait begins, so the stop request may arrive shortly
    // before or during it. Both have to end the wait.
    waiting.get_future().wait();
    EXPECT_EQ(thread->WaitForTermination(0), 0);  // still running: returns at once
    EXPECT_EQ(job.runs, 0);
    EXPECT_EQ(thread->TerminateThread(), 0);
    // No further wait is needed: a TerminateThread that returns 0 has seen the routine finish.
    EXPECT_EQ(job.runs, 1);
    EXPECT_TRUE(job.sawStop);
}

INSTANTIATE_TEST_SUITE_P(
    Waits, ThreadStop,
    testing::Values(
        BlockingWait{"Sleep",
                     [] {
                         std::unique_ptr<ZQabsThreadControl> control(
                             ZQabsFactory::Instance()->CreateThreadControl());
                         (void)control->Sleep(ZQ_INFINITE);  // what ends it is the test
                     }},
        BlockingWait{"EventWait",
                     [] {
                         std::unique_ptr<ZQabsEventSemaphore> event(
                             ZQabsFactory::Instance()->CreateEventSemaphore(""));
                         EXPECT_EQ(event->Wait(ZQ_INFINITE).GetCode(), 9001);
                     }},
        BlockingWait{"StopCallback",
                     [] {
                         std::mutex m;
                         std::condition_variable_any cv;
                         std::unique_lock<std::mutex> lock(m);
                         // The predicate stays false and nobody notifies, so the stop token alone
                         // can end this wait.
                         cv.wait(lock, ZQabsThread::StopToken(), [] { return false; });
                     }},
        BlockingWait{"Polling",
                     [] {
                         while (!ZQabsThread::StopRequested()) std::this_thread::yield();
                     }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Thread, TerminatedThreadCanBeStartedAgain) {
    Job job;
    job.body = [] {
        while (!ZQabsThread::StopRequested()) std::this_thread::yield();
    };
    auto thread = make(job);
    ASSERT_EQ(thread->StartThread(), 0);
    ASSERT_EQ(thread->TerminateThread(), 0);
    // Copied now because the second run overwrites the field. The two ids aren't compared with
    // each other, since the system may reuse one.
    const int firstId = job.threadId;
    ASSERT_EQ(thread->StartThread(), 0);  // a fresh stop request
    ASSERT_EQ(thread->TerminateThread(), 0);
    EXPECT_EQ(job.runs, 2);
    EXPECT_NE(job.threadId, 0);
    EXPECT_NE(firstId, 0);
}

TEST_F(Thread, ThreadThatIgnoresTheStopRequestGives9007) {
    Job job;
    std::promise<void> running;
    std::promise<void> release;
    job.body = [&] {
        running.set_value();
        release.get_future().wait();  // deaf to stop requests
    };
    auto thread = make(job);
    ASSERT_EQ(thread->StartThread(), 0);
    running.get_future().wait();
    const ZQRC rc = thread->TerminateThread();  // waits the grace period
    EXPECT_EQ(rc.GetCode(), 9007);
    EXPECT_EQ(rc.GetSecondaryCode(), ETIMEDOUT);
    EXPECT_EQ(rc.GetDomain(), ZQRC::Windows);
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("ZQNTThread::TerminateThread"));
    EXPECT_EQ(rc.GetExecutableName(), getProcessCommandLine());
    // Still started: the handle stays until the thread ends.
    EXPECT_EQ(thread->StartThread().GetCode(), 9008);
    // The release has to come before the second TerminateThread, which would otherwise run into
    // the grace period again. That call also sees the thread finish before job and the promises it
    // uses go out of scope.
    release.set_value();
    EXPECT_EQ(thread->TerminateThread(), 0);
    EXPECT_EQ(job.runs, 1);
}

TEST_F(Thread, ThreadCannotWaitForItsOwnEnd) {
    Job job;
    std::unique_ptr<ZQabsThread> thread;
    ZQRC fromInside;
    // The body refers to the variable, not the object, so it can be written before make fills it;
    // the thread starts after that. The wait below makes fromInside complete before it is read.
    job.body = [&] { fromInside = thread->TerminateThread(); };
    thread = make(job);
    ASSERT_EQ(thread->StartThread(), 0);
    ASSERT_EQ(thread->WaitForTermination(ZQ_INFINITE), 0);
    EXPECT_EQ(fromInside.GetCode(), 9007);
    EXPECT_EQ(fromInside.GetSecondaryCode(), EDEADLK);
    EXPECT_TRUE(job.sawStop);  // asked to stop all the same
    EXPECT_EQ(thread->TerminateThread(), 0);
}

// Shared by the test and its thread, which may outlive the test's objects:
// the thread holds a reference of its own.
struct Detached {
    std::promise<void> go;
    std::promise<void> finished;
};

// Takes over the heap-allocated shared_ptr and deletes it on return, which drops the thread's
// reference. Until then the promises stay alive, even if the test wakes and leaves while set_value
// is still finishing.
std::uint32_t finishWhenReleased(void* arg) {
    const std::unique_ptr<std::shared_ptr<Detached>> own(static_cast<std::shared_ptr<Detached>*>(arg));
    Detached& d = **own;
    d.go.get_future().wait();
    d.finished.set_value();
    return 0;
}

TEST_F(Thread, DeletingAStartedObjectLeavesTheThreadRunning) {
    const auto detached = std::make_shared<Detached>();
    std::future<void> finished = detached->finished.get_future();
    std::unique_ptr<ZQabsThread> thread(ZQabsFactory::Instance()->CreateThread(
        &finishWhenReleased, new std::shared_ptr<Detached>(detached)));
    ASSERT_EQ(thread->StartThread(), 0);
    // The thread can't have finished yet, as go is set on the next line. The object is thus
    // destroyed while its routine is still pending.
    thread.reset();
    detached->go.set_value();
    // The limit turns a lost thread into a failure instead of a hanging test.
    EXPECT_EQ(finished.wait_for(std::chrono::seconds(60)), std::future_status::ready);
}

TEST(ThreadControl, SleepsSucceed) {
    std::unique_ptr<ZQabsThreadControl> control(ZQabsFactory::Instance()->CreateThreadControl());
    EXPECT_EQ(control->Sleep(0), 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(control->Sleep(20), 0);
    // Checks the lower bound alone, because a loaded machine may wake the sleeper much later.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
}

}  // namespace
