// ZQDisconnectFromSourceCommand (code 13, "disconnectFromSource"): closes the
// agent's connection to the source that an earlier connect of the list
// opened; a list runs it always (mode 2), even after a failure or a cancel.
// The request carries nothing beyond the header.
#pragma once

#include "ZQabsIRCommand.h"

class ZQDisconnectFromSourceCommand : public ZQabsIRCommand {
public:
    ZQDisconnectFromSourceCommand(int executionType, int isEssential);
    ~ZQDisconnectFromSourceCommand() override;

    int GetCommandType() const override;
    ZQRC FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) override;
};
