#include "ZQSampleDataODBCCommandList.h"

#include <cstdint>

#include "ZQConnectToSourceCommand.h"
#include "ZQDisconnectFromSourceCommand.h"
#include "ZQRollbackWorkCommand.h"
#include "ZQSampleDataCommand.h"
#include "commandlistkinds.h"
#include "kerneltrace.h"
#include "resultrows.h"

namespace {
constexpr CommandListKind kKind = commandListKind("ZQSampleDataODBCCommandList");
}

ZQSampleDataODBCCommandList::ZQSampleDataODBCCommandList(int rowLimit, const ZQSTRING& statement, const ZQSTRING& sourceId, int databaseType) {
    KernelTrace trace("ZQSampleDataODBCCommandList::Constructor");
    (void)databaseType;  // the source's own kind decides at Build
    append(std::make_unique<ZQConnectToSourceCommand>(0, 1, sourceId, 0));
    dataCommand = append(std::make_unique<ZQSampleDataCommand>(rowLimit, statement, 0, 0, 1));
    append(std::make_unique<ZQRollbackWorkCommand>(2, 1));
    append(std::make_unique<ZQDisconnectFromSourceCommand>(2, 0));
}

ZQSampleDataODBCCommandList::~ZQSampleDataODBCCommandList() { KernelTrace trace("ZQSampleDataODBCCommandList::Destructor"); }

int ZQSampleDataODBCCommandList::GetCommandListType() const { return kKind.kind; }

ZQSTRING ZQSampleDataODBCCommandList::GetShortName() const { return ZQSTRING(kKind.shortName); }

const ZQabsCommand* ZQSampleDataODBCCommandList::GetDataCommand() const { return dataCommand; }

RWTValSlist<ZQColAttrData> ZQSampleDataODBCCommandList::GetSampleDataColsAttrList() const {
    return resultColumnsOf(dataCommand, "ZQSampleDataODBCCommandList::GetSampleDataColsAttrList");
}

RWTValSlist<ZQResultSetData> ZQSampleDataODBCCommandList::GetSampleDataData() const {
    return resultRowsOf(dataCommand, "ZQSampleDataODBCCommandList::GetSampleDataData");
}

int ZQSampleDataODBCCommandList::GetSampleDataRowsReceived() const {
    return rowsReceivedOf(dataCommand, "ZQSampleDataODBCCommandList::GetSampleDataRowsReceived");
}
