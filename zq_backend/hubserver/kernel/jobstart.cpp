// Start, thread and completion of a job. The kernel's thread validates and
// starts a job; from then on the job's thread owns it, runs it and hands it
// back to CompleteJob, which destroys it there.
//
// No job thread touches the process's allocation-failure handler: it is one
// setting for all threads, so swapping it per job would let concurrent jobs
// put back each other's handlers. Memory exhaustion keeps the runtime's rule
// (the program ends with its message), and a restart then settles the
// editions that were running.
#include <memory>

#include "ZQJobTable.h"
#include "ZQKernel.h"
#include "ZQabsFactory.h"
#include "commandcodes.h"
#include "kernelproof.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"
#include "trace.h"

namespace {

constexpr const char* kStartJob = "ZQKernel::StartJob";
constexpr int kUnexpectedException = 9002;
constexpr std::string_view kZQTraceSpaced = "ZQTrace: ts =";

// Whether a job that validation refused with rc may still start: only a
// populate or replace of a step that waits out a conflict (7313).
bool waitsOutConflict(const ZQabsJob& job, const ZQRC& rc) {
    if (rc != srvcode::kWaitsOutConflict) return false;
    const ZQSTRING kind = job.GetShortName();
    return kind == ZQSTRING(jobkind::kPopulateTreeName) || kind == ZQSTRING(jobkind::kReplaceTreeName);
}

// The job's validation; one that ends on an exception is 7252 (secondary
// 9002), token "JobValidation".
ZQRC validate(ZQabsJob& job) {
    try {
        return job.Validate();
    } catch (...) {
        if (getDebugBasert() > 3)
            traceWrite("\tZQKernel::StartJob - Exception caught at ValidateJob; tid=" + std::to_string(currentThreadId()));
        ZQRC rc(kUnexpectedException, 0, ZQRC::WhsSrv);
        logRunTimeError(rc, kStartJob, srvcode::kJobNotStarted, job.getName(), job.getEditionNumber(), {"JobValidation"});
        return rc;
    }
}

}  // namespace

ZQRC ZQKernel::StartJob(std::unique_ptr<ZQabsJob>& job) {
    KernelTrace trace(kStartJob);
    ZQRC rc;
    {
        // The validation reads what the job's own thread reads again.
        const DispatchReads::Scope dispatch(job->getDispatchReads());
        rc = validate(*job);
    }
    const bool waits = waitsOutConflict(*job, rc);
    if (rc != 0 && !waits) return rc;
    if (waits) {
        // Unregistered: the job registers itself once the conflict is over.
        job->setRegisterLater(true);
        return StartJobOnThread(job, false);
    }
    if ((rc = ZQJobTable::Instance()->AddJob(job.get())) != 0) return rc;
    return StartJobOnThread(job, true);
}

ZQRC ZQKernel::StartJobOnThread(std::unique_ptr<ZQabsJob>& job, bool registered) {
    bool counted = false, started = false;
    ZQSTRING token = job->GetShortName();
    try {
        const std::unique_ptr<ZQabsThread> thread(ZQabsFactory::Instance()->CreateThread(StartJobThread, job.get()));
        // Counted before the thread runs: it may complete the job at once.
        ++runningJobs;
        counted = true;
        started = thread->StartThread() == 0;
    } catch (...) {
        if (kernelTraceLevel() > 3) traceWrite("ZQKernel::StartJob Exception");
        // A thread that runs owns its job whatever went wrong after its start.
        if (!started) token = "(StartThread)";
    }
    if (started) {
        (void)job.release();  // the thread's now
        return ZQRC();
    }
    if (counted) --runningJobs;
    if (registered) (void)ZQJobTable::Instance()->RemoveJob(job.get());
    ZQRC rc;
    logRunTimeError(rc, kStartJob, srvcode::kJobNotStarted, job->getName(), job->getEditionNumber(), {token});
    return rc;
}

std::uint32_t StartJobThread(void* argument) {
    static constexpr const char* kMethod = "ZQKernel::StartJobThread";
    auto* job = static_cast<ZQabsJob*>(argument);
    if (!job) {
        ZQRC rc;
        logRunTimeError(rc, "StartJobThread", srvcode::kJobNotStarted, "<NoJobName>", 0, {"<NoJobType>"});
        return srvcode::kJobNotStarted;
    }
    ZQRC result;
    try {
        job->setThreadId(static_cast<unsigned>(currentThreadId()));
        result = job->Execute();
    } catch (...) {
        traceDetail(kZQTraceSpaced, "ZQKernel::StartJobThread Exception");
        result = ZQRC(srvcode::kJobNotStarted, 0, ZQRC::WhsSrv);
        try {
            (void)job->HandleAbnormalEndOfJob(result);
        } catch (...) {
            traceDetail(kZQTraceSpaced, "ZQKernel::StartJobThread Exception");
        }
        logRunTimeError(result, kMethod, srvcode::kJobNotStarted, job->getName(), job->getEditionNumber(),
                        {job->GetShortName()});
        result.SetWarning(0);
    }
    (void)ZQKernel::Instance()->CompleteJob(job, result.GetWarning());
    return static_cast<std::uint32_t>(result.GetCode());
}

ZQRC ZQKernel::CompleteJob(ZQabsJob* job, int warning) {
    static constexpr const char* kMethod = "ZQKernel::CompleteJob";
    KernelTrace trace(kMethod);
    ZQRC rc;
    rc.SetWarning(warning);
    delete job;
    if (GetRunState() == kShuttingDown && ZQJobTable::Instance()->GetNumberOfJobs() == 0) {
        // The shutdown waits for this notice to end the kernel.
        ZQKernelMessage notice;
        ZQRC sent = addressToKernel(notice, static_cast<std::uint32_t>(kernelAddress.getPort()), 0);
        notice.SetCommand(TERMINATE_KERNEL_JOB);
        if (sent != 0)
            logRunTimeError(sent, kMethod, srvcode::kSelfNoticeNotAddressed, ZQSTRING(), 0);
        else if ((sent = notice.Send()) != 0)
            logRunTimeError(sent, kMethod, srvcode::kSelfNoticeNotSent, ZQSTRING(), 0);
        rc.SetCode(sent.GetCode());
    }
    // Last: a kernel that a test drops once no job runs is not touched after this.
    --runningJobs;
    return rc;
}
