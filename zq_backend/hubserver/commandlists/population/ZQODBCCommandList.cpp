/*
 * Queues a population that reads through one connection and writes through another. Both connects
 * are appended here, while the data part and the closing come from shared helpers.
 */
#include "ZQODBCCommandList.h"

#include "ZQConnectToSourceCommand.h"
#include "ZQConnectToTargetCommand.h"
#include "ZQFetchAndInsertCommand.h"
#include "commandlistkinds.h"
#include "kerneltrace.h"
#include "populationstatistics.h"

namespace {
constexpr CommandListKind kKind = commandListKind("ZQODBCCommandList");
}

ZQODBCCommandList::ZQODBCCommandList(const EditionList& editionsToDelete, std::uint32_t rowLimit,
                                     std::int32_t commitRowCount, int stepType) {
    KernelTrace trace("ZQODBCCommandList::Constructor");
    append(std::make_unique<ZQConnectToTargetCommand>(0, 1));
    append(std::make_unique<ZQConnectToSourceCommand>(0, 1));
    // The step type and commit row count decide the order inside this part: a step of type 2 with
    // a count of 1000 inserts first and deletes old editions afterwards, while type 1 with the
    // same count deletes first.
    dataCommand = appendPopulationData(editionsToDelete, rowLimit, commitRowCount, stepType, true);
    appendSourceTargetClosing();
}

ZQODBCCommandList::~ZQODBCCommandList() { KernelTrace trace("ZQODBCCommandList::Destructor"); }

int ZQODBCCommandList::GetCommandListType() const { return kKind.kind; }

ZQSTRING ZQODBCCommandList::GetShortName() const { return ZQSTRING(kKind.shortName); }

void ZQODBCCommandList::LogStatistics(unsigned long elapsedSeconds, ZQRC& result) {
    KernelTrace trace("ZQODBCCommandList::LogStatistics");
    logPopulationStatistics(dataCommand, elapsedSeconds, result);
}

const ZQabsCommand* ZQODBCCommandList::GetDataCommand() const { return dataCommand; }
