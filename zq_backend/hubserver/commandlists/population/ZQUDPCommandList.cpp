#include "ZQUDPCommandList.h"

#include "ZQCommitWorkCommand.h"
#include "ZQConnectToSourceCommand.h"
#include "ZQConnectToTargetCommand.h"
#include "ZQDisconnectFromSourceCommand.h"
#include "ZQDisconnectFromTargetCommand.h"
#include "ZQRollbackWorkCommand.h"
#include "ZQRunUDPCommand.h"
#include "commandlistkinds.h"
#include "kerneltrace.h"

namespace {
constexpr CommandListKind kKind = commandListKind("ZQUDPCommandList");
// Run types and program types that change the list.
constexpr int kDeleteFirst = 1;
constexpr int kNoEditionHandling = 3;
constexpr int kStoredProcedure = 4;
constexpr int kInSource = 8;
constexpr int kInTarget = 9;
}  // namespace

ZQUDPCommandList::ZQUDPCommandList(const EditionList& editionsToDelete, int runType, int programType,
                                   const ZQSTRING& parentStepId, std::int32_t parentEditionNumber) {
    KernelTrace trace("ZQUDPCommandList::Constructor");
    const auto program = [&] { append(std::make_unique<ZQRunUDPCommand>(0, 1, parentStepId, parentEditionNumber)); };
    const auto closeUnitOfWork = [&] {
        append(std::make_unique<ZQCommitWorkCommand>(0, 1));
        append(std::make_unique<ZQRollbackWorkCommand>(1, 1));
    };
    if (runType == kNoEditionHandling) {
        if (programType == kInTarget || programType == kStoredProcedure)
            append(std::make_unique<ZQConnectToTargetCommand>(0, 1));
        else if (programType == kInSource)
            append(std::make_unique<ZQConnectToSourceCommand>(0, 1));
        program();
        if (programType == kInTarget) {
            append(std::make_unique<ZQDisconnectFromTargetCommand>(2, 0));
        } else if (programType == kInSource) {
            append(std::make_unique<ZQDisconnectFromSourceCommand>(2, 0));
        } else if (programType == kStoredProcedure) {
            closeUnitOfWork();
            append(std::make_unique<ZQDisconnectFromTargetCommand>(2, 0));
        }
        return;
    }
    append(std::make_unique<ZQConnectToTargetCommand>(0, 1));
    if (runType != kDeleteFirst) program();
    appendDeletions(editionsToDelete);
    if (runType != kDeleteFirst) {
        closeUnitOfWork();
    } else if (programType == kStoredProcedure) {
        program();
        closeUnitOfWork();
    } else {
        closeUnitOfWork();
        program();
    }
    append(std::make_unique<ZQDisconnectFromTargetCommand>(2, 0));
}

ZQUDPCommandList::~ZQUDPCommandList() { KernelTrace trace("ZQUDPCommandList::Destructor"); }

int ZQUDPCommandList::GetCommandListType() const { return kKind.kind; }

ZQSTRING ZQUDPCommandList::GetShortName() const { return ZQSTRING(kKind.shortName); }
