#include "ZQInstallTransformerJob.h"

#include <string>

#include "ZQInstallTransformerCommandList.h"
#include "jobmakers.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

namespace {

constexpr int kKind = 26;
constexpr const char* kValidate = "ZQInstallTransformerJob::Validate";
constexpr const char* kRun = "ZQInstallTransformerJob::Run";

const bool registered = registerJobClass<ZQInstallTransformerJob, INSTALL_TRANSFORMER>();

}  // namespace

ZQInstallTransformerJob::ZQInstallTransformerJob(const ZQAddress& address, const ZQSTRING& sourceName, int createType, ZQRequest* request)
    : ZQabsResourceJob(address, sourceName, request), createType(createType) {}

ZQInstallTransformerJob::~ZQInstallTransformerJob() { KernelTrace trace("ZQInstallTransformerJob::Destructor"); }

int ZQInstallTransformerJob::GetJobKind() const { return kKind; }

ZQSTRING ZQInstallTransformerJob::GetShortName() const { return ZQSTRING(jobShortName(kKind)); }

ZQInstallTransformerJob& ZQInstallTransformerJob::operator=(const ZQInstallTransformerJob& other) {
    AssignmentOperator(other);
    if (&other != this) {
        sourceName = other.sourceName;
        createType = other.createType;
    }
    return *this;
}

ZQRC ZQInstallTransformerJob::Validate() {
    KernelTrace trace(kValidate);
    ZQRC rc = readSourceByName(kValidate, true);
    if (rc != 0 && rc.GetCode() != srvcode::kResourceRefused) return rc;
    if (createType < 1 || createType > 3)
        logKernelError(rc, kValidate, srvcode::kTransformerTypeRefused, ZQSTRING(), 0,
                       {sourceName, ZQSTRING(std::to_string(createType))});
    return rc;
}

ZQRC ZQInstallTransformerJob::Run() {
    KernelTrace trace(kRun);
    ZQInstallTransformerCommandList list(createType);
    return runList(list, &source, kRun, sourceName);
}
