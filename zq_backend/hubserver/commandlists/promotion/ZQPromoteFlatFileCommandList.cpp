#include "ZQPromoteFlatFileCommandList.h"

#include "ZQCommitWorkCommand.h"
#include "ZQConnectToFFSourceCommand.h"
#include "ZQConnectToTargetCommand.h"
#include "ZQCreateBusinessViewCommand.h"
#include "ZQDescribeColumnsCommand.h"
#include "ZQDisconnectFromSourceCommand.h"
#include "ZQDisconnectFromTargetCommand.h"
#include "ZQGrantBVPrivilegesCommand.h"
#include "ZQPrepareInsertStatementCommand.h"
#include "ZQPrepareSelectStatementCommand.h"
#include "ZQRollbackWorkCommand.h"
#include "commandlistkinds.h"
#include "kerneltrace.h"

namespace {
constexpr CommandListKind kKind = commandListKind("ZQPromoteFlatFileCommandList");
}  // namespace

ZQPromoteFlatFileCommandList::ZQPromoteFlatFileCommandList(int noCreate, int tableCreated) {
    KernelTrace trace("ZQPromoteFlatFileCommandList::Constructor");
    append(std::make_unique<ZQDescribeColumnsCommand>(0, 1));
    append(std::make_unique<ZQConnectToTargetCommand>(0, 1));
    append(std::make_unique<ZQConnectToFFSourceCommand>(0, 1));
    if (noCreate == 0 && tableCreated == 0) {
        append(std::make_unique<ZQCreateBusinessViewCommand>(0, 1));
        append(std::make_unique<ZQGrantBVPrivilegesCommand>(0, 1));
    }
    append(std::make_unique<ZQPrepareInsertStatementCommand>(0, 1));
    append(std::make_unique<ZQPrepareSelectStatementCommand>(0, 1));
    append(std::make_unique<ZQCommitWorkCommand>(0, 1));
    append(std::make_unique<ZQRollbackWorkCommand>(1, 1));
    append(std::make_unique<ZQDisconnectFromSourceCommand>(2, 0));
    append(std::make_unique<ZQDisconnectFromTargetCommand>(2, 0));
}

ZQPromoteFlatFileCommandList::~ZQPromoteFlatFileCommandList() {
    KernelTrace trace("ZQPromoteFlatFileCommandList::Destructor");
}

int ZQPromoteFlatFileCommandList::GetCommandListType() const { return kKind.kind; }

ZQSTRING ZQPromoteFlatFileCommandList::GetShortName() const { return ZQSTRING(kKind.shortName); }
