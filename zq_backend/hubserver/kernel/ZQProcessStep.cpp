/*
 * Builds, copies and destroys table entries, tracing each; copies share the event semaphore rather
 * than duplicate it.
 */
#include "ZQProcessStep.h"

#include <utility>

#include "kerneltrace.h"

ZQProcessStep::ZQProcessStep(const ZQSTRING& processName, const ZQSTRING& sourceStepName,
                             const ZQSTRING& targetStepName, std::shared_ptr<ZQabsEventSemaphore> eventSemaphore)
    : processName(processName),
      sourceStepName(sourceStepName),
      targetStepName(targetStepName),
      eventSemaphore(std::move(eventSemaphore)) {
    KernelTrace trace("ZQProcessStep::Constructor");
}

// Written out for its trace line, so a new field must be added to this list by hand, whereas the
// defaulted assignment picks it up itself.
ZQProcessStep::ZQProcessStep(const ZQProcessStep& other)
    : processName(other.processName),
      sourceStepName(other.sourceStepName),
      targetStepName(other.targetStepName),
      eventSemaphore(other.eventSemaphore),
      runStatus(other.runStatus) {
    KernelTrace trace("ZQProcessStep::CopyConstructor");
}

ZQProcessStep::~ZQProcessStep() { KernelTrace trace("ZQProcessStep::Destructor"); }
