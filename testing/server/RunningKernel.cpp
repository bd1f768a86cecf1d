#include "RunningKernel.h"

#include <chrono>
#include <cstdlib>
#include <stdexcept>

#include "ZQConfiguration.h"
#include "ZQKernel.h"
#include "ZQSocket.h"
#include "commandcodes.h"
#include "failureorigin.h"
#include "loopbackports.h"

namespace {

constexpr auto kBound = std::chrono::seconds(60);

}  // namespace

RunningKernel::RunningKernel(const zqtest::ScratchFolder& folder, unsigned loggerPort, unsigned rangeSize)
    : port_(zqtest::freePort()) {
    setenv("JZHOSTNAME", "localhost", 1);
    resetLocalHostNameForTests();
    std::string services = "zqkernel " + std::to_string(port_) + "/tcp\nzqlogger " + std::to_string(loggerPort) +
                           "/tcp\n";
    if (rangeSize != 0) {
        // Not around the kernel's own port, which nobody listens on yet.
        for (int attempt = 0; attempt < 10 && (rangeLow_ == 0 || (port_ >= rangeLow_ && port_ < rangeLow_ + rangeSize));
             ++attempt)
            rangeLow_ = zqtest::freePortRange(rangeSize);
        if (rangeLow_ == 0 || (port_ >= rangeLow_ && port_ < rangeLow_ + rangeSize))
            throw std::runtime_error("no free block of ports for TKL_MIN to TKL_MAX");
        rangeHigh_ = rangeLow_ + rangeSize - 1;
        services += "TKL_MIN " + std::to_string(rangeLow_) + "/tcp\nTKL_MAX " + std::to_string(rangeHigh_) + "/tcp\n";
    }
    if (const char* before = std::getenv("ZQS_SERVICES")) servicesBefore_ = before;
    setenv("ZQS_SERVICES", folder.write("kernel-services", services).c_str(), 1);
    // The range is read once per process: read it again from this file.
    ZQSocket::resetPortRangeForTests();
    client_ = std::make_unique<KernelClient>(port_);
    client_->proveAsServer();  // a client in the kernel's own process
}

RunningKernel::~RunningKernel() {
    if (run_.valid() && !ended()) {
        (void)client_->send(SHUTDOWN_KERNEL, false);
        (void)awaitEnd();
    }
    client_.reset();
    unsetenv("JZHOSTNAME");
    resetLocalHostNameForTests();
    // A range of this kernel's is not used after it: the services file the
    // process had is read again.
    if (rangeLow_ != 0) {
        if (servicesBefore_) setenv("ZQS_SERVICES", servicesBefore_->c_str(), 1);
        ZQSocket::resetPortRangeForTests();
    }
}

void RunningKernel::configure(const char* name, const std::string& value) {
    ZQConfiguration* configuration = ZQConfiguration::getInstance();
    ZQRC rc;
    (void)ZQConfiguration::getValueString(COMP_RTK, name, rc);
    const bool stored = rc == 0;
    if (configuration->setValueString(COMP_RTK, name, value, "") != 0 ||
        (stored ? configuration->storeVariable(COMP_RTK, name) : configuration->storeNewVariable(COMP_RTK, name)) != 0)
        throw std::runtime_error(std::string("the kernel's row cannot be set: ") + name);
}

void RunningKernel::configureStart(const std::string& scheduleMode, const char* leftOut) {
    const std::string out = leftOut;
    if (out != "KERNELSERVICENAME") configure("KERNELSERVICENAME", "zqkernel");
    if (out != "KERNELHOSTNAME") configure("KERNELHOSTNAME", "localhost");
    if (out != "INITSCHEDULEMODE") configure("INITSCHEDULEMODE", scheduleMode);
}

bool RunningKernel::start(bool logStream) {
    run_ = std::async(std::launch::async, [logStream] {
        return ZQKernel::Instance()->Go(logStream, "database", "prefix", "user", "");
    });
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    // Until the message loop runs: the start's clean-up of old editions uses
    // the process's control connection, which the test's own statements share.
    while (!ZQKernel::Instance()->IsReceiving()) {
        if (ended() || std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

bool RunningKernel::ended() const {
    return result_.has_value() ||
           (run_.valid() && run_.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
}

std::optional<ZQRC> RunningKernel::awaitEnd() {
    if (result_) return result_;
    if (!run_.valid() || run_.wait_for(kBound) != std::future_status::ready) return std::nullopt;
    result_ = run_.get();
    return result_;
}
