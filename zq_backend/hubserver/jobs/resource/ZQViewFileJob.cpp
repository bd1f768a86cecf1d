#include "ZQViewFileJob.h"

#include <algorithm>
#include <string>

#include "DIRId.h"
#include "ZQKernelMessage.h"
#include "ZQViewFileFlatFileCommandList.h"
#include "ZQViewFileFlatFileFTPCommandList.h"
#include "jobmakers.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

namespace {

constexpr int kKind = 22;
constexpr const char* kValidate = "ZQViewFileJob::Validate";
constexpr const char* kRun = "ZQViewFileJob::Run";

const bool registered = registerJobClass<ZQViewFileJob, VIEW_FILE>();

}  // namespace

ZQViewFileJob::ZQViewFileJob(const ZQAddress& address, const ZQSTRING& dataResourceId, int rowsRequested,
                             ZQRequest* request)
    : ZQabsResourceJob(address, ZQSTRING(), request),
      dataResourceId(dataResourceId),
      table(std::make_unique<DataResource>()),
      rowsRequested(std::max(rowsRequested, 0)) {}

ZQViewFileJob::~ZQViewFileJob() { KernelTrace trace("ZQViewFileJob::Destructor"); }

int ZQViewFileJob::GetJobKind() const { return kKind; }

ZQSTRING ZQViewFileJob::GetShortName() const { return ZQSTRING(jobShortName(kKind)); }

ZQViewFileJob& ZQViewFileJob::operator=(const ZQViewFileJob& other) {
    AssignmentOperator(other);
    if (&other == this) return *this;
    dataResourceId = other.dataResourceId;
    rowsRequested = other.rowsRequested;
    copyEdition.reset();
    table = std::make_unique<DataResource>();
    fileSource = nullptr;
    DIRId id(dataResourceId);
    (void)table->sync_retrieveId(id);
    return *this;
}

ZQRC ZQViewFileJob::Validate() {
    KernelTrace trace(kValidate);
    ZQRC rc;
    if (dataResourceId.empty()) {
        logQMDError(rc, kValidate, srvcode::kNoResourceNamed, ZQSTRING(), 0, {sourceName, GetShortName()});
        return rc;
    }
    DIRId id(dataResourceId);
    rc = table->sync_retrieveId(id);
    if (rc != 0) {
        logQMDError(rc, kValidate, srvcode::kFirstSourceTableNotRead, ZQSTRING(), 0, {sourceName, GetShortName()});
        return rc;
    }
    fileSource = table->sync_getInformationResource(rc);
    if (rc != 0 || !fileSource) {
        logQMDError(rc, kValidate, srvcode::kSourceNotRead, ZQSTRING(), 0, {sourceName, GetShortName()});
        return rc;
    }
    DIRBase::syncQuiet([&] {
        sourceName = fileSource->getName();
        fileName = table->getName();
        firstLineNames = table->getFirstLineNames();
    });
    if (fileSource->getDbType() != IR_DBTYPE_FLATFILE) {
        logKernelError(rc, kValidate, srvcode::kResourceRefused, ZQSTRING(), 0, {sourceName, GetShortName()});
        return rc;
    }
    if (fileSource->getSubdbType() == IR_SDBTYPE_FFREMOTE && !copyEdition) rc = drawCopyEdition(kValidate, sourceName);
    return rc;
}

template <class List>
ZQRC ZQViewFileJob::runAndTake(List& list) {
    const ZQRC rc = runList(list, fileSource, kRun, dataResourceId);
    columns = list.GetViewFileColsAttrList();
    rows = list.GetViewFileData();
    rowsReceived = list.GetViewFileRowsReceived();
    return rc;
}

ZQRC ZQViewFileJob::Run() {
    KernelTrace trace(kRun);
    ZQRC rc;
    if (fileSource->getDbType() != IR_DBTYPE_FLATFILE) {
        logKernelError(rc, kRun, srvcode::kResourceRefused, ZQSTRING(), 0, {sourceName, GetShortName()});
    } else if (fileSource->getSubdbType() == IR_SDBTYPE_FFLOCAL) {
        ZQViewFileFlatFileCommandList list(rowsRequested, fileName, firstLineNames);
        rc = runAndTake(list);
    } else if (fileSource->getSubdbType() == IR_SDBTYPE_FFREMOTE) {
        fileName = ZQSTRING("ZQ" + std::to_string(editionNumber) + ".TMP");
        ZQViewFileFlatFileFTPCommandList list(rowsRequested, dataResourceId, copyEdition.get(), fileName,
                                              firstLineNames);
        rc = runAndTake(list);
    }
    if (ZQKernelMessage* reply = replyMessage()) {
        reply->SetDataRowsReceived(rowsReceived);
        reply->GetColAttrList() = columns;
        reply->GetResultSet() = rows;
    }
    return fitReply(rc);
}
