/*
 * Imports columns, primary keys and foreign keys of the given tables with a single import command,
 * so one connection and one reply serve all three results. The three getters read from that same
 * command and can be called in any order after the run, since none of them changes it.
 */
#include "ZQImportColumnInfoCommandList.h"

#include "ZQConnectToSourceCommand.h"
#include "ZQDisconnectFromSourceCommand.h"
#include "ZQImportColumnInfoCommand.h"
#include "commandlistkinds.h"
#include "kerneltrace.h"

namespace {
constexpr CommandListKind kKind = commandListKind("ZQImportColumnInfoCommandList");
}

ZQImportColumnInfoCommandList::ZQImportColumnInfoCommandList(const RWTValSlist<ZQTableNameData>& tables,
                                                             int filterFlag) {
    KernelTrace trace("ZQImportColumnInfoCommandList::Constructor");
    append(std::make_unique<ZQConnectToSourceCommand>(0, 1));
    // The filter flag is the third argument here, after the run condition 0. Both are integers, so
    // swapping them would still compile, but a flag of 1 would then make the import run only after
    // a failure.
    dataCommand = append(std::make_unique<ZQImportColumnInfoCommand>(tables, 0, filterFlag, 1));
    append(std::make_unique<ZQDisconnectFromSourceCommand>(2, 0));
}

ZQImportColumnInfoCommandList::~ZQImportColumnInfoCommandList() {
    KernelTrace trace("ZQImportColumnInfoCommandList::Destructor");
}

int ZQImportColumnInfoCommandList::GetCommandListType() const { return kKind.kind; }

ZQSTRING ZQImportColumnInfoCommandList::GetShortName() const { return ZQSTRING(kKind.shortName); }

const ZQabsCommand* ZQImportColumnInfoCommandList::GetDataCommand() const { return dataCommand; }

RWTValSlist<ZQAttributeData> ZQImportColumnInfoCommandList::GetColumnData() const {
    KernelTrace trace("ZQImportColumnInfoCommandList::GetColumnData");
    // The lists come from the import command's own getters rather than from fields of its agent
    // message.
    return dataCommand ? dataCommand->GetColumnData() : RWTValSlist<ZQAttributeData>();
}

RWTValSlist<ZQPrimaryKeyData> ZQImportColumnInfoCommandList::GetPrimaryKeyData() const {
    KernelTrace trace("ZQImportColumnInfoCommandList::GetPrimaryKeyData");
    // This list covers all the requested tables together, not one table per call.
    return dataCommand ? dataCommand->GetPrimaryKeyData() : RWTValSlist<ZQPrimaryKeyData>();
}

RWTValSlist<ZQForeignKeyData> ZQImportColumnInfoCommandList::GetForeignKeyData() const {
    KernelTrace trace("ZQImportColumnInfoCommandList::GetForeignKeyData");
    return dataCommand ? dataCommand->GetForeignKeyData() : RWTValSlist<ZQForeignKeyData>();
}
