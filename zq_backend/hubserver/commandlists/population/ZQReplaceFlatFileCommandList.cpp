#include "ZQReplaceFlatFileCommandList.h"

#include "ZQFetchAndInsertCommand.h"
#include "ZQRunPostAccessCommandCommand.h"
#include "commandlistkinds.h"
#include "kerneltrace.h"
#include "populationstatistics.h"

namespace {
constexpr CommandListKind kKind = commandListKind("ZQReplaceFlatFileCommandList");
}

ZQReplaceFlatFileCommandList::ZQReplaceFlatFileCommandList(const EditionList& editionsToDelete) {
    KernelTrace trace("ZQReplaceFlatFileCommandList::Constructor");
    appendFlatFileOpening();
    dataCommand = appendReplacementData(editionsToDelete);
    appendSourceTargetClosing();
    append(std::make_unique<ZQRunPostAccessCommandCommand>(2, 0));
}

ZQReplaceFlatFileCommandList::~ZQReplaceFlatFileCommandList() {
    KernelTrace trace("ZQReplaceFlatFileCommandList::Destructor");
}

int ZQReplaceFlatFileCommandList::GetCommandListType() const { return kKind.kind; }

ZQSTRING ZQReplaceFlatFileCommandList::GetShortName() const { return ZQSTRING(kKind.shortName); }

void ZQReplaceFlatFileCommandList::LogStatistics(unsigned long elapsedSeconds, ZQRC& result) {
    KernelTrace trace("ZQReplaceFlatFileCommandList::LogStatistics");
    logPopulationStatistics(dataCommand, elapsedSeconds, result);
}

const ZQabsCommand* ZQReplaceFlatFileCommandList::GetDataCommand() const { return dataCommand; }
