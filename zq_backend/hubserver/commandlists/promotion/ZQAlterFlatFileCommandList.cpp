#include "ZQAlterFlatFileCommandList.h"

#include "ZQAlterBusinessViewCommand.h"
#include "ZQCommitWorkCommand.h"
#include "ZQDisconnectFromSourceCommand.h"
#include "ZQDisconnectFromTargetCommand.h"
#include "ZQPrepareInsertStatementCommand.h"
#include "ZQPrepareSelectStatementCommand.h"
#include "ZQRollbackWorkCommand.h"
#include "ZQRunPostAccessCommandCommand.h"
#include "commandlistkinds.h"
#include "kerneltrace.h"

namespace {
constexpr CommandListKind kKind = commandListKind("ZQAlterFlatFileCommandList");
}

ZQAlterFlatFileCommandList::ZQAlterFlatFileCommandList() {
    KernelTrace trace("ZQPromoteFlatFileCommandList::Constructor");
    appendFlatFileOpening();
    append(std::make_unique<ZQAlterBusinessViewCommand>(0, 1));
    append(std::make_unique<ZQPrepareInsertStatementCommand>(0, 1));
    append(std::make_unique<ZQPrepareSelectStatementCommand>(0, 1));
    append(std::make_unique<ZQCommitWorkCommand>(0, 1));
    append(std::make_unique<ZQRollbackWorkCommand>(1, 1));
    append(std::make_unique<ZQDisconnectFromSourceCommand>(2, 0));
    append(std::make_unique<ZQDisconnectFromTargetCommand>(2, 0));
    append(std::make_unique<ZQRunPostAccessCommandCommand>(0, 1));
}

ZQAlterFlatFileCommandList::~ZQAlterFlatFileCommandList() {
    KernelTrace trace("ZQPromoteFlatFileCommandList::Destructor");
}

int ZQAlterFlatFileCommandList::GetCommandListType() const { return kKind.kind; }

ZQSTRING ZQAlterFlatFileCommandList::GetShortName() const { return ZQSTRING(kKind.shortName); }
