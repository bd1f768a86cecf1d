// hubserver as a real process beside hublogger (ServerHarness): its command
// line, its console form serving a client of the test to its shutdown, the
// language it refuses, and no password in what it shows or writes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "ServerHarness.h"
#include "commandcodes.h"
#include "exitstatus.h"
#include "loopbackports.h"
#include "servercodes.h"

namespace {

using testing::Contains;
using testing::HasSubstr;
using testing::Not;

// Repeats count, so a caller can ask for a report that has to come twice or exactly once.
int count(const std::vector<int>& numbers, int number) {
    return static_cast<int>(std::count(numbers.begin(), numbers.end(), number));
}

TEST(ServerProgram, ThreeArgumentsPrintTheUsageAndEndWithMinusOne) {
    ServerHarness server;
    ASSERT_GT(server.startConsole({"database", "prefix", "userid"}), 0);
    int code = 0;
    // Two values come back: the harness's verdict as the return value, and the full code of the
    // process in code. Here they are kExitFailure and -1; the orderly shutdown further down gives
    // kExitSuccess and 0.
    EXPECT_EQ(server.awaitConsoleEnd(code), kExitFailure);
    EXPECT_EQ(code, -1);
    EXPECT_THAT(server.output(), HasSubstr("Parameters: <database name> <prefix> <userid> <password>"));
}

// The logger is started in SetUp and the server in each test, because the server waits for its
// logger while it starts and the tests differ in arguments and environment.
class ServerProgramConsole : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.prepare());
        ASSERT_EQ(server.logger.startService(), 0);
    }
    // Takes the next answer that arrives, whatever command it belongs to, so each request must
    // have its answer read before the next one is sent. With no answer in 20 seconds the result is
    // -1, which fails a comparison instead of reading an empty optional.
    int answerCode() {
        const auto answer = server.client().answer(20000);
        return answer ? KernelClient::codeOf(*answer) : -1;
    }
    // Waits until the log table holds the number n times.
    bool awaitLogged(int number, int times) {
        // Polls, since reports reach the log table some time after the server sends them. More
        // than the wanted number passes as well.
        return zqtest::eventually([&] { return count(server.loggedNumbers(), number) >= times; });
    }

    ServerHarness server;
};

TEST_F(ServerProgramConsole, ServesItsClientsUntilItsShutdown) {
    ASSERT_GT(server.startConsole(server.consoleArguments()), 0);
    // No request may go out before this line appears, as the port need not be open until then.
    ASSERT_TRUE(server.awaitOutput("ZQKernel::Initialize: Server Started")) << server.output();
    EXPECT_TRUE(awaitLogged(srvcode::kEventServerStarted, 2)) << "the logger's wait and the start";
    KernelClient& client = server.client();

    // No job has this name and number, so the cancel must be answered with its own code and not
    // with 0.
    ASSERT_EQ(client.send(CANCEL_BE, true,
                          [](ZQKernelMessage& m) {
                              m.SetBVName("NoSuchStep");
                              m.SetBENumber(3);
                          }),
              0);
    EXPECT_EQ(answerCode(), srvcode::kNoJobToCancel);
    ASSERT_EQ(client.send(TOGGLE_SCHEDULE_MODE, true, [](ZQKernelMessage& m) { m.ScheduleMode = 1; }), 0);
    EXPECT_EQ(answerCode(), 0);
    ASSERT_EQ(client.send(AUTHENTICATE_USER, true, [](ZQKernelMessage& m) { m.Userid = "nobody"; }), 0);
    EXPECT_EQ(answerCode(), srvcode::kUserNotRead);
    // Eight commands that must draw no answer. The FETCH_CONFIG after them is the marker: had one
    // of the eight been answered, that answer would arrive first and its command would not match.
    for (const int silent : std::initializer_list<int>{REGISTER_CLIENT, COMMAND_NONE, TEST_CONNECT, WIP_UPDATE, SHUTDOWN_AGENT, STARTUP_AGENT,
                             TERMINATE_KERNEL_JOB, 99})
        ASSERT_EQ(client.send(silent, true), 0) << silent;
    ASSERT_EQ(client.send(FETCH_CONFIG, true), 0);
    const auto fetched = client.answer(20000);
    ASSERT_TRUE(fetched.has_value());
    EXPECT_EQ(fetched->GetCommand(), FETCH_CONFIG) << "the silent ones got no answer";
    EXPECT_EQ(KernelClient::codeOf(*fetched), 0);
    // Eight commands went out and seven refusals are asked for; as awaitLogged takes this as a
    // lower bound, an eighth would not fail the test.
    EXPECT_TRUE(awaitLogged(srvcode::kCommandRefused, 7));

    ASSERT_EQ(client.send(SHUTDOWN_KERNEL, true), 0);
    const auto stopped = client.answer(30000);
    ASSERT_TRUE(stopped.has_value());
    EXPECT_EQ(KernelClient::codeOf(*stopped), 0);
    // Checked once, without polling, because the port has to be closed already by the time the
    // answer arrives.
    EXPECT_FALSE(zqtest::listening(server.kernelPort)) << "answered after the queue was closed";
    // Starts at a value that neither a clean end (0) nor the usage error (-1) gives, so a code
    // that was never filled in is noticed.
    int code = -2;
    EXPECT_EQ(server.awaitConsoleEnd(code), kExitSuccess);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(awaitLogged(srvcode::kEventServerStopped, 1));
    EXPECT_THAT(server.output(), HasSubstr("ZQKernel::Terminate: Server Stopped"));
    EXPECT_THAT(server.output(), HasSubstr("Exiting main()"));
}

TEST_F(ServerProgramConsole, AChineseLanguageStopsTheConsoleAfterItsConfiguration) {
    // LC_ALL and LC_MESSAGES take precedence over LANG, so they are overridden too; otherwise the
    // language of the machine running the test could win.
    ASSERT_GT(server.startConsole(server.consoleArguments(),
                                  {{"LANG", "zh_CN.UTF-8"}, {"LC_ALL", ""}, {"LC_MESSAGES", ""}}),
              0);
    int code = -2;
    EXPECT_EQ(server.awaitConsoleEnd(code), kExitSuccess);
    const std::string out = server.output();
    EXPECT_THAT(out, HasSubstr("Kernel debug level being used = 0"));
    EXPECT_THAT(out, HasSubstr("Active locale territoy is Chinese PRC."));
    EXPECT_THAT(out, Not(HasSubstr("Server Started")));
    // Compares positions to prove that the configuration was read before the language was refused.
    // The HasSubstr checks above ensure that both texts are there, since find gives the largest
    // value for a missing one.
    EXPECT_LT(out.find("Kernel debug level being used"), out.find("Active locale territoy"));
}

TEST_F(ServerProgramConsole, ThePasswordShowsNowhere) {
    // The search needs a password that is not empty, because an empty text is found in every
    // string and each Not(HasSubstr) would fail. A database without a password therefore gets a
    // made-up one.
    const std::string password = server.logger.db.password().empty() ? "zq-Secret-4711"
                                                                      : server.logger.db.password().toAscii();
    std::vector<std::string> arguments = server.consoleArguments({"5"});
    // Index 3 is the password's place in the order that the usage text gives: database name,
    // prefix, userid, password.
    arguments[3] = password;
    const pid_t pid = server.startConsole(arguments);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(server.awaitOutput("ZQKernel::Initialize: Server Started")) << server.output();
    // Linux shows a process's current arguments here, which is what ps prints. The file is read
    // while the server still runs and after it has announced its start, so it has had its chance
    // to overwrite them.
    std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline");
    const std::string shown((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
    EXPECT_THAT(shown, Not(HasSubstr(password))) << "ps shows the command line";
    ASSERT_EQ(server.client().send(SHUTDOWN_KERNEL, true), 0);
    EXPECT_TRUE(server.client().answer(30000).has_value());
    int code = -2;
    EXPECT_EQ(server.awaitConsoleEnd(code), kExitSuccess);
    EXPECT_THAT(server.output(), HasSubstr("Kernel Trace Level = 5")) << "the trace ran at level 5";
    EXPECT_THAT(server.output(), Not(HasSubstr(password)));
    // The tables are searched after the server has ended, so that reports from its shutdown are
    // covered as well.
    for (const auto& row : server.logger.rows("ErrorSystemMsg, ErrorZQMsg, ErrorComment, EventMsg"))
        for (const std::string& text : row) EXPECT_THAT(text, Not(HasSubstr(password)));
}

}  // namespace
