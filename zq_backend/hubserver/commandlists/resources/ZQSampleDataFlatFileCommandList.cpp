#include "ZQSampleDataFlatFileCommandList.h"

#include <cstdint>

#include "ZQConnectToSourceCommand.h"
#include "ZQDescribeColumnsCommand.h"
#include "ZQDisconnectFromSourceCommand.h"
#include "ZQRollbackWorkCommand.h"
#include "ZQRunPostAccessCommandCommand.h"
#include "ZQRunPreAccessCommandCommand.h"
#include "ZQSampleDataCommand.h"
#include "commandlistkinds.h"
#include "kerneltrace.h"
#include "resultrows.h"

namespace {
constexpr CommandListKind kKind = commandListKind("ZQSampleDataFlatFileCommandList");
}

ZQSampleDataFlatFileCommandList::ZQSampleDataFlatFileCommandList(int rowLimit, const ZQSTRING& statement, const ZQSTRING& tableId, int firstLineNames) {
    KernelTrace trace("ZQSampleDataFlatFileCommandList::Constructor");
    append(std::make_unique<ZQRunPreAccessCommandCommand>(0, 1));
    append(std::make_unique<ZQDescribeColumnsCommand>(0, 1, tableId));
    append(std::make_unique<ZQConnectToSourceCommand>(0, 1, tableId, 0));
    dataCommand = append(std::make_unique<ZQSampleDataCommand>(rowLimit, statement, firstLineNames, 0, 1));
    append(std::make_unique<ZQRollbackWorkCommand>(2, 1));
    append(std::make_unique<ZQDisconnectFromSourceCommand>(2, 0));
    append(std::make_unique<ZQRunPostAccessCommandCommand>(2, 0));
}

ZQSampleDataFlatFileCommandList::~ZQSampleDataFlatFileCommandList() { KernelTrace trace("ZQSampleDataFlatFileCommandList::Destructor"); }

int ZQSampleDataFlatFileCommandList::GetCommandListType() const { return kKind.kind; }

ZQSTRING ZQSampleDataFlatFileCommandList::GetShortName() const { return ZQSTRING(kKind.shortName); }

const ZQabsCommand* ZQSampleDataFlatFileCommandList::GetDataCommand() const { return dataCommand; }

RWTValSlist<ZQColAttrData> ZQSampleDataFlatFileCommandList::GetSampleDataColsAttrList() const {
    return resultColumnsOf(dataCommand, "ZQSampleDataFlatFileCommandList::GetSampleDataColsAttrList");
}

RWTValSlist<ZQResultSetData> ZQSampleDataFlatFileCommandList::GetSampleDataData() const {
    return resultRowsOf(dataCommand, "ZQSampleDataFlatFileCommandList::GetSampleDataData");
}

int ZQSampleDataFlatFileCommandList::GetSampleDataRowsReceived() const {
    return rowsReceivedOf(dataCommand, "ZQSampleDataFlatFileCommandList::GetSampleDataRowsReceived");
}
