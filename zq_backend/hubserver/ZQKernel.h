// ZQKernel: the server's process-wide kernel, made on first use. So far it
// holds its own address, which the server's requests to itself go to (the
// scheduler's populate requests, cascades, the service stop), and the
// scheduler of the editions in status 1, reached through Schedule and
// Unschedule. The address is set at start-up, before the kernel starts any
// thread of its own, and only read afterwards.
#pragma once

#include <memory>

#include "ZQAddress.h"
#include "ZQBusinessEdition.h"
#include "ZQRC.h"
#include "ZQScheduler.h"

class ZQKernel {
public:
    // The kernel, made on the first call (from any thread).
    static ZQKernel* Instance();
    // For tests only: the kernel goes, and the next Instance makes a new
    // one, as in a new process. Call it while no thread uses the kernel.
    static void resetForTests();

    ZQKernel(const ZQKernel&) = delete;
    ZQKernel& operator=(const ZQKernel&) = delete;

    // Finds the kernel's own address: the port of the services entry that
    // the configuration row KERNELSERVICENAME (component RTK) names, the
    // local host's canonical name and its first address as dotted text,
    // then checks the configured host (VerifyHost). Reported failures:
    // 7150 (no local host name), 7101 (no KERNELSERVICENAME), 7152 (not in
    // the services file); a host without an address is warning 7206, and
    // the address text stays empty.
    ZQRC ResolveKernelAddress();
    // Compares the configuration row KERNELHOSTNAME with the host name (case
    // counts). Another name is warning 7106, and the row is set to the host
    // name in memory (7104 on failure) and stored (7105); the result is
    // that of the correction. 7101 when the row is missing.
    ZQRC VerifyHost(const ZQSTRING& hostName);
    ZQAddress GetKernelAddress() const { return kernelAddress; }

    // The scheduler's Schedule and Unschedule, with their results.
    ZQRC Schedule(const ZQBusinessEdition& edition);
    ZQRC Unschedule(const ZQBusinessEdition& edition);

    // The scheduler itself, for those that drive it.
    ZQScheduler& GetScheduler() { return scheduler; }

private:
    ZQKernel() = default;

    ZQAddress kernelAddress;
    ZQScheduler scheduler;
};
