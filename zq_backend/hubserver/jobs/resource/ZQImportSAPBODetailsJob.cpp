#include "ZQImportSAPBODetailsJob.h"

#include "ZQImportSAPBODetailsCommandList.h"
#include "ZQKernelMessage.h"
#include "jobmakers.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

namespace {

constexpr int kKind = 28;
constexpr const char* kValidate = "ZQImportSAPBODetailsJob::Validate";
constexpr const char* kRun = "ZQImportSAPBODetailsJob::Run";

const bool registered = registerJobClass<ZQImportSAPBODetailsJob, IMPORT_SAP_BODETAILS>();

}  // namespace

ZQImportSAPBODetailsJob::ZQImportSAPBODetailsJob(const ZQAddress& address, const ZQSTRING& sourceName, const RWTValSlist<ZQBOName>& names, ZQRequest* request)
    : ZQabsResourceJob(address, sourceName, request), names(names) {}

ZQImportSAPBODetailsJob::~ZQImportSAPBODetailsJob() { KernelTrace trace("ZQImportSAPBODetailsJob::Destructor"); }

int ZQImportSAPBODetailsJob::GetJobKind() const { return kKind; }

ZQSTRING ZQImportSAPBODetailsJob::GetShortName() const { return ZQSTRING(jobShortName(kKind)); }

ZQImportSAPBODetailsJob& ZQImportSAPBODetailsJob::operator=(const ZQImportSAPBODetailsJob& other) {
    AssignmentOperator(other);
    if (&other != this) {
        sourceName = other.sourceName;
        names = other.names;
    }
    return *this;
}

ZQRC ZQImportSAPBODetailsJob::Validate() {
    KernelTrace trace(kValidate);
    return readSourceByName(kValidate, false);
}

ZQRC ZQImportSAPBODetailsJob::Run() {
    KernelTrace trace(kRun);
    ZQImportSAPBODetailsCommandList list(names);
    const ZQRC rc = runList(list, &source, kRun, sourceName);
    resultList = list.GetSAPBODetailsList();
    if (ZQKernelMessage* reply = replyMessage()) reply->GetBONodeList() = resultList;
    return fitReply(rc);
}
