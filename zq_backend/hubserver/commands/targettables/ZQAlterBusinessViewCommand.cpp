/*
 * Fetches the step's ALTER TABLE text once in Build and keeps it in the command, so that
 * FormatMessage only copies it into the agent message. Build therefore has to succeed before a
 * message is formatted.
 */
#include "ZQAlterBusinessViewCommand.h"

#include "BusinessView.h"
#include "commandcodes.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

ZQAlterBusinessViewCommand::ZQAlterBusinessViewCommand(int executionType, int isEssential)
    : ZQabsCommand(executionType, isEssential) {
    KernelTrace trace("ZQAlterBusinessViewCommand::Constructor");
}

ZQAlterBusinessViewCommand::~ZQAlterBusinessViewCommand() {
    KernelTrace trace("ZQAlterBusinessViewCommand::Destructor");
}

int ZQAlterBusinessViewCommand::GetCommandType() const { return AGENT_ALTER_TABLE; }

ZQRC ZQAlterBusinessViewCommand::Build(BusinessView* step, ZQBusinessEdition* edition) {
    static constexpr const char* kMethod = "ZQAlterBusinessViewCommand::Build";
    KernelTrace trace(kMethod);
    ZQRC rc = ZQabsCommand::Build(step, edition);
    if (rc != 0) return rc;
    if (step) alterStatement = step->sync_getAlterTableStmt(rc);
    // The null step is tested separately because rc is still 0 in that case and would not show the
    // failure.
    if (rc != 0 || !step) report(logQMDError, rc, kMethod, srvcode::kAlterNotMade);
    return rc;
}

ZQRC ZQAlterBusinessViewCommand::FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) {
    KernelTrace trace("ZQAlterBusinessViewCommand::FormatMessage");
    // The base fills its part of the message first; if it fails, neither statement nor subcommand
    // is set.
    ZQRC rc = ZQabsCommand::FormatMessage(agent, queue);
    if (rc != 0) return rc;
    agentMessage.SetSQLStmt1(alterStatement);
    agentMessage.SetSubCommand(AGENT_ALTER_TABLE);
    return rc;
}
