#include "ZQSampleDataFlatFileFTPCommandList.h"

#include <cstdint>

#include "ZQBusinessEdition.h"
#include "ZQConnectToSourceCommand.h"
#include "ZQCopyFileCommand.h"
#include "ZQDeleteFileCommand.h"
#include "ZQDescribeFTPColumnsCommand.h"
#include "ZQDisconnectFromSourceCommand.h"
#include "ZQRollbackWorkCommand.h"
#include "ZQSampleDataCommand.h"
#include "commandlistkinds.h"
#include "kerneltrace.h"
#include "resultrows.h"

namespace {
constexpr CommandListKind kKind = commandListKind("ZQSampleDataFlatFileFTPCommandList");
}

ZQSampleDataFlatFileFTPCommandList::ZQSampleDataFlatFileFTPCommandList(int rowLimit, const ZQSTRING& statement, const ZQSTRING& tableId, ZQBusinessEdition* edition) {
    KernelTrace trace("ZQSampleDataFlatFileFTPCommandList::Constructor");
    const std::uint32_t copy = edition ? static_cast<std::uint32_t>(edition->getEditionNumber()) : 0;
    append(std::make_unique<ZQCopyFileCommand>(0, 1, tableId, edition));
    append(std::make_unique<ZQDescribeFTPColumnsCommand>(tableId, copy));
    append(std::make_unique<ZQConnectToSourceCommand>(0, 1, tableId, copy));
    dataCommand = append(std::make_unique<ZQSampleDataCommand>(rowLimit, statement, 0, 0, 1));
    append(std::make_unique<ZQRollbackWorkCommand>(2, 1));
    append(std::make_unique<ZQDisconnectFromSourceCommand>(2, 0));
    append(std::make_unique<ZQDeleteFileCommand>(2, 0));
}

ZQSampleDataFlatFileFTPCommandList::~ZQSampleDataFlatFileFTPCommandList() { KernelTrace trace("ZQSampleDataFlatFileFTPCommandList::Destructor"); }

int ZQSampleDataFlatFileFTPCommandList::GetCommandListType() const { return kKind.kind; }

ZQSTRING ZQSampleDataFlatFileFTPCommandList::GetShortName() const { return ZQSTRING(kKind.shortName); }

const ZQabsCommand* ZQSampleDataFlatFileFTPCommandList::GetDataCommand() const { return dataCommand; }

RWTValSlist<ZQColAttrData> ZQSampleDataFlatFileFTPCommandList::GetSampleDataColsAttrList() const {
    return resultColumnsOf(dataCommand, "ZQSampleDataFlatFileFTPCommandList::GetSampleDataColsAttrList");
}

RWTValSlist<ZQResultSetData> ZQSampleDataFlatFileFTPCommandList::GetSampleDataData() const {
    return resultRowsOf(dataCommand, "ZQSampleDataFlatFileFTPCommandList::GetSampleDataData");
}

int ZQSampleDataFlatFileFTPCommandList::GetSampleDataRowsReceived() const {
    return rowsReceivedOf(dataCommand, "ZQSampleDataFlatFileFTPCommandList::GetSampleDataRowsReceived");
}
