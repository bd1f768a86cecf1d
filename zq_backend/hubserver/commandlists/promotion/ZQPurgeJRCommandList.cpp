/*
 * Builds the sequence that removes a replication step: the subscription first, then the target
 * table if the warehouse made it. Each half has its own commit, so a failure in dropping the table
 * does not undo a subscription delete that is already committed.
 */
#include "ZQPurgeJRCommandList.h"

#include "ZQCommitWorkCommand.h"
#include "ZQConnectToJRControlCommand.h"
#include "ZQConnectToSourceCommand.h"
#include "ZQConnectToTargetCommand.h"
#include "ZQDeleteBusinessViewCommand.h"
#include "ZQDeleteJRSubscriptionCommand.h"
#include "ZQDisconnectFromSourceCommand.h"
#include "ZQDisconnectFromTargetCommand.h"
#include "ZQRollbackWorkCommand.h"
#include "commandlistkinds.h"
#include "kerneltrace.h"

namespace {
constexpr CommandListKind kKind = commandListKind("ZQPurgeJRCommandList");
}

ZQPurgeJRCommandList::ZQPurgeJRCommandList(int noTargetCreation, int unused) {
    KernelTrace trace("ZQPurgeJRCommandList::Constructor");
    (void)unused;
    append(std::make_unique<ZQConnectToJRControlCommand>(0, 0, 1));
    append(std::make_unique<ZQConnectToSourceCommand>(0, 1));
    append(std::make_unique<ZQDeleteJRSubscriptionCommand>(0, 1));
    append(std::make_unique<ZQCommitWorkCommand>(0, 1));
    append(std::make_unique<ZQRollbackWorkCommand>(1, 1));
    // The target disconnect serves the control server's connection here; it must come before the
    // second half opens the real target.
    append(std::make_unique<ZQDisconnectFromTargetCommand>(2, 0));
    append(std::make_unique<ZQDisconnectFromSourceCommand>(2, 0));
    // Any nonzero value ends the list after 7 commands, with both connections already given their
    // disconnects; with 0 the five commands for the table follow, 12 in all.
    if (noTargetCreation != 0) return;
    append(std::make_unique<ZQConnectToTargetCommand>(0, 1));
    append(std::make_unique<ZQDeleteBusinessViewCommand>(0, 1));
    append(std::make_unique<ZQCommitWorkCommand>(0, 1));
    append(std::make_unique<ZQRollbackWorkCommand>(1, 1));
    append(std::make_unique<ZQDisconnectFromTargetCommand>(2, 0));
}

ZQPurgeJRCommandList::~ZQPurgeJRCommandList() { KernelTrace trace("ZQPurgeJRCommandList::Destructor"); }

int ZQPurgeJRCommandList::GetCommandListType() const { return kKind.kind; }

ZQSTRING ZQPurgeJRCommandList::GetShortName() const { return ZQSTRING(kKind.shortName); }
