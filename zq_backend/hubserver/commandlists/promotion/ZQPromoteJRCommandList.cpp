/*
 * Builds the command sequence that promotes a replication step; the constructor only queues
 * commands, and their order is the order of the work. In the calls that take two integers the
 * first one tells when the command runs: 0 while nothing has failed, 1 after a failure, 2 in both
 * cases. The work forms two units, the subscription and then the target table, each closed by its
 * own commit and rollback pair.
 */
#include "ZQPromoteJRCommandList.h"

#include "ZQCommitWorkCommand.h"
#include "ZQConnectToJRControlCommand.h"
#include "ZQConnectToSourceCommand.h"
#include "ZQConnectToTargetCommand.h"
#include "ZQCreateBusinessViewCommand.h"
#include "ZQCreateJRSubscriptionCommand.h"
#include "ZQDeleteJRSubscriptionCommand.h"
#include "ZQDisconnectFromSourceCommand.h"
#include "ZQDisconnectFromTargetCommand.h"
#include "ZQExecDDLCommand.h"
#include "ZQRollbackWorkCommand.h"
#include "commandlistkinds.h"
#include "kerneltrace.h"

namespace {
constexpr CommandListKind kKind = commandListKind("ZQPromoteJRCommandList");
}

ZQPromoteJRCommandList::ZQPromoteJRCommandList(int noTargetCreation, int unused, ZQSTRING indexStatement,
                                               int targetSubType) {
    KernelTrace trace("ZQPromoteJRCommandList::Constructor");
    (void)unused;
    append(std::make_unique<ZQConnectToJRControlCommand>(0, 0, 1));
    append(std::make_unique<ZQConnectToSourceCommand>(0, 1));
    append(std::make_unique<ZQDeleteJRSubscriptionCommand>(0, 1));
    append(std::make_unique<ZQCreateJRSubscriptionCommand>(0, 1));
    append(std::make_unique<ZQCommitWorkCommand>(0, 1));
    append(std::make_unique<ZQRollbackWorkCommand>(1, 1));
    // This ends the connection to the replication control server, which has no disconnect command
    // of its own here, so it has to stand before the target is connected below.
    append(std::make_unique<ZQDisconnectFromTargetCommand>(2, 0));
    append(std::make_unique<ZQDisconnectFromSourceCommand>(2, 0));
    append(std::make_unique<ZQConnectToTargetCommand>(0, 1));
    // Both values must be 0 for the table to be made: (0, 0) with an index statement queues 14
    // commands, without one 13, and any other pair 10.
    if (noTargetCreation == 0 && targetSubType == 0) {
        append(std::make_unique<ZQCreateBusinessViewCommand>(0, 1));
        // The index statement needs the table, so it follows the create, and it shares the table's
        // commit.
        if (!indexStatement.empty()) append(std::make_unique<ZQExecDDLCommand>(indexStatement, 0, 1));
        append(std::make_unique<ZQCommitWorkCommand>(0, 1));
        append(std::make_unique<ZQRollbackWorkCommand>(1, 1));
    }
    append(std::make_unique<ZQDisconnectFromTargetCommand>(2, 0));
}

ZQPromoteJRCommandList::~ZQPromoteJRCommandList() { KernelTrace trace("ZQPromoteJRCommandList::Destructor"); }

int ZQPromoteJRCommandList::GetCommandListType() const { return kKind.kind; }

ZQSTRING ZQPromoteJRCommandList::GetShortName() const { return ZQSTRING(kKind.shortName); }
