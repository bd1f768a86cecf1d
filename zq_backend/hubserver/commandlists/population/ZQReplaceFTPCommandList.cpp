/*
 * Queues a replacement from a fetched file: the opening and the final file deletion match the FTP
 * population, while the data part is the one used for replacements.
 */
#include "ZQReplaceFTPCommandList.h"

#include "ZQDeleteFileCommand.h"
#include "ZQFetchAndInsertCommand.h"
#include "commandlistkinds.h"
#include "kerneltrace.h"
#include "populationstatistics.h"

namespace {
constexpr CommandListKind kKind = commandListKind("ZQReplaceFTPCommandList");
}

ZQReplaceFTPCommandList::ZQReplaceFTPCommandList(const EditionList& editionsToDelete) {
    KernelTrace trace("ZQReplaceFTPCommandList::Constructor");
    appendFTPOpening();
    dataCommand = appendReplacementData(editionsToDelete);
    appendSourceTargetClosing();
    // Placed after both disconnects, so the copy is no longer in use through the list's
    // connection. Mode 2 removes it after a failed replacement as well, and the 0 keeps a failed
    // deletion out of the outcome.
    append(std::make_unique<ZQDeleteFileCommand>(2, 0));
}

ZQReplaceFTPCommandList::~ZQReplaceFTPCommandList() { KernelTrace trace("ZQReplaceFTPCommandList::Destructor"); }

int ZQReplaceFTPCommandList::GetCommandListType() const { return kKind.kind; }

ZQSTRING ZQReplaceFTPCommandList::GetShortName() const { return ZQSTRING(kKind.shortName); }

void ZQReplaceFTPCommandList::LogStatistics(unsigned long elapsedSeconds, ZQRC& result) {
    KernelTrace trace("ZQReplaceFTPCommandList::LogStatistics");
    logPopulationStatistics(dataCommand, elapsedSeconds, result);
}

const ZQabsCommand* ZQReplaceFTPCommandList::GetDataCommand() const { return dataCommand; }
