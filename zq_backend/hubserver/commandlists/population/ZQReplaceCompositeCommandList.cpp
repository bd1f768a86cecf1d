/*
 * Queues a replacement that runs over the target connection alone: deletions, then a combined
 * select and insert, then the commit. All of them form one unit of work, so the rollback after a
 * failure covers the deletions too.
 */
#include "ZQReplaceCompositeCommandList.h"

#include "ZQCommitWorkCommand.h"
#include "ZQConnectToTargetCommand.h"
#include "ZQDisconnectFromTargetCommand.h"
#include "ZQRollbackWorkCommand.h"
#include "ZQSelectAndInsertCommand.h"
#include "commandlistkinds.h"
#include "kerneltrace.h"
#include "populationstatistics.h"

namespace {
constexpr CommandListKind kKind = commandListKind("ZQReplaceCompositeCommandList");
}

ZQReplaceCompositeCommandList::ZQReplaceCompositeCommandList(const EditionList& editionsToDelete) {
    KernelTrace trace("ZQReplaceCompositeCommandList::Constructor");
    append(std::make_unique<ZQConnectToTargetCommand>(0, 1));
    // Must come before the insert, because the new rows belong to the same edition and a later
    // deletion would remove them as well.
    appendDeleteCurrent();
    appendDeletions(editionsToDelete);
    dataCommand = append(std::make_unique<ZQSelectAndInsertCommand>(0, 1));
    append(std::make_unique<ZQCommitWorkCommand>(0, 1));
    append(std::make_unique<ZQRollbackWorkCommand>(1, 1));
    append(std::make_unique<ZQDisconnectFromTargetCommand>(2, 0));
}

ZQReplaceCompositeCommandList::~ZQReplaceCompositeCommandList() { KernelTrace trace("ZQReplaceCompositeCommandList::Destructor"); }

int ZQReplaceCompositeCommandList::GetCommandListType() const { return kKind.kind; }

ZQSTRING ZQReplaceCompositeCommandList::GetShortName() const { return ZQSTRING(kKind.shortName); }

void ZQReplaceCompositeCommandList::LogStatistics(unsigned long elapsedSeconds, ZQRC& result) {
    KernelTrace trace("ZQReplaceCompositeCommandList::LogStatistics");
    // Call this after the run, since the figures come from the data command's reply. The pointer
    // is the one stored by the constructor.
    logPopulationStatistics(dataCommand, elapsedSeconds, result);
}

const ZQabsCommand* ZQReplaceCompositeCommandList::GetDataCommand() const { return dataCommand; }
