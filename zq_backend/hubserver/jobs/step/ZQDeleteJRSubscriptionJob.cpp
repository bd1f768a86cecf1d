#include "ZQDeleteJRSubscriptionJob.h"

#include "AggreFunc.h"
#include "ZQDeleteJRSubscriptionCommandList.h"
#include "jobconflicts.h"
#include "jobmakers.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

namespace {

constexpr int kKind = 34;
constexpr int kPromoteKind = 5;
// The step type of the steps that fill a replication target, and the type of
// the replication program.
constexpr std::uint32_t kReplicationStep = 0x20000;
constexpr int kReplicationProgram = 7;

const bool registered = registerJobClass<ZQDeleteJRSubscriptionJob, DELETE_JR_SUBSCRIPTION>();

}  // namespace

ZQDeleteJRSubscriptionJob::ZQDeleteJRSubscriptionJob(const ZQAddress& address, const ZQSTRING& stepName,
                                                     ZQRequest* request)
    : StepListJob(address, stepName, request) {}

ZQDeleteJRSubscriptionJob::~ZQDeleteJRSubscriptionJob() { KernelTrace trace("ZQDeleteJRSubscriptionJob::Destructor"); }

int ZQDeleteJRSubscriptionJob::GetJobKind() const { return kKind; }

ZQSTRING ZQDeleteJRSubscriptionJob::GetShortName() const { return ZQSTRING(jobShortName(kKind)); }

ZQDeleteJRSubscriptionJob& ZQDeleteJRSubscriptionJob::operator=(const ZQDeleteJRSubscriptionJob& other) {
    AssignmentOperator(other);
    if (&other != this) sides = other.sides;
    return *this;
}

ZQRC ZQDeleteJRSubscriptionJob::Validate() {
    static constexpr const char* kMethod = "ZQDeleteJRSubscriptionJob::Validate";
    KernelTrace trace(kMethod);
    return validateStepStatus(*this, step, BusinessView::Development, srvcode::kPromoteNotInDevelopment, kMethod);
}

ZQRC ZQDeleteJRSubscriptionJob::CheckConflict(ZQabsJob& running) {
    if (running.GetJobKind() == kPromoteKind && running.getName() == name)
        return reportSameJobRunning(*this, "ZQDeleteJRSubscriptionJob::CheckConflict");
    return ZQRC();
}

ZQRC ZQDeleteJRSubscriptionJob::GatherIRData() {
    KernelTrace trace("ZQDeleteJRSubscriptionJob::GatherIRData");
    return gatherStepSides(step, sides, "ZQDeleteJRSubscriptionJob::GatherIRData", GetShortName());
}

std::unique_ptr<ZQabsBVCommandList> ZQDeleteJRSubscriptionJob::GetCommandListType(ZQRC& rc) {
    static constexpr const char* kMethod = "ZQDeleteJRSubscriptionJob::GetCommandListType";
    KernelTrace trace(kMethod);
    rc = ZQRC();
    if (step.getBVType() != kReplicationStep) {
        // Nothing was deleted: the requester hears so rather than success.
        logQMDError(rc, kMethod, srvcode::kNotReplicationStep, name, 0, {GetShortName()});
        return nullptr;
    }
    AggreFunc* program = step.sync_getAggreFunc(rc);
    int programType = 0;
    if (rc == 0 && program) programType = static_cast<int>(program->sync_getProgType(rc));
    if (rc != 0 || !program) {
        logQMDError(rc, kMethod, srvcode::kProgramNotRead, name, 0, {GetShortName()});
        return nullptr;
    }
    if (programType != kReplicationProgram) {
        logQMDError(rc, kMethod, srvcode::kNotReplicationStep, name, 0, {GetShortName()});
        return nullptr;
    }
    return std::make_unique<ZQDeleteJRSubscriptionCommandList>();
}

ZQRC ZQDeleteJRSubscriptionJob::Run() {
    static constexpr const char* kMethod = "ZQDeleteJRSubscriptionJob::Run";
    KernelTrace trace(kMethod);
    ZQRC rc = GatherIRData();
    if (rc != 0) return rc;
    std::unique_ptr<ZQabsBVCommandList> list = GetCommandListType(rc);
    if (!list) return rc;
    const ListRun run = runList(*list, kMethod);
    if (run.built && !run.executed) logKernelContext(run.rc, kMethod, srvcode::kListFailed, name, 0, {GetShortName()});
    return run.rc;
}
