#include "hubconsole.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "ZQIniFile.h"
#include "commandcodes.h"

namespace servertest {

void startHubConsole(std::unique_ptr<ServerHarness>& hub, qmdtest::QmdDatabase& db, const HubStart& start,
                     pid_t* consolePid) {
    hub = std::make_unique<ServerHarness>(db.database(), start.queuePorts);
    ASSERT_TRUE(hub->prepare());
    // The server's own host, so that its start writes no corrected host
    // row while the logger writes (on SQLite such a write can fail).
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    ASSERT_EQ(hub->setText("RTK", "KERNELHOSTNAME", host), 0);
    for (const auto& [name, value] : start.rows) ASSERT_EQ(hub->setText("RTK", name, value), 0) << name;
    if (!start.listenAddress.empty()) {
        ASSERT_EQ(ZQIniFile().WriteRegValue(ZQIniFile::kListenAddress, ZQSTRING(start.listenAddress)), 0);
    }
    ASSERT_EQ(hub->logger.startService(), 0) << hub->logFile("HUBLOGGER.LOG");
    ASSERT_EQ(db.connection().commit(), 0);
    const pid_t pid = hub->startConsole(hub->consoleArguments());
    ASSERT_GT(pid, 0);
    if (consolePid) *consolePid = pid;
    ASSERT_TRUE(hub->awaitOutput("ZQKernel::Initialize: Server Started")) << hub->output();
    // The start line comes before the start's clean-up of what an earlier run
    // left running; a request is answered only from the message loop, after
    // it. Rows a test writes from here on are not taken for leftovers.
    ASSERT_EQ(hub->client().send(FETCH_CONFIG, true), 0);
    ASSERT_TRUE(hub->client().answer(60000).has_value()) << "the server's message loop\n" << hub->output();
}

void stopHubConsole(std::unique_ptr<ServerHarness>& hub, std::optional<int> exitStatus) {
    if (hub) {
        (void)hub->client().send(SHUTDOWN_KERNEL, false);
        int code = 0;
        const int status = hub->awaitConsoleEnd(code);
        if (exitStatus) {
            EXPECT_EQ(status, *exitStatus) << hub->output();
        } else {
            EXPECT_NE(status, -1) << "the console did not end\n" << hub->output();
        }
        int loggerStatus = 0;
        (void)hub->logger.stopService(loggerStatus);
    }
    hub.reset();
}

}  // namespace servertest
