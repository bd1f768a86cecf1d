#include "ZQReplaceCommandList.h"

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
constexpr CommandListKind kKind = commandListKind("ZQReplaceCommandList");
}

ZQReplaceCommandList::ZQReplaceCommandList(const EditionList& editionsToDelete) {
    KernelTrace trace("ZQReplaceCommandList::Constructor");
    append(std::make_unique<ZQConnectToTargetCommand>(0, 1));
    append(std::make_unique<ZQConnectToSourceCommand>(0, 1));
    appendDeleteCurrent();
    appendDeletions(editionsToDelete);
    append(std::make_unique<ZQSelectEditionCommand>(0, 1));
    dataCommand = append(std::make_unique<ZQFetchAndInsertCommand>(0u, 0, 0, 1));
    append(std::make_unique<ZQCommitWorkCommand>(0, 1));
    append(std::make_unique<ZQRollbackWorkCommand>(1, 1));
    append(std::make_unique<ZQDisconnectFromSourceCommand>(2, 0));
    append(std::make_unique<ZQDisconnectFromTargetCommand>(2, 0));
}

ZQReplaceCommandList::~ZQReplaceCommandList() { KernelTrace trace("ZQReplaceCommandList::Destructor"); }

int ZQReplaceCommandList::GetCommandListType() const { return kKind.kind; }

ZQSTRING ZQReplaceCommandList::GetShortName() const { return ZQSTRING(kKind.shortName); }

void ZQReplaceCommandList::LogStatistics(unsigned long elapsedSeconds, ZQRC& result) {
    KernelTrace trace("ZQReplaceCommandList::LogStatistics");
    logPopulationStatistics(dataCommand, elapsedSeconds, result);
}

const ZQabsCommand* ZQReplaceCommandList::GetDataCommand() const { return dataCommand; }
