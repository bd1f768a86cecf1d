#include "ZQSampleDataCommand.h"

#include <algorithm>
#include <string>

#include "commandcodes.h"
#include "kerneltrace.h"

ZQSampleDataCommand::ZQSampleDataCommand(int rowLimit, const ZQSTRING& statement, int flatFileFlag,
                                         int executionType, int isEssential)
    : ZQabsIRCommand(executionType, isEssential),
      rowLimit(std::max(rowLimit, 0)),
      statement(statement),
      flatFileFlag(flatFileFlag) {
    KernelTrace trace("ZQSampleDataCommand::Constructor");
    if (kernelTraceLevel() > 2) {
        kernelTraceLine("\trowLimit=" + std::to_string(this->rowLimit) + ", flatFileFlag=" +
                        std::to_string(flatFileFlag) + ", executionType=" + std::to_string(executionType) +
                        ", isEssential=" + std::to_string(isEssential));
    }
}

ZQSampleDataCommand::~ZQSampleDataCommand() { KernelTrace trace("ZQSampleDataCommand::Destructor"); }

ZQSampleDataCommand& ZQSampleDataCommand::operator=(const ZQSampleDataCommand& other) {
    if (&other != this) {
        rowLimit = other.rowLimit;
        statement = other.statement;
        flatFileFlag = other.flatFileFlag;
    }
    return *this;
}

int ZQSampleDataCommand::GetCommandType() const { return AGENT_SAMPLE_CONTENT; }

ZQRC ZQSampleDataCommand::FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) {
    KernelTrace trace("ZQSampleDataCommand::FormatMessage");
    ZQRC rc = ZQabsCommand::FormatMessage(agent, queue);
    if (rc != 0) return rc;
    agentMessage.SetDataRowsRequested(rowLimit);
    agentMessage.SetSQLStmt1(statement);
    agentMessage.SetSubCommand(AGENT_SAMPLE_CONTENT);
    agentMessage.FlatFileFlag = flatFileFlag;
    return rc;
}
