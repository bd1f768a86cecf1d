/*
 * Carries a text given at construction to the agent as it stands. No Build is defined here,
 * because the text is already complete and the inherited ones suffice.
 */
#include "ZQExecDDLCommand.h"

#include "commandcodes.h"
#include "kerneltrace.h"

ZQExecDDLCommand::ZQExecDDLCommand(const ZQSTRING& ddlText, int executionType, int isEssential)
    : ZQabsIRCommand(executionType, isEssential), ddlText(ddlText) {
    KernelTrace trace("ZQExecDDLCommand::Constructor");
}

ZQExecDDLCommand::~ZQExecDDLCommand() { KernelTrace trace("ZQExecDDLCommand::Destructor"); }

int ZQExecDDLCommand::GetCommandType() const { return AGENT_EXEC_DDL; }

ZQRC ZQExecDDLCommand::FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) {
    KernelTrace trace("ZQExecDDLCommand::FormatMessage");
    // If the base fails, the text is not placed in the message.
    ZQRC rc = ZQabsCommand::FormatMessage(agent, queue);
    if (rc != 0) return rc;
    agentMessage.SetSQLStmt1(ddlText);
    agentMessage.SetSubCommand(AGENT_EXEC_DDL);
    return rc;
}
