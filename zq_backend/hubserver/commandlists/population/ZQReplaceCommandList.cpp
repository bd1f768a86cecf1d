/*
 * Queues a replacement that reads from a source connection and writes to the target. It differs
 * from the plain ODBC population in its data part, which takes neither a row limit nor a commit
 * row count.
 */
#include "ZQReplaceCommandList.h"

#include "ZQConnectToSourceCommand.h"
#include "ZQConnectToTargetCommand.h"
#include "ZQFetchAndInsertCommand.h"
#include "commandlistkinds.h"
#include "kerneltrace.h"
#include "populationstatistics.h"

namespace {
constexpr CommandListKind kKind = commandListKind("ZQReplaceCommandList");
}

ZQReplaceCommandList::ZQReplaceCommandList(const EditionList& editionsToDelete) {
    KernelTrace trace("ZQReplaceCommandList::Constructor");
    append(std::make_unique<ZQConnectToTargetCommand>(0, 1));
    append(std::make_unique<ZQConnectToSourceCommand>(0, 1));
    // Without a commit row count, the deletions and the insert stay in one unit of work, so a
    // failed insert leads to a rollback that covers the deleted rows as well.
    dataCommand = appendReplacementData(editionsToDelete);
    appendSourceTargetClosing();
}

ZQReplaceCommandList::~ZQReplaceCommandList() { KernelTrace trace("ZQReplaceCommandList::Destructor"); }

int ZQReplaceCommandList::GetCommandListType() const { return kKind.kind; }

ZQSTRING ZQReplaceCommandList::GetShortName() const { return ZQSTRING(kKind.shortName); }

void ZQReplaceCommandList::LogStatistics(unsigned long elapsedSeconds, ZQRC& result) {
    KernelTrace trace("ZQReplaceCommandList::LogStatistics");
    logPopulationStatistics(dataCommand, elapsedSeconds, result);
}

const ZQabsCommand* ZQReplaceCommandList::GetDataCommand() const { return dataCommand; }
