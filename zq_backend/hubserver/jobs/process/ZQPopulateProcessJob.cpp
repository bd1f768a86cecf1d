#include "ZQPopulateProcessJob.h"

#include <string>

#include "ControlWork.h"
#include "ZQJobTable.h"
#include "ZQKernel.h"
#include "ZQKernelMessage.h"
#include "ZQProcessManager.h"
#include "ZQabsFactory.h"
#include "commandcodes.h"
#include "jobmakers.h"
#include "kernelproof.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "processreads.h"
#include "qmdfailure.h"
#include "servercodes.h"

namespace {

constexpr const char* kConstructor = "ZQPopulateProcessJob::Constructor";
constexpr const char* kDestructor = "ZQPopulateProcessJob::Destructor";
constexpr const char* kValidate = "ZQPopulateProcessJob::Validate";
constexpr const char* kCheckConflict = "ZQPopulateProcessJob::CheckConflict";
constexpr const char* kRun = "ZQPopulateProcessJob::Run";
constexpr const char* kWait = "ZQPopulateProcessJob::ProcessPopulateProcess";
constexpr const char* kRootStep = "ZQPopulateProcessJob::PopulateRootStep";
constexpr int kKind = jobkind::kPopulateProcess;
// The process states of the process table that end the wait.
constexpr int kAllSucceeded = 3;
constexpr int kSomeFailed = 4;
// Token 1 of 7070: the status the failed process edition ends with.
const ZQSTRING kFailedStatusToken(u"5");

[[maybe_unused]] const bool registered = registerJobClass<ZQPopulateProcessJob, POPULATE_PROCESS>();

}  // namespace

ZQPopulateProcessJob::ZQPopulateProcessJob(const ZQAddress& address, const ZQSTRING& processName, int editionNumber,
                                           std::int32_t, const ZQSTRING&, std::int32_t, ZQRequest* request)
    : ZQabsJob(address, processName, editionNumber, request),
      completionEvent(ZQabsFactory::Instance()->CreateEventSemaphore(processName)),
      jobLock(ZQabsFactory::Instance()->CreateMutexSemaphore(ZQSTRING())),
      processKey(processName) {
    // A new named event is clear; one that another job of the process still
    // holds keeps its state (that job's wait must not lose a step's end).
    KernelTrace trace(kConstructor);
}

ZQPopulateProcessJob::~ZQPopulateProcessJob() { KernelTrace trace(kDestructor); }

int ZQPopulateProcessJob::GetJobKind() const { return kKind; }

ZQSTRING ZQPopulateProcessJob::GetShortName() const { return jobShortName(kKind); }

ZQRC ZQPopulateProcessJob::Validate() {
    KernelTrace trace(kValidate);
    process = std::make_unique<Process>();
    ZQRC rc = processreads::retrieve(*process, processKey);
    if (rc != 0) {
        logQMDError(rc, kValidate, srvcode::kProcessNotRead, processKey, editionNumber, {GetShortName()});
        return rc;
    }
    if (process->getScheduleActivated() == 0) {
        logKernelError(rc, kValidate, srvcode::kProcessNotActivated, name, 0, {GetShortName()});
        return rc;
    }
    if (editionNumber == 0) {
        edition.setBVType(ZQBusinessEdition::kProcessBVType);
        edition.setStepGroupType(ZQBusinessEdition::kProcessStepGroupType);
        edition.setProcessName(processKey);
        edition.setEditionProcess(0);
        if ((rc = edition.Create()) != 0) {
            logQMDError(rc, kValidate, srvcode::kJobEditionNotStored, name, 0, {GetShortName()});
            return rc;
        }
        editionNumber = edition.getEditionNumber();
    } else if ((rc = edition.Retrieve(editionNumber, ZQBusinessEdition::quietly)) != 0) {
        logQMDError(rc, kValidate, srvcode::kEditionNotRead, name, editionNumber, {GetShortName()});
        return rc;
    }
    if ((rc = ZQBusinessEdition::isProcessConflict(process.get())) != 0) return refuse(rc);
    if ((rc = ZQJobTable::Instance()->CheckConflicts(this)) != 0) return refuse(rc);
    return rc;
}

ZQRC ZQPopulateProcessJob::refuse(const ZQRC& conflict) {
    (void)edition.CompletePopulationProcess(ZQBusinessEdition::kFailed);
    return conflict;
}

ZQRC ZQPopulateProcessJob::CheckConflict(ZQabsJob& running) {
    ZQRC rc;
    // Registered, its edition perhaps not yet in progress: the edition check
    // alone would let this run start beside it.
    if (running.GetJobKind() == kKind && running.getName() == processKey)
        logKernelError(rc, kCheckConflict, srvcode::kEditionPopulating, processKey, running.getEditionNumber(),
                       {GetShortName()});
    return rc;
}

ZQRC ZQPopulateProcessJob::Run() {
    KernelTrace trace(kRun);
    ZQProcessManager* table = ZQProcessManager::getInstance();
    table->printProcessTable();
    (void)ExploreCascadeTree();  // it reports its own failures; the entries read are used
    EditionList replaced;
    ZQRC rc = GetEditionsToBeDeleted(replaced, kStepTypeProcess);
    if (rc == 0) rc = edition.Retrieve(editionNumber);
    if (rc != 0) {
        table->printProcessTable();
        return rc;
    }
    (void)edition.StartPopulationProcess();
    if (kernelTraceLevel() > 3)
        kernelTraceLine(processKey.toAscii() + "... ZQPopulateProcessJob::Run, process run starts, edition ",
                        long{editionNumber});

    std::vector<std::pair<ZQSTRING, int>> roots;
    // A failure after the first root step ends the list without a report:
    // the steps read still run.
    const ZQRC listed = processreads::rootSteps(*process, roots);
    if (roots.empty() && listed == qmd::kNotFound) {
        (void)HandleCompletion(edition, rc);
    } else if (roots.empty()) {
        rc = listed;
        logQMDError(rc, kRun, srvcode::kRootStepsNotListed, name, editionNumber, {GetShortName()});
        (void)HandleCompletion(edition, rc);
    } else {
        ZQRC sendFailure;
        if (startRootSteps(roots, sendFailure) > 0) {
            rc = ProcessPopulateProcess(edition);
        } else {
            // Nothing will ever set the event: the run ends now, failed when a
            // root step's request could not be sent.
            (void)HandleCompletion(edition, sendFailure);
            rc = sendFailure;
        }
        if (rc != 0 && rc != srvcode::kEditionCancelled)
            logRunTimeError(rc, kRun, srvcode::kProcessRunFailed, processKey, editionNumber, {kFailedStatusToken});
    }
    (void)CleanUpEditionTable(rc, kStepTypeProcess, replaced);
    table->printProcessTable();
    return rc;
}

int ZQPopulateProcessJob::startRootSteps(const std::vector<std::pair<ZQSTRING, int>>& roots, ZQRC& sendFailure) {
    ZQProcessManager* table = ZQProcessManager::getInstance();
    int entered = 0;
    for (const auto& [stepName, status] : roots) {
        if (status != BusinessView::Production) continue;
        // Entered before the request goes: the step job records its end
        // against this entry, on a thread of its own, at any time after.
        table->addStep(processKey, ZQSTRING(), stepName, completionEvent.get());
        if (ZQRC sent = PopulateRootStep(stepName); sent != 0) {
            table->deleteStep(processKey, ZQSTRING(), stepName);
            sendFailure = sent;
            continue;
        }
        ++entered;
    }
    return entered;
}

bool ZQPopulateProcessJob::serverEnding() {
    return ZQKernel::Instance()->GetRunState() == ZQKernel::kShuttingDown;
}

ZQRC ZQPopulateProcessJob::ProcessPopulateProcess(ZQBusinessEdition edition) {
    KernelTrace trace(kWait);
    ZQProcessManager* table = ZQProcessManager::getInstance();
    ZQRC lockResult;
    ZQRC processResult;
    for (bool running = true; running;) {
        if ((lockResult = jobLock->Acquire()) != 0) {
            logRunTimeError(lockResult, kWait, srvcode::kMutexNotTaken, ZQSTRING(), 0);
            break;
        }
        // Cleared before the state is read: a step end recorded after the
        // read sets the event again, so the wait below passes at once.
        (void)completionEvent->ResetSignal();
        const int state = table->getProcessStatus(processKey);
        if (state == kAllSucceeded || state == kSomeFailed) {
            running = false;
            if (state == kSomeFailed) processResult = ZQRC(srvcode::kProcessRunFailed, 0, ZQRC::WhsSrv);
        } else if (serverEnding()) {
            // The shutdown sets the event after the run state (see
            // ZQProcessManager::wakeAll): this read cannot miss it.
            running = false;
            processResult = ZQRC(srvcode::kEditionCancelled, 0, ZQRC::WhsSrv);
        }
        if ((lockResult = jobLock->Release()) != 0) {
            logRunTimeError(lockResult, kWait, srvcode::kMutexNotGivenBack, ZQSTRING(), 0);
            break;
        }
        if (running) (void)completionEvent->Wait(ZQ_INFINITE);
    }
    (void)HandleCompletion(edition, processResult);
    return lockResult != 0 ? lockResult : processResult;
}

ZQRC ZQPopulateProcessJob::PopulateRootStep(const ZQSTRING& stepName) {
    KernelTrace trace(kRootStep);
    if (kernelTraceLevel() > 3) kernelTraceLine("ZQPopulateProcessJob::PopulateRootStep: root step ", stepName.toAscii());
    return sendStepRequest(kRootStep, stepName, editionNumber);
}

ZQRC ZQPopulateProcessJob::sendStepRequest(const char* method, const ZQSTRING& stepName, int processStepEdition) {
    ZQKernelMessage request;
    ZQRC rc = addressToKernel(request, 0, 0);
    if (rc != 0) {
        logRunTimeError(rc, method, srvcode::kPopulateNotAddressed, processKey, editionNumber);
        return rc;
    }
    request.SetBVName(stepName);
    request.SetBENumber(0);
    request.SetCommand(POPULATE_BV);
    request.ParentID = ZQSTRING();
    request.ParentBVEdition = editionNumber;
    request.ProcessStepEdition = processStepEdition;
    if ((rc = request.Send()) != 0) logRunTimeError(rc, method, srvcode::kPopulateNotSent, processKey, editionNumber);
    return rc;
}
