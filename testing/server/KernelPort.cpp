#include "KernelPort.h"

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

KernelPort::KernelPort(const zqtest::ScratchFolder& folder, unsigned loggerPort) {
    if (queue_.Create(0, 100) != 0) throw std::runtime_error("the kernel's queue cannot listen");
    setenv("JZHOSTNAME", "localhost", 1);
    resetLocalHostNameForTests();
    std::string services = "zqkernel " + std::to_string(queue_.GetPort()) + "/tcp\n";
    if (loggerPort != 0) services += "zqlogger " + std::to_string(loggerPort) + "/tcp\n";
    setenv("ZQS_SERVICES", folder.write("kernel-services", services).c_str(), 1);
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
    std::string sender;
    if (!receive(m, sender, millis)) return std::nullopt;
    return describe(m);
}

bool KernelPort::receive(ZQKernelMessage& message, std::string& sender, unsigned millis) {
    if (queue_.Receive(message, millis) != 0) return false;
    sender = queue_.LastSender();
    return true;
}

KernelPort::Request KernelPort::describe(const ZQKernelMessage& m) {
    return Request{.command = m.GetCommand(),
                   .name = m.GetBVName().toAscii(),
                   .edition = static_cast<int>(m.GetBENumber()),
                   .replyNeeded = m.GetReplyNeeded(),
                   .parentId = m.ParentID.toAscii(),
                   .parentEdition = m.ParentBVEdition,
                   .processStepEdition = m.ProcessStepEdition,
                   .rowLimit = m.RowLimit,
                   .originPort = m.GetOriginQueuePort()};
}

void KernelPort::close() {
    if (open_) (void)queue_.Destroy(1);
    open_ = false;
}
