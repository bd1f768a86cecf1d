/*
 * Queues the population from a fetched file by joining shared building blocks: opening, data part
 * and closing. Only the deletion of the local copy is added here.
 */
#include "ZQFTPCommandList.h"

#include "ZQDeleteFileCommand.h"
#include "ZQFetchAndInsertCommand.h"
#include "commandlistkinds.h"
#include "kerneltrace.h"
#include "populationstatistics.h"

namespace {
constexpr CommandListKind kKind = commandListKind("ZQFTPCommandList");
}

ZQFTPCommandList::ZQFTPCommandList(const EditionList& editionsToDelete, std::uint32_t rowLimit,
                                   std::int32_t commitRowCount, int stepType) {
    KernelTrace trace("ZQFTPCommandList::Constructor");
    appendFTPOpening();
    dataCommand = appendPopulationData(editionsToDelete, rowLimit, commitRowCount, stepType, false);
    appendSourceTargetClosing();
    // It comes after the closing so that the connection to the copy is released before the file is
    // deleted. With 2 and 0 it runs after a failed population too, and its own failure leaves the
    // outcome as it was.
    append(std::make_unique<ZQDeleteFileCommand>(2, 0));
}

ZQFTPCommandList::~ZQFTPCommandList() { KernelTrace trace("ZQFTPCommandList::Destructor"); }

int ZQFTPCommandList::GetCommandListType() const { return kKind.kind; }

ZQSTRING ZQFTPCommandList::GetShortName() const { return ZQSTRING(kKind.shortName); }

void ZQFTPCommandList::LogStatistics(unsigned long elapsedSeconds, ZQRC& result) {
    KernelTrace trace("ZQFTPCommandList::LogStatistics");
    logPopulationStatistics(dataCommand, elapsedSeconds, result);
}

const ZQabsCommand* ZQFTPCommandList::GetDataCommand() const { return dataCommand; }
