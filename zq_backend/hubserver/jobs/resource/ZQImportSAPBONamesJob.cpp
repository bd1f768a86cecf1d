#include "ZQImportSAPBONamesJob.h"

#include "ZQImportSAPBONamesCommandList.h"
#include "ZQKernelMessage.h"
#include "jobmakers.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

namespace {

constexpr int kKind = 27;
constexpr const char* kValidate = "ZQImportSAPBONamesJob::Validate";
constexpr const char* kRun = "ZQImportSAPBONamesJob::Run";

const bool registered = registerJobClass<ZQImportSAPBONamesJob, IMPORT_SAP_BONAMES>();

}  // namespace

ZQImportSAPBONamesJob::ZQImportSAPBONamesJob(const ZQAddress& address, const ZQSTRING& sourceName, ZQRequest* request)
    : ZQabsResourceJob(address, sourceName, request) {}

ZQImportSAPBONamesJob::~ZQImportSAPBONamesJob() { KernelTrace trace("ZQImportSAPBONamesJob::Destructor"); }

int ZQImportSAPBONamesJob::GetJobKind() const { return kKind; }

ZQSTRING ZQImportSAPBONamesJob::GetShortName() const { return ZQSTRING(jobShortName(kKind)); }

ZQImportSAPBONamesJob& ZQImportSAPBONamesJob::operator=(const ZQImportSAPBONamesJob& other) {
    AssignmentOperator(other);
    if (&other != this) {
        sourceName = other.sourceName;
    }
    return *this;
}

ZQRC ZQImportSAPBONamesJob::Validate() {
    KernelTrace trace(kValidate);
    return readSourceByName(kValidate, false);
}

ZQRC ZQImportSAPBONamesJob::Run() {
    KernelTrace trace(kRun);
    ZQImportSAPBONamesCommandList list;
    const ZQRC rc = runList(list, &source, kRun, sourceName);
    resultList = list.GetSAPBONameList();
    if (ZQKernelMessage* reply = replyMessage()) reply->GetBONameList() = resultList;
    return fitReply(rc);
}
