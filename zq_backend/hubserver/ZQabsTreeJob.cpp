#include "ZQabsTreeJob.h"

#include <string>

#include "ZQProcessManager.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"
#include "stepcontext.h"

ZQabsTreeJob::ZQabsTreeJob(const ZQAddress& address, const ZQSTRING& stepName, int editionNumber,
                           std::int32_t rowLimit, const ZQSTRING& parentId, std::int32_t parentEdition,
                           std::int32_t processStepEdition, ZQRequest* request)
    : ZQabsJob(address, stepName, editionNumber, request),
      rowLimit(rowLimit),
      parentId(parentId),
      parentEdition(parentEdition),
      processStepEdition(processStepEdition) {}

ZQabsTreeJob::~ZQabsTreeJob() = default;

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

ZQRC ZQabsTreeJob::Cancel() { return ZQabsJob::Cancel(); }

ZQRC ZQabsTreeJob::Run() { return ProcessTree(); }

ZQRC ZQabsTreeJob::ProcessTree() {
    ZQRC rc;
    logKernelError(rc, "ZQabsTreeJob::ProcessTree", srvcode::kTreeNotRun, name, editionNumber, {GetShortName()});
    return rc;
}

void ZQabsTreeJob::tellProcessRun(int status, const ZQRC& result) const {
    if (processStepEdition <= 0) return;
    ZQBusinessEdition processStep;
    if (processStep.Retrieve(processStepEdition, ZQBusinessEdition::quietly) != 0) return;
    const ZQSTRING processName = processStep.getProcessName();
    ZQProcessManager* table = ZQProcessManager::getInstance();
    ZQabsEventSemaphore* event = table->getEventSemaphore(processName);
    if (!event) return;
    if (kernelTraceLevel() >= 4) {
        kernelTraceLine("Removing this edition from processWait table.  Process Name : ", processName.toAscii());
        kernelTraceLine("                                           Process Edition #: ", long{processStepEdition});
    }
    table->setStepStatus(processName, stepNameOfId(parentId), name, status, result);
    (void)event->SetSignal();
}
