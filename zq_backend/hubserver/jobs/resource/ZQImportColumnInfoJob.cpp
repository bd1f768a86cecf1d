#include "ZQImportColumnInfoJob.h"

#include "ZQImportColumnInfoCommandList.h"
#include "ZQKernelMessage.h"
#include "jobmakers.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

namespace {

constexpr int kKind = 14;
constexpr const char* kValidate = "ZQImportColumnInfoJob::Validate";
constexpr const char* kRun = "ZQImportColumnInfoJob::Run";

const bool registered = registerJobClass<ZQImportColumnInfoJob, IMPORT_COLUMN_INFO>();

}  // namespace

ZQImportColumnInfoJob::ZQImportColumnInfoJob(const ZQAddress& address, const ZQSTRING& sourceName, const RWTValSlist<ZQTableNameData>& tables, int filterFlag, ZQRequest* request)
    : ZQabsResourceJob(address, sourceName, request), tables(tables), filterFlag(filterFlag) {}

ZQImportColumnInfoJob::~ZQImportColumnInfoJob() { KernelTrace trace("ZQImportColumnInfoJob::Destructor"); }

int ZQImportColumnInfoJob::GetJobKind() const { return kKind; }

ZQSTRING ZQImportColumnInfoJob::GetShortName() const { return ZQSTRING(jobShortName(kKind)); }

ZQImportColumnInfoJob& ZQImportColumnInfoJob::operator=(const ZQImportColumnInfoJob& other) {
    AssignmentOperator(other);
    if (&other != this) {
        sourceName = other.sourceName;
        tables = other.tables;
        filterFlag = other.filterFlag;
    }
    return *this;
}

ZQRC ZQImportColumnInfoJob::Validate() {
    KernelTrace trace(kValidate);
    ZQRC rc = readSourceByName(kValidate, true);
    if (rc == 0 && tables.isEmpty())
        logKernelError(rc, kValidate, srvcode::kImportListEmpty, ZQSTRING(), 0, {sourceName, GetShortName()});
    return rc;
}

ZQRC ZQImportColumnInfoJob::Run() {
    KernelTrace trace(kRun);
    ZQImportColumnInfoCommandList list(tables, filterFlag);
    const ZQRC rc = runList(list, &source, kRun, sourceName);
    if (ZQKernelMessage* reply = replyMessage()) {
        reply->DataList = list.GetColumnData();
        reply->PrimaryKeyList = list.GetPrimaryKeyData();
        reply->ForeignKeyList = list.GetForeignKeyData();
    }
    return fitReply(rc);
}
