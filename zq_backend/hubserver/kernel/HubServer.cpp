#include "HubServer.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ZQConfiguration.h"
#include "ZQKernel.h"
#include "ZQKernelService.h"
#include "commandline.h"
#include "exitstatus.h"
#include "kernelsettings.h"
#include "serverlog.h"
#include "servicecontrol.h"
#include "trace.h"
#include "zqcodes.h"

namespace {

constexpr int kUsageCode = -1;
// After the service has stopped, how long the kernel may take for the last
// steps of its end (the answer to the stop came before them).
constexpr auto kWorkEndWait = std::chrono::seconds(10);

}  // namespace

HubServer& HubServer::instance() {
    static HubServer server;
    return server;
}

HubServer::HubServer() : ServiceProgram(kServiceName) {}

std::unique_ptr<ServiceShell> HubServer::makeShell(ZQThreadRoutine work) {
    return std::make_unique<ZQKernelService>(*this, work);
}

void HubServer::protectArguments(int argc, char** argv) {
    if (argc > 4) protectCommandLineSecret(argc, argv, 4);
}

void HubServer::checkConsole(const std::vector<std::string>& args) {
    const std::size_t count = args.empty() ? 0 : args.size() - 1;
    if (count == 0) {
        // Not started by the service manager: the service's own answer.
        traceWrite("Exiting main()");
        exitWithCode(zqcode::kNotService);
    }
    if (count < 4) {
        traceWrite("Parameters: <database name> <prefix> <userid> <password>");
        traceWrite("Exiting main()");
        exitWithCode(kUsageCode);
    }
}

bool HubServer::readParameters(const tThreadArgs& args) {
    if (!console()) (void)openServerLog("HUBSERVERPRE.LOG");  // else output stays where it is
    printSmallBlockThreshold();
    return ServiceProgram::readParameters(args);
}

void HubServer::readArguments(const std::vector<std::string>& args) {
    parameters_ = ServiceParameters();
    // The service's start parameters are not used: the registry names its database.
    if (!console() || args.size() < 5) {
        parameters_.fromRegistry = true;
        return;
    }
    parameters_.database = args[1];
    parameters_.qualifier = args[2];
    parameters_.userId = args[3];
    parameters_.password = args[4];
    commandLineTraceLevel_ = args.size() > 5 ? std::atoi(args[5].c_str()) : 0;
}

ServiceProgram::Tries HubServer::configurationTries() const {
    const KernelWait wait = configurationWait();
    return {.count = wait.tries, .pauseMs = wait.pauseMs};
}

void HubServer::configurationTry(int attempt) {
    traceWrite(std::string(console() ? "ZQKernel::Initialize: Waiting for KVT " :
                                       "ZQKernel::Initialize: Waiting for KVT, calling init ") +
               std::to_string(attempt) + " ");
}

bool HubServer::configured() {
    ZQRC rc;
    traceLevel_ = ZQConfiguration::getValueInt(COMP_RTK, "TRACELVL", rc);
    if (rc != 0 || traceLevel_ < 0) traceLevel_ = 0;
    if (console()) {
        traceWrite("Kernel debug level in CDB = " + std::to_string(traceLevel_));
        if (commandLineTraceLevel_ > 0) traceLevel_ = commandLineTraceLevel_;
        traceWrite("Kernel debug level being used = " + std::to_string(traceLevel_));
    }
    renameServerLog(traceLevel_);
    if (!console()) {
        (void)openServerLog("HUBSERVER.LOG");  // the pre-log closes as standard output leaves it
        traceWrite("WhsSrv initializing");
    }
    if (!refusedLocale()) return true;
    // Not a failure: the console form ends with 0, the service stops itself.
    if (!console()) stopService();
    return false;
}

std::uint32_t HubServer::work() {
    ZQKernel* kernel = ZQKernel::Instance();
    kernel->SetTraceLevel(traceLevel_);
    const ServiceParameters& p = parameters_;
    const ZQRC rc = kernel->Go(!console(), p.database, p.qualifier, p.userId, p.password);
    if (console()) {
        traceWrite("Exiting main()");
    } else if (!stopping()) {
        // A shutdown request ended the kernel: the service stops with it,
        // so that the process ends and its status tells the truth.
        stopService();
    }
    return static_cast<std::uint32_t>(rc.GetCode());
}

std::uint32_t HubServer::startFailed(const char* errorPoint, const ZQRC& rc) {
    const std::string code = std::to_string(rc.GetCode());
    if (std::strcmp(errorPoint, "pZQIniFile->Read") == 0) traceWrite("RC from ini.read = " + code);
    if (console()) {
        traceWrite("TKL Server terminated with rc " + code);
    } else {
        traceWrite("TKL Server terminated with rc = " + code);
        stopService();
    }
    return static_cast<std::uint32_t>(rc.GetCode());
}

void HubServer::stopService() { ZQNTService::handleServiceEvent(win::kControlStop); }

void HubServer::serviceStopped() { (void)awaitWorkEnd(kWorkEndWait); }
