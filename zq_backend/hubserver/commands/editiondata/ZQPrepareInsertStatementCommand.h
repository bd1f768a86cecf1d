// ZQPrepareInsertStatementCommand (code 21, "prepareInsertStatement"): has
// the agent prepare the step's INSERT for the edition on its target
// connection without running it; the request carries the INSERT in
// SQLStmt1 and the columns that the step's maps write in the output data
// list (ZQabsInsertCommand).
#pragma once

#include "ZQabsInsertCommand.h"

class ZQPrepareInsertStatementCommand : public ZQabsInsertCommand {
public:
    ZQPrepareInsertStatementCommand(int executionType, int isEssential);
    ~ZQPrepareInsertStatementCommand() override;

    int GetCommandType() const override;
    ZQRC FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) override;
};
