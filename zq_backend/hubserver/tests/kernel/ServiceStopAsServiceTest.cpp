// hubserver as a service of the service manager (zqservice's library)
// beside hublogger: a stop shuts the kernel down and the service reports
// stopped; a client's shutdown ends the service's process as well, and so
// does a kernel whose start failed (7100: a logger that never answers), so
// that the service's status tells the truth.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "ServerHarness.h"
#include "commandcodes.h"
#include "loopbackports.h"
#include "servercodes.h"

namespace {

using testing::HasSubstr;

int count(const std::vector<int>& numbers, int number) {
    return static_cast<int>(std::count(numbers.begin(), numbers.end(), number));
}

class ServiceStopAsService : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.prepare());
        ASSERT_EQ(server.logger.startService(), 0);
    }
    void TearDown() override {
        for (const char* name : {"ZQS_LOGGER_TRIES", "ZQS_LOGGER_TRY_MS"}) unsetenv(name);
    }
    bool running() { return server.serviceRunning(); }

    ServerHarness server;
};

TEST_F(ServiceStopAsService, AStopShutsTheKernelDownAndTheServiceStops) {
    int exitCode = 0;
    ASSERT_EQ(server.startService(exitCode), 0) << exitCode;
    ASSERT_TRUE(server.awaitLog("HUBSERVER.LOG", "ZQKernel::Initialize: Server Started"))
        << server.logFile("HUBSERVER.LOG") << server.logFile("HUBSERVERPRE.LOG");
    EXPECT_THAT(server.logFile("HUBSERVERPRE.LOG"), HasSubstr("Waiting for KVT, calling init 1"));
    int status = -2;
    EXPECT_EQ(server.stopService(status), 0);
    EXPECT_EQ(status, 0);
    win::ServiceQuery q;
    ASSERT_EQ(server.queryService(q), 0);
    EXPECT_FALSE(q.running);
    EXPECT_EQ(q.status.currentState, win::kServiceStopped);
    EXPECT_TRUE(zqtest::eventually([&] { return count(server.loggedNumbers(), srvcode::kEventServerStopped) == 1; }));
    EXPECT_THAT(server.logFile("HUBSERVER.LOG"), HasSubstr("ZQKernel::Terminate: Server Stopped"));
    EXPECT_THAT(server.logFile("HUBSERVER.LOG"), testing::Not(HasSubstr("7204")));
}

// The service that the kernel's end stopped: its process has ended and the
// service manager reports it stopped, without a stop that found no kernel.
void expectStoppedByItself(ServerHarness& server) {
    EXPECT_EQ(server.awaitServiceEnd(), 0) << "the service's process did not end";
    win::ServiceQuery q;
    ASSERT_EQ(server.queryService(q), 0);
    EXPECT_FALSE(q.running);
    EXPECT_EQ(q.status.currentState, win::kServiceStopped);
    EXPECT_THAT(server.logFile("HUBSERVER.LOG"), testing::Not(HasSubstr("7204")));
}

TEST_F(ServiceStopAsService, AClientsShutdownEndsTheServiceToo) {
    ASSERT_EQ(server.setNumber("RTK", "TRACELVL", 1), 0);  // reports are dumped into the log
    int exitCode = 0;
    ASSERT_EQ(server.startService(exitCode), 0) << exitCode;
    ASSERT_TRUE(server.awaitLog("HUBSERVER.LOG", "ZQKernel::Initialize: Server Started"));
    ASSERT_EQ(server.client().send(SHUTDOWN_KERNEL, true), 0);
    const auto answer = server.client().answer(30000);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(KernelClient::codeOf(*answer), 0);
    expectStoppedByItself(server);
    EXPECT_TRUE(zqtest::eventually([&] { return count(server.loggedNumbers(), srvcode::kEventServerStopped) == 1; }));
}

TEST_F(ServiceStopAsService, AKernelWhoseStartFailedEndsItsService) {
    ASSERT_EQ(server.setNumber("RTK", "TRACELVL", 1), 0);
    // The logger's entry in the configuration names a port nobody listens on.
    ASSERT_EQ(server.setText("Log", "LOGSERVICENAME", "zqnologger"), 0);
    {
        std::ofstream services(std::getenv("ZQS_SERVICES"), std::ios::app);
        services << "zqnologger " << zqtest::freePort() << "/tcp\n";
    }
    setenv("ZQS_LOGGER_TRIES", "2", 1);
    setenv("ZQS_LOGGER_TRY_MS", "10", 1);
    int exitCode = 0;
    // The service may end before the service manager has seen it run.
    (void)server.startService(exitCode);
    ASSERT_TRUE(server.awaitLog("HUBSERVER.LOG", "*** RUN-TIME ERROR ***")) << server.logFile("HUBSERVER.LOG");
    ASSERT_TRUE(server.awaitLog("HUBSERVER.LOG", "7100"));
    EXPECT_FALSE(zqtest::listening(server.kernelPort));
    expectStoppedByItself(server);
}

}  // namespace
