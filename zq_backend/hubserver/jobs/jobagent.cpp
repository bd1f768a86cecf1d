// The job's agent: taken from the server's agent pool (ZQDispatcher) on the
// job's queue, and given back to it.
#include "AgentSite.h"
#include "ZQDBAgent.h"
#include "ZQDispatcher.h"
#include "ZQabsJob.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

namespace {

// The step's values that the agent is started with.
struct AgentStartValues {
    int kernelStepType = 0;
    int dataNotPresent = 0;
    int sqlWarning = 0;
    int traceLevel = -1;  // -1: the agent's configured level
};

constexpr int kTraceEnabled = 1;

AgentStartValues startValuesOf(BusinessView& step) {
    AgentStartValues values;
    DIRBase::syncQuiet([&] {
        values.kernelStepType = static_cast<int>(step.getBVTypeKernel());
        values.dataNotPresent = step.getDataNotPresentBehavior();
        values.sqlWarning = step.getSQLWarningBehavior();
        if (step.getEnableTrace() == kTraceEnabled) values.traceLevel = step.getTraceLevel();
    });
    return values;
}

}  // namespace

ZQRC ZQabsJob::GetAgentForJob(AgentSite* site) {
    static constexpr const char* kMethod = "ZQabsJob::GetAgentForJob";
    KernelTrace trace(kMethod);
    ZQRC rc;
    if (!site) {
        logKernelError(rc, kMethod, srvcode::kNoAgentSite, name, editionNumber, {GetShortName()});
        return rc;
    }
    const AgentStartValues values = startValuesOf(step);
    agent = ZQDispatcher::Instance()->GetAgent(queue, *site, values.kernelStepType, rc, values.dataNotPresent,
                                               values.sqlWarning, values.traceLevel);
    if (rc != 0) {
        logKernelContext(rc, kMethod, srvcode::kAgentNotObtained, name, editionNumber, {GetShortName()});
    } else if (agent) {
        std::lock_guard lock(agentAddressMutex);
        agentAddressCopy = agent->GetAgentAddress();
    }
    return rc;
}

std::optional<ZQAddress> ZQabsJob::GetAgentAddress() const {
    std::lock_guard lock(agentAddressMutex);
    return agentAddressCopy;
}

ZQRC ZQabsJob::ReleaseAgentForJob() {
    static constexpr const char* kMethod = "ZQabsJob::ReleaseAgentForJob";
    KernelTrace trace(kMethod);
    // A job that never got an agent has none to give back.
    if (!agent) return ZQRC();
    {
        std::lock_guard lock(agentAddressMutex);
        agentAddressCopy.reset();
    }
    const ZQRC rc = ZQDispatcher::Instance()->ReleaseAgent(queue, agent);
    agent = nullptr;
    if (rc != 0) logKernelContext(rc, kMethod, srvcode::kAgentNotReleased, ZQSTRING(), 0);
    return rc;
}
