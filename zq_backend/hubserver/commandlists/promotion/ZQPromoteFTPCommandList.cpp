#include "ZQPromoteFTPCommandList.h"

#include "ZQCommitWorkCommand.h"
#include "ZQConnectToFFSourceCommand.h"
#include "ZQConnectToTargetCommand.h"
#include "ZQCopyFileCommand.h"
#include "ZQCreateBusinessViewCommand.h"
#include "ZQDeleteFileCommand.h"
#include "ZQDescribeFTPColumnsCommand.h"
#include "ZQDisconnectFromSourceCommand.h"
#include "ZQDisconnectFromTargetCommand.h"
#include "ZQGrantBVPrivilegesCommand.h"
#include "ZQPrepareInsertStatementCommand.h"
#include "ZQPrepareSelectStatementCommand.h"
#include "ZQRollbackWorkCommand.h"
#include "commandlistkinds.h"
#include "kerneltrace.h"

namespace {
constexpr CommandListKind kKind = commandListKind("ZQPromoteFTPCommandList");
}  // namespace

ZQPromoteFTPCommandList::ZQPromoteFTPCommandList(int noCreate, int tableCreated) {
    KernelTrace trace("ZQPromoteFTPCommandList::Constructor");
    append(std::make_unique<ZQCopyFileCommand>(0, 1));
    append(std::make_unique<ZQDescribeFTPColumnsCommand>(0, 1));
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
    // The agent's copy of the source's data goes however the run went.
    append(std::make_unique<ZQDeleteFileCommand>(2, 0));
}

ZQPromoteFTPCommandList::~ZQPromoteFTPCommandList() { KernelTrace trace("ZQPromoteFTPCommandList::Destructor"); }

int ZQPromoteFTPCommandList::GetCommandListType() const { return kKind.kind; }

ZQSTRING ZQPromoteFTPCommandList::GetShortName() const { return ZQSTRING(kKind.shortName); }
