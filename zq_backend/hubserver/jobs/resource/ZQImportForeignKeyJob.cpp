#include "ZQImportForeignKeyJob.h"

#include "ZQImportForeignKeyCommandList.h"
#include "ZQKernelMessage.h"
#include "jobmakers.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

namespace {

constexpr int kKind = 17;
constexpr const char* kValidate = "ZQImportForeignKeyJob::Validate";
constexpr const char* kRun = "ZQImportForeignKeyJob::Run";

const bool registered = registerJobClass<ZQImportForeignKeyJob, IMPORT_FOREIGN_KEYS>();

}  // namespace

ZQImportForeignKeyJob::ZQImportForeignKeyJob(const ZQAddress& address, const ZQSTRING& sourceName, const RWTValSlist<ZQForeignKeyData>& keys, ZQRequest* request)
    : ZQabsResourceJob(address, sourceName, request), keys(keys) {}

ZQImportForeignKeyJob::~ZQImportForeignKeyJob() { KernelTrace trace("ZQImportForeignKeyJob::Destructor"); }

int ZQImportForeignKeyJob::GetJobKind() const { return kKind; }

ZQSTRING ZQImportForeignKeyJob::GetShortName() const { return ZQSTRING(jobShortName(kKind)); }

ZQImportForeignKeyJob& ZQImportForeignKeyJob::operator=(const ZQImportForeignKeyJob& other) {
    AssignmentOperator(other);
    if (&other != this) {
        sourceName = other.sourceName;
        keys = other.keys;
    }
    return *this;
}

ZQRC ZQImportForeignKeyJob::Validate() {
    KernelTrace trace(kValidate);
    ZQRC rc = readSourceByName(kValidate, true);
    if (rc == 0 && keys.isEmpty())
        logKernelError(rc, kValidate, srvcode::kImportListEmpty, ZQSTRING(), 0, {sourceName, GetShortName()});
    return rc;
}

ZQRC ZQImportForeignKeyJob::Run() {
    KernelTrace trace(kRun);
    ZQImportForeignKeyCommandList list(keys);
    const ZQRC rc = runList(list, &source, kRun, sourceName);
    if (ZQKernelMessage* reply = replyMessage()) {
        reply->ForeignKeyList = list.GetForeignKey();
    }
    return fitReply(rc);
}
