#include "ZQGrantJob.h"

#include "ZQGrantCommandList.h"
#include "jobmakers.h"
#include "jobstepstate.h"
#include "kerneltrace.h"
#include "servercodes.h"

namespace {

constexpr int kKind = 10;

const bool registered = registerJobClass<ZQGrantJob, REISSUE_BV_GRANTS>();

}  // namespace

ZQGrantJob::ZQGrantJob(const ZQAddress& address, const ZQSTRING& stepName, ZQRequest* request)
    : StepListJob(address, stepName, request) {}

ZQGrantJob::~ZQGrantJob() { KernelTrace trace("ZQGrantJob::Destructor"); }

int ZQGrantJob::GetJobKind() const { return kKind; }

ZQSTRING ZQGrantJob::GetShortName() const { return ZQSTRING(jobShortName(kKind)); }

ZQGrantJob& ZQGrantJob::operator=(const ZQGrantJob& other) {
    AssignmentOperator(other);
    return *this;
}

ZQRC ZQGrantJob::Validate() {
    static constexpr const char* kMethod = "ZQGrantJob::Validate";
    KernelTrace trace(kMethod);
    return validateStepStatus(*this, step, BusinessView::Test, srvcode::kGrantNotInTest, kMethod);
}

ZQRC ZQGrantJob::CheckConflict(ZQabsJob& running) {
    return excludeEveryJobOfTheStep(running, "ZQGrantJob::CheckConflict");
}

ZQRC ZQGrantJob::Run() {
    static constexpr const char* kMethod = "ZQGrantJob::Run";
    KernelTrace trace(kMethod);
    ZQGrantCommandList list;
    return runListOnTarget(list, kMethod);
}
