// CreateJob: a job command becomes the job that carries it out.
#include "ZQKernel.h"
#include "commandcodes.h"
#include "envsetting.h"
#include "jobmakers.h"
#include "kerneltrace.h"

namespace {

constexpr unsigned kDefaultMaxJobs = 1000;
constexpr unsigned kMostMaxJobs = 100000;

// $ZQS_MAX_JOBS, the jobs that may run at once. Each job is a thread, so a
// peer must not make the server start them without end.
unsigned maxRunningJobs() {
    return static_cast<unsigned>(positiveSetting("ZQS_MAX_JOBS", kDefaultMaxJobs, kMostMaxJobs));
}

}  // namespace

std::unique_ptr<ZQabsJob> ZQKernel::CreateJob(const ZQAddress& address, const ZQKernelMessage& request,
                                              const ZQSTRING& sender, ZQRC& rc) {
    KernelTrace trace("ZQKernel::CreateJob");
    if (kernelTraceLevel() > 3) {
        kernelTidLine("ZQKernel::CreateJob cmd: " + std::string(kernelCommandName(request.GetCommand())));
        kernelTidLine("\tBV name = " + request.GetBVName().toAscii());
    }
    if (RunningJobs() >= maxRunningJobs()) return nullptr;
    std::unique_ptr<ZQRequest> reply;
    if (request.GetReplyNeeded()) reply = std::make_unique<ZQRequest>(request, sender);
    std::unique_ptr<ZQabsJob> job;
    if (request.ExternalTriggerFlag) {
        job = CreateTriggeredJob(address, request, reply.get(), rc);
    } else {
        job = makeJob(address, request, reply.get());
    }
    if (job) (void)reply.release();  // the job's now
    return job;
}
