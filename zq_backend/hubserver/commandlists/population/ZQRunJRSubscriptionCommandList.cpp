#include "ZQRunJRSubscriptionCommandList.h"

#include "ZQActivateJRSubscriptionCommand.h"
#include "ZQCommitWorkCommand.h"
#include "ZQConnectToJRControlCommand.h"
#include "ZQDisconnectFromTargetCommand.h"
#include "ZQRollbackWorkCommand.h"
#include "ZQRunJRSubscriptionCommand.h"
#include "commandlistkinds.h"
#include "kerneltrace.h"

namespace {
constexpr CommandListKind kKind = commandListKind("ZQRunJRSubscriptionCommandList");
}

ZQRunJRSubscriptionCommandList::ZQRunJRSubscriptionCommandList() {
    KernelTrace trace("ZQRunJRSubscriptionCommandList::Constructor");
    append(std::make_unique<ZQConnectToJRControlCommand>(0, 0, 1));
    append(std::make_unique<ZQActivateJRSubscriptionCommand>(0, 1));
    append(std::make_unique<ZQCommitWorkCommand>(0, 1));
    append(std::make_unique<ZQRollbackWorkCommand>(1, 1));
    append(std::make_unique<ZQRunJRSubscriptionCommand>(0, 1));
    append(std::make_unique<ZQDisconnectFromTargetCommand>(2, 0));
}

ZQRunJRSubscriptionCommandList::~ZQRunJRSubscriptionCommandList() { KernelTrace trace("ZQRunJRSubscriptionCommandList::Destructor"); }

int ZQRunJRSubscriptionCommandList::GetCommandListType() const { return kKind.kind; }

ZQSTRING ZQRunJRSubscriptionCommandList::GetShortName() const { return ZQSTRING(kKind.shortName); }
