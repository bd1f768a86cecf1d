/*
 * Removes one alias view from a step's target: Validate turns away a step in development, and Run
 * passes a command list built from the stored alias name to the base class, which runs it.
 */
#include "ZQRemoveAliasJob.h"

#include "ZQRemoveAliasCommandList.h"
#include "jobmakers.h"
#include "kerneltrace.h"
#include "servercodes.h"

namespace {

constexpr int kKind = 12;

const bool registered = registerJobClass<ZQRemoveAliasJob, DROP_BV_ALIAS>();

}  // namespace

ZQRemoveAliasJob::ZQRemoveAliasJob(const ZQAddress& address, const ZQSTRING& stepName, const ZQSTRING& aliasName,
                             ZQRequest* request)
    : StepListJob(address, stepName, request), aliasName(aliasName) {}

ZQRemoveAliasJob::~ZQRemoveAliasJob() { KernelTrace trace("ZQRemoveAliasJob::Destructor"); }

int ZQRemoveAliasJob::GetJobKind() const { return kKind; }

ZQSTRING ZQRemoveAliasJob::GetShortName() const { return ZQSTRING(jobShortName(kKind)); }

ZQRemoveAliasJob& ZQRemoveAliasJob::operator=(const ZQRemoveAliasJob& other) {
    AssignmentOperator(other);
    // The name is this class's own state beside the job frame, and Run builds its list from it, so
    // a copy without it would work on the wrong alias.
    if (&other != this) aliasName = other.aliasName;
    return *this;
}

ZQRC ZQRemoveAliasJob::Validate() {
    static constexpr const char* kMethod = "ZQRemoveAliasJob::Validate";
    KernelTrace trace(kMethod);
    return refuseInDevelopment(srvcode::kAliasNotRemovedInDevelopment, kMethod);
}

ZQRC ZQRemoveAliasJob::Run() {
    static constexpr const char* kMethod = "ZQRemoveAliasJob::Run";
    KernelTrace trace(kMethod);
    ZQRemoveAliasCommandList list(aliasName);
    return runListOnTarget(list, kMethod);
}
