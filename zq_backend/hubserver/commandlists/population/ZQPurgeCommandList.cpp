/*
 * Queues the deletion of one edition as a unit of work on the target, and reports the deleted row
 * count from the delete command after the run.
 */
#include "ZQPurgeCommandList.h"

#include "ZQCommitWorkCommand.h"
#include "ZQConnectToTargetCommand.h"
#include "ZQDeleteEditionCommand.h"
#include "ZQDisconnectFromTargetCommand.h"
#include "ZQRollbackWorkCommand.h"
#include "commandlistkinds.h"
#include "kerneltrace.h"

namespace {
constexpr CommandListKind kKind = commandListKind("ZQPurgeCommandList");
}

ZQPurgeCommandList::ZQPurgeCommandList() {
    KernelTrace trace("ZQPurgeCommandList::Constructor");
    append(std::make_unique<ZQConnectToTargetCommand>(0, 1));
    deleteCommand = append(std::make_unique<ZQDeleteEditionCommand>(0, 0, 1));
    append(std::make_unique<ZQCommitWorkCommand>(0, 1));
    append(std::make_unique<ZQRollbackWorkCommand>(1, 1));
    append(std::make_unique<ZQDisconnectFromTargetCommand>(2, 0));
}

ZQPurgeCommandList::~ZQPurgeCommandList() { KernelTrace trace("ZQPurgeCommandList::Destructor"); }

int ZQPurgeCommandList::GetCommandListType() const { return kKind.kind; }

ZQSTRING ZQPurgeCommandList::GetShortName() const { return ZQSTRING(kKind.shortName); }

// The constructor always sets the pointer, so there is no null check. The count comes from the
// delete's own message and says nothing about the commit: after a rollback it can still be above
// 0.
int ZQPurgeCommandList::GetRowsDeleted() const { return deleteCommand->GetAgentMessage().BERowCountSoFar; }
