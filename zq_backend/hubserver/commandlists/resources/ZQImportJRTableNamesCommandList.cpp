/*
 * Looks up registered replication sources that match the filters passed in, using one import
 * between a source connect and disconnect. Filters and results share one element type but are
 * separate lists: the first goes into the constructor, the second is read from the import
 * command's message after the run.
 */
#include "ZQImportJRTableNamesCommandList.h"

#include "ZQConnectToSourceCommand.h"
#include "ZQDisconnectFromSourceCommand.h"
#include "ZQImportJRTableNamesCommand.h"
#include "commandlistkinds.h"
#include "kerneltrace.h"

namespace {
constexpr CommandListKind kKind = commandListKind("ZQImportJRTableNamesCommandList");
}

ZQImportJRTableNamesCommandList::ZQImportJRTableNamesCommandList(
    const RWTValSlist<ZQJRTableNameData>& replicationTables, int filterFlag) {
    KernelTrace trace("ZQImportJRTableNamesCommandList::Constructor");
    append(std::make_unique<ZQConnectToSourceCommand>(0, 1));
    // The filter flag comes before the run condition 0 here; both are integers, so a swapped pair
    // would compile and turn the flag into the condition.
    dataCommand = append(std::make_unique<ZQImportJRTableNamesCommand>(replicationTables, filterFlag, 0, 1));
    append(std::make_unique<ZQDisconnectFromSourceCommand>(2, 0));
}

ZQImportJRTableNamesCommandList::~ZQImportJRTableNamesCommandList() {
    KernelTrace trace("ZQImportJRTableNamesCommandList::Destructor");
}

int ZQImportJRTableNamesCommandList::GetCommandListType() const { return kKind.kind; }

ZQSTRING ZQImportJRTableNamesCommandList::GetShortName() const { return ZQSTRING(kKind.shortName); }

const ZQabsCommand* ZQImportJRTableNamesCommandList::GetDataCommand() const { return dataCommand; }

RWTValSlist<ZQJRTableNameData> ZQImportJRTableNamesCommandList::GetJRTableNameList() const {
    KernelTrace trace("ZQImportJRTableNamesCommandList::GetJRTableNameList");
    // The null test guards the pointer alone; a run whose reply has no matches also gives an empty
    // list, so emptiness does not tell the two apart.
    return dataCommand ? dataCommand->GetAgentMessage().JRTableList : RWTValSlist<ZQJRTableNameData>();
}
