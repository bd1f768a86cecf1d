// ZQKernelService: the service shell of the warehouse server. The kernel
// runs on the service's work thread and ends only through its own shutdown
// command, so a service stop (a stop control, or the server's own stop after
// a failed start) becomes a client of the kernel: it sends SHUTDOWN_KERNEL
// to the kernel's port from a queue of its own, proved with the server's
// credential (kernelproof.h), and waits for the answer, which the kernel
// sends once it has ended, then stops the service as the frame's shell does
// (the program's finish, then the base stop). A kernel that has ended
// already (a client's shutdown, a failed start-up) is not asked: the end of
// its work stops the service itself (HubServer::work), so that the process
// ends. Every
// failure is reported under "ZQKernelService::stop" and the service stops
// all the same: 7201 the queue, 7203 the request's address, 7204 the send
// (a kernel that does not listen), 7205 no answer within ZQS_STOP_WAIT_SECONDS
// (kernelsettings.h), 7202 the queue's close.
#pragma once

#include "ServiceProgram.h"
#include "ZQRC.h"

class ZQKernelService : public ServiceShell {
public:
    ZQKernelService(ServiceProgram& program, ZQThreadRoutine work);

    void stop() override;

    // The conversation with the kernel, with its reports: success once the
    // kernel has answered (its answer in answer), else the failure reported.
    static ZQRC requestKernelShutdown(ZQRC& answer);
};
