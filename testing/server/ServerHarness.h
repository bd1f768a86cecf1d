// Test support: hubserver as a real process, beside hublogger as a real
// service (LoggerHarness), on a fresh control database.
//
// prepare() writes what the server needs besides the logger's tables and
// rows: the metadata schema, the server's configuration rows (serversetup.h)
// with our test agent as AGENTMODULE, the registry's service parameters of
// the service form, and the services entries "zqkernel" and "zqd" on free
// loopback ports and a range of ports TKL_MIN to TKL_MAX for the queues that
// take any port, and a warehouse user of its own (user()) who holds the
// rights to administer and to run operations. The harness has a client queue
// of its own (client()), whose requests that user's password proves once
// prepare() has run. Every wait is bounded and fails with false or -1.
#pragma once

#include <sys/types.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "KernelClient.h"
#include "LoggerHarness.h"
#include "servicemanager.h"
#include "warehouseuser.h"

class ServerHarness {
public:
    // The ports of the range by default: each job's queue, agent and
    // client queue of a run holds one while it lives.
    static constexpr unsigned kQueuePorts = 20;

    ServerHarness();
    // On the test's own control database (LoggerHarness's form of it),
    // which the test fills with what the server is to work on; queuePorts
    // ports in the range.
    explicit ServerHarness(const zqtest::ControlDatabase& database, unsigned queuePorts = kQueuePorts);
    ~ServerHarness();
    ServerHarness(const ServerHarness&) = delete;
    ServerHarness& operator=(const ServerHarness&) = delete;

    // The control database, the registry and the services file; false on failure.
    bool prepare();
    // A configuration row in the table (the server reads it at its start):
    // set to a text, or removed. component is "RTK", "Log", ...
    ZQRC setText(const char* component, const char* name, const std::string& value);
    ZQRC setNumber(const char* component, const char* name, int value);
    ZQRC removeRow(const char* component, const char* name);

    // The console form's four arguments (empty password: from the
    // environment), then extra.
    std::vector<std::string> consoleArguments(const std::vector<std::string>& extra = {}) const;
    // Starts hubserver in a console with the arguments and the variables
    // added to its environment; standard output and error go to a file of
    // the harness (output()). -1 when it could not be started.
    pid_t startConsole(const std::vector<std::string>& arguments,
                       const std::vector<std::pair<std::string, std::string>>& environment = {});
    std::string output() const;
    // Waits until the console's output holds the text.
    bool awaitOutput(const std::string& text);
    // Waits for the console to end: its exit status (-1 when it did not
    // end in time), the full code of its exit-code line in code (0 without one).
    int awaitConsoleEnd(int& code);

    // As a service through the service manager, with the registry's
    // parameters. 0 when it reports running; exitCode holds the full code
    // when it ended during its start.
    int startService(int& exitCode);
    // zqservice's stop: 0 when the service stopped; its exit status in status.
    int stopService(int& status);
    // Waits for the service's process to end (by itself, or after a stop):
    // its exit status, -1 when it did not end in time.
    int awaitServiceEnd();
    pid_t servicePid() const { return servicePid_; }
    // The service manager's record of the service.
    int queryService(win::ServiceQuery& query) const;
    // Whether the service reports running.
    bool serviceRunning() const;

    // A file of the log folder: HUBSERVER.LOG, HUBSERVERPRE.LOG, ...
    std::string logFile(const std::string& name) const { return logger.logFile(name); }
    // Waits until the file of the log folder holds the text.
    bool awaitLog(const std::string& name, const std::string& text);
    // The numbers (EventID, else the return code) of the log table's rows, in order.
    std::vector<int> loggedNumbers();

    KernelClient& client() { return *client_; }
    // The harness's warehouse user.
    const servertest::WarehouseUser& user() const { return user_; }

    LoggerHarness logger;
    unsigned kernelPort = 0;
    unsigned daemonPort = 0;

private:
    // The services entries and the client, for either form.
    void addServices(unsigned queuePorts);

    std::string servicesPath_;
    servertest::WarehouseUser user_{"zqharness", servertest::randomPassword()};
    std::unique_ptr<KernelClient> client_;
    pid_t consolePid_ = -1;
    pid_t servicePid_ = -1;
};
