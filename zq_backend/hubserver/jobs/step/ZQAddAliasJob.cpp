#include "ZQAddAliasJob.h"

#include "ZQAddAliasCommandList.h"
#include "jobmakers.h"
#include "kerneltrace.h"
#include "servercodes.h"

namespace {

constexpr int kKind = 11;

const bool registered = registerJobClass<ZQAddAliasJob, CREATE_BV_ALIAS>();

}  // namespace

ZQAddAliasJob::ZQAddAliasJob(const ZQAddress& address, const ZQSTRING& stepName, const ZQSTRING& aliasName,
                             ZQRequest* request)
    : StepListJob(address, stepName, request), aliasName(aliasName) {}

ZQAddAliasJob::~ZQAddAliasJob() { KernelTrace trace("ZQAddAliasJob::Destructor"); }

int ZQAddAliasJob::GetJobKind() const { return kKind; }

ZQSTRING ZQAddAliasJob::GetShortName() const { return ZQSTRING(jobShortName(kKind)); }

ZQAddAliasJob& ZQAddAliasJob::operator=(const ZQAddAliasJob& other) {
    AssignmentOperator(other);
    if (&other != this) aliasName = other.aliasName;
    return *this;
}

ZQRC ZQAddAliasJob::Validate() {
    static constexpr const char* kMethod = "ZQAddAliasJob::Validate";
    KernelTrace trace(kMethod);
    return refuseInDevelopment(srvcode::kAliasNotAddedInDevelopment, kMethod);
}

ZQRC ZQAddAliasJob::Run() {
    static constexpr const char* kMethod = "ZQAddAliasJob::Run";
    KernelTrace trace(kMethod);
    ZQAddAliasCommandList list(aliasName);
    return runListOnTarget(list, kMethod);
}
