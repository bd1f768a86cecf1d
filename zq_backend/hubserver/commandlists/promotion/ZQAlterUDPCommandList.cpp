#include "ZQAlterUDPCommandList.h"

#include "ZQAlterBusinessViewCommand.h"
#include "ZQCommitWorkCommand.h"
#include "ZQConnectToTargetCommand.h"
#include "ZQDisconnectFromTargetCommand.h"
#include "ZQRollbackWorkCommand.h"
#include "commandlistkinds.h"
#include "kerneltrace.h"

namespace {
constexpr CommandListKind kKind = commandListKind("ZQAlterUDPCommandList");
}  // namespace

ZQAlterUDPCommandList::ZQAlterUDPCommandList() {
    KernelTrace trace("FN_ZQAlterUDPCommandList::Constructor");
    append(std::make_unique<ZQConnectToTargetCommand>(0, 1));
    append(std::make_unique<ZQAlterBusinessViewCommand>(0, 1));
    append(std::make_unique<ZQCommitWorkCommand>(0, 1));
    append(std::make_unique<ZQRollbackWorkCommand>(1, 1));
    append(std::make_unique<ZQDisconnectFromTargetCommand>(2, 0));
}

ZQAlterUDPCommandList::~ZQAlterUDPCommandList() { KernelTrace trace("ZQAlterUDPCommandList::Destructor"); }

int ZQAlterUDPCommandList::GetCommandListType() const { return kKind.kind; }

ZQSTRING ZQAlterUDPCommandList::GetShortName() const { return ZQSTRING(kKind.shortName); }
