#include "ZQabsTreeJob.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <string>

#include "DIRId.h"
#include "DependencyTree.h"
#include "RuntimeClock.h"
#include "ZQJobTable.h"
#include "ZQKernelLogger.h"
#include "ZQKernelMessage.h"
#include "ZQProcessManager.h"
#include "ZQabsDependencyToBePopulated.h"
#include "ZQabsThread.h"
#include "commandcodes.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"
#include "stepcontext.h"
#include "zqcodes.h"

namespace {

constexpr const char* kRun = "ZQabsTreeJob::Run";
constexpr const char* kRetry = "ZQabsTreeJob::Retry";
constexpr const char* kProcessTree = "ZQabsTreeJob::ProcessTree";
constexpr const char* kWait = "ZQabsTreeJob::WaitForCompletion";
constexpr const char* kCancel = "ZQabsTreeJob::Cancel";

// The codes after which an attempt may be repeated: starting or reaching an
// agent, the conflict answer, and the currency check's "not yet".
constexpr int kTransientCodes[] = {7169, 7174, 7180, 7190, 7229, srvcode::kWaitsOutConflict};
constexpr int kNotYetCurrentFirst = 7902;
constexpr int kNotYetCurrentLast = 7907;

constexpr std::int64_t kMinuteMillis = 60000;
std::atomic<std::int64_t> retryMinuteMillis{kMinuteMillis};

ZQRC cancelledResult(const char* method) { return makeFailure({.code = srvcode::kEditionCancelled, .method = method}); }

bool isTransient(int code) {
    for (const int c : kTransientCodes)
        if (c == code) return true;
    return code >= kNotYetCurrentFirst && code <= kNotYetCurrentLast;
}

}  // namespace

ZQabsTreeJob::ZQabsTreeJob(const ZQAddress& address, const ZQSTRING& stepName, int editionNumber,
                           std::int32_t rowLimit, const ZQSTRING& parentId, std::int32_t parentEdition,
                           std::int32_t processStepEdition, ZQRequest* request)
    : ZQabsJob(address, stepName, editionNumber, request),
      rowLimit(rowLimit),
      parentId(parentId),
      parentEdition(parentEdition),
      processStepEdition(processStepEdition) {}

ZQabsTreeJob::~ZQabsTreeJob() {
    root = nullptr;
    tree.reset();
}

void ZQabsTreeJob::setRetryMinuteForTests(std::int64_t milliseconds) {
    retryMinuteMillis.store(milliseconds > 0 ? milliseconds : kMinuteMillis);
}

ZQabsTreeJob& ZQabsTreeJob::AssignmentOperator(const ZQabsJob& other) {
    ZQabsJob::AssignmentOperator(other);
    if (const auto* same = dynamic_cast<const ZQabsTreeJob*>(&other); same && same != this) {
        rowLimit = same->rowLimit;
        parentId = same->parentId;
        parentEdition = same->parentEdition;
        processStepEdition = same->processStepEdition;
    }
    return *this;
}

bool ZQabsTreeJob::isRetryable(const ZQRC& code) const {
    // The 16-bit count against the signed limit: a limit of 0 or below
    // allows nothing.
    const int retries = static_cast<std::uint16_t>(edition.getRetries());
    return retries < edition.getNumberOfRetries() && isTransient(code.GetCode());
}

ZQRC ZQabsTreeJob::Run() {
    KernelTrace trace(kRun);
    ZQRC rc;
    if (registerLater) rc = waitOutConflict();
    if (rc == 0) {
        for (;;) {
            rc = ProcessTree();
            if (rc == 0 || !isRetryable(rc)) return rc;
            if (ZQRC retried = Retry(); retried != 0) {
                // An operator's cancel told the process run; a stop of the
                // wait or a failed store of the edition did not.
                if (edition.getStatus() != ZQBusinessEdition::kCancelled) RemoveFromProcessWait();
                return retried;
            }
        }
    }
    if (rc == srvcode::kEditionCancelled) return rc;
    (void)edition.CompletePopulationProcess(ZQBusinessEdition::kFailed);
    if (processStepEdition != 0) RemoveFromProcessWait();
    return rc;
}

ZQRC ZQabsTreeJob::waitOutConflict() {
    // The validation met the conflict and reported it; without a retry left
    // the job ends with it at once, and the conflict is not reported twice.
    const ZQRC conflict = makeFailure({.code = srvcode::kWaitsOutConflict, .method = kRun});
    if (!isRetryable(conflict)) return conflict;
    ZQJobTable* table = ZQJobTable::Instance();
    for (;;) {
        ZQRC rc = table->CheckConflicts(this);
        if (rc == 0) return table->AddJob(this);
        if (!isRetryable(rc)) return rc;
        if (kernelTraceLevel() > 3)
            kernelTraceLine("Temporary job entry added to the job table for cancelling edition #: ", long{editionNumber});
        // Registered for the wait only, so that a cancel request finds it.
        if ((rc = table->AddJob(this)) != 0) return rc;
        const ZQRC retried = Retry();
        if (retried == srvcode::kEditionCancelled) return retried;  // the cancel removed it
        (void)table->RemoveJob(this);
        if (kernelTraceLevel() > 3)
            kernelTraceLine("Temporary job entry removed from the job table for edition #: ", long{editionNumber});
        if (retried != 0) return retried;
    }
}

ZQRC ZQabsTreeJob::Retry() {
    KernelTrace trace(kRetry);
    // After the wait the run reads afresh, and so do the editions it asks for.
    endDispatch();
    RuntimeClock::TimePoint until;
    {
        const std::lock_guard lock(retryMutex);
        // The wait begins now, before the edition shows that it waits, so
        // that whoever sees status 3 sees a wait whose end is set; 64 bits,
        // as a delay above 71582 minutes overflows 32.
        const std::int64_t millis = std::int64_t{edition.getRetryDelay()} * retryMinuteMillis.load();
        until = RuntimeClock::now() + std::chrono::milliseconds(millis);
        if (ZQRC rc = edition.Retry(); rc != 0) return rc;
        waitingToRetry = true;
    }
    // The requester is answered once, with the job's outcome at its end: an
    // answer here would report success for a run that may still fail.
    ZQKernelLogger::TreeRetry(name, editionNumber, edition.getRetries(), edition.getRetryDelay());
    const bool slept = sleepUntil(until);
    const std::lock_guard lock(retryMutex);
    waitingToRetry = false;
    if (edition.getStatus() == ZQBusinessEdition::kCancelled || !slept) {
        // A stop of the thread (the server shuts down) ends the job as a
        // cancel does, the edition left waiting to retry for the restart.
        const ZQRC rc = cancelledResult(kRetry);
        logKernelContext(rc, kRetry, srvcode::kEditionCancelled, name, editionNumber, {GetShortName()});
        return rc;
    }
    return ZQRC();
}

bool ZQabsTreeJob::sleepUntil(std::chrono::system_clock::time_point until) {
    std::mutex mutex;
    std::condition_variable_any never;
    std::unique_lock lock(mutex);
    const std::stop_token stop = ZQabsThread::StopToken();
    (void)RuntimeClock::waitUntil(lock, never, until, [] { return false; }, stop);
    return !stop.stop_requested();
}

ZQRC ZQabsTreeJob::ProcessTree() {
    KernelTrace trace(kProcessTree);
    ZQRC rc = ExplodeDependencyTree();
    if (rc == 0) {
        if (kernelTraceLevel() > 3) kernelTraceLine("Calling isCurrent for: ", root->stepName().toAscii());
        if ((rc = root->isCurrent(name, editionNumber)) != 0) {
            logKernelContext(rc, kProcessTree, srvcode::kTreeNotCurrent, name, editionNumber, {GetShortName()});
        } else if ((rc = root->Populate(queue)) != 0) {
            logKernelContext(rc, kProcessTree, srvcode::kTreeNotStarted, name, editionNumber, {GetShortName()});
        } else if ((rc = WaitForCompletion()) == 0 && step.getStatus() == BusinessView::Production) {
            TrigFunc* program =
                DIRBase::sync({kProcessTree, DIRBase::SyncName::AcquireOnly}, rc, [&] { return step.getTrigFunc(rc); });
            if (rc == 0 && program) (void)RunConditionalCascade(program);
        }
    }
    if (rc != 0) recordFailedAttempt(rc);
    // A root whose own run ended has told the process run, unless the job
    // retries; any other failure that is not retried (the tree not built,
    // not current, not started, or a child failed so that the root never
    // ran) tells it here, or the process run would wait for a step that
    // never ends.
    if (rc != 0 && processStepEdition != 0 && !retriesAfter(rc) && !(root && root->toldProcessRun))
        RemoveFromProcessWait();
    root = nullptr;
    tree.reset();
    return rc;
}

ZQRC ZQabsTreeJob::WaitForCompletion() {
    KernelTrace trace(kWait);
    // The wait may be long: what comes after it reads the database.
    leaveDispatch();
    for (;;) {
        ZQKernelMessage message;
        ZQRC rc = queue.Receive(message, ZQ_INFINITE);
        if (rc != 0) {
            const ZQRC failure = rc;
            logRunTimeError(rc, kWait, srvcode::kTreeReplyNotReceived, name, editionNumber, {GetShortName()});
            // A queue that can no longer receive (stopped, or its thread
            // asked to stop by a shutdown) ends the wait.
            if (failure == zqcode::kQueueNotCreated || ZQabsThread::StopRequested()) return rc;
        } else if (message.GetIsRequest() == 0 &&
                   (message.GetCommand() == POPULATE_BE || message.GetCommand() == REPLACE_BE)) {
            ZQRC completion;
            (void)message.GetRCFromReply(completion);
            root->RecordMoved(message.GetBVName(), message.RowCount, message.ByteCount);
            if ((rc = root->HandleCompletion(message.GetBVName(), completion, queue)) != 0)
                logRunTimeError(rc, kWait, srvcode::kTreeCompletionNotHandled, name, editionNumber, {GetShortName()});
        } else if (message.GetIsRequest() == 0 && message.GetCommand() == PURGE_BE) {
            if ((rc = root->HandlePurgeReply(message.GetBVName())) != 0)
                logRunTimeError(rc, kWait, srvcode::kTreePurgeNotHandled, name, editionNumber, {GetShortName()});
        } else {
            ZQRC unexpected;
            logKernelError(unexpected, kWait, srvcode::kTreeUnexpectedMessage, name, editionNumber,
                           {GetShortName(), ZQSTRING::number(long{message.GetCommand()}),
                            ZQSTRING::number(long{message.GetIsRequest()})});
        }
        if (root->isCompleted() && root->isClean()) return root->returnCode;
    }
}

void ZQabsTreeJob::RemoveFromProcessWait() { tellProcessRun(kProcessStepFailed, ZQRC()); }

ZQRC ZQabsTreeJob::Cancel() {
    KernelTrace trace(kCancel);
    std::unique_lock lock(retryMutex);
    if (!waitingToRetry || edition.getStatus() != ZQBusinessEdition::kRetryPending) {
        lock.unlock();
        if (kernelTraceLevel() > 3)
            kernelTraceLine("==> Job not in retry mode so cannot cancel.  Job Name: ", name.toAscii());
        ZQRC rc;
        logKernelError(rc, kCancel, srvcode::kCancelNotPossible, name, editionNumber, {GetShortName()});
        return rc;
    }
    edition.ChangeStatus(ZQBusinessEdition::kCancelled);
    (void)edition.Update();
    edition.ChangeStatus();
    if (edition.getEditionProcess() != 0) RemoveFromProcessWait();
    lock.unlock();
    return ZQJobTable::Instance()->RemoveJob(this);
}

void ZQabsTreeJob::tellProcessRun(int status, const ZQRC& result) const {
    if (processStepEdition <= 0) return;
    ZQBusinessEdition processStep;
    if (processStep.Retrieve(processStepEdition, ZQBusinessEdition::quietly) != 0) return;
    const ZQSTRING processName = processStep.getProcessName();
    if (kernelTraceLevel() >= 4) {
        kernelTraceLine("Removing this edition from processWait table.  Process Name : ", processName.toAscii());
        kernelTraceLine("                                           Process Edition #: ", long{processStepEdition});
    }
    ZQProcessManager* table = ZQProcessManager::getInstance();
    const std::shared_ptr<ZQabsEventSemaphore> event = table->getEventSemaphore(processName);
    table->setStepStatus(processName, stepNameOfId(parentId), name, status, result);
    if (event) (void)event->SetSignal();
}
