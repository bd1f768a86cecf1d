/*
 * Queues a population that needs only the target connection, because a single command both selects
 * and inserts. The constructor keeps a pointer to that command, which the statistics and the data
 * command getter use later.
 */
#include "ZQCompositeCommandList.h"

#include "ZQCommitWorkCommand.h"
#include "ZQConnectToTargetCommand.h"
#include "ZQDisconnectFromTargetCommand.h"
#include "ZQRollbackWorkCommand.h"
#include "ZQSelectAndInsertCommand.h"
#include "commandlistkinds.h"
#include "kerneltrace.h"
#include "populationstatistics.h"

namespace {
constexpr CommandListKind kKind = commandListKind("ZQCompositeCommandList");
}

ZQCompositeCommandList::ZQCompositeCommandList(const EditionList& editionsToDelete) {
    KernelTrace trace("ZQCompositeCommandList::Constructor");
    append(std::make_unique<ZQConnectToTargetCommand>(0, 1));
    appendDeletions(editionsToDelete);
    // The list takes ownership through append; the pointer kept here is only a view of the command
    // and must not be deleted. The old editions are deleted earlier in the same unit of work, so a
    // failed insert leads to a rollback that covers them too.
    dataCommand = append(std::make_unique<ZQSelectAndInsertCommand>(0, 1));
    append(std::make_unique<ZQCommitWorkCommand>(0, 1));
    append(std::make_unique<ZQRollbackWorkCommand>(1, 1));
    append(std::make_unique<ZQDisconnectFromTargetCommand>(2, 0));
}

ZQCompositeCommandList::~ZQCompositeCommandList() { KernelTrace trace("ZQCompositeCommandList::Destructor"); }

int ZQCompositeCommandList::GetCommandListType() const { return kKind.kind; }

ZQSTRING ZQCompositeCommandList::GetShortName() const { return ZQSTRING(kKind.shortName); }

void ZQCompositeCommandList::LogStatistics(unsigned long elapsedSeconds, ZQRC& result) {
    KernelTrace trace("ZQCompositeCommandList::LogStatistics");
    logPopulationStatistics(dataCommand, elapsedSeconds, result);
}

const ZQabsCommand* ZQCompositeCommandList::GetDataCommand() const { return dataCommand; }
