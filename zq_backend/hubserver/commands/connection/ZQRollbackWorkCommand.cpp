#include "ZQRollbackWorkCommand.h"

#include "commandcodes.h"
#include "kerneltrace.h"

ZQRollbackWorkCommand::ZQRollbackWorkCommand(int executionType, int isEssential) : ZQabsIRCommand(executionType, isEssential) {
    KernelTrace trace("ZQRollbackWorkCommand::Constructor");
}

ZQRollbackWorkCommand::~ZQRollbackWorkCommand() { KernelTrace trace("ZQRollbackWorkCommand::Destructor"); }

int ZQRollbackWorkCommand::GetCommandType() const { return AGENT_ROLLBACK_WORK; }

ZQRC ZQRollbackWorkCommand::FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) {
    KernelTrace trace("ZQRollbackWorkCommand::FormatMessage");
    ZQRC rc = ZQabsCommand::FormatMessage(agent, queue);
    if (rc == 0) agentMessage.SetSubCommand(AGENT_ROLLBACK_WORK);
    return rc;
}
