#include "ZQReplaceUDPCommandList.h"

#include "ZQCommitWorkCommand.h"
#include "ZQConnectToSPDatabaseCommand.h"
#include "ZQConnectToTargetCommand.h"
#include "ZQDisconnectFromSourceCommand.h"
#include "ZQDisconnectFromTargetCommand.h"
#include "ZQRollbackWorkCommand.h"
#include "ZQRunUDPCommand.h"
#include "commandlistkinds.h"
#include "kerneltrace.h"

namespace {
constexpr CommandListKind kKind = commandListKind("ZQReplaceUDPCommandList");
constexpr int kNoEditionHandling = 3;
constexpr int kStoredProcedure = 4;
const ZQSTRING kNoParent(u"0000000000");
}  // namespace

ZQReplaceUDPCommandList::ZQReplaceUDPCommandList(const EditionList& editionsToDelete, int runType, int programType) {
    KernelTrace trace("ZQReplaceUDPCommandList::Constructor");
    const bool editionHandling = runType != kNoEditionHandling;
    if (editionHandling) {
        append(std::make_unique<ZQConnectToTargetCommand>(0, 1));
        appendDeleteCurrent();
        appendCommitAndDisconnect();
    }
    if (programType == kStoredProcedure) append(std::make_unique<ZQConnectToSPDatabaseCommand>(0, 0, 1));
    append(std::make_unique<ZQRunUDPCommand>(0, 1, kNoParent, 0));
    if (programType == kStoredProcedure) append(std::make_unique<ZQDisconnectFromSourceCommand>(0, 1));
    if (editionHandling) {
        append(std::make_unique<ZQConnectToTargetCommand>(0, 1));
        appendDeletions(editionsToDelete);
        appendCommitAndDisconnect();
    }
}

ZQReplaceUDPCommandList::~ZQReplaceUDPCommandList() { KernelTrace trace("ZQReplaceUDPCommandList::Destructor"); }

int ZQReplaceUDPCommandList::GetCommandListType() const { return kKind.kind; }

ZQSTRING ZQReplaceUDPCommandList::GetShortName() const { return ZQSTRING(kKind.shortName); }

void ZQReplaceUDPCommandList::appendCommitAndDisconnect() {
    append(std::make_unique<ZQCommitWorkCommand>(0, 1));
    append(std::make_unique<ZQRollbackWorkCommand>(1, 1));
    append(std::make_unique<ZQDisconnectFromTargetCommand>(2, 0));
}
