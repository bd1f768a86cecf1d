#include "ZQImportPrimaryKeyJob.h"

#include "ZQImportPrimaryKeyCommandList.h"
#include "ZQKernelMessage.h"
#include "jobmakers.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

namespace {

constexpr int kKind = 18;
constexpr const char* kValidate = "ZQImportPrimaryKeyJob::Validate";
constexpr const char* kRun = "ZQImportPrimaryKeyJob::Run";

const bool registered = registerJobClass<ZQImportPrimaryKeyJob, IMPORT_PRIMARY_KEY>();

}  // namespace

ZQImportPrimaryKeyJob::ZQImportPrimaryKeyJob(const ZQAddress& address, const ZQSTRING& sourceName, const RWTValSlist<ZQPrimaryKeyData>& keys, ZQRequest* request)
    : ZQabsResourceJob(address, sourceName, request), keys(keys) {}

ZQImportPrimaryKeyJob::~ZQImportPrimaryKeyJob() { KernelTrace trace("ZQImportPrimaryKeyJob::Destructor"); }

int ZQImportPrimaryKeyJob::GetJobKind() const { return kKind; }

ZQSTRING ZQImportPrimaryKeyJob::GetShortName() const { return ZQSTRING(jobShortName(kKind)); }

ZQImportPrimaryKeyJob& ZQImportPrimaryKeyJob::operator=(const ZQImportPrimaryKeyJob& other) {
    AssignmentOperator(other);
    if (&other != this) {
        sourceName = other.sourceName;
        keys = other.keys;
    }
    return *this;
}

ZQRC ZQImportPrimaryKeyJob::Validate() {
    KernelTrace trace(kValidate);
    ZQRC rc = readSourceByName(kValidate, true);
    if (rc == 0 && keys.isEmpty())
        logKernelError(rc, kValidate, srvcode::kImportListEmpty, ZQSTRING(), 0, {sourceName, GetShortName()});
    return rc;
}

ZQRC ZQImportPrimaryKeyJob::Run() {
    KernelTrace trace(kRun);
    ZQImportPrimaryKeyCommandList list(keys);
    const ZQRC rc = runList(list, &source, kRun, sourceName);
    if (ZQKernelMessage* reply = replyMessage()) {
        reply->PrimaryKeyList = list.GetPrimaryKey();
    }
    return fitReply(rc);
}
