#include "ZQImportTableNameJob.h"

#include "ZQImportTableNameCommandList.h"
#include "ZQKernelMessage.h"
#include "jobmakers.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

namespace {

constexpr int kKind = 13;
constexpr const char* kValidate = "ZQImportTableNameJob::Validate";
constexpr const char* kRun = "ZQImportTableNameJob::Run";

const bool registered = registerJobClass<ZQImportTableNameJob, IMPORT_TABLE_NAMES>();

}  // namespace

ZQImportTableNameJob::ZQImportTableNameJob(const ZQAddress& address, const ZQSTRING& sourceName, const RWTValSlist<ZQTableNameData>& tables, const RWTValSlist<ZQJRTableNameData>& replicationTables, int filterFlag, ZQRequest* request)
    : ZQabsResourceJob(address, sourceName, request), tables(tables), replicationTables(replicationTables), filterFlag(filterFlag) {}

ZQImportTableNameJob::~ZQImportTableNameJob() { KernelTrace trace("ZQImportTableNameJob::Destructor"); }

int ZQImportTableNameJob::GetJobKind() const { return kKind; }

ZQSTRING ZQImportTableNameJob::GetShortName() const { return ZQSTRING(jobShortName(kKind)); }

ZQImportTableNameJob& ZQImportTableNameJob::operator=(const ZQImportTableNameJob& other) {
    AssignmentOperator(other);
    if (&other != this) {
        sourceName = other.sourceName;
        tables = other.tables;
        replicationTables = other.replicationTables;
        filterFlag = other.filterFlag;
    }
    return *this;
}

ZQRC ZQImportTableNameJob::Validate() {
    KernelTrace trace(kValidate);
    return readSourceByName(kValidate, true);
}

ZQRC ZQImportTableNameJob::Run() {
    KernelTrace trace(kRun);
    ZQImportTableNameCommandList list(tables, replicationTables, filterFlag);
    const ZQRC rc = runList(list, &source, kRun, sourceName);
    if (ZQKernelMessage* reply = replyMessage()) {
        reply->TableList = list.GetTableNameList();
        if ((filterFlag & kReplicationSources) != 0) reply->JRTableList = list.GetJRTableNameList();
    }
    return fitReply(rc);
}
