#include "ZQImportYXNDataJob.h"

#include "ZQImportYXNDataCommandList.h"
#include "ZQKernelMessage.h"
#include "jobmakers.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

namespace {

constexpr int kKind = 29;
constexpr const char* kValidate = "ZQImportYXNDataJob::Validate";
constexpr const char* kRun = "ZQImportYXNDataJob::Run";

const bool registered = registerJobClass<ZQImportYXNDataJob, IMPORT_YXN_DATA>();

}  // namespace

ZQImportYXNDataJob::ZQImportYXNDataJob(const ZQAddress& address, const ZQSTRING& sourceName, ZQRequest* request)
    : ZQabsResourceJob(address, sourceName, request) {}

ZQImportYXNDataJob::~ZQImportYXNDataJob() { KernelTrace trace("ZQImportYXNDataJob::Destructor"); }

int ZQImportYXNDataJob::GetJobKind() const { return kKind; }

ZQSTRING ZQImportYXNDataJob::GetShortName() const { return ZQSTRING(jobShortName(kKind)); }

ZQImportYXNDataJob& ZQImportYXNDataJob::operator=(const ZQImportYXNDataJob& other) {
    AssignmentOperator(other);
    if (&other != this) {
        sourceName = other.sourceName;
    }
    return *this;
}

ZQRC ZQImportYXNDataJob::Validate() {
    KernelTrace trace(kValidate);
    return readSourceByName(kValidate, false);
}

ZQRC ZQImportYXNDataJob::Run() {
    KernelTrace trace(kRun);
    ZQImportYXNDataCommandList list;
    const ZQRC rc = runList(list, &source, kRun, sourceName);
    resultList = list.GetYXNDataList();
    list.GetYXNDataList(resultUserId);
    if (ZQKernelMessage* reply = replyMessage()) {
        reply->Userid = resultUserId;
        reply->GetYXNDataList() = resultList;
    }
    return fitReply(rc);
}
