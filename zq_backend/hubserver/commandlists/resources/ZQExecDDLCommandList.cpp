/*
 * Builds the sequence that runs one DDL statement on the target, either for good or as a trial.
 * The commit flag changes just the middle of the list: 5 commands when it is set, 4 when it is 0.
 */
#include "ZQExecDDLCommandList.h"

#include "ZQCommitWorkCommand.h"
#include "ZQConnectToTargetCommand.h"
#include "ZQDisconnectFromTargetCommand.h"
#include "ZQExecDDLCommand.h"
#include "ZQRollbackWorkCommand.h"
#include "commandlistkinds.h"
#include "kerneltrace.h"

namespace {
constexpr CommandListKind kKind = commandListKind("ZQExecDDLCommandList");
}

ZQExecDDLCommandList::ZQExecDDLCommandList(const ZQSTRING& ddlStatement, int commitFlag) {
    KernelTrace trace("ZQExecDDLCommandList::Constructor");
    append(std::make_unique<ZQConnectToTargetCommand>(0, 1));
    append(std::make_unique<ZQExecDDLCommand>(ddlStatement, 0, 1));
    if (commitFlag != 0) {
        append(std::make_unique<ZQCommitWorkCommand>(0, 1));
        append(std::make_unique<ZQRollbackWorkCommand>(1, 1));
    } else {
        // Condition 2 instead of 1 makes the rollback run after success too; with 1 a successful
        // trial would reach the disconnect with its work neither committed nor rolled back.
        append(std::make_unique<ZQRollbackWorkCommand>(2, 1));
    }
    append(std::make_unique<ZQDisconnectFromTargetCommand>(2, 0));
}

ZQExecDDLCommandList::~ZQExecDDLCommandList() { KernelTrace trace("ZQExecDDLCommandList::Destructor"); }

int ZQExecDDLCommandList::GetCommandListType() const { return kKind.kind; }

ZQSTRING ZQExecDDLCommandList::GetShortName() const { return ZQSTRING(kKind.shortName); }
