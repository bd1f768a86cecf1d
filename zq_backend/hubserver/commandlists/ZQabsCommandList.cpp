/*
 * Runs a job's commands in order and reduces their outcomes to one result. Execute first scans the
 * commands for the names its log records need and for a commit row count, then passes the failure
 * state so far to each command, which decides from it whether to run. The loop therefore never
 * breaks off at a failure: rollback and disconnect commands further down still need their turn.
 */
#include "ZQabsCommandList.h"

#include "TimeStamp.h"
#include "ZQConnectCommand.h"
#include "ZQFetchAndInsertCommand.h"
#include "ZQKernelLogger.h"
#include "commandcodes.h"
#include "kernelreport.h"
#include "servercodes.h"

ZQabsCommandList::~ZQabsCommandList() = default;

void ZQabsCommandList::LogStatistics(unsigned long, ZQRC&) {}

ZQabsCommandList::RunContext ZQabsCommandList::scan() const {
    RunContext c;
    if (!commands.empty()) {
        // The first command speaks for the whole list: the step, process and edition in the
        // records are taken from it alone.
        const ZQabsCommand& first = *commands.front();
        c.stepName = first.GetStepName();
        c.editionNumber = static_cast<int>(first.GetEditionNumber());
        c.processName = first.GetProcessName();
        c.stepGroupType = first.GetStepGroupType();
    }
    for (const auto& command : commands) {
        const int type = command->GetCommandType();
        if (type == AGENT_CONNECT_TO_SOURCE || type == AGENT_CONNECT_TO_TARGET) {
            // A later connect of the same side names the database the run ends on.
            if (const auto* connect = dynamic_cast<const ZQConnectCommand*>(command.get())) {
                ZQSTRING& name = type == AGENT_CONNECT_TO_SOURCE ? c.sourceName : c.targetName;
                int& subType = type == AGENT_CONNECT_TO_SOURCE ? c.sourceSubType : c.targetSubType;
                name = connect->GetDBName();
                subType = connect->GetDBSubType();
            }
        } else if (type == AGENT_FETCH_AND_INSERT) {
            const auto* fetch = dynamic_cast<const ZQFetchAndInsertCommand*>(command.get());
            // One fetch-and-insert with a count above 0 is enough to set this for the list,
            // whichever fetch later fails.
            if (fetch && fetch->GetCommitRowCount() > 0) c.commitCountSet = true;
        }
    }
    return c;
}

ZQRC ZQabsCommandList::Execute(ZQMessageQ* queue, ZQDBAgent* agent) {
    ZQRC result(0, 0, ZQRC::WhsSrv);
    bool warningSeen = false;
    int commitCountFetchFailed = 0;
    const RunContext c = scan();
    const ZQSTRING shortName = GetShortName();

    const TimeStamp start;
    if (!commands.empty())
        ZQKernelLogger::CommandListStart(shortName, c.stepName, c.editionNumber, c.processName, c.stepGroupType,
                                         c.sourceName, c.sourceSubType, c.targetName, c.targetSubType);
    for (std::size_t i = 0; i < commands.size(); ++i) {
        ZQabsCommand& command = *commands[i];
        ZQRC rc = command.Execute(*agent, *queue, listFailed, commitCountFetchFailed);
        const bool essential = command.GetFailureFlag() != 0;
        if (rc.GetWarning() != 0) {
            warningSeen = true;
            // The report is made through result, so the outcome so far is put aside and restored.
            // Otherwise a mere warning could overwrite an earlier failure.
            const ZQRC saved = result;
            result = rc;
            logKernelWarning(result, shortName, srvcode::kCommandWarning, c.stepName, c.editionNumber);
            result = saved;
            // While the list has not failed, an essential command's warning becomes the result,
            // and a later one replaces it.
            if (essential && listFailed == 0) result = rc;
        }
        if (rc != 0 && essential && listFailed == 0) {
            listFailed = 1;
            result = rc;
            if (command.GetCommandType() == AGENT_FETCH_AND_INSERT && c.commitCountSet) commitCountFetchFailed = 1;
        } else if (rc.GetCode() == srvcode::kEditionCancelled && listFailed == 0 && i + 1 < commands.size() &&
                   commands[i + 1]->GetFailureFlag() != 0) {
            listFailed = 1;
            result = ZQRC(srvcode::kEditionCancelled, 0, ZQRC::WhsSrv);
        }
    }
    // Set only after the loop, because a later failure may have replaced the result that carried
    // the flag.
    if (warningSeen) result.SetWarning(1);
    const TimeStamp end;
    const auto elapsed = static_cast<unsigned long>(end - start);
    if (!commands.empty())
        ZQKernelLogger::CommandListEnd(shortName, c.stepName, c.editionNumber, c.processName, c.stepGroupType,
                                       c.sourceName, c.sourceSubType, c.targetName, c.targetSubType,
                                       static_cast<int>(elapsed), result);
    // Comes after the end record, so a change that an override makes to result reaches the caller
    // but not that record.
    LogStatistics(elapsed, result);
    return result;
}
