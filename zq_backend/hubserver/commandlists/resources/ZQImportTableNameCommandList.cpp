#include "ZQImportTableNameCommandList.h"

#include "ZQConnectToSourceCommand.h"
#include "ZQDisconnectFromSourceCommand.h"
#include "ZQImportTableNamesCommand.h"
#include "commandlistkinds.h"
#include "kerneltrace.h"

namespace {
constexpr CommandListKind kKind = commandListKind("ZQImportTableNameCommandList");
}  // namespace

ZQImportTableNameCommandList::ZQImportTableNameCommandList(const RWTValSlist<ZQTableNameData>& tableFilters,
                                                           const RWTValSlist<ZQJRTableNameData>& replicationTables,
                                                           int filterFlag) {
    KernelTrace trace("ZQImportTableNameCommandList::Constructor");
    append(std::make_unique<ZQConnectToSourceCommand>(0, 1));
    dataCommand =
        append(std::make_unique<ZQImportTableNamesCommand>(tableFilters, replicationTables, filterFlag, 0, 1));
    append(std::make_unique<ZQDisconnectFromSourceCommand>(2, 0));
}

ZQImportTableNameCommandList::~ZQImportTableNameCommandList() {
    KernelTrace trace("ZQImportTableNameCommandList::Destructor");
}

int ZQImportTableNameCommandList::GetCommandListType() const { return kKind.kind; }

ZQSTRING ZQImportTableNameCommandList::GetShortName() const { return ZQSTRING(kKind.shortName); }

const ZQabsCommand* ZQImportTableNameCommandList::GetDataCommand() const { return dataCommand; }

RWTValSlist<ZQTableNameData> ZQImportTableNameCommandList::GetTableNameList() const {
    KernelTrace trace("ZQImportTableNameCommandList::GetTableNameList");
    return dataCommand ? dataCommand->GetAgentMessage().TableList : RWTValSlist<ZQTableNameData>();
}

RWTValSlist<ZQJRTableNameData> ZQImportTableNameCommandList::GetJRTableNameList() const {
    KernelTrace trace("ZQImportTableNameCommandList::GetJRTableNameList");
    return dataCommand ? dataCommand->GetAgentMessage().JRTableList : RWTValSlist<ZQJRTableNameData>();
}
