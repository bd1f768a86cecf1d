#include "ZQAlterCommandList.h"

#include "ZQAlterBusinessViewCommand.h"
#include "ZQCommitWorkCommand.h"
#include "ZQConnectToSourceCommand.h"
#include "ZQConnectToTargetCommand.h"
#include "ZQDisconnectFromSourceCommand.h"
#include "ZQDisconnectFromTargetCommand.h"
#include "ZQPrepareInsertStatementCommand.h"
#include "ZQPrepareSelectStatementCommand.h"
#include "ZQRollbackWorkCommand.h"
#include "commandlistkinds.h"
#include "kerneltrace.h"

namespace {
constexpr CommandListKind kKind = commandListKind("ZQAlterCommandList");
}  // namespace

ZQAlterCommandList::ZQAlterCommandList() {
    KernelTrace trace("ZQAlterCommandList::Constructor");
    append(std::make_unique<ZQConnectToTargetCommand>(0, 1));
    append(std::make_unique<ZQConnectToSourceCommand>(0, 1));
    append(std::make_unique<ZQAlterBusinessViewCommand>(0, 1));
    append(std::make_unique<ZQPrepareInsertStatementCommand>(0, 1));
    append(std::make_unique<ZQPrepareSelectStatementCommand>(0, 1));
    append(std::make_unique<ZQCommitWorkCommand>(0, 1));
    append(std::make_unique<ZQRollbackWorkCommand>(1, 1));
    append(std::make_unique<ZQDisconnectFromSourceCommand>(2, 0));
    append(std::make_unique<ZQDisconnectFromTargetCommand>(2, 0));
}

ZQAlterCommandList::~ZQAlterCommandList() { KernelTrace trace("ZQAlterCommandList::Destructor"); }

int ZQAlterCommandList::GetCommandListType() const { return kKind.kind; }

ZQSTRING ZQAlterCommandList::GetShortName() const { return ZQSTRING(kKind.shortName); }
