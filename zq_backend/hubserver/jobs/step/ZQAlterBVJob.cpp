#include "ZQAlterBVJob.h"

#include "AggreFunc.h"
#include "ControlWork.h"
#include "ZQAlterCommandList.h"
#include "ZQAlterCompositeCommandList.h"
#include "ZQAlterFTPCommandList.h"
#include "ZQAlterFlatFileCommandList.h"
#include "ZQAlterUDPCommandList.h"
#include "ZQPromoteBVJob.h"
#include "jobmakers.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

namespace {

constexpr int kKind = 16;

const bool registered = registerJobClass<ZQAlterBVJob, ALTER_BV_TABLE>();

}  // namespace

ZQAlterBVJob::ZQAlterBVJob(const ZQAddress& address, const ZQSTRING& stepName, ZQRequest* request)
    : StepListJob(address, stepName, request) {}

ZQAlterBVJob::~ZQAlterBVJob() { KernelTrace trace("ZQAlterBVJob::Destructor"); }

int ZQAlterBVJob::GetJobKind() const { return kKind; }

ZQSTRING ZQAlterBVJob::GetShortName() const { return ZQSTRING(jobShortName(kKind)); }

ZQAlterBVJob& ZQAlterBVJob::operator=(const ZQAlterBVJob& other) {
    AssignmentOperator(other);
    if (&other != this) sides = other.sides;
    return *this;
}

ZQRC ZQAlterBVJob::Validate() {
    static constexpr const char* kMethod = "ZQAlterBVJob::Validate";
    KernelTrace trace(kMethod);
    return validateStepStatus(*this, step, BusinessView::Test, srvcode::kAlterNotInTest, kMethod);
}

ZQRC ZQAlterBVJob::CheckConflict(ZQabsJob& running) {
    return excludeSameKind(running, "ZQAlterBVJob::CheckConflict");
}

ZQRC ZQAlterBVJob::GatherIRData() {
    KernelTrace trace("ZQAlterBVJob::GatherIRData");
    return gatherStepSides(step, sides, "ZQAlterBVJob::GatherIRData", GetShortName());
}

std::unique_ptr<ZQabsBVCommandList> ZQAlterBVJob::GetCommandListType(ZQRC& rc) {
    static constexpr const char* kMethod = "ZQAlterBVJob::GetCommandListType";
    KernelTrace trace(kMethod);
    rc = ZQRC();
    int programType = ZQPromoteBVJob::kNoProgram;
    if (AggreFunc* program = step.sync_getAggreFunc(rc); rc == 0 && program)
        programType = static_cast<int>(program->sync_getProgType(rc));
    if (rc != 0) {
        // Without the program the list is unknown: the table stays as it is.
        logQMDError(rc, kMethod, srvcode::kProgramNotRead, name, editionNumber, {GetShortName()});
        return nullptr;
    }
    using Choice = ZQPromoteBVJob::ListChoice;
    switch (ZQPromoteBVJob::ChooseList(programType, sides)) {
    case Choice::Replication:
    case Choice::Program: return std::make_unique<ZQAlterUDPCommandList>();
    case Choice::LocalFile: return std::make_unique<ZQAlterFlatFileCommandList>();
    case Choice::FtpFile: return std::make_unique<ZQAlterFTPCommandList>();
    case Choice::SameDatabase: return std::make_unique<ZQAlterCompositeCommandList>();
    case Choice::Other: break;
    }
    return std::make_unique<ZQAlterCommandList>();
}

ZQRC ZQAlterBVJob::Run() {
    static constexpr const char* kMethod = "ZQAlterBVJob::Run";
    KernelTrace trace(kMethod);
    ZQRC rc = GatherIRData();
    if (rc != 0) return rc;
    std::unique_ptr<ZQabsBVCommandList> list = GetCommandListType(rc);
    if (!list) return rc;
    rc = runList(*list, kMethod).rc;
    if (rc != 0) return rc;
    ControlWork work;
    rc = work.start();
    if (rc == 0) {
        step.sync_alterTableSuccessful();
        rc = work.commit();
    }
    if (rc != 0) logQMDError(rc, kMethod, srvcode::kStepNotStored, name, 0, {GetShortName()});
    return rc;
}
