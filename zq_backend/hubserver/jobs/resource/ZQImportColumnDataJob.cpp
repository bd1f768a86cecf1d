#include "ZQImportColumnDataJob.h"

#include "ZQImportColumnDataCommandList.h"
#include "ZQKernelMessage.h"
#include "jobmakers.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

namespace {

constexpr int kKind = 14;
constexpr const char* kValidate = "ZQImportColumnDataJob::Validate";
constexpr const char* kRun = "ZQImportColumnDataJob::Run";

const bool registered = registerJobClass<ZQImportColumnDataJob, IMPORT_COLUMNS>();

}  // namespace

ZQImportColumnDataJob::ZQImportColumnDataJob(const ZQAddress& address, const ZQSTRING& sourceName, const RWTValSlist<ZQTableNameData>& tables, ZQRequest* request)
    : ZQabsResourceJob(address, sourceName, request), tables(tables) {}

ZQImportColumnDataJob::~ZQImportColumnDataJob() { KernelTrace trace("ZQImportColumnDataJob::Destructor"); }

int ZQImportColumnDataJob::GetJobKind() const { return kKind; }

ZQSTRING ZQImportColumnDataJob::GetShortName() const { return ZQSTRING(jobShortName(kKind)); }

ZQImportColumnDataJob& ZQImportColumnDataJob::operator=(const ZQImportColumnDataJob& other) {
    AssignmentOperator(other);
    if (&other != this) {
        sourceName = other.sourceName;
        tables = other.tables;
    }
    return *this;
}

ZQRC ZQImportColumnDataJob::Validate() {
    KernelTrace trace(kValidate);
    ZQRC rc = readSourceByName(kValidate, true);
    if (rc == 0 && tables.isEmpty())
        logKernelError(rc, kValidate, srvcode::kImportListEmpty, ZQSTRING(), 0, {sourceName, GetShortName()});
    return rc;
}

ZQRC ZQImportColumnDataJob::Run() {
    KernelTrace trace(kRun);
    ZQImportColumnDataCommandList list(tables);
    const ZQRC rc = runList(list, &source, kRun, sourceName);
    if (ZQKernelMessage* reply = replyMessage()) {
        reply->DataList = list.GetColumnData();
    }
    return fitReply(rc);
}
