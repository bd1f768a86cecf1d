/*
 * Imports foreign keys between a source connect and disconnect. The same element type serves both
 * ways: the list passed in names the tables to ask about, and the list read back holds the column
 * pairs found.
 */
#include "ZQImportForeignKeyCommandList.h"

#include "ZQConnectToSourceCommand.h"
#include "ZQDisconnectFromSourceCommand.h"
#include "ZQImportForeignKeyCommand.h"
#include "commandlistkinds.h"
#include "kerneltrace.h"

namespace {
constexpr CommandListKind kKind = commandListKind("ZQImportForeignKeyCommandList");
}

ZQImportForeignKeyCommandList::ZQImportForeignKeyCommandList(const RWTValSlist<ZQForeignKeyData>& keys) {
    KernelTrace trace("ZQImportForeignKeyCommandList::Constructor");
    append(std::make_unique<ZQConnectToSourceCommand>(0, 1));
    // The request is copied into the command; the reply does not flow back into the caller's keys,
    // so the result has to be fetched with GetForeignKey.
    dataCommand = append(std::make_unique<ZQImportForeignKeyCommand>(keys, 0, 1));
    // Runs in both outcomes, so a failed import does not leave the source connected.
    append(std::make_unique<ZQDisconnectFromSourceCommand>(2, 0));
}

ZQImportForeignKeyCommandList::~ZQImportForeignKeyCommandList() {
    KernelTrace trace("ZQImportForeignKeyCommandList::Destructor");
}

int ZQImportForeignKeyCommandList::GetCommandListType() const { return kKind.kind; }

ZQSTRING ZQImportForeignKeyCommandList::GetShortName() const { return ZQSTRING(kKind.shortName); }

const ZQabsCommand* ZQImportForeignKeyCommandList::GetDataCommand() const { return dataCommand; }

RWTValSlist<ZQForeignKeyData> ZQImportForeignKeyCommandList::GetForeignKey() const {
    KernelTrace trace("ZQImportForeignKeyCommandList::GetForeignKey");
    // A copy of the list in the message; changes the caller makes to it do not reach the command.
    return dataCommand ? dataCommand->GetAgentMessage().ForeignKeyList : RWTValSlist<ZQForeignKeyData>();
}
