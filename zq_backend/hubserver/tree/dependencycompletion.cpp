// The end of a tree node's run (ZQabsDependencyToBePopulated's completion,
// shared by the composite and the atomic node): the reply is passed down to
// the node of the step, which starts its cascades, records the outcome in
// its edition, releases its children, tells its parents and, inside a
// process run, records the step's end in the process table.
#include <string>

#include "BusinessView.h"
#include "Process.h"
#include "ZQProcessManager.h"
#include "ZQabsDependencyToBePopulated.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"
#include "stepcontext.h"

// The process run that the tree belongs to, read from the process step's
// edition: its name and completion event (none when it has no entry).
struct ZQabsDependencyToBePopulated::ProcessContext {
    bool read = false;
    ZQSTRING processName;
    ZQabsEventSemaphore* event = nullptr;
};

namespace {

// The process step status of the table: the step ended well, or failed.
constexpr int kStepSucceeded = 1;
constexpr int kStepFailed = 2;

// The name of the first process of the step of that name; empty when the
// step or its process cannot be read.
ZQSTRING processOfStep(const ZQSTRING& stepName) {
    ZQSTRING name;
    DIRBase::syncQuiet([&] {
        BusinessView step;
        if (step.retrieve(stepName) != 0) return;
        ZQRC rc;
        const Process* process = step.getProcess(rc);
        if (rc == 0 && process) name = process->getName();
    });
    return name;
}

}  // namespace

ZQRC ZQabsDependencyToBePopulated::handleCompletion(const ZQSTRING& completedStep, ZQRC completion,
                                                    const ZQMessageQ& queue, bool keepFirstFailure) {
    static constexpr const char* kMethod = "ZQabsDependencyToBePopulated::HandleCompletion";
    ProcessContext context;
    if (processStepEdition != 0) {
        ZQBusinessEdition processStep;
        if (processStep.Retrieve(processStepEdition) == 0) {
            context.read = true;
            context.processName = processStep.getProcessName();
            context.event = ZQProcessManager::getInstance()->getEventSemaphore(context.processName);
        }
    }
    if (stepName() != completedStep) {
        ZQRC rc;
        for (std::size_t i = 0; rc == 0 && i < children.size(); ++i)
            rc = children[i]->HandleCompletion(completedStep, completion, queue);
        return rc;
    }
    // A run ends once: the same reply met again along another path of the
    // graph (or a stray one after the end) changes nothing.
    if (state != kNotStarted && state != kPopulating) return ZQRC();

    bool stepAdded = false;
    if (completion != srvcode::kEditionCancelled) startCascades(completion, context, stepAdded);

    int status = ZQBusinessEdition::kSuccessful;
    if (completion != 0) {
        state = kFailed;
        if (!keepFirstFailure || returnCode == 0) returnCode = completion;
        status = completion == srvcode::kEditionCancelled ? ZQBusinessEdition::kCancelled : ZQBusinessEdition::kFailed;
    } else {
        state = kCompleted;
        if (completion.GetWarning()) {
            returnCode = completion;
            status = ZQBusinessEdition::kWarning;
        }
    }
    ZQRC recorded = edition_->CompletePopulation(status);
    if (recorded != 0)
        logQMDError(recorded, kMethod, srvcode::kOverdueNotCompleted, stepName(), editionNumber(),
                    {stepName(), ZQSTRING::number(static_cast<long>(editionNumber())),
                     ZQSTRING::number(static_cast<long>(status))});

    ZQRC rc;
    for (std::size_t i = 0; rc == 0 && i < children.size(); ++i) rc = children[i]->CleanUp(queue, this);
    for (ZQabsDependencyToBePopulated* parent : parents) (void)parent->NfyCompletion(completion, queue, *this);
    // Only the root's run is a step of the process run (a child's step has
    // no entry of its own there), and an attempt that is retried has not
    // ended the step.
    const bool retried = state == kFailed && failureRetried && failureRetried(returnCode);
    if (context.read && isRoot() && !retried) recordInProcess(context, stepAdded, recorded);
    return rc;
}

void ZQabsDependencyToBePopulated::startCascades(const ZQRC& completion, const ProcessContext& context,
                                                 bool& stepAdded) const {
    const int moment = completion == 0 ? kCascadeOnSuccess : kCascadeOnFailure;
    const ZQSTRING stepId = step ? step->getDIRId().toString() : ZQSTRING();
    for (const ZQCascade& entry : cascades) {
        if (entry.cascadeKind != moment) continue;
        // A cascaded step of the same process runs inside this process run;
        // any other (of another process, or of none) runs on its own.
        const bool sameProcess = processStepEdition != 0 && processOfStep(entry.stepName) == context.processName &&
                                 !context.processName.empty();
        if (!sameProcess) {
            (void)entry.Populate(stepId, editionNumber(), 0);
            continue;
        }
        (void)entry.Populate(stepId, editionNumber(), processStepEdition);
        if (context.read) {
            ZQProcessManager::getInstance()->addStep(context.processName, stepName(), entry.stepName, context.event,
                                                     completion);
            stepAdded = true;
        }
    }
}

void ZQabsDependencyToBePopulated::recordInProcess(const ProcessContext& context, bool stepAdded,
                                                   const ZQRC& recorded) {
    toldProcessRun = true;
    const ZQSTRING source = stepNameOfId(parentId);
    // A failed step whose failure cascade goes on inside the process counts
    // as ended well: the process waits for the cascaded step instead.
    const int status = returnCode == 0 || stepAdded ? kStepSucceeded : kStepFailed;
    ZQProcessManager::getInstance()->setStepStatus(context.processName, source, stepName(), status, recorded);
    if (context.event) (void)context.event->SetSignal();
}
