/*
 * Imports primary keys between a source connect and disconnect. The constructor takes entries that
 * name the tables, and the getter returns entries of the same type filled from the reply, so a
 * caller must not take the list it passed in for the result.
 */
#include "ZQImportPrimaryKeyCommandList.h"

#include "ZQConnectToSourceCommand.h"
#include "ZQDisconnectFromSourceCommand.h"
#include "ZQImportPrimaryKeyCommand.h"
#include "commandlistkinds.h"
#include "kerneltrace.h"

namespace {
constexpr CommandListKind kKind = commandListKind("ZQImportPrimaryKeyCommandList");
}

ZQImportPrimaryKeyCommandList::ZQImportPrimaryKeyCommandList(const RWTValSlist<ZQPrimaryKeyData>& keys) {
    KernelTrace trace("ZQImportPrimaryKeyCommandList::Constructor");
    append(std::make_unique<ZQConnectToSourceCommand>(0, 1));
    // The pointer is kept before the disconnect is queued because append hands back the command
    // just added, in its own type, and no later search for it is needed.
    dataCommand = append(std::make_unique<ZQImportPrimaryKeyCommand>(keys, 0, 1));
    append(std::make_unique<ZQDisconnectFromSourceCommand>(2, 0));
}

ZQImportPrimaryKeyCommandList::~ZQImportPrimaryKeyCommandList() {
    KernelTrace trace("ZQImportPrimaryKeyCommandList::Destructor");
}

int ZQImportPrimaryKeyCommandList::GetCommandListType() const { return kKind.kind; }

ZQSTRING ZQImportPrimaryKeyCommandList::GetShortName() const { return ZQSTRING(kKind.shortName); }

const ZQabsCommand* ZQImportPrimaryKeyCommandList::GetDataCommand() const { return dataCommand; }

RWTValSlist<ZQPrimaryKeyData> ZQImportPrimaryKeyCommandList::GetPrimaryKey() const {
    KernelTrace trace("ZQImportPrimaryKeyCommandList::GetPrimaryKey");
    // An empty result can mean no run, no reply or no keys; the list alone does not show which.
    return dataCommand ? dataCommand->GetAgentMessage().PrimaryKeyList : RWTValSlist<ZQPrimaryKeyData>();
}
