#include "ZQExecDDLJob.h"

#include "ZQExecDDLCommandList.h"
#include "jobmakers.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

namespace {

constexpr int kKind = 21;
constexpr const char* kValidate = "ZQExecDDLJob::Validate";
constexpr const char* kRun = "ZQExecDDLJob::Run";

const bool registered = registerJobClass<ZQExecDDLJob, SQL_PIPE, false>();

}  // namespace

ZQExecDDLJob::ZQExecDDLJob(const ZQAddress& address, const ZQSTRING& sourceId, const ZQSTRING& ddlText, int commitFlag, ZQRequest* request)
    : ZQabsResourceJob(address, ZQSTRING(), request), sourceId(sourceId), ddlText(ddlText), commitFlag(commitFlag) {}

ZQExecDDLJob::~ZQExecDDLJob() { KernelTrace trace("ZQExecDDLJob::Destructor"); }

int ZQExecDDLJob::GetJobKind() const { return kKind; }

ZQSTRING ZQExecDDLJob::GetShortName() const { return ZQSTRING(jobShortName(kKind)); }

ZQExecDDLJob& ZQExecDDLJob::operator=(const ZQExecDDLJob& other) {
    AssignmentOperator(other);
    if (&other != this) {
        sourceName = other.sourceName;
        sourceId = other.sourceId;
        ddlText = other.ddlText;
        commitFlag = other.commitFlag;
    }
    return *this;
}

ZQRC ZQExecDDLJob::Validate() {
    KernelTrace trace(kValidate);
    return readSourceById(sourceId, kValidate, true);
}

ZQRC ZQExecDDLJob::Run() {
    KernelTrace trace(kRun);
    ZQExecDDLCommandList list(ddlText, commitFlag);
    return runList(list, &source, kRun, sourceName);
}
