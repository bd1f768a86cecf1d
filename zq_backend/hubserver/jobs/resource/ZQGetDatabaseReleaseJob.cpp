#include "ZQGetDatabaseReleaseJob.h"

#include "ZQGetDatabaseReleaseCommandList.h"
#include "ZQKernelMessage.h"
#include "jobmakers.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

namespace {

constexpr int kKind = 20;
constexpr const char* kValidate = "ZQGetDatabaseReleaseJob::Validate";
constexpr const char* kRun = "ZQGetDatabaseReleaseJob::Run";

const bool registered = registerJobClass<ZQGetDatabaseReleaseJob, GET_DB_INFO>();

}  // namespace

ZQGetDatabaseReleaseJob::ZQGetDatabaseReleaseJob(const ZQAddress& address, const ZQSTRING& sourceName, ZQRequest* request)
    : ZQabsResourceJob(address, sourceName, request) {}

ZQGetDatabaseReleaseJob::~ZQGetDatabaseReleaseJob() { KernelTrace trace("ZQGetDatabaseReleaseJob::Destructor"); }

int ZQGetDatabaseReleaseJob::GetJobKind() const { return kKind; }

ZQSTRING ZQGetDatabaseReleaseJob::GetShortName() const { return ZQSTRING(jobShortName(kKind)); }

ZQGetDatabaseReleaseJob& ZQGetDatabaseReleaseJob::operator=(const ZQGetDatabaseReleaseJob& other) {
    AssignmentOperator(other);
    if (&other != this) {
        sourceName = other.sourceName;
    }
    return *this;
}

ZQRC ZQGetDatabaseReleaseJob::Validate() {
    KernelTrace trace(kValidate);
    return readSourceByName(kValidate, true);
}

ZQRC ZQGetDatabaseReleaseJob::Run() {
    KernelTrace trace(kRun);
    ZQGetDatabaseReleaseCommandList list;
    const ZQRC rc = runList(list, &source, kRun, sourceName);
    if (ZQKernelMessage* reply = replyMessage()) {
        reply->DatabaseRelease = list.GetDatabaseRelease();
        reply->DefaultDelimiter = list.GetDefaultDelimiter();
    }
    return fitReply(rc);
}
