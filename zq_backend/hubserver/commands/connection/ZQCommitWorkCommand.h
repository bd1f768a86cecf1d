// ZQCommitWorkCommand (code 2, "commitWork"): commits the unit of work that
// the agent has open on the connections it opened earlier in the list. The
// request carries nothing beyond the header.
#pragma once

#include "ZQabsIRCommand.h"

class ZQCommitWorkCommand : public ZQabsIRCommand {
public:
    ZQCommitWorkCommand(int executionType, int isEssential);
    ~ZQCommitWorkCommand() override;

    int GetCommandType() const override;
    ZQRC FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) override;
};
