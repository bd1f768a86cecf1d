#include "ZQSelectEditionCommand.h"

#include "commandcodes.h"
#include "kerneltrace.h"

ZQSelectEditionCommand::ZQSelectEditionCommand(int executionType, int isEssential) : ZQabsSelectCommand(executionType, isEssential) {
    KernelTrace trace("ZQSelectEditionCommand::Constructor");
}

ZQSelectEditionCommand::~ZQSelectEditionCommand() { KernelTrace trace("ZQSelectEditionCommand::Destructor"); }

int ZQSelectEditionCommand::GetCommandType() const { return AGENT_SELECT_EDITION; }

ZQRC ZQSelectEditionCommand::FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) {
    KernelTrace trace("ZQSelectEditionCommand::FormatMessage");
    ZQRC rc = ZQabsCommand::FormatMessage(agent, queue);
    if (rc == 0) rc = agentMessage.SetSelectEditionData(sqlText, columnList);
    return rc;
}
