// The kernel's job creation with makers of the test in the table: the
// fields each maker gets, the reply channel made once and owned once, the
// two jobs of SQL_PIPE, commands without a job, and the bound on the jobs
// that run at once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>

#include "ZQKernel.h"
#include "boundedwait.h"
#include "commandcodes.h"
#include "kerneltesting.h"
#include "kerneltrace.h"
#include "servertesting.h"

namespace {

using servertest::JobJournal;
using servertest::KernelTestJob;
using servertest::ScopedJobMaker;

// The makers capture this fixture, count their calls in made and hand journal to the jobs they
// build, so a job that runs must end before the fixture's members go.
class KernelCreateJob : public servertest::ServerState {
protected:
    // Opening the journal first lets held jobs finish; waiting before that would run into the time
    // limit. The variable is removed here rather than in the test that sets it, so a failed
    // assertion there cannot carry the bound into later tests.
    void TearDown() override {
        journal.open();
        EXPECT_TRUE(zqtest::waitUntil([] { return ZQKernel::Instance()->RunningJobs() == 0; }, "the end of every job"));
        unsetenv("ZQS_MAX_JOBS");
        ServerState::TearDown();
    }

    // A maker whose job is named after what it read of the request.
    JobMaker maker(std::string kind, bool builds = true) {
        // kind and builds are copied into the closure because it is called after maker() has
        // returned. For request() and kind "tree" the job's name becomes
        // "tree:STEP:50:0000000009:0000000004", which lets one string comparison check five
        // values.
        return [this, kind, builds](const ZQAddress& address, const ZQKernelMessage& m,
                                    ZQRequest* reply) -> std::unique_ptr<ZQabsJob> {
            // Counted before the refusal below, so a maker that builds nothing is counted too.
            ++made;
            // Returns without touching reply, which leaves the channel with the caller.
            if (!builds) return nullptr;
            const std::string name = kind + ":" + m.GetBVName().toAscii() + ":" + std::to_string(m.RowLimit) + ":" +
                                     m.GetParentID().toAscii() + ":" + m.GetInfoResourceID().toAscii();
            return std::make_unique<KernelTestJob>(address, ZQSTRING(name), static_cast<int>(m.GetBENumber()), reply,
                                                   servertest::KernelJobSpec{}, journal);
        };
    }
    // The fixed values reappear in the expected names and numbers of the tests (STEP, 12, 50, the
    // two identifiers), so a change here must be made there as well.
    static ZQKernelMessage request(int command, int replyNeeded) {
        ZQKernelMessage m;
        m.SetCommand(command);
        m.SetReplyNeeded(replyNeeded);
        m.SetBVName("STEP");
        m.SetBENumber(12);
        m.RowLimit = 50;
        m.ParentID = "0000000009";
        m.InfoResourceID = "0000000004";
        return m;
    }
    // A null job is an ordinary outcome here and not an error: rc has to stay 0 for a refused,
    // unknown or surplus request as well.
    std::unique_ptr<ZQabsJob> create(const ZQKernelMessage& m) {
        ZQRC rc;
        auto job = ZQKernel::Instance()->CreateJob(address, m, "127.0.0.1", rc);
        EXPECT_EQ(rc, 0) << "the ordinary path leaves the result alone";
        return job;
    }

    const ZQAddress address{0, "hostA", ""};
    JobJournal journal;
    int made = 0;
};

TEST_F(KernelCreateJob, TheCommandsRowBuildsTheJobFromTheRequest) {
    ScopedJobMaker populate({.command = POPULATE_BV}, maker("tree"));
    auto job = create(request(POPULATE_BV, 0));
    ASSERT_NE(job, nullptr);
    auto* built = static_cast<KernelTestJob*>(job.get());
    EXPECT_EQ(built->getName(), ZQSTRING("tree:STEP:50:0000000009:0000000004"));
    EXPECT_EQ(built->getEditionNumber(), 12);
    EXPECT_EQ(built->jobAddress().getHostName(), ZQSTRING("hostA"));
    EXPECT_EQ(built->reply(), nullptr) << "no reply wanted, no channel";
}

TEST_F(KernelCreateJob, TheTraceNamesTheCommandAndTheStep) {
    setKernelTraceSettings(4, "hostA", "HUBSERVER");
    CapturedTrace trace;
    // No maker is put in the table for SQL_PIPE here, so no job comes back, yet the command and
    // step name must still be traced.
    EXPECT_EQ(create(request(SQL_PIPE, 0)), nullptr);
    const std::vector<std::string> lines = trace.lines();
    EXPECT_THAT(lines, testing::Contains("Kernel: ts=<ts>: tid=<tid>ZQKernel::CreateJob cmd: SQL_PIPE"));
    EXPECT_THAT(lines, testing::Contains("Kernel: ts=<ts>: tid=<tid>\tBV name = STEP"));
    EXPECT_THAT(lines, testing::Contains("Kernel: ts=<ts>: tid=<tid>: enter method ZQKernel::CreateJob"));
    // Puts the level back to 0, since the settings are not local to this test.
    setKernelTraceSettings(0, "hostA", "HUBSERVER");
}

TEST_F(KernelCreateJob, TheReplyChannelGoesToTheJobOrIsDestroyed) {
    ScopedJobMaker populate({.command = POPULATE_BV}, maker("tree"));
    ScopedJobMaker refusing({.command = REPLACE_BV}, maker("none", false));
    ZQKernelMessage wanted = request(POPULATE_BV, 1);
    // The port serves as a mark: finding 4711 in the channel's message below shows that the
    // channel carries this request.
    wanted.SetOriginQueuePort(4711);
    auto job = create(wanted);
    ASSERT_NE(job, nullptr);
    const ZQRequest* reply = static_cast<KernelTestJob*>(job.get())->reply();
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->getSender(), ZQSTRING("127.0.0.1")) << "the address the request came from";
    EXPECT_EQ(reply->getMessage().GetOriginQueuePort(), 4711u);
    // A maker that builds nothing leaves the channel here, which destroys it
    // (the address sanitizer's leak check sees one left behind).
    EXPECT_EQ(create(request(REPLACE_BV, 1)), nullptr);
    EXPECT_EQ(made, 2);
}

TEST_F(KernelCreateJob, SqlPipeBuildsTwoJobsByItsSelectFlag) {
    ScopedJobMaker sample({.command = SQL_PIPE, .select = true}, maker("sample"));
    ScopedJobMaker ddl({.command = SQL_PIPE, .select = false}, maker("ddl"));
    ZQKernelMessage m = request(SQL_PIPE, 0);
    // The flag is tested for zero or not, so -1 picks the "sample" maker just as 1 does.
    for (const int flag : {1, -1, 0}) {
        m.SelectFlag = flag;
        auto job = create(m);
        ASSERT_NE(job, nullptr);
        EXPECT_EQ(job->getName().toAscii().substr(0, 3), flag ? "sam" : "ddl") << flag;
    }
}

TEST_F(KernelCreateJob, CommandsWithoutARowHaveNoJob) {
    // Known commands without a row and numbers outside the table get the same answer, even though
    // a reply is asked for.
    for (const int command : {int{CANCEL_BE}, int{SHUTDOWN_KERNEL}, int{POPULATE_BE}, 99, -1}) {
        EXPECT_EQ(create(request(command, 1)), nullptr) << command;
    }
    EXPECT_EQ(made, 0);
}

TEST_F(KernelCreateJob, NoMoreJobsThanTheBoundRunAtOnce) {
    setenv("ZQS_MAX_JOBS", "2", 1);
    // A held job keeps running until the journal is opened, so the count of running jobs stays put
    // while the third request is tried.
    ScopedJobMaker populate({.command = POPULATE_BV}, [this](const ZQAddress& a, const ZQKernelMessage& m, ZQRequest* r) {
        return std::make_unique<KernelTestJob>(a, m.GetBVName(), 1, r, servertest::KernelJobSpec{.held = true},
                                               journal);
    });
    ZQKernelMessage m = request(POPULATE_BV, 1);
    for (const char* name : {"first", "second"}) {
        m.SetBVName(name);
        auto job = create(m);
        ASSERT_NE(job, nullptr);
        // The job has to be started, not just created, to take one of the two places counted as
        // running.
        ASSERT_EQ(ZQKernel::Instance()->StartJob(job), 0);
    }
    m.SetBVName("third");
    EXPECT_EQ(create(m), nullptr) << "two run already";
    journal.open();
    ASSERT_TRUE(zqtest::waitUntil([] { return ZQKernel::Instance()->RunningJobs() == 0; }, "the end of both jobs"));
    // The same request that was refused above now gets a job; only the number of running jobs has
    // changed.
    EXPECT_NE(create(m), nullptr) << "room again";
}

}  // namespace
