#include "ZQDisconnectFromSourceCommand.h"

#include "commandcodes.h"
#include "kerneltrace.h"

ZQDisconnectFromSourceCommand::ZQDisconnectFromSourceCommand(int executionType, int isEssential) : ZQabsIRCommand(executionType, isEssential) {
    KernelTrace trace("ZQDisconnectFromSourceCommand::Constructor");
}

ZQDisconnectFromSourceCommand::~ZQDisconnectFromSourceCommand() { KernelTrace trace("ZQDisconnectFromSourceCommand::Destructor"); }

int ZQDisconnectFromSourceCommand::GetCommandType() const { return AGENT_DISCONNECT_FROM_SOURCE; }

ZQRC ZQDisconnectFromSourceCommand::FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) {
    KernelTrace trace("ZQDisconnectFromSourceCommand::FormatMessage");
    ZQRC rc = ZQabsCommand::FormatMessage(agent, queue);
    if (rc == 0) agentMessage.SetSubCommand(AGENT_DISCONNECT_FROM_SOURCE);
    return rc;
}
