#include "ZQProcessStep.h"

#include "kerneltrace.h"

ZQProcessStep::ZQProcessStep(const ZQSTRING& processName, const ZQSTRING& sourceStepName,
                             const ZQSTRING& targetStepName, ZQabsEventSemaphore* eventSemaphore)
    : processName(processName),
      sourceStepName(sourceStepName),
      targetStepName(targetStepName),
      eventSemaphore(eventSemaphore) {
    KernelTrace trace("ZQProcessStep::Constructor");
}

ZQProcessStep::ZQProcessStep(const ZQProcessStep& other)
    : processName(other.processName),
      sourceStepName(other.sourceStepName),
      targetStepName(other.targetStepName),
      eventSemaphore(other.eventSemaphore),
      runStatus(other.runStatus) {
    KernelTrace trace("ZQProcessStep::CopyConstructor");
}

ZQProcessStep::~ZQProcessStep() { KernelTrace trace("ZQProcessStep::Destructor"); }
