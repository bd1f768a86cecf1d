#include "ZQDisconnectFromTargetCommand.h"

#include "commandcodes.h"
#include "kerneltrace.h"

ZQDisconnectFromTargetCommand::ZQDisconnectFromTargetCommand(int executionType, int isEssential) : ZQabsIRCommand(executionType, isEssential) {
    KernelTrace trace("ZQDisconnectFromTargetCommand::Constructor");
}

ZQDisconnectFromTargetCommand::~ZQDisconnectFromTargetCommand() { KernelTrace trace("ZQDisconnectFromTargetCommand::Destructor"); }

int ZQDisconnectFromTargetCommand::GetCommandType() const { return AGENT_DISCONNECT_FROM_TARGET; }

ZQRC ZQDisconnectFromTargetCommand::FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) {
    KernelTrace trace("ZQDisconnectFromTargetCommand::FormatMessage");
    ZQRC rc = ZQabsCommand::FormatMessage(agent, queue);
    if (rc == 0) agentMessage.SetSubCommand(AGENT_DISCONNECT_FROM_TARGET);
    return rc;
}
