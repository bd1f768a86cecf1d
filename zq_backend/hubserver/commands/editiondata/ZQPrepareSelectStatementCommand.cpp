#include "ZQPrepareSelectStatementCommand.h"

#include "commandcodes.h"
#include "kerneltrace.h"

ZQPrepareSelectStatementCommand::ZQPrepareSelectStatementCommand(int executionType, int isEssential) : ZQabsSelectCommand(executionType, isEssential) {
    KernelTrace trace("ZQPrepareSelectStatementCommand::Constructor");
}

ZQPrepareSelectStatementCommand::~ZQPrepareSelectStatementCommand() { KernelTrace trace("ZQPrepareSelectStatementCommand::Destructor"); }

int ZQPrepareSelectStatementCommand::GetCommandType() const { return AGENT_PREPARE_SELECT_STATEMENT; }

ZQRC ZQPrepareSelectStatementCommand::FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) {
    KernelTrace trace("ZQPrepareSelectStatementCommand::FormatMessage");
    ZQRC rc = ZQabsCommand::FormatMessage(agent, queue);
    if (rc == 0) rc = agentMessage.SetSelectEditionData(sqlText, columnList);
    if (rc == 0) agentMessage.SetSubCommand(AGENT_PREPARE_SELECT_STATEMENT);
    return rc;
}
