#include "ZQViewFileFlatFileFTPCommandList.h"

#include "ZQCopyFileCommand.h"
#include "ZQDeleteFileCommand.h"
#include "ZQViewFileCommand.h"
#include "commandlistkinds.h"
#include "kerneltrace.h"
#include "resultrows.h"

namespace {
constexpr CommandListKind kKind = commandListKind("ZQViewFileFlatFileFTPCommandList");
}

ZQViewFileFlatFileFTPCommandList::ZQViewFileFlatFileFTPCommandList(int rowsInput, const ZQSTRING& dataResourceId,
                                                                   ZQBusinessEdition* edition, const ZQSTRING& fileName,
                                                                   int isFLN) {
    KernelTrace trace("ZQViewFileFlatFileCommandList::Constructor");
    append(std::make_unique<ZQCopyFileCommand>(0, 1, dataResourceId, edition));
    dataCommand = append(std::make_unique<ZQViewFileCommand>(rowsInput, fileName, isFLN, 0, 1));
    append(std::make_unique<ZQDeleteFileCommand>(2, 0));
}

ZQViewFileFlatFileFTPCommandList::~ZQViewFileFlatFileFTPCommandList() {
    KernelTrace trace("ZQViewFileFlatFileCommandList::Destructor");
}

int ZQViewFileFlatFileFTPCommandList::GetCommandListType() const { return kKind.kind; }

ZQSTRING ZQViewFileFlatFileFTPCommandList::GetShortName() const { return ZQSTRING(kKind.shortName); }

const ZQabsCommand* ZQViewFileFlatFileFTPCommandList::GetDataCommand() const { return dataCommand; }

RWTValSlist<ZQResultSetData> ZQViewFileFlatFileFTPCommandList::GetViewFileData() const {
    return resultRowsOf(dataCommand, "ZQViewFileFlatFileCommandList::GetViewFileData");
}

RWTValSlist<ZQColAttrData> ZQViewFileFlatFileFTPCommandList::GetViewFileColsAttrList() const {
    return resultColumnsOf(dataCommand, "ZQViewFileFlatFileCommandList::GetViewFileColsAttrList");
}

int ZQViewFileFlatFileFTPCommandList::GetViewFileRowsReceived() const {
    return rowsReceivedOf(dataCommand, "ZQViewFileFlatFileCommandList::GetViewFileRowsReceived");
}
