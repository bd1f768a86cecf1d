/*
 * Puts a test queue where the server looks for its kernel, through environment variables, a
 * services file and two configuration rows. The constructor needs its order: listen, name the
 * port, configure, then resolve the address. After that, next hands out what arrives until close
 * ends the listening.
 */
#include "kernelport.h"

#include <cstdlib>
#include <stdexcept>

#include "ZQConfiguration.h"
#include "ZQKernel.h"
#include "ZQKernelMessage.h"
#include "failureorigin.h"

namespace {

// A configuration row of the kernel, in memory and in the table.
void configure(const char* name, const char* value) {
    ZQConfiguration* configuration = ZQConfiguration::getInstance();
    if (configuration->setValueString(COMP_RTK, name, value, "") != 0 ||
        configuration->storeNewVariable(COMP_RTK, name) != 0)
        throw std::runtime_error(std::string("the kernel's row cannot be set: ") + name);
}

}  // namespace

KernelPort::KernelPort(const LoggerStandIn& logger) {
    // The queue must exist first, because GetPort supplies the port for the services text. With
    // the logger at 5001 and the queue at 5002, that text reads "zqlogger 5001/tcp" and "zqkernel
    // 5002/tcp", one per line.
    if (queue_.Create(0, 100) != 0) throw std::runtime_error("the kernel's queue cannot listen");
    setenv("JZHOSTNAME", "localhost", 1);
    resetLocalHostNameForTests();
    const std::string services = "zqlogger " + std::to_string(logger.port()) + "/tcp\nzqkernel " +
                                 std::to_string(queue_.GetPort()) + "/tcp\n";
    setenv("ZQS_SERVICES", logger.folder().write("kernel-services", services).c_str(), 1);
    configure("KERNELSERVICENAME", "zqkernel");
    configure("KERNELHOSTNAME", "localhost");
    if (ZQKernel::Instance()->ResolveKernelAddress() != 0) throw std::runtime_error("the kernel has no address");
}

KernelPort::~KernelPort() {
    close();
    unsetenv("JZHOSTNAME");
    resetLocalHostNameForTests();
}

std::optional<KernelPort::Request> KernelPort::next(unsigned millis) {
    ZQKernelMessage m;
    // A failed receive looks the same to the caller as a time-out: both give no request.
    if (queue_.Receive(m, millis) != 0) return std::nullopt;
    return Request{.command = m.GetCommand(),
                   .name = m.GetBVName().toAscii(),
                   .edition = static_cast<int>(m.GetBENumber()),
                   .replyNeeded = m.GetReplyNeeded()};
}

void KernelPort::close() {
    // The flag lets a test close early; the destructor's own call then does nothing.
    if (open_) (void)queue_.Destroy(1);
    open_ = false;
}
