#include "ZQPromoteCompositeCommandList.h"

#include "ZQCommitWorkCommand.h"
#include "ZQConnectToTargetCommand.h"
#include "ZQCreateBusinessViewCommand.h"
#include "ZQDisconnectFromTargetCommand.h"
#include "ZQGrantBVPrivilegesCommand.h"
#include "ZQPrepareInsertStatementCommand.h"
#include "ZQRollbackWorkCommand.h"
#include "commandlistkinds.h"
#include "kerneltrace.h"

namespace {
constexpr CommandListKind kKind = commandListKind("ZQPromoteCompositeCommandList");
}  // namespace

ZQPromoteCompositeCommandList::ZQPromoteCompositeCommandList(int noCreate, int tableCreated) {
    KernelTrace trace("ZQPromoteCompositeCommandList::Constructor");
    append(std::make_unique<ZQConnectToTargetCommand>(0, 1));
    if (noCreate == 0 && tableCreated == 0) {
        append(std::make_unique<ZQCreateBusinessViewCommand>(0, 1));
        append(std::make_unique<ZQGrantBVPrivilegesCommand>(0, 1));
    }
    append(std::make_unique<ZQPrepareInsertStatementCommand>(0, 1));
    append(std::make_unique<ZQCommitWorkCommand>(0, 1));
    append(std::make_unique<ZQRollbackWorkCommand>(1, 1));
    append(std::make_unique<ZQDisconnectFromTargetCommand>(2, 0));
}

ZQPromoteCompositeCommandList::~ZQPromoteCompositeCommandList() {
    KernelTrace trace("ZQPromoteCompositeCommandList::Destructor");
}

int ZQPromoteCompositeCommandList::GetCommandListType() const { return kKind.kind; }

ZQSTRING ZQPromoteCompositeCommandList::GetShortName() const { return ZQSTRING(kKind.shortName); }
