#include "ZQODBCCommandList.h"

#include "ZQCommitWorkCommand.h"
#include "ZQConnectToSourceCommand.h"
#include "ZQConnectToTargetCommand.h"
#include "ZQDisconnectFromSourceCommand.h"
#include "ZQDisconnectFromTargetCommand.h"
#include "ZQFetchAndInsertCommand.h"
#include "ZQRollbackWorkCommand.h"
#include "ZQSelectEditionCommand.h"
#include "commandlistkinds.h"
#include "kerneltrace.h"
#include "populationstatistics.h"

namespace {
constexpr CommandListKind kKind = commandListKind("ZQODBCCommandList");
}

ZQODBCCommandList::ZQODBCCommandList(const EditionList& editionsToDelete, std::uint32_t rowLimit, std::int32_t commitRowCount, int stepType) {
    KernelTrace trace("ZQODBCCommandList::Constructor");
    append(std::make_unique<ZQConnectToTargetCommand>(0, 1));
    append(std::make_unique<ZQConnectToSourceCommand>(0, 1));
    const bool insertFirst = commitRowCount != 0 && stepType != 1;
    if (!insertFirst) appendDeletions(editionsToDelete);
    append(std::make_unique<ZQSelectEditionCommand>(0, 1));
    dataCommand = append(std::make_unique<ZQFetchAndInsertCommand>(rowLimit, commitRowCount, 0, 1));
    if (insertFirst) appendDeletions(editionsToDelete, true);
    append(std::make_unique<ZQCommitWorkCommand>(0, 1));
    append(std::make_unique<ZQRollbackWorkCommand>(1, 1));
    append(std::make_unique<ZQDisconnectFromSourceCommand>(2, 0));
    append(std::make_unique<ZQDisconnectFromTargetCommand>(2, 0));
}

ZQODBCCommandList::~ZQODBCCommandList() { KernelTrace trace("ZQODBCCommandList::Destructor"); }

int ZQODBCCommandList::GetCommandListType() const { return kKind.kind; }

ZQSTRING ZQODBCCommandList::GetShortName() const { return ZQSTRING(kKind.shortName); }

void ZQODBCCommandList::LogStatistics(unsigned long elapsedSeconds, ZQRC& result) {
    KernelTrace trace("ZQODBCCommandList::LogStatistics");
    logPopulationStatistics(dataCommand, elapsedSeconds, result);
}

const ZQabsCommand* ZQODBCCommandList::GetDataCommand() const { return dataCommand; }
