// ZQPrepareSelectStatementCommand (code 22, "prepareSelectStatement"): has
// the agent prepare the step's SELECT for the edition without running it
// (the alter and promote lists check a step so); the request carries what
// a select edition carries, under its own code.
#pragma once

#include "ZQabsSelectCommand.h"

class ZQPrepareSelectStatementCommand : public ZQabsSelectCommand {
public:
    ZQPrepareSelectStatementCommand(int executionType, int isEssential);
    ~ZQPrepareSelectStatementCommand() override;

    int GetCommandType() const override;
    ZQRC FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) override;
};
