// ZQRunPostAccessCommandCommand (code 25, "runSystemCommand"): sends the
// post-access command of a source (its postAccCmd, a command line that the
// agent runs after it has used the source): of the step's source (7018 when
// it cannot be read), or of the resource of a resource list. An empty
// post-access command gives no line: nothing is sent and the command
// succeeds. The line is data for the agent, never run by the server.
#pragma once

#include "ZQRunSystemCommandCommand.h"

class ZQRunPostAccessCommandCommand : public ZQRunSystemCommandCommand {
public:
    ZQRunPostAccessCommandCommand(int executionType, int isEssential);
    ~ZQRunPostAccessCommandCommand() override;

    ZQRC Build(BusinessView* step, ZQBusinessEdition* edition) override;
    ZQRC Build(InformationResource* resource) override;
};
