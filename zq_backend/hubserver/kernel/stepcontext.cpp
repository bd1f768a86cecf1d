#include "stepcontext.h"

#include <exception>
#include <string>

#include "BusinessView.h"
#include "Process.h"
#include "kerneltrace.h"
#include "trace.h"

namespace {

// Stamped with the stamp as the last writer left it, the text right after the
// thread id: the form this line has always had in the server's log.
void traceStepName(const ZQSTRING& stepName) {
    try {
        std::string line(kKernelTs);
        line += getTraceTS().toString().toAscii();
        line += ": tid=" + std::to_string(currentThreadId());
        line += "Step name for retrieve: ";
        line += stepName.toAscii();
        traceWrite(line);
    } catch (const std::exception&) {
        // A trace line that cannot be made does not stop the report.
    }
}

}  // namespace

StepContext findStepContext(const ZQSTRING& stepName) {
    StepContext context;
    if (stepName.empty()) return context;
    if (kernelTraceLevel() > 3) traceStepName(stepName);
    BusinessView step;
    // The step and its process read under one hold of the metadata lock.
    DIRBase::syncQuiet([&] {
        if (step.retrieve(stepName) != 0) return;
        context.stepGroupType = step.getStepType();
        ZQRC rc;
        const Process* process = step.getProcess(rc);
        if (rc == 0 && process) context.processName = process->getName();
    });
    return context;
}

ZQSTRING stepNameOfId(const ZQSTRING& id) {
    if (id.empty()) return {};
    BusinessView step;
    DIRId dirId(id);
    return step.sync_retrieveId(dirId) == 0 ? step.getName() : ZQSTRING();
}
