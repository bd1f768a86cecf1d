/*
 * Queues the deletion of a subscription across two connections, which share one commit step and
 * one rollback step. Both connects come before the deletion, so a failure of either one skips it
 * and the commit.
 */
#include "ZQDeleteJRSubscriptionCommandList.h"

#include "ZQCommitWorkCommand.h"
#include "ZQConnectToJRControlCommand.h"
#include "ZQConnectToSourceCommand.h"
#include "ZQDeleteJRSubscriptionCommand.h"
#include "ZQDisconnectFromSourceCommand.h"
#include "ZQDisconnectFromTargetCommand.h"
#include "ZQRollbackWorkCommand.h"
#include "commandlistkinds.h"
#include "kerneltrace.h"

namespace {
constexpr CommandListKind kKind = commandListKind("ZQDeleteJRSubscriptionCommandList");
}

ZQDeleteJRSubscriptionCommandList::ZQDeleteJRSubscriptionCommandList() {
    KernelTrace trace("ZQDeleteJRSubscriptionCommandList::Constructor");
    append(std::make_unique<ZQConnectToJRControlCommand>(0, 0, 1));
    append(std::make_unique<ZQConnectToSourceCommand>(0, 1));
    append(std::make_unique<ZQDeleteJRSubscriptionCommand>(0, 1));
    append(std::make_unique<ZQCommitWorkCommand>(0, 1));
    append(std::make_unique<ZQRollbackWorkCommand>(1, 1));
    // Closes the connection opened by the control server connect, which has no disconnect command
    // of its own. Both disconnects use mode 2, so the source is still disconnected when this one
    // fails, and neither failure changes the list's outcome.
    append(std::make_unique<ZQDisconnectFromTargetCommand>(2, 0));
    append(std::make_unique<ZQDisconnectFromSourceCommand>(2, 0));
}

ZQDeleteJRSubscriptionCommandList::~ZQDeleteJRSubscriptionCommandList() {
    KernelTrace trace("ZQDeleteJRSubscriptionCommandList::Destructor");
}

int ZQDeleteJRSubscriptionCommandList::GetCommandListType() const { return kKind.kind; }

ZQSTRING ZQDeleteJRSubscriptionCommandList::GetShortName() const { return ZQSTRING(kKind.shortName); }
