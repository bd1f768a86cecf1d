#include "ZQViewFileFlatFileCommandList.h"

#include "ZQRunPostAccessCommandCommand.h"
#include "ZQRunPreAccessCommandCommand.h"
#include "ZQViewFileCommand.h"
#include "commandlistkinds.h"
#include "kerneltrace.h"
#include "resultrows.h"

namespace {
constexpr CommandListKind kKind = commandListKind("ZQViewFileFlatFileCommandList");
}

ZQViewFileFlatFileCommandList::ZQViewFileFlatFileCommandList(int rowsInput, const ZQSTRING& fileName, int isFLN) {
    KernelTrace trace("ZQViewFileFlatFileCommandList::Constructor");
    append(std::make_unique<ZQRunPreAccessCommandCommand>(0, 1));
    dataCommand = append(std::make_unique<ZQViewFileCommand>(rowsInput, fileName, isFLN, 0, 1));
    append(std::make_unique<ZQRunPostAccessCommandCommand>(2, 0));
}

ZQViewFileFlatFileCommandList::~ZQViewFileFlatFileCommandList() {
    KernelTrace trace("ZQViewFileFlatFileCommandList::Destructor");
}

int ZQViewFileFlatFileCommandList::GetCommandListType() const { return kKind.kind; }

ZQSTRING ZQViewFileFlatFileCommandList::GetShortName() const { return ZQSTRING(kKind.shortName); }

const ZQabsCommand* ZQViewFileFlatFileCommandList::GetDataCommand() const { return dataCommand; }

RWTValSlist<ZQResultSetData> ZQViewFileFlatFileCommandList::GetViewFileData() const {
    return resultRowsOf(dataCommand, "ZQViewFileFlatFileCommandList::GetViewFileData");
}

RWTValSlist<ZQColAttrData> ZQViewFileFlatFileCommandList::GetViewFileColsAttrList() const {
    return resultColumnsOf(dataCommand, "ZQViewFileFlatFileCommandList::GetViewFileColsAttrList");
}

int ZQViewFileFlatFileCommandList::GetViewFileRowsReceived() const {
    return rowsReceivedOf(dataCommand, "ZQViewFileFlatFileCommandList::GetViewFileRowsReceived");
}
