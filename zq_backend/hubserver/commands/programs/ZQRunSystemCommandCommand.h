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

class InformationResource;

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
    // The pre- or post-access command of a source, as its getter gives it.
    using AccessCommand = ZQSTRING (InformationResource::*)() const;
    // The step's base build, then the access command of its source (7018,
    // reported under method, when the source cannot be read).
    ZQRC buildFromSource(BusinessView* step, ZQBusinessEdition* edition, AccessCommand command, const char* method);
    // The resource's base build, then its access command.
    ZQRC buildFromResource(InformationResource* resource, AccessCommand command);

    std::vector<ZQSTRING> commandLines;
};
