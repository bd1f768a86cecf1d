#include "ZQImportJRTableNamesJob.h"

#include "ZQImportJRTableNamesCommandList.h"
#include "ZQKernelMessage.h"
#include "jobmakers.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

namespace {

constexpr int kKind = 24;
constexpr const char* kValidate = "ZQImportJRTableNamesJob::Validate";
constexpr const char* kRun = "ZQImportJRTableNamesJob::Run";

const bool registered = registerJobClass<ZQImportJRTableNamesJob, IMPORT_JRTABLE_NAMES>();

}  // namespace

ZQImportJRTableNamesJob::ZQImportJRTableNamesJob(const ZQAddress& address, const ZQSTRING& sourceName, const RWTValSlist<ZQJRTableNameData>& replicationTables, int filterFlag, ZQRequest* request)
    : ZQabsResourceJob(address, sourceName, request), replicationTables(replicationTables), filterFlag(filterFlag) {}

ZQImportJRTableNamesJob::~ZQImportJRTableNamesJob() { KernelTrace trace("ZQImportJRTableNamesJob::Destructor"); }

int ZQImportJRTableNamesJob::GetJobKind() const { return kKind; }

ZQSTRING ZQImportJRTableNamesJob::GetShortName() const { return ZQSTRING(jobShortName(kKind)); }

ZQImportJRTableNamesJob& ZQImportJRTableNamesJob::operator=(const ZQImportJRTableNamesJob& other) {
    AssignmentOperator(other);
    if (&other != this) {
        sourceName = other.sourceName;
        replicationTables = other.replicationTables;
        filterFlag = other.filterFlag;
    }
    return *this;
}

ZQRC ZQImportJRTableNamesJob::Validate() {
    KernelTrace trace(kValidate);
    return readSourceByName(kValidate, true);
}

ZQRC ZQImportJRTableNamesJob::Run() {
    KernelTrace trace(kRun);
    ZQImportJRTableNamesCommandList list(replicationTables, filterFlag);
    const ZQRC rc = runList(list, &source, kRun, sourceName);
    if (ZQKernelMessage* reply = replyMessage()) reply->JRTableList = list.GetJRTableNameList();
    return fitReply(rc);
}
