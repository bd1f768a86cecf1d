/*
 * Sends a request that is the base's header plus this command's code; the run and the reply are
 * left to the base classes.
 */
#include "ZQCommitWorkCommand.h"

#include "commandcodes.h"
#include "kerneltrace.h"

ZQCommitWorkCommand::ZQCommitWorkCommand(int executionType, int isEssential) : ZQabsIRCommand(executionType, isEssential) {
    KernelTrace trace("ZQCommitWorkCommand::Constructor");
}

ZQCommitWorkCommand::~ZQCommitWorkCommand() { KernelTrace trace("ZQCommitWorkCommand::Destructor"); }

int ZQCommitWorkCommand::GetCommandType() const { return AGENT_COMMIT_WORK; }

ZQRC ZQCommitWorkCommand::FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) {
    KernelTrace trace("ZQCommitWorkCommand::FormatMessage");
    ZQRC rc = ZQabsCommand::FormatMessage(agent, queue);
    // Must be the code GetCommandType returns, because the reply is recognised by it.
    if (rc == 0) agentMessage.SetSubCommand(AGENT_COMMIT_WORK);
    return rc;
}
