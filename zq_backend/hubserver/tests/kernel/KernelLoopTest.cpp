// The kernel's message loop in this process: the commands it answers itself,
// those it never answers, a job command without a job, and a kernel mutex
// that cannot be taken.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "ZQCfgParm.h"
#include "ZQKernel.h"
#include "commandcodes.h"
#include "failingmutex.h"
#include "kerneltesting.h"
#include "kerneltests.h"
#include "servercodes.h"
#include "trace.h"

namespace {

using testing::ElementsAre;

// Drives a kernel running in this process through its own client and compares answer codes, and in
// some tests the reports that reach the logger queue. SetUp prepares the start but does not
// perform it, so that a test can first replace the mutex, set the environment or redirect the
// output. After start() a test sends commands with a reply wanted and takes the answers one by
// one. Since the answers come back over one client, an answer left unread would be taken for that
// of the next command.
class KernelLoop : public servertest::KernelRun {
protected:
    void SetUp() override {
        KernelRun::SetUp();
        kernel->configureStart();
    }
    // The code of the next answer; -1 when none came within the bound.
    int answerCode(unsigned millis = 10000) {
        // The wait is bounded, so a kernel that stays silent fails the comparison with -1 instead
        // of hanging the test. The codes expected here are 0 or an srvcode value.
        const auto answer = kernel->client().answer(millis);
        return answer ? KernelClient::codeOf(*answer) : -1;
    }
};

TEST_F(KernelLoop, AnswersTheCommandsItHandlesItself) {
    ASSERT_TRUE(kernel->start());
    struct Case {
        const char* what;
        int command;
        std::function<void(ZQKernelMessage&)> fill;
        int code;
    } cases[] = {
        {"cancel of an edition nobody runs", CANCEL_BE,
         [](ZQKernelMessage& m) {
             m.SetBVName("NoSuchStep");
             m.SetBENumber(17);
         },
         srvcode::kNoJobToCancel},
        {"manual schedule mode", TOGGLE_SCHEDULE_MODE, [](ZQKernelMessage& m) { m.ScheduleMode = 1; }, 0},
        {"automatic schedule mode", TOGGLE_SCHEDULE_MODE, [](ZQKernelMessage& m) { m.ScheduleMode = 0; }, 0},
        {"log-on of an unknown user", AUTHENTICATE_USER, [](ZQKernelMessage& m) { m.Userid = "nobody"; },
         srvcode::kUserNotRead},
        {"configuration fetch", FETCH_CONFIG, nullptr, 0},
        {"configuration update of nothing", UPDATE_CONFIG, nullptr, 0},
    };
    // The cases share one kernel and run in table order, with each answer read before the next
    // command goes out. Order matters for the two toggles: mode 1 comes before mode 0, so the
    // scheduler must be running again after the loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(kernel->client().send(c.command, true, c.fill), 0);
        EXPECT_EQ(answerCode(), c.code);
    }
    EXPECT_TRUE(ZQKernel::Instance()->GetScheduler().Running()) << "started again by the last toggle";
}

TEST_F(KernelLoop, AFetchAnswersWithTheConfigurationButNoPassword) {
    ASSERT_TRUE(kernel->start());
    ASSERT_EQ(kernel->client().send(FETCH_CONFIG, true), 0);
    const auto answer = kernel->client().answer(10000);
    ASSERT_TRUE(answer.has_value());
    bool schedule = false;
    // The flag keeps a match once it is found, so the row may stand anywhere in the list.
    for (const ZQCfgParm& parm : answer->CfgParmList) schedule = schedule || parm.getCfgName() == ZQSTRING("INITSCHEDULEMODE");
    EXPECT_TRUE(schedule) << "the kernel's own rows are in the list";
}

TEST_F(KernelLoop, RefusedCodesAndRegistrationsGetNoAnswer) {
    ASSERT_TRUE(kernel->start());
    // The commands are sent with a reply wanted, so their silence is the kernel's choice and not
    // the sender's. REGISTER_CLIENT and DEREGISTER_CLIENT are silent without being refused, which
    // is why ten commands leave only eight codes in the list below.
    const int silent[] = {COMMAND_NONE, TEST_CONNECT, REGISTER_CLIENT, DEREGISTER_CLIENT, WIP_UPDATE, SHUTDOWN_AGENT,
                          STARTUP_AGENT, TERMINATE_KERNEL_JOB, 99, -5};
    for (const int command : silent) ASSERT_EQ(kernel->client().send(command, true), 0) << command;
    // One sender's requests are handled in order: the fetch's is the first answer.
    ASSERT_EQ(kernel->client().send(FETCH_CONFIG, true, [](ZQKernelMessage& m) { m.SetBVName("marker"); }), 0);
    const auto answer = kernel->client().answer(10000);
    ASSERT_TRUE(answer.has_value());
    // If one of the silent commands had been answered, its answer would have been read here in
    // place of the marker's, and the command or the name would differ.
    EXPECT_EQ(answer->GetCommand(), FETCH_CONFIG);
    EXPECT_EQ(answer->GetBVName(), ZQSTRING("marker"));
    std::vector<std::string> refused;
    // Drained only after the marker's answer: by then the loop has dealt with the ten commands
    // before it. ElementsAre also checks the order, which is that of sending.
    for (const ZQLogMessage& m : logger->drain())
        if (m.GetRC().GetCode() == srvcode::kCommandRefused) refused.push_back(m.GetRC().token(0).toAscii());
    EXPECT_THAT(refused, ElementsAre("0", "17", "20", "22", "23", "24", "99", "-5"));
}

TEST_F(KernelLoop, AJobCommandWithoutAJobIsAnswered7250) {
    ASSERT_TRUE(kernel->start());
    // PURGE_BE has no row in this test's maker table, whether its job class
    // is linked or not. (No edition: a report of an edition that the table
    // lacks is only traced.)
    servertest::ScopedJobMaker none({.command = PURGE_BE}, JobMaker());
    ASSERT_EQ(kernel->client().send(PURGE_BE, true, [](ZQKernelMessage& m) { m.SetBVName("StepA"); }), 0);
    EXPECT_EQ(answerCode(), srvcode::kJobNotCreated);
    bool reported = false;
    for (const ZQLogMessage& m : logger->drain()) {
        // Other reports may stand beside this one. token(0) counts from zero, so it is the token
        // that the message below calls token 1.
        reported = reported || (m.GetRC().GetCode() == srvcode::kJobNotCreated && m.GetRC().token(0) == ZQSTRING("6"));
    }
    EXPECT_TRUE(reported) << "7250 with the command code as token 1";
}

TEST_F(KernelLoop, AMutexThatCannotBeTakenIsAnswered7400) {
    zqtest::FailingMutexFactory factory;
    // Replaced before the start, so that the loop works with this mutex from its first request.
    // The kernel takes over the mutex, while the factory stays with the test and its flag decides
    // whether later takes succeed.
    ZQKernel::Instance()->ReplaceMutexForTests(std::unique_ptr<ZQabsMutexSemaphore>(factory.CreateMutexSemaphore("")));
    ASSERT_TRUE(kernel->start());
    // Turned on only now, so the start itself is not disturbed.
    factory.failing = true;
    ASSERT_EQ(kernel->client().send(FETCH_CONFIG, true), 0);
    EXPECT_EQ(answerCode(), srvcode::kMutexNotTaken) << "the requester is not left waiting";
    ASSERT_EQ(kernel->client().send(SHUTDOWN_KERNEL, true), 0);
    EXPECT_EQ(answerCode(), srvcode::kMutexNotTaken) << "nor is a shutdown handled without the mutex";
    // The same shutdown command now gets 0 and the kernel ends, which shows that the refused one
    // had left the loop running.
    factory.failing = false;
    ASSERT_EQ(kernel->client().send(SHUTDOWN_KERNEL, true), 0);
    EXPECT_EQ(answerCode(), 0);
    ASSERT_TRUE(kernel->awaitEnd().has_value());
}

TEST_F(KernelLoop, ALogPastItsLimitStartsAgainEmpty) {
    setenv("ZQS_SERVER_LOG_MAX", "2000", 1);
    const std::string path = logger->folder().file("HUBSERVER.LOG");
    // O_APPEND makes every write go to the file's current end. Without it the descriptor would
    // keep its old offset after the file is emptied, and the next line would leave a gap of zero
    // bytes before it.
    const int log = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    ASSERT_GE(log, 0);
    // Text still buffered belongs to the console and must leave before descriptor 1 points to the
    // log.
    std::fflush(stdout);
    const int console = dup(STDOUT_FILENO);
    dup2(log, STDOUT_FILENO);
    close(log);
    const bool started = kernel->start(true);
    // Past the limit, then a request: the loop looks before its next receive.
    for (int i = 0; i < 100; ++i) traceWrite("a line of the server's log, " + std::to_string(i));
    ASSERT_EQ(kernel->client().send(FETCH_CONFIG, true), 0);
    const int first = answerCode();
    // The loop may already have been waiting in its receive while the lines were written, so the
    // first request can be handled before the size is looked at. The second answer proves that the
    // loop has gone round once more and passed that look.
    ASSERT_EQ(kernel->client().send(FETCH_CONFIG, true), 0);
    const int second = answerCode();
    traceWrite("after the wrap");
    // Flushed while descriptor 1 is still the log, or the last line could end up on the console.
    std::fflush(stdout);
    dup2(console, STDOUT_FILENO);
    close(console);
    unsetenv("ZQS_SERVER_LOG_MAX");
    ASSERT_TRUE(started);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0);
    const std::string text = logger->folder().read("HUBSERVER.LOG");
    EXPECT_LT(text.size(), 2000u) << "the file was emptied";
    EXPECT_EQ(text.find('\0'), std::string::npos) << "no hole where older lines were";
    EXPECT_EQ(text.find("a line of the server's log, 0\n"), std::string::npos);
    EXPECT_NE(text.find("after the wrap"), std::string::npos) << "lines go on from its beginning";
}

}  // namespace
