// The job base: construction, copy, the run sequence, the abnormal end and
// the destructor. The services that a Run calls are in jobagent.cpp,
// jobeditiondata.cpp and jobretention.cpp.
#include "ZQabsJob.h"

#include "AgentSite.h"
#include "ZQJobTable.h"
#include "ZQKernelLogger.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"
#include "stepcontext.h"

namespace {

constexpr const char* kExecute = "ZQabsJob::Execute";
// The backlog of a job's queue: agents' replies and polls, a cancel.
constexpr unsigned kQueueBacklog = 1000;
constexpr int kPurgeOnDestroy = 1;

}  // namespace

ZQabsJob::ZQabsJob(const ZQAddress& address, const ZQSTRING& name, int editionNumber, ZQRequest* request)
    : name(name), editionNumber(editionNumber), request(request), address(address) {}

ZQabsJob::~ZQabsJob() {
    KernelTrace trace("ZQabsJob::Destructor");
    // Only a queue that was opened is closed: a job refused at its
    // validation, or whose thread never started, never had one.
    if (queueOpened && queueDestroyed == 0) {
        try {
            closeQueue("ZQabsJob::Destructor", ZQabsJob::GetShortName());
        } catch (...) {
            // A destructor cannot report past this point.
        }
    }
}

ZQabsJob& ZQabsJob::AssignmentOperator(const ZQabsJob& other) {
    KernelTrace trace("ZQabsJob::AssignmentOperator");
    if (&other == this) return *this;
    name = other.name;
    editionNumber = other.editionNumber;
    if (other.step.isValid()) {
        DIRId id = other.step.getDIRId();
        (void)step.sync_retrieveId(id);  // a step that cannot be read stays as it was
    }
    edition = other.edition;
    address = other.address;
    agent = other.agent;
    threadId.store(other.threadId.load());
    return *this;
}

bool ZQabsJob::EqualityTest(const ZQabsJob& other) const { return getThreadId() == other.getThreadId(); }

ZQRC ZQabsJob::Validate() { return ZQRC(); }

ZQRC ZQabsJob::Execute() {
    KernelTrace trace(kExecute);
    dispatchScope.emplace(dispatchReads);
    recordStart();
    if (request && request->GetBENumber() == 0) request->SetBENumber(static_cast<std::uint32_t>(editionNumber));
    ZQRC rc = openQueueAndRun();
    (void)ZQJobTable::Instance()->RemoveJob(this);
    if (request) (void)request->NfyDone(rc);
    if (queueOpened) closeQueue(kExecute, GetShortName());
    endDispatch();
    recordEnd();
    return rc;
}

void ZQabsJob::endDispatch() {
    dispatchScope.reset();
    if (dispatchReads) dispatchReads->end();
}

ZQRC ZQabsJob::openQueueAndRun() {
    const ZQRC opened = queue.Create(static_cast<unsigned>(address.getPort()), kQueueBacklog);
    if (opened != 0) {
        ZQRC rc = opened;
        logRunTimeError(rc, kExecute, srvcode::kJobQueueNotCreated, name, editionNumber, {GetShortName()});
        return rc;
    }
    queueOpened = true;
    address.setPort(static_cast<int>(queue.GetPort()));
    openPort.store(queue.GetPort());
    ZQRC rc = Run();
    if (rc != 0) logKernelContext(rc, kExecute, srvcode::kJobRunFailed, name, editionNumber, {GetShortName()});
    return rc;
}

void ZQabsJob::closeQueue(const char* method, const ZQSTRING& jobType) {
    ZQRC rc = queue.Destroy(kPurgeOnDestroy);
    queueDestroyed = 1;
    if (rc != 0) logRunTimeError(rc, method, srvcode::kJobQueueNotDestroyed, name, editionNumber, {jobType});
}

bool ZQabsJob::isProcessJob() const { return GetShortName() == ZQSTRING(jobkind::kPopulateProcessName); }

void ZQabsJob::recordStart() {
    const ZQSTRING type = GetShortName();
    if (isProcessJob()) {
        ZQKernelLogger::JobProcessStart(type, name, editionNumber);
        return;
    }
    // The step's group type and its first process, read under the metadata
    // lock; a step that cannot be read leaves them 0 and "".
    const StepContext context = findStepContext(name);
    stepGroupType = context.stepGroupType;
    processName = context.processName;
    ZQKernelLogger::JobStart(type, name, editionNumber, processName, stepGroupType);
}

void ZQabsJob::recordEnd() {
    const ZQSTRING type = GetShortName();
    if (isProcessJob())
        ZQKernelLogger::JobProcessEnd(type, name, editionNumber);
    else
        ZQKernelLogger::JobEnd(type, name, editionNumber, processName, stepGroupType);
}

ZQRC ZQabsJob::Cancel() {
    ZQRC rc;
    logKernelError(rc, "ZQabsJob::Cancel", srvcode::kCancelNotPossible, name, editionNumber, {GetShortName()});
    return rc;
}

ZQRC ZQabsJob::HandleAbnormalEndOfJob(ZQRC result) {
    KernelTrace trace("ZQabsJob::HandleAbnormalEndOfJob");
    try {
        (void)ZQJobTable::Instance()->RemoveJob(this);
    } catch (...) {
        return result;  // no answer then
    }
    try {
        ZQRC answer = result;
        if (request) (void)request->NfyDone(answer);
    } catch (...) {
        // The requester is not answered; the job still ends.
    }
    return result;
}

ZQRC ZQabsJob::CheckConflict(ZQabsJob&) { return ZQRC(); }

ZQSTRING ZQabsJob::GetShortName() const { return "ZQAbstractJob"; }
