#include "ZQInstallTransformerCommandList.h"

#include "ZQCommitWorkCommand.h"
#include "ZQConnectToTargetCommand.h"
#include "ZQDisconnectFromTargetCommand.h"
#include "ZQInstallTransformerCommand.h"
#include "ZQRollbackWorkCommand.h"
#include "commandlistkinds.h"
#include "kerneltrace.h"

namespace {
constexpr CommandListKind kKind = commandListKind("ZQInstallTransformerCommandList");
}

ZQInstallTransformerCommandList::ZQInstallTransformerCommandList(int createType) {
    KernelTrace trace("ZQInstallTransformerCommandList::Constructor");
    append(std::make_unique<ZQConnectToTargetCommand>(0, 1));
    append(std::make_unique<ZQInstallTransformerCommand>(createType, 0, 1));
    append(std::make_unique<ZQCommitWorkCommand>(0, 1));
    append(std::make_unique<ZQRollbackWorkCommand>(1, 1));
    append(std::make_unique<ZQDisconnectFromTargetCommand>(2, 0));
}

ZQInstallTransformerCommandList::~ZQInstallTransformerCommandList() {
    KernelTrace trace("ZQInstallTransformerCommandList::Destructor");
}

int ZQInstallTransformerCommandList::GetCommandListType() const { return kKind.kind; }

ZQSTRING ZQInstallTransformerCommandList::GetShortName() const { return ZQSTRING(kKind.shortName); }
