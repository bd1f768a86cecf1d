// ZQSelectEditionCommand (code 28, "selectEdition"): has the agent run the
// step's SELECT for the edition on its source connection and keep the open
// result for the fetch-and-insert that follows on the same agent. The
// request carries the SELECT in SQLStmt1 and the columns that the step's
// maps read in the input data list (ZQabsSelectCommand). A cancel only
// marks it: the agent is not told.
#pragma once

#include "ZQabsSelectCommand.h"

class ZQSelectEditionCommand : public ZQabsSelectCommand {
public:
    ZQSelectEditionCommand(int executionType, int isEssential);
    ~ZQSelectEditionCommand() override;

    int GetCommandType() const override;
    ZQRC FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) override;
};
