/*
 * Builds the sequence that creates the target table of a program step, or leaves the list empty
 * when there is nothing to create. Create, grant and the optional procedure preparation stand
 * before a single commit, so they form one unit of work that one rollback covers.
 */
#include "ZQPromoteUDPCommandList.h"

#include "ZQCommitWorkCommand.h"
#include "ZQConnectToTargetCommand.h"
#include "ZQCreateBusinessViewCommand.h"
#include "ZQDisconnectFromTargetCommand.h"
#include "ZQGrantBVPrivilegesCommand.h"
#include "ZQRollbackWorkCommand.h"
#include "ZQRunPrepareStoredProcedureCommand.h"
#include "commandlistkinds.h"
#include "kerneltrace.h"

namespace {
constexpr CommandListKind kKind = commandListKind("ZQPromoteUDPCommandList");
constexpr int kStoredProcedure = 4;
}  // namespace

ZQPromoteUDPCommandList::ZQPromoteUDPCommandList(int programType, int noCreate, int tableCreated) {
    KernelTrace trace("ZQPromoteUDPCommandList::Constructor");
    // Either flag alone is enough to leave the list empty, so callers must expect a list with no
    // commands.
    if (noCreate != 0 || tableCreated != 0) return;
    append(std::make_unique<ZQConnectToTargetCommand>(0, 1));
    append(std::make_unique<ZQCreateBusinessViewCommand>(0, 1));
    append(std::make_unique<ZQGrantBVPrivilegesCommand>(0, 1));
    // Program type 4 gives a list of 7 commands, any other type 6; the preparation has to stay
    // ahead of the commit to belong to the same unit.
    if (programType == kStoredProcedure) append(std::make_unique<ZQRunPrepareStoredProcedureCommand>(0, 1));
    append(std::make_unique<ZQCommitWorkCommand>(0, 1));
    append(std::make_unique<ZQRollbackWorkCommand>(1, 1));
    append(std::make_unique<ZQDisconnectFromTargetCommand>(2, 0));
}

ZQPromoteUDPCommandList::~ZQPromoteUDPCommandList() { KernelTrace trace("ZQPromoteUDPCommandList::Destructor"); }

int ZQPromoteUDPCommandList::GetCommandListType() const { return kKind.kind; }

ZQSTRING ZQPromoteUDPCommandList::GetShortName() const { return ZQSTRING(kKind.shortName); }
