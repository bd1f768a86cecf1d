/*
 * Queues a table alteration between a connect and a commit on the target, with a rollback for the
 * failure path. The object id goes only to the alter command; this class keeps no copy.
 */
#include "ZQAlterTableCommandList.h"

#include "ZQAlterTableCommand.h"
#include "ZQCommitWorkCommand.h"
#include "ZQConnectToTargetCommand.h"
#include "ZQDisconnectFromTargetCommand.h"
#include "ZQRollbackWorkCommand.h"
#include "commandlistkinds.h"
#include "kerneltrace.h"

namespace {
constexpr CommandListKind kKind = commandListKind("ZQAlterTableCommandList");
}

ZQAlterTableCommandList::ZQAlterTableCommandList(ZQSTRING dataResourceId) {
    KernelTrace trace("ZQAlterTableCommandList::Constructor");
    append(std::make_unique<ZQConnectToTargetCommand>(0, 1));
    append(std::make_unique<ZQAlterTableCommand>(dataResourceId, 0, 1));
    append(std::make_unique<ZQCommitWorkCommand>(0, 1));
    append(std::make_unique<ZQRollbackWorkCommand>(1, 1));
    // The second number tells whether a command's failure counts as the list's. It is 0 here, so a
    // failed disconnect does not turn a committed alteration into a failure.
    append(std::make_unique<ZQDisconnectFromTargetCommand>(2, 0));
}

ZQAlterTableCommandList::~ZQAlterTableCommandList() { KernelTrace trace("ZQAlterTableCommandList::Destructor"); }

int ZQAlterTableCommandList::GetCommandListType() const { return kKind.kind; }

ZQSTRING ZQAlterTableCommandList::GetShortName() const { return ZQSTRING(kKind.shortName); }
