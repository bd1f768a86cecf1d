// Test support of the end-to-end tests: hubserver in a console beside
// hublogger as a service (ServerHarness), on the test's control database,
// started once the test has written what the server is to work on, and
// shut down again. Both report through the test's assertions: call them
// under ASSERT_NO_FATAL_FAILURE.
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "QmdDatabase.h"
#include "ServerHarness.h"

namespace servertest {

struct HubStart {
    unsigned queuePorts = ServerHarness::kQueuePorts;
    // Configuration rows of component RTK set to a text before the start.
    std::vector<std::pair<const char*, std::string>> rows = {};
    // The service parameter ListenAddress, when not empty.
    std::string listenAddress = {};
};

// Makes and prepares the harness in hub, sets the server's own host as its
// KERNELHOSTNAME and the rows, starts the logger, commits the test's writes
// and starts the console up to its "Server Started" line; the console's
// process id in consolePid when one is given.
void startHubConsole(std::unique_ptr<ServerHarness>& hub, qmdtest::QmdDatabase& db, const HubStart& start = {},
                     pid_t* consolePid = nullptr);

// Asks the server to shut down (no answer wanted), expects the console to
// end, with exitStatus when one is given, stops the logger and drops the
// harness; nothing when hub holds none.
void stopHubConsole(std::unique_ptr<ServerHarness>& hub, std::optional<int> exitStatus = 0);

}  // namespace servertest
