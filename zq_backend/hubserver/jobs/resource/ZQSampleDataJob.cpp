#include "ZQSampleDataJob.h"

#include <algorithm>
#include <string>

#include "BusinessView.h"
#include "DIRId.h"
#include "ZQKernelMessage.h"
#include "ZQSampleDataFlatFileCommandList.h"
#include "ZQSampleDataFlatFileFTPCommandList.h"
#include "ZQSampleDataODBCCommandList.h"
#include "jobmakers.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

namespace {

constexpr int kKind = 19;
constexpr const char* kValidate = "ZQSampleDataJob::Validate";
constexpr const char* kRun = "ZQSampleDataJob::Run";

const bool registered = registerJobClass<ZQSampleDataJob, SQL_PIPE, true>();

}  // namespace

ZQSampleDataJob::ZQSampleDataJob(const ZQAddress& address, const ZQSTRING& sourceId, const ZQSTRING& tableId,
                                 int rowLimit, const ZQSTRING& statement, ZQRequest* request)
    : ZQabsResourceJob(address, ZQSTRING(), request),
      sourceId(sourceId),
      tableId(tableId),
      table(std::make_unique<DataResource>()),
      rowLimit(std::max(rowLimit, 0)),
      statement(statement) {}

ZQSampleDataJob::~ZQSampleDataJob() { KernelTrace trace("ZQSampleDataJob::Destructor"); }

int ZQSampleDataJob::GetJobKind() const { return kKind; }

ZQSTRING ZQSampleDataJob::GetShortName() const { return ZQSTRING(jobShortName(kKind)); }

ZQSampleDataJob& ZQSampleDataJob::operator=(const ZQSampleDataJob& other) {
    AssignmentOperator(other);
    if (&other == this) return *this;
    sourceId = other.sourceId;
    tableId = other.tableId;
    rowLimit = other.rowLimit;
    statement = other.statement;
    copyEdition.reset();
    table = std::make_unique<DataResource>();
    sampled = nullptr;
    if (!tableId.empty()) {
        DIRId id(tableId);
        (void)table->sync_retrieveId(id);
    }
    return *this;
}

ZQSTRING ZQSampleDataJob::withCopyName(const ZQSTRING& statement, int editionNumber) {
    ZQSTRING replaced = statement;
    const std::u16string_view token(kFileNameToken);
    if (const std::size_t at = replaced.find(token); at != std::u16string::npos)
        replaced.replace(at, token.size(), ZQSTRING("ZQ" + std::to_string(editionNumber) + ".TMP"));
    return replaced;
}

ZQRC ZQSampleDataJob::Validate() {
    KernelTrace trace(kValidate);
    ZQRC rc;
    firstLineNames = 0;
    if (!sourceId.empty()) {
        DIRId id(sourceId);
        rc = source.sync_retrieveId(id);
        if (rc != 0) return rc;
        sampled = &source;
    } else if (!tableId.empty()) {
        DIRId id(tableId);
        rc = table->sync_retrieveId(id);
        if (rc == 0) sampled = table->sync_getInformationResource(rc);
        if (rc != 0 || !sampled) return rc != 0 ? rc : ZQRC(srvcode::kNoResourceNamed);
        firstLineNames = DIRBase::syncQuiet([&] { return table->getFirstLineNames(); });
    } else {
        return ZQRC(srvcode::kNoResourceNamed);
    }
    sourceName = DIRBase::syncQuiet([&] { return sampled->getName(); });
    if (sampled->getSubdbType() == IR_SDBTYPE_FFREMOTE && !copyEdition)
        rc = drawCopyEdition(kValidate, sourceName);
    return rc;
}

template <class List>
ZQRC ZQSampleDataJob::runAndTake(List& list, const ZQSTRING& token) {
    const ZQRC rc = runList(list, sampled, kRun, token);
    columns = list.GetSampleDataColsAttrList();
    rows = list.GetSampleDataData();
    rowsReceived = list.GetSampleDataRowsReceived();
    return rc;
}

ZQRC ZQSampleDataJob::Run() {
    KernelTrace trace(kRun);
    ZQRC rc;
    // The date and edition tokens, for the current time and edition 0.
    BusinessView forTokens;
    const ZQSTRING substituted = forTokens.sync_getTokenizedSelectViewingStmt(statement, rc);
    if (rc == 0) {
        statement = substituted;
        if (sampled->getDbType() != IR_DBTYPE_FLATFILE) {
            ZQSampleDataODBCCommandList list(rowLimit, statement, sourceId, sampled->getDbType());
            rc = runAndTake(list, sourceId);
        } else if (sampled->getSubdbType() == IR_SDBTYPE_FFLOCAL) {
            ZQSampleDataFlatFileCommandList list(rowLimit, statement, tableId, firstLineNames);
            rc = runAndTake(list, tableId);
        } else if (sampled->getSubdbType() == IR_SDBTYPE_FFREMOTE) {
            statement = withCopyName(statement, editionNumber);
            ZQSampleDataFlatFileFTPCommandList list(rowLimit, statement, tableId, copyEdition.get());
            rc = runAndTake(list, tableId);
        }
    }
    if (ZQKernelMessage* reply = replyMessage()) {
        reply->GetColAttrList() = columns;
        reply->GetResultSet() = rows;
        reply->SetDataRowsReceived(rowsReceived);
    }
    return fitReply(rc);
}
