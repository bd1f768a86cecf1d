// Test support: the kernel running in the test's own process, on a thread of
// the test (ZQKernel::Go), beside a queue of the test in the logger's place.
// The services file that it writes names the kernel's port ("zqkernel", a
// free loopback port) and the logger's, and when asked a port range; the configuration rows the start
// needs (KERNELSERVICENAME, KERNELHOSTNAME "localhost", INITSCHEDULEMODE)
// are set in memory and in the table unless a test leaves one out; the
// local host is "localhost". The configuration table must exist and the
// server's process-wide state be fresh (servertest::resetServerState).
#pragma once

#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "KernelClient.h"
#include "ScratchFolder.h"
#include "ZQRC.h"

class RunningKernel {
public:
    // rangeSize not 0: the services file also names TKL_MIN and TKL_MAX, a
    // block of that many free ports, and this process's queues on port 0
    // and its sends take their ports from it (until the kernel goes).
    RunningKernel(const zqtest::ScratchFolder& folder, unsigned loggerPort, unsigned rangeSize = 0);
    // Shuts a kernel still running down and waits for Go to return.
    ~RunningKernel();
    RunningKernel(const RunningKernel&) = delete;
    RunningKernel& operator=(const RunningKernel&) = delete;

    // A configuration row of component RTK, in memory and in the table.
    static void configure(const char* name, const std::string& value);
    // The three rows of the start, each unless left out (empty name).
    void configureStart(const std::string& scheduleMode = "MANUAL", const char* leftOut = "");

    // Runs Go on a thread; true once the kernel takes requests (its start's
    // restart or clean-up of old editions over), false
    // when Go ended first or the bound passed. logStream: standard output is
    // the server's log file (the service form).
    bool start(bool logStream = false);
    // Go's result, waiting up to 60 s; none when it has not returned.
    std::optional<ZQRC> awaitEnd();
    bool ended() const;

    unsigned port() const { return port_; }
    // The ports TKL_MIN to TKL_MAX; 0 and 0 without a range.
    unsigned rangeLow() const { return rangeLow_; }
    unsigned rangeHigh() const { return rangeHigh_; }
    KernelClient& client() { return *client_; }

private:
    unsigned port_;
    unsigned rangeLow_ = 0;
    unsigned rangeHigh_ = 0;
    std::optional<std::string> servicesBefore_;
    std::unique_ptr<KernelClient> client_;
    std::future<ZQRC> run_;
    std::optional<ZQRC> result_;
};
