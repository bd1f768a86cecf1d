// ZQDisconnectFromTargetCommand (code 14, "disconnectFromTarget"): closes the
// agent's connection to the target that an earlier connect of the list
// opened; a list runs it always (mode 2), even after a failure or a cancel.
// The request carries nothing beyond the header.
#pragma once

#include "ZQabsIRCommand.h"

class ZQDisconnectFromTargetCommand : public ZQabsIRCommand {
public:
    ZQDisconnectFromTargetCommand(int executionType, int isEssential);
    ~ZQDisconnectFromTargetCommand() override;

    int GetCommandType() const override;
    ZQRC FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) override;
};
