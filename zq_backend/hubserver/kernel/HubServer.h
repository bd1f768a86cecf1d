// HubServer: the warehouse server program, a service program on the frame
// (ServiceProgram) whose work is the kernel (ZQKernel::Go).
//
// Command line (argument count without the program name):
//   none       the service "HUBSERVER" (9171 when the service manager did
//              not start it); its parameters come from the registry
//   1 to 3     "Parameters: <database name> <prefix> <userid> <password>",
//              ended with the full code -1
//   4 or more  the console form: database name, prefix, user id, password
//              and an optional kernel trace level that replaces the
//              configured one when above 0; further arguments are ignored.
//              An empty password comes from $ZQ_PASSWORD_FILE or
//              $ZQ_PASSWORD; one on the command line is wiped from the
//              process's argument memory at once.
//
// The frame's start with the server's own steps: the service form writes
// HUBSERVERPRE.LOG, then HUBSERVER.LOG (serverlog.h), the console form the
// console; the configuration is tried ZQS_CONFIG_TRIES times
// (kernelsettings.h) on a connection in manual commit; the kernel's trace
// level is set from it (and the command line), the previous log moved aside,
// a Chinese (PRC) language refused (localerule.h; the console form ends with
// 0, the service stops itself); then the kernel runs. The kernel opens its
// own port. A failed start ends the console form with the failure's code;
// the service stops itself as a stop control would (ZQKernelService).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ServiceParameters.h"
#include "ServiceProgram.h"

class HubServer : public ServiceProgram {
public:
    static constexpr const char* kServiceName = "HUBSERVER";

    static HubServer& instance();

private:
    HubServer();

    bool readParameters(const tThreadArgs& args) override;
    void readArguments(const std::vector<std::string>& args) override;
    ServiceParameters& parameters() override { return parameters_; }
    Tries configurationTries() const override;
    void configurationTry(int attempt) override;
    bool manualCommit() const override { return true; }
    bool configured() override;
    // The kernel makes its queue on its own port (ZQKernel::Initialize).
    ZQSTRING queueEntry() const override { return ZQSTRING(); }
    bool openQueue() override { return true; }
    std::uint32_t work() override;
    std::uint32_t startFailed(const char* errorPoint, const ZQRC& rc) override;

    std::unique_ptr<ServiceShell> makeShell(ZQThreadRoutine work) override;
    void protectArguments(int argc, char** argv) override;
    void checkConsole(const std::vector<std::string>& args) override;
    void serviceStopped() override;

    // The start-up failure path and the language refusal of the service:
    // it stops as for a stop control.
    void stopService();

    ServiceParameters parameters_;
    int commandLineTraceLevel_ = 0;
    int traceLevel_ = 0;
};
