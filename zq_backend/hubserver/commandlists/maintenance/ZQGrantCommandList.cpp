/*
 * Queues the grants of a step as one unit of work on its target. The constructor takes no
 * arguments, so nothing about the step or its grants is fixed here.
 */
#include "ZQGrantCommandList.h"

#include "ZQCommitWorkCommand.h"
#include "ZQConnectToTargetCommand.h"
#include "ZQDisconnectFromTargetCommand.h"
#include "ZQGrantBVPrivilegesCommand.h"
#include "ZQRollbackWorkCommand.h"
#include "commandlistkinds.h"
#include "kerneltrace.h"

namespace {
constexpr CommandListKind kKind = commandListKind("ZQGrantCommandList");
}

ZQGrantCommandList::ZQGrantCommandList() {
    KernelTrace trace("ZQGrantCommandList::Constructor");
    append(std::make_unique<ZQConnectToTargetCommand>(0, 1));
    append(std::make_unique<ZQGrantBVPrivilegesCommand>(0, 1));
    append(std::make_unique<ZQCommitWorkCommand>(0, 1));
    // Mode 1 makes this the counterpart of the commit: after a successful commit it is skipped,
    // while a failed grant or a failed commit, both flagged 1, leads here before the disconnect.
    append(std::make_unique<ZQRollbackWorkCommand>(1, 1));
    append(std::make_unique<ZQDisconnectFromTargetCommand>(2, 0));
}

ZQGrantCommandList::~ZQGrantCommandList() { KernelTrace trace("ZQGrantCommandList::Destructor"); }

int ZQGrantCommandList::GetCommandListType() const { return kKind.kind; }

ZQSTRING ZQGrantCommandList::GetShortName() const { return ZQSTRING(kKind.shortName); }
