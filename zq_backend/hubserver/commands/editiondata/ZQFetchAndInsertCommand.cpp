#include "ZQFetchAndInsertCommand.h"

#include "commandcodes.h"
#include "kerneltrace.h"

ZQFetchAndInsertCommand::ZQFetchAndInsertCommand(std::uint32_t rowLimit, std::int32_t commitRowCount,
                                                 int executionType, int isEssential)
    : ZQabsInsertCommand(executionType, isEssential), rowLimit(rowLimit), commitRowCount(commitRowCount) {
    KernelTrace trace("ZQFetchAndInsertCommand::Constructor");
    agentCancellable = 1;
}

ZQFetchAndInsertCommand::~ZQFetchAndInsertCommand() { KernelTrace trace("ZQFetchAndInsertCommand::Destructor"); }

int ZQFetchAndInsertCommand::GetCommandType() const { return AGENT_FETCH_AND_INSERT; }

ZQRC ZQFetchAndInsertCommand::Build(BusinessView* step, ZQBusinessEdition* edition) {
    KernelTrace trace("ZQFetchAndInsertCommand::Build");
    ZQRC rc = ZQabsInsertCommand::Build(step, edition);
    if (rc == 0) dataRequired = 0;
    return rc;
}

ZQRC ZQFetchAndInsertCommand::FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) {
    KernelTrace trace("ZQFetchAndInsertCommand::FormatMessage");
    ZQRC rc = ZQabsCommand::FormatMessage(agent, queue);
    if (rc == 0) rc = agentMessage.SetFetchAndInsertXData(sqlText, columnList, dataRequired, rowLimit);
    if (rc == 0) agentMessage.SetDataRowsRequested(commitRowCount);
    return rc;
}
