#include "ZQAlterFTPCommandList.h"

#include "ZQAlterBusinessViewCommand.h"
#include "ZQCommitWorkCommand.h"
#include "ZQConnectToFFSourceCommand.h"
#include "ZQConnectToTargetCommand.h"
#include "ZQCopyFileCommand.h"
#include "ZQDeleteFileCommand.h"
#include "ZQDescribeFTPColumnsCommand.h"
#include "ZQDisconnectFromSourceCommand.h"
#include "ZQDisconnectFromTargetCommand.h"
#include "ZQPrepareInsertStatementCommand.h"
#include "ZQPrepareSelectStatementCommand.h"
#include "ZQRollbackWorkCommand.h"
#include "commandlistkinds.h"
#include "kerneltrace.h"

namespace {
constexpr CommandListKind kKind = commandListKind("ZQAlterFTPCommandList");
}  // namespace

ZQAlterFTPCommandList::ZQAlterFTPCommandList() {
    KernelTrace trace("ZQAlterFTPCommandList::Constructor");
    append(std::make_unique<ZQCopyFileCommand>(0, 1));
    append(std::make_unique<ZQDescribeFTPColumnsCommand>(0, 1));
    append(std::make_unique<ZQConnectToTargetCommand>(0, 1));
    append(std::make_unique<ZQConnectToFFSourceCommand>(0, 1));
    append(std::make_unique<ZQAlterBusinessViewCommand>(0, 1));
    append(std::make_unique<ZQPrepareInsertStatementCommand>(0, 1));
    append(std::make_unique<ZQPrepareSelectStatementCommand>(0, 1));
    append(std::make_unique<ZQCommitWorkCommand>(0, 1));
    append(std::make_unique<ZQRollbackWorkCommand>(1, 1));
    append(std::make_unique<ZQDisconnectFromSourceCommand>(2, 0));
    append(std::make_unique<ZQDisconnectFromTargetCommand>(2, 0));
    // The agent's copy of the source's data goes however the run went.
    append(std::make_unique<ZQDeleteFileCommand>(2, 0));
}

ZQAlterFTPCommandList::~ZQAlterFTPCommandList() { KernelTrace trace("ZQAlterFTPCommandList::Destructor"); }

int ZQAlterFTPCommandList::GetCommandListType() const { return kKind.kind; }

ZQSTRING ZQAlterFTPCommandList::GetShortName() const { return ZQSTRING(kKind.shortName); }
