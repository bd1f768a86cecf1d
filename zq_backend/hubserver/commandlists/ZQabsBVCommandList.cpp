/*
 * Builds a step's commands and supplies the command sequences from which the concrete lists are
 * put together. The append helpers only queue commands, in the order in which they will run; Build
 * later binds each queued command to the step and edition, so it has to come after the appending
 * and before Execute. The trailing constructor arguments are the execution mode and the failure
 * flag, which Execute uses to decide what runs and what fails the list.
 */
#include "ZQabsBVCommandList.h"

#include "AgentSite.h"
#include "BusinessView.h"
#include "ZQBusinessEdition.h"
#include "ZQCommitWorkCommand.h"
#include "ZQConnectToFFSourceCommand.h"
#include "ZQConnectToTargetCommand.h"
#include "ZQCopyFileCommand.h"
#include "ZQDeleteEditionCommand.h"
#include "ZQDescribeFTPColumnsCommand.h"
#include "ZQDisconnectFromSourceCommand.h"
#include "ZQDisconnectFromTargetCommand.h"
#include "ZQFetchAndInsertCommand.h"
#include "ZQRollbackWorkCommand.h"
#include "ZQRunPreAccessCommandCommand.h"
#include "ZQSelectEditionCommand.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

namespace {
constexpr const char* kBuild = "ZQabsBVCommandList::Build";
}

ZQabsBVCommandList::ZQabsBVCommandList() { KernelTrace trace("ZQabsBVCommandList::Constructor"); }

ZQabsBVCommandList::~ZQabsBVCommandList() { KernelTrace trace("ZQabsBVCommandList::Destructor"); }

ZQRC ZQabsBVCommandList::Build(BusinessView* step, ZQBusinessEdition* edition) {
    KernelTrace trace(kBuild);
    ZQRC rc;
    const ZQSTRING stepName = step ? step->getName() : ZQSTRING();
    const int editionNumber = edition ? edition->getEditionNumber() : 0;
    // A null step leaves rc at 0 and the site null, so it ends in the 7354 branch below with an
    // empty name. A null edition is not stopped here: it is reported as number 0 and handed on to
    // the commands.
    agentSite = step ? step->sync_getAgentSite(rc) : nullptr;
    if (rc != 0) {
        logRunTimeError(rc, ZQSTRING(kBuild), srvcode::kStepSiteNotRead, stepName, editionNumber);
        return rc;
    }
    if (!agentSite) {
        logKernelError(rc, ZQSTRING(kBuild), srvcode::kNoAgentSite, stepName, editionNumber);
        return rc;
    }
    for (const auto& command : commands) {
        rc = command->Build(step, edition);
        if (rc != 0) {
            logKernelContext(rc, ZQSTRING(kBuild), srvcode::kCommandNotBuilt, stepName, editionNumber);
            break;
        }
    }
    return rc;
}

void ZQabsBVCommandList::appendDeletions(const EditionList& editions, bool showEach) {
    for (std::size_t i = 0; i < editions.entries(); ++i) {
        const int number = editions.at(i).getEditionNumber();
        if (showEach) kernelTraceLine("   Current edition to be deleted = ", static_cast<long>(number));
        append(std::make_unique<ZQDeleteEditionCommand>(number, 0, 1));
    }
}

// Number 0 names no particular edition, unlike the numbers that appendDeletions takes from its
// list.
void ZQabsBVCommandList::appendDeleteCurrent() { append(std::make_unique<ZQDeleteEditionCommand>(0, 0, 1)); }

void ZQabsBVCommandList::appendFlatFileOpening() {
    append(std::make_unique<ZQRunPreAccessCommandCommand>(0, 1));
    append(std::make_unique<ZQDescribeColumnsCommand>(0, 1));
    append(std::make_unique<ZQConnectToTargetCommand>(0, 1));
    append(std::make_unique<ZQConnectToFFSourceCommand>(0, 1));
}

void ZQabsBVCommandList::appendFTPOpening() {
    append(std::make_unique<ZQCopyFileCommand>(0, 1));
    append(std::make_unique<ZQDescribeFTPColumnsCommand>(0, 1));
    append(std::make_unique<ZQConnectToTargetCommand>(0, 1));
    append(std::make_unique<ZQConnectToFFSourceCommand>(0, 1));
}

ZQFetchAndInsertCommand* ZQabsBVCommandList::appendPopulationData(const EditionList& editions, std::uint32_t rowLimit,
                                                                  std::int32_t commitRowCount, int stepType,
                                                                  bool showEach) {
    // With commitRowCount 1000 and stepType 2 the order is select, insert, deletions; with
    // commitRowCount 0, or with stepType 1, it is deletions, select, insert. showEach has an
    // effect only in the first case.
    const bool insertFirst = commitRowCount != 0 && stepType != 1;
    if (!insertFirst) appendDeletions(editions);
    append(std::make_unique<ZQSelectEditionCommand>(0, 1));
    ZQFetchAndInsertCommand* insert = append(std::make_unique<ZQFetchAndInsertCommand>(rowLimit, commitRowCount, 0, 1));
    if (insertFirst) appendDeletions(editions, showEach);
    // The list owns the insert, so the pointer is valid only as long as the list.
    return insert;
}

ZQFetchAndInsertCommand* ZQabsBVCommandList::appendReplacementData(const EditionList& editions) {
    appendDeleteCurrent();
    appendDeletions(editions);
    append(std::make_unique<ZQSelectEditionCommand>(0, 1));
    return append(std::make_unique<ZQFetchAndInsertCommand>(0u, 0, 0, 1));
}

void ZQabsBVCommandList::appendSourceTargetClosing() {
    append(std::make_unique<ZQCommitWorkCommand>(0, 1));
    // Mode 1 runs only once the list has failed, which includes a failed commit just before it.
    // Its own failure cannot replace the first one as the list's result.
    append(std::make_unique<ZQRollbackWorkCommand>(1, 1));
    // Mode 2 runs on either outcome, and the failure flag 0 keeps a failed disconnect from turning
    // a committed run into a failed one.
    append(std::make_unique<ZQDisconnectFromSourceCommand>(2, 0));
    append(std::make_unique<ZQDisconnectFromTargetCommand>(2, 0));
}
