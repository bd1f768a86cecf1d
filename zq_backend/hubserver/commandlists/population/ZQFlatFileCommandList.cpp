/*
 * Queues the population from a flat file out of the shared opening, data part and closing, then
 * adds the post-access command. The insert returned by the data part is kept for the statistics.
 */
#include "ZQFlatFileCommandList.h"

#include "ZQFetchAndInsertCommand.h"
#include "ZQRunPostAccessCommandCommand.h"
#include "commandlistkinds.h"
#include "kerneltrace.h"
#include "populationstatistics.h"

namespace {
constexpr CommandListKind kKind = commandListKind("ZQFlatFileCommandList");
}

ZQFlatFileCommandList::ZQFlatFileCommandList(const EditionList& editionsToDelete, std::uint32_t rowLimit,
                                             std::int32_t commitRowCount, int stepType) {
    KernelTrace trace("ZQFlatFileCommandList::Constructor");
    appendFlatFileOpening();
    dataCommand = appendPopulationData(editionsToDelete, rowLimit, commitRowCount, stepType, false);
    appendSourceTargetClosing();
    // Runs last, once the file's connection has been closed, and in mode 2, so it also follows a
    // failed load. The flag 0 means that a failing post-access command does not make a committed
    // population fail.
    append(std::make_unique<ZQRunPostAccessCommandCommand>(2, 0));
}

ZQFlatFileCommandList::~ZQFlatFileCommandList() { KernelTrace trace("ZQFlatFileCommandList::Destructor"); }

int ZQFlatFileCommandList::GetCommandListType() const { return kKind.kind; }

ZQSTRING ZQFlatFileCommandList::GetShortName() const { return ZQSTRING(kKind.shortName); }

void ZQFlatFileCommandList::LogStatistics(unsigned long elapsedSeconds, ZQRC& result) {
    KernelTrace trace("ZQFlatFileCommandList::LogStatistics");
    logPopulationStatistics(dataCommand, elapsedSeconds, result);
}

const ZQabsCommand* ZQFlatFileCommandList::GetDataCommand() const { return dataCommand; }
