#include "ZQDeleteFileCommand.h"

#include "commandcodes.h"
#include "kerneltrace.h"

ZQDeleteFileCommand::ZQDeleteFileCommand(int executionType, int isEssential)
    : ZQabsIRCommand(executionType, isEssential) {
    KernelTrace trace("ZQDeleteFileCommand::Constructor");
}

ZQDeleteFileCommand::~ZQDeleteFileCommand() { KernelTrace trace("ZQDeleteFileCommand::Destructor"); }

int ZQDeleteFileCommand::GetCommandType() const { return AGENT_DELETE_FILE; }

ZQRC ZQDeleteFileCommand::FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) {
    KernelTrace trace("ZQDeleteFileCommand::FormatMessage");
    ZQRC rc = ZQabsCommand::FormatMessage(agent, queue);
    if (rc == 0) agentMessage.SetSubCommand(AGENT_DELETE_FILE);
    return rc;
}
