#include "ZQPrepareInsertStatementCommand.h"

#include "commandcodes.h"
#include "kerneltrace.h"

ZQPrepareInsertStatementCommand::ZQPrepareInsertStatementCommand(int executionType, int isEssential) : ZQabsInsertCommand(executionType, isEssential) {
    KernelTrace trace("ZQPrepareInsertStatementCommand::Constructor");
}

ZQPrepareInsertStatementCommand::~ZQPrepareInsertStatementCommand() { KernelTrace trace("ZQPrepareInsertStatementCommand::Destructor"); }

int ZQPrepareInsertStatementCommand::GetCommandType() const { return AGENT_PREPARE_INSERT_STATEMENT; }

ZQRC ZQPrepareInsertStatementCommand::FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) {
    KernelTrace trace("ZQPrepareInsertStatementCommand::FormatMessage");
    ZQRC rc = ZQabsCommand::FormatMessage(agent, queue);
    if (rc == 0) rc = agentMessage.SetPrepareInsertStatementData(sqlText, columnList);
    return rc;
}
