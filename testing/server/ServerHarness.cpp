#include "ServerHarness.h"
#include "targetpaths.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "ZQConfiguration.h"
#include "exitstatus.h"
#include "loopbackports.h"
#include "queries.h"
#include "servicemanager.h"
#include "serversetup.h"

namespace {

constexpr auto kWait = std::chrono::seconds(60);
constexpr unsigned kStartMs = 60000;
constexpr unsigned kStopMs = 60000;

bool waitFor(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace

ServerHarness::ServerHarness() { addServices(kQueuePorts); }

ServerHarness::ServerHarness(const zqtest::ControlDatabase& database, unsigned queuePorts) : logger(database) {
    addServices(queuePorts);
}

void ServerHarness::addServices(unsigned queuePorts) {
    kernelPort = zqtest::freePort();
    daemonPort = zqtest::freePort();
    servicesPath_ = std::getenv("ZQS_SERVICES");
    std::ofstream services(servicesPath_, std::ios::app);
    services << "zqkernel " << kernelPort << "/tcp\nzqd " << daemonPort << "/tcp\n";
    if (const unsigned low = zqtest::freePortRange(queuePorts); low != 0)
        services << "TKL_MIN " << low << "/tcp\nTKL_MAX " << low + queuePorts - 1 << "/tcp\n";
    services.close();
    client_ = std::make_unique<KernelClient>(kernelPort);
}

ServerHarness::~ServerHarness() {
    int status = 0;
    if (servicePid_ > 0) (void)stopService(status);
    if (consolePid_ > 0) {
        // A console the test left running ends with it.
        kill(consolePid_, SIGKILL);
        waitpid(consolePid_, &status, 0);
    }
    client_.reset();
}

bool ServerHarness::prepare() {
    if (!logger.prepare()) return false;
    const ZQRC rc = setUpServerDatabase(logger.db.prefix(), ZQ_TESTAGENT);
    if (rc != 0 || writeServiceParameters(logger.db.dataSource(), logger.db.prefix(), logger.db.userId(),
                                          logger.db.password()) != 0)
        return false;
    if (servertest::addWarehouseUser(user_, {servertest::kAdministration, servertest::kOperations}) != 0) return false;
    client_->proveAs(ZQSTRING(user_.userid), ZQSTRING(user_.password));
    return true;
}

ZQRC ServerHarness::setText(const char* component, const char* name, const std::string& value) {
    return logger.connection.executeStmt("UPDATE " + logger.db.prefix() + ".configuration SET value_char = '" +
                                             ZQSTRING(value) + "' WHERE component = '" + component +
                                             "' AND name = '" + name + "'",
                                         1);
}

ZQRC ServerHarness::setNumber(const char* component, const char* name, int value) {
    return logger.connection.executeStmt("UPDATE " + logger.db.prefix() + ".configuration SET value_int = " +
                                             ZQSTRING::number(value) + " WHERE component = '" + component +
                                             "' AND name = '" + name + "'",
                                         1);
}

ZQRC ServerHarness::removeRow(const char* component, const char* name) {
    return logger.connection.executeStmt("DELETE FROM " + logger.db.prefix() + ".configuration WHERE component = '" +
                                             component + "' AND name = '" + name + "'",
                                         1);
}

std::vector<std::string> ServerHarness::consoleArguments(const std::vector<std::string>& extra) const {
    std::vector<std::string> arguments = {logger.db.dataSource().toAscii(), logger.db.prefix().toAscii(),
                                          logger.db.userId().toAscii(), ""};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return arguments;
}

pid_t ServerHarness::startConsole(const std::vector<std::string>& arguments,
                                  const std::vector<std::pair<std::string, std::string>>& environment) {
    const std::string path = logger.folder() + "/hubserver.out";
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    win::ChildOptions options;
    options.environment = environment;
    options.input = win::ChildStream::null();
    options.output = options.error = win::ChildStream::descriptor(fd);
    std::vector<std::string> argv = {ZQ_HUBSERVER};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    int error = 0;
    consolePid_ = win::spawnChild(argv, options, error);
    if (fd >= 0) close(fd);
    return consolePid_;
}

std::string ServerHarness::output() const {
    std::ifstream in(logger.folder() + "/hubserver.out");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool ServerHarness::awaitOutput(const std::string& text) {
    return waitFor([&] { return output().find(text) != std::string::npos; });
}

int ServerHarness::awaitConsoleEnd(int& code) {
    code = 0;
    if (consolePid_ <= 0) return -1;
    int status = 0;
    const bool ended = waitFor([&] { return waitpid(consolePid_, &status, WNOHANG) == consolePid_; });
    if (!ended) return -1;
    consolePid_ = -1;
    (void)lastExitCode(output(), code);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int ServerHarness::startService(int& exitCode) {
    const int error = win::startService("HUBSERVER", ZQ_HUBSERVER, {}, kStartMs, exitCode);
    std::ifstream(logger.serviceFile("hubserver.pid")) >> servicePid_;
    return error;
}

int ServerHarness::stopService(int& status) {
    const int error = win::stopService("HUBSERVER", kStopMs);
    status = awaitServiceEnd();
    return error;
}

// The service is a child of this process: reaped for its status.
int ServerHarness::awaitServiceEnd() {
    if (servicePid_ <= 0) return -1;
    int status = 0;
    const bool ended = waitFor([&] { return waitpid(servicePid_, &status, WNOHANG) == servicePid_; });
    if (!ended) return -1;
    servicePid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int ServerHarness::queryService(win::ServiceQuery& query) const { return win::queryService("HUBSERVER", query); }

bool ServerHarness::serviceRunning() const {
    win::ServiceQuery q;
    return queryService(q) == 0 && q.running && q.reported && q.status.currentState == win::kServiceRunning;
}

bool ServerHarness::awaitLog(const std::string& name, const std::string& text) {
    return waitFor([&] { return logFile(name).find(text) != std::string::npos; });
}

std::vector<int> ServerHarness::loggedNumbers() {
    std::vector<int> numbers;
    for (const auto& row : logger.rows("EventID, ErrorRC1")) {
        const int event = std::atoi(row[0].c_str());
        numbers.push_back(event != 0 ? event : std::atoi(row[1].c_str()));
    }
    return numbers;
}
