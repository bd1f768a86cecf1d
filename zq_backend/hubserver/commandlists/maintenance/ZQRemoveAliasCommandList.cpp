/*
 * Queues the removal of an alias as one unit of work on the target, with the same order and modes
 * as the list that adds one. Only the middle command differs, and it alone receives the alias
 * name.
 */
#include "ZQRemoveAliasCommandList.h"

#include "ZQCommitWorkCommand.h"
#include "ZQConnectToTargetCommand.h"
#include "ZQDisconnectFromTargetCommand.h"
#include "ZQRemoveAliasCommand.h"
#include "ZQRollbackWorkCommand.h"
#include "commandlistkinds.h"
#include "kerneltrace.h"

namespace {
// Evaluated at compile time from the class name. The type number and the short name both come from
// this one value, so the two getters cannot disagree.
constexpr CommandListKind kKind = commandListKind("ZQRemoveAliasCommandList");
}

ZQRemoveAliasCommandList::ZQRemoveAliasCommandList(const ZQSTRING& aliasName) {
    KernelTrace trace("ZQRemoveAliasCommandList::Constructor");
    append(std::make_unique<ZQConnectToTargetCommand>(0, 1));
    append(std::make_unique<ZQRemoveAliasCommand>(aliasName, 0, 1));
    append(std::make_unique<ZQCommitWorkCommand>(0, 1));
    append(std::make_unique<ZQRollbackWorkCommand>(1, 1));
    append(std::make_unique<ZQDisconnectFromTargetCommand>(2, 0));
}

ZQRemoveAliasCommandList::~ZQRemoveAliasCommandList() { KernelTrace trace("ZQRemoveAliasCommandList::Destructor"); }

int ZQRemoveAliasCommandList::GetCommandListType() const { return kKind.kind; }

ZQSTRING ZQRemoveAliasCommandList::GetShortName() const { return ZQSTRING(kKind.shortName); }
