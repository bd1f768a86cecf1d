// ZQRollbackWorkCommand (code 24, "rollbackWork"): rolls back the unit of
// work that the agent has open on the connections it opened earlier in the
// list; a list runs it after a failure (mode 1) or always (mode 2). The
// request carries nothing beyond the header.
#pragma once

#include "ZQabsIRCommand.h"

class ZQRollbackWorkCommand : public ZQabsIRCommand {
public:
    ZQRollbackWorkCommand(int executionType, int isEssential);
    ~ZQRollbackWorkCommand() override;

    int GetCommandType() const override;
    ZQRC FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) override;
};
