/*
 * Queues the commands that add an alias as one unit of work on the target. The constructor fixes
 * their order, and the two getters only identify the list.
 */
#include "ZQAddAliasCommandList.h"

#include "ZQAddAliasCommand.h"
#include "ZQCommitWorkCommand.h"
#include "ZQConnectToTargetCommand.h"
#include "ZQDisconnectFromTargetCommand.h"
#include "ZQRollbackWorkCommand.h"
#include "commandlistkinds.h"
#include "kerneltrace.h"

namespace {
constexpr CommandListKind kKind = commandListKind("ZQAddAliasCommandList");
}

ZQAddAliasCommandList::ZQAddAliasCommandList(const ZQSTRING& aliasName) {
    KernelTrace trace("ZQAddAliasCommandList::Constructor");
    append(std::make_unique<ZQConnectToTargetCommand>(0, 1));
    append(std::make_unique<ZQAddAliasCommand>(aliasName, 0, 1));
    append(std::make_unique<ZQCommitWorkCommand>(0, 1));
    // The first number says when a command runs: 0 while nothing has failed, 1 after a failure, 2
    // in both cases. When the add fails, the commit is skipped and the rollback and disconnect
    // run.
    append(std::make_unique<ZQRollbackWorkCommand>(1, 1));
    append(std::make_unique<ZQDisconnectFromTargetCommand>(2, 0));
}

ZQAddAliasCommandList::~ZQAddAliasCommandList() { KernelTrace trace("ZQAddAliasCommandList::Destructor"); }

int ZQAddAliasCommandList::GetCommandListType() const { return kKind.kind; }

ZQSTRING ZQAddAliasCommandList::GetShortName() const { return ZQSTRING(kKind.shortName); }
