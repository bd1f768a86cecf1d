/*
 * Imports the columns of given tables in one connect, import, disconnect round. The table list
 * goes in through the constructor and the columns come back through the import command's message,
 * which stays readable after the disconnect because the command remains in the list.
 */
#include "ZQImportColumnDataCommandList.h"

#include "ZQConnectToSourceCommand.h"
#include "ZQDisconnectFromSourceCommand.h"
#include "ZQImportColumnDataCommand.h"
#include "commandlistkinds.h"
#include "kerneltrace.h"

namespace {
constexpr CommandListKind kKind = commandListKind("ZQImportColumnDataCommandList");
}

ZQImportColumnDataCommandList::ZQImportColumnDataCommandList(const RWTValSlist<ZQTableNameData>& tables) {
    KernelTrace trace("ZQImportColumnDataCommandList::Constructor");
    append(std::make_unique<ZQConnectToSourceCommand>(0, 1));
    // The command gets its own copy of the tables, so the caller may change or drop its list
    // before the run.
    dataCommand = append(std::make_unique<ZQImportColumnDataCommand>(tables, 0, 1));
    append(std::make_unique<ZQDisconnectFromSourceCommand>(2, 0));
}

ZQImportColumnDataCommandList::~ZQImportColumnDataCommandList() {
    KernelTrace trace("ZQImportColumnDataCommandList::Destructor");
}

int ZQImportColumnDataCommandList::GetCommandListType() const { return kKind.kind; }

ZQSTRING ZQImportColumnDataCommandList::GetShortName() const { return ZQSTRING(kKind.shortName); }

// The same pointer the column getter reads from, handed out without ownership; it is valid no
// longer than this list.
const ZQabsCommand* ZQImportColumnDataCommandList::GetDataCommand() const { return dataCommand; }

RWTValSlist<ZQAttributeData> ZQImportColumnDataCommandList::GetColumnData() const {
    KernelTrace trace("ZQImportColumnDataCommandList::GetColumnData");
    // The reply's columns sit in the message field InputDataList, despite its name.
    return dataCommand ? dataCommand->GetAgentMessage().InputDataList : RWTValSlist<ZQAttributeData>();
}
