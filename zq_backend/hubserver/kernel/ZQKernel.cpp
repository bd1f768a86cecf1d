#include "ZQKernel.h"

#include <memory>
#include <mutex>
#include <utility>

#include "ControlWork.h"
#include "ZQConfiguration.h"
#include "ZQSocket.h"
#include "ZQabsFactory.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "listenaddress.h"
#include "servercodes.h"

namespace {

constexpr const char* kServiceRow = "KERNELSERVICENAME";
constexpr const char* kHostRow = "KERNELHOSTNAME";

std::mutex g_instanceMutex;
// Never destroyed at the end of the process: the kernel's queue and mutex
// use the thread and lock records of the runtime, which static destruction
// may already have taken; a test's reset destroys it.
ZQKernel* g_instance = nullptr;

}  // namespace

ZQKernel::ZQKernel() : kernelMutex(ZQabsFactory::Instance()->CreateMutexSemaphore(ZQSTRING())) {}

ZQKernel::~ZQKernel() = default;

ZQKernel* ZQKernel::Instance() {
    std::lock_guard lock(g_instanceMutex);
    if (!g_instance) g_instance = new ZQKernel;
    return g_instance;
}

void ZQKernel::resetForTests() {
    std::unique_ptr<ZQKernel> old;
    {
        std::lock_guard lock(g_instanceMutex);
        old.reset(std::exchange(g_instance, nullptr));
    }
    // Outside the lock: the scheduler's thread, which the kernel waits
    // for, may be asking for the kernel's address.
    old.reset();
}

ZQRC ZQKernel::ResolveKernelAddress() {
    static constexpr const char* kMethod = "ZQKernel::ResolveKernelAddress";
    KernelTrace trace(kMethod);
    ZQSocket socket;
    ZQSTRING host;
    ZQRC rc = socket.GetHostName(host);
    if (rc != 0) {
        logRunTimeError(rc, kMethod, srvcode::kLocalHostUnknown, ZQSTRING(), 0);
        return rc;
    }
    const ZQSTRING service = ZQConfiguration::getValueString(COMP_RTK, kServiceRow, rc);
    if (rc != 0) {
        logRunTimeError(rc, kMethod, srvcode::kKernelConfigMissing, ZQSTRING(), 0, {kServiceRow});
        return rc;
    }
    unsigned port = 0;
    if ((rc = socket.GetPortByName(service, port)) != 0) {
        logRunTimeError(rc, kMethod, srvcode::kKernelServiceUnknown, ZQSTRING(), 0, {service});
        return rc;
    }
    // A host that the table does not know keeps its name, without address.
    ZQSTRING canonical = host, address;
    if (ZQRC lookup = socket.GetHostByName(host, canonical, address); lookup != 0)
        logKernelWarning(lookup, kMethod, srvcode::kKernelAddressText, ZQSTRING(), 0, {host});
    {
        std::lock_guard lock(addressMutex);
        kernelAddress = ZQAddress(static_cast<int>(port), canonical, address);
    }
    return VerifyHost(canonical);
}

ZQRC ZQKernel::VerifyHost(const ZQSTRING& hostName) {
    static constexpr const char* kMethod = "ZQKernel::VerifyHost";
    KernelTrace trace(kMethod);
    ZQRC rc;
    const ZQSTRING configured = ZQConfiguration::getValueString(COMP_RTK, kHostRow, rc);
    if (rc != 0) {
        logRunTimeError(rc, kMethod, srvcode::kKernelConfigMissing, ZQSTRING(), 0, {kHostRow});
        return rc;
    }
    if (configured == hostName) return rc;
    // A warning: the start goes on with the corrected row.
    ZQRC warning;
    logKernelWarning(warning, kMethod, srvcode::kKernelHostCorrected, ZQSTRING(), 0, {hostName, configured});
    ZQConfiguration* configuration = ZQConfiguration::getInstance();
    if ((rc = configuration->setValueString(COMP_RTK, kHostRow, hostName, ZQSTRING())) != 0) {
        logRunTimeError(rc, kMethod, srvcode::kKernelConfigNotSet, ZQSTRING(), 0, {kHostRow, hostName});
        return rc;
    }
    {
        ControlWork work(ControlWork::LockOnly);  // the store commits its own write
        rc = work.start();
        if (rc == 0) rc = configuration->storeVariable(COMP_RTK, kHostRow);
    }
    if (rc != 0) logRunTimeError(rc, kMethod, srvcode::kKernelConfigNotStored, ZQSTRING(), 0, {kHostRow, hostName});
    return rc;
}

ZQSTRING ZQKernel::ReachableHost() const {
    if (!listensEverywhere()) return ZQSTRING(ownListenerHost());
    return kernelAddress.getInetAddress().empty() ? kernelAddress.getHostName() : kernelAddress.getInetAddress();
}

ZQRC ZQKernel::Schedule(const ZQBusinessEdition& edition) { return scheduler.Schedule(edition); }

ZQRC ZQKernel::Unschedule(const ZQBusinessEdition& edition) { return scheduler.Unschedule(edition); }
