/*
 * Builds the fixed five-command sequence that drops a step's target table; it takes no arguments,
 * so each instance queues the same commands. The first integer of each command steers the run: the
 * drop and the commit (0) need success so far, the rollback (1) needs a failure, and the
 * disconnect (2) runs either way.
 */
#include "ZQPurgeBVCommandList.h"

#include "ZQCommitWorkCommand.h"
#include "ZQConnectToTargetCommand.h"
#include "ZQDeleteBusinessViewCommand.h"
#include "ZQDisconnectFromTargetCommand.h"
#include "ZQRollbackWorkCommand.h"
#include "commandlistkinds.h"
#include "kerneltrace.h"

namespace {
constexpr CommandListKind kKind = commandListKind("ZQPurgeBVCommandList");
}

ZQPurgeBVCommandList::ZQPurgeBVCommandList() {
    KernelTrace trace("ZQPurgeBVCommandList::Constructor");
    append(std::make_unique<ZQConnectToTargetCommand>(0, 1));
    append(std::make_unique<ZQDeleteBusinessViewCommand>(0, 1));
    append(std::make_unique<ZQCommitWorkCommand>(0, 1));
    // Queued after the commit so that it also covers a commit that fails, not just a failed drop.
    append(std::make_unique<ZQRollbackWorkCommand>(1, 1));
    append(std::make_unique<ZQDisconnectFromTargetCommand>(2, 0));
}

ZQPurgeBVCommandList::~ZQPurgeBVCommandList() { KernelTrace trace("ZQPurgeBVCommandList::Destructor"); }

int ZQPurgeBVCommandList::GetCommandListType() const { return kKind.kind; }

ZQSTRING ZQPurgeBVCommandList::GetShortName() const { return ZQSTRING(kKind.shortName); }
