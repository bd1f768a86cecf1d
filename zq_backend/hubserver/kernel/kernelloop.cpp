// The kernel's message loop and the dispatch of each request by its
// command code:
//
//   job commands (1, 2, 4-16, 27-30, 33-46)  a job (CreateJob, StartJob) that
//                                 answers when it ends; answered here when
//                                 none can be made (7250) or started
//   3  CANCEL_BE                  the running job of the step and edition,
//                                 kinds 0, 2, 1, 3 in that order; 7501 for none
//   18, 19 (de)registration       of the sender as a work-in-progress client;
//                                 never answered
//   21 SHUTDOWN_KERNEL            Shutdown; the request is kept and answered
//                                 when the kernel has ended (Terminate)
//   25 TOGGLE_SCHEDULE_MODE       the scheduler stopped (manual) or started
//   26 AUTHENTICATE_USER          AuthenticateUser
//   31, 32 configuration          FetchConfigParms (always success),
//                                 UpdateConfigParms
//   any other code                refused (7188), never answered
//
// A request that changes what the server does runs only with a proof of
// its sender and the sender's right (AcceptRequest, kernelproof.h: 7208 for
// a peer outside the allow-list, 7035 without a valid proof, 7207 without
// the right); a refused registration is not answered either. Answers go to
// the address the request came from, never to one that the request names.
// A request is answered 7239 while the server's connection to the control
// database is lost (ControlLink), except the stop (a registration is not
// answered). Every request begins by ending the reads left open on the shared control
// connection (ControlWork::endOpenReads), so that it and the job it starts
// read what was committed up to its arrival.
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "ControlWork.h"
#include "ZQClient.h"
#include "ZQJobTable.h"
#include "ZQKernel.h"
#include "ZQabsThread.h"
#include "commandcodes.h"
#include "envsetting.h"
#include "jobmakers.h"
#include "kernelproof.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

namespace {

constexpr const char* kHandle = "ZQKernel::HandleMessage";
// The memory a job command needs at the least; a request is refused while
// not even that much can be had.
constexpr std::size_t kJobMemoryProbe = 5000000;
// The job kinds a cancel looks for, in this order: populate an edition,
// replace an edition, populate a step, replace a step.
constexpr int kCancelKinds[] = {jobkind::kPopulateEdition, jobkind::kReplaceEdition, jobkind::kPopulateTree,
                                 jobkind::kReplaceTree};

// The stop works without the control database: a server whose database is
// gone can still be stopped. Every other request reads it (a registration
// too: its sender's proof).
bool needsControlDatabase(int command) { return command != SHUTDOWN_KERNEL; }

ZQSTRING commandText(int command) { return ZQSTRING::number(static_cast<long>(command)); }

// $ZQS_SERVER_LOG_MAX: the size past which the server's log starts again; 0 for none.
long long serverLogLimit() {
    const char* text = std::getenv("ZQS_SERVER_LOG_MAX");
    if (!text) {
        if (kernelTraceLevel() > 3) kernelTidLine("ZQS_SERVER_LOG_MAX == null.");
        return 0;
    }
    if (kernelTraceLevel() > 3) kernelTidLine(std::string("ZQS_SERVER_LOG_MAX: ") + text);
    return positiveSetting("ZQS_SERVER_LOG_MAX", 0, 1LL << 50);
}

// Standard output is the log file: one grown past the limit is emptied, and
// the lines go on from its beginning (the file is open for appending).
void wrapLogBeyond(long long limit) {
    struct stat status {};
    if (fstat(STDOUT_FILENO, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= limit) return;
    if (kernelTraceLevel() > 3) kernelTidLine("ZQKernel::ProcessMessages Log file wrapped.");
    (void)!ftruncate(STDOUT_FILENO, 0);
}

// The reads kept for the dispatch that the job belongs to: a populate (or
// replace) of a step starts one; the run of an edition that a job of this
// server asks for from its own queue joins that job's; any other job keeps
// nothing. Only a request proven with the server's own credential comes
// from one of its jobs.
std::shared_ptr<DispatchReads> dispatchReadsFor(const ZQKernelMessage& request, const ProvenSender& who,
                                                const ZQabsJob& job) {
    const int command = request.GetCommand();
    if (command == POPULATE_BE || command == REPLACE_BE) {
        if (!who.server) return nullptr;
        return ZQJobTable::Instance()->DispatchReadsOfJobAt(request.GetOriginQueuePort());
    }
    if (job.GetJobKind() == jobkind::kPopulateTree || job.GetJobKind() == jobkind::kReplaceTree)
        return DispatchReads::make();
    return nullptr;
}

}  // namespace

void answerRequest(const ZQKernelMessage& request, const ZQSTRING& sender, ZQRC result) {
    if (!request.GetReplyNeeded()) return;
    ZQRequest reply(request, sender);
    (void)reply.NfyDone(result);  // a reply that cannot be sent is reported there
}

ZQRC ZQKernel::ProcessMessages(bool logStream) {
    KernelTrace trace("ZQKernel::ProcessMessages");
    const long long limit = logStream ? serverLogLimit() : 0;
    ZQRC rc;
    receiving = true;
    while (runState == 1) {
        if (limit > 0) wrapLogBeyond(limit);
        ZQKernelMessage request;
        rc = mainQueue.Receive(request, ZQ_INFINITE);
        if (rc != 0) {
            ZQRC reported = rc;
            logRunTimeError(reported, "ZQKernel::ProcessMessages", srvcode::kReceiveFailed, ZQSTRING(), 0);
            continue;
        }
        (void)HandleMessage(request, ZQSTRING(mainQueue.LastSender()));
    }
    receiving = false;
    return rc;
}

ZQRC ZQKernel::HandleMessage(ZQKernelMessage& request, const ZQSTRING& sender) {
    KernelTrace trace(kHandle);
    ZQRC rc = kernelMutex->Acquire();
    if (rc != 0) {
        logRunTimeError(rc, kHandle, srvcode::kMutexNotTaken, ZQSTRING(), 0, {ZQSTRING()});
        // Unhandled, but not left waiting: the requester learns it was not taken.
        answerRequest(request, sender, rc);
        return rc;
    }
    // A request that needs the control database is refused while its
    // connection is lost; one that is lost just now is made again first.
    if (needsControlDatabase(request.GetCommand()) && (rc = controlLink.ready()) != 0) {
        answerRequest(request, sender, rc);
    } else {
        // Each request reads the control database as it stands now: what an
        // earlier request or job read and left open would hide what clients and
        // the logger committed since (SQLite's snapshot).
        if (ZQRC fresh = ControlWork::endOpenReads(); fresh != 0 && kernelTraceLevel() > 3)
            kernelTraceLine("ZQKernel::HandleMessage: the open reads could not be ended, rc = ", long{fresh.GetCode()});
        rc = Dispatch(request, sender);
    }
    if (ZQRC released = kernelMutex->Release(); released != 0)
        logRunTimeError(released, kHandle, srvcode::kMutexNotGivenBack, ZQSTRING(), 0, {ZQSTRING()});
    return rc;
}

ZQRC ZQKernel::Dispatch(ZQKernelMessage& request, const ZQSTRING& sender) {
    const int command = request.GetCommand();
    if (kernelTraceLevel() > 3) kernelTidLine("ZQKernel::HandleMessage cmd: " + std::string(kernelCommandName(command)));
    ProvenSender who;
    ZQRC rc = AcceptRequest(request, sender, who);
    if (rc != 0) {
        if (command != REGISTER_CLIENT && command != DEREGISTER_CLIENT) answerRequest(request, sender, rc);
        return rc;
    }
    switch (command) {
    case CANCEL_BE:
        rc = CancelJob(request);
        answerRequest(request, sender, rc);
        return rc;
    case REGISTER_CLIENT:
        ZQClient::Attach(ZQClient(ZQRequest(request, sender), who.userid));
        return rc;
    case DEREGISTER_CLIENT:
        ZQClient::Detach(ZQClient(ZQRequest(request, sender), who.userid));
        return rc;
    case SHUTDOWN_KERNEL:
        (void)Shutdown();  // reported there; the kernel ends all the same
        if (request.GetReplyNeeded() && !shutdownRequest) shutdownRequest = std::make_unique<ZQRequest>(request, sender);
        return rc;
    case TOGGLE_SCHEDULE_MODE:
        rc = ToggleScheduleMode(request);
        answerRequest(request, sender, rc);
        return rc;
    case AUTHENTICATE_USER:
        rc = AuthenticateUser(request, sender);
        answerRequest(request, sender, rc);
        return rc;
    case FETCH_CONFIG:
        (void)FetchConfigParms(request);
        answerRequest(request, sender, ZQRC());
        return rc;
    case UPDATE_CONFIG:
        rc = UpdateConfigParms(request);
        answerRequest(request, sender, rc);
        return rc;
    default:
        break;
    }
    if (jobFieldsOf(JobRow{.command = command})) return HandleJobCommand(request, sender, who);
    // Nothing is made for a code outside the table, and nothing is answered.
    logKernelError(rc, kHandle, srvcode::kCommandRefused, ZQSTRING(), 0, {commandText(command)});
    return rc;
}

ZQRC ZQKernel::HandleJobCommand(const ZQKernelMessage& request, const ZQSTRING& sender, const ProvenSender& who) {
    ZQRC rc;
    const ZQSTRING step = request.GetBVName();
    const int edition = static_cast<int>(request.GetBENumber());
    const ZQAddress address(0, kernelAddress.getHostName(), ZQSTRING());
    // Through the C library: a failed probe is an answer here, not the end
    // of the process that a failed new is.
    void* volatile probe = std::malloc(kJobMemoryProbe);  // volatile: the probe is not folded away
    std::free(probe);
    std::unique_ptr<ZQabsJob> job;
    if (probe) job = CreateJob(address, request, sender, rc);
    if (!job) {
        // An external trigger's refusal carries its own code and report.
        if (rc == 0) logKernelError(rc, kHandle, srvcode::kJobNotCreated, step, edition, {commandText(request.GetCommand())});
        answerRequest(request, sender, rc);
        return rc;
    }
    job->setDispatchReads(dispatchReadsFor(request, who, *job));
    if ((rc = StartJob(job)) == 0) return rc;  // the job answers when it ends
    job.reset();
    answerRequest(request, sender, rc);
    return rc;
}

ZQRC ZQKernel::CancelJob(const ZQKernelMessage& request) {
    const ZQSTRING step = request.GetBVName();
    const int edition = static_cast<int>(request.GetBENumber());
    ZQRC rc;
    for (const int kind : kCancelKinds) {
        if (ZQJobTable::Instance()->FindJob(kind, step, edition, [&](ZQabsJob& job) { rc = job.Cancel(); }))
            return rc;
    }
    logKernelError(rc, kHandle, srvcode::kNoJobToCancel, step, edition);
    return rc;
}

ZQRC ZQKernel::ToggleScheduleMode(const ZQKernelMessage& request) {
    if (request.ScheduleMode != 0) return scheduler.Stop();
    return scheduler.Start(automaticScheduling ? 1 : 0);
}
