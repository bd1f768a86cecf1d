#include "ZQPromoteCommandList.h"

#include "ZQCommitWorkCommand.h"
#include "ZQConnectToSourceCommand.h"
#include "ZQConnectToTargetCommand.h"
#include "ZQCreateBusinessViewCommand.h"
#include "ZQDisconnectFromSourceCommand.h"
#include "ZQDisconnectFromTargetCommand.h"
#include "ZQGrantBVPrivilegesCommand.h"
#include "ZQPrepareInsertStatementCommand.h"
#include "ZQPrepareSelectStatementCommand.h"
#include "ZQRollbackWorkCommand.h"
#include "commandlistkinds.h"
#include "kerneltrace.h"

namespace {
constexpr CommandListKind kKind = commandListKind("ZQPromoteCommandList");
}  // namespace

ZQPromoteCommandList::ZQPromoteCommandList(int noCreate, int tableCreated) {
    KernelTrace trace("ZQPromoteCommandList::Constructor");
    append(std::make_unique<ZQConnectToTargetCommand>(0, 1));
    append(std::make_unique<ZQConnectToSourceCommand>(0, 1));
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

ZQPromoteCommandList::~ZQPromoteCommandList() { KernelTrace trace("ZQPromoteCommandList::Destructor"); }

int ZQPromoteCommandList::GetCommandListType() const { return kKind.kind; }

ZQSTRING ZQPromoteCommandList::GetShortName() const { return ZQSTRING(kKind.shortName); }
