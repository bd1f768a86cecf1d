#include "ZQAlterCompositeCommandList.h"

#include "ZQAlterBusinessViewCommand.h"
#include "ZQCommitWorkCommand.h"
#include "ZQConnectToTargetCommand.h"
#include "ZQDisconnectFromTargetCommand.h"
#include "ZQPrepareInsertStatementCommand.h"
#include "ZQRollbackWorkCommand.h"
#include "commandlistkinds.h"
#include "kerneltrace.h"

namespace {
constexpr CommandListKind kKind = commandListKind("ZQAlterCompositeCommandList");
}  // namespace

ZQAlterCompositeCommandList::ZQAlterCompositeCommandList() {
    KernelTrace trace("ZQAlterCompositeCommandList::Constructor");
    append(std::make_unique<ZQConnectToTargetCommand>(0, 1));
    append(std::make_unique<ZQAlterBusinessViewCommand>(0, 1));
    append(std::make_unique<ZQPrepareInsertStatementCommand>(0, 1));
    append(std::make_unique<ZQCommitWorkCommand>(0, 1));
    append(std::make_unique<ZQRollbackWorkCommand>(1, 1));
    append(std::make_unique<ZQDisconnectFromTargetCommand>(2, 0));
}

ZQAlterCompositeCommandList::~ZQAlterCompositeCommandList() {
    KernelTrace trace("ZQAlterCompositeCommandList::Destructor");
}

int ZQAlterCompositeCommandList::GetCommandListType() const { return kKind.kind; }

ZQSTRING ZQAlterCompositeCommandList::GetShortName() const { return ZQSTRING(kKind.shortName); }
