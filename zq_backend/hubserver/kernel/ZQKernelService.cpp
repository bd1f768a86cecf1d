#include "ZQKernelService.h"

#include "ZQKernel.h"
#include "ZQKernelMessage.h"
#include "ZQMessageQ.h"
#include "commandcodes.h"
#include "kernelproof.h"
#include "kernelreport.h"
#include "kernelsettings.h"
#include "servercodes.h"

namespace {

constexpr const char* kMethod = "ZQKernelService::stop";

}  // namespace

ZQKernelService::ZQKernelService(ServiceProgram& program, ZQThreadRoutine work) : ServiceShell(program, work) {}

void ZQKernelService::stop() {
    // Stopping before the kernel ends: the end of its work then does not
    // stop the service a second time (HubServer::work).
    program_.finish();
    ZQRC answer;
    // A kernel that has ended already (a client's shutdown, a failed start) is not asked.
    if (!ZQKernel::Instance()->HasEnded())
        (void)requestKernelShutdown(answer);  // reported there; the service stops whatever it gave
    ServiceShell::stop();
}

ZQRC ZQKernelService::requestKernelShutdown(ZQRC& answer) {
    ZQMessageQ queue;
    ZQRC rc = queue.Create(0, ZQKernel::kMainQueueBacklog);
    if (rc != 0) {
        logRunTimeError(rc, kMethod, srvcode::kStopQueueNotCreated, ZQSTRING(), 0);
        return rc;
    }
    {
        ZQKernelMessage request;
        rc = addressToKernel(request, queue.GetPort(), 1);
        if (rc != 0) {
            logRunTimeError(rc, kMethod, srvcode::kStopNotAddressed, ZQSTRING(), 0);
        } else {
            request.SetBVName(ZQSTRING());
            request.SetBENumber(0);
            request.SetCommand(SHUTDOWN_KERNEL);
            if ((rc = request.Send()) != 0) {
                logRunTimeError(rc, kMethod, srvcode::kStopNotSent, ZQSTRING(), 0);
            } else if ((rc = queue.Receive(request, stopWaitMs())) != 0) {
                // Bounded: a kernel that never answers must not hold the stop for ever.
                logRunTimeError(rc, kMethod, srvcode::kStopNotAnswered, ZQSTRING(), 0);
            } else {
                (void)request.GetRCFromReply(answer);  // any answer ends the wait
            }
        }
    }
    if (ZQRC destroyed = queue.Destroy(1); destroyed != 0) {
        logRunTimeError(destroyed, kMethod, srvcode::kStopQueueNotDestroyed, ZQSTRING(), 0);
        if (rc == 0) rc = destroyed;
    }
    return rc;
}
