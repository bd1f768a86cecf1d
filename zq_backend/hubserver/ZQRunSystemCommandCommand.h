// ZQRunSystemCommandCommand (code 25, "runSystemCommand"): sends operating-
// system command lines to the agent, one request per line in order, each
// with the line in SystemCommand (a repeated command: the result is the
// first failure). A line is data for the agent, which runs it as its own
// program; nothing in the server parses it or hands it to a shell. The base
// of the commands that send a source's pre- and post-access command; with
// no line nothing is sent and the command succeeds.
#pragma once

#include <vector>

#include "ZQabsRepeatedCommand.h"

class ZQRunSystemCommandCommand : public ZQabsRepeatedCommand {
public:
    ZQRunSystemCommandCommand(int executionType, int isEssential);
    ~ZQRunSystemCommandCommand() override;

    int GetCommandType() const override;
    // The base's header, the line of the repetition and code 25.
    ZQRC FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) override;
    int GetNumberToExecute() const override;

    const std::vector<ZQSTRING>& GetCommandLines() const { return commandLines; }

protected:
    std::vector<ZQSTRING> commandLines;
};
