// ZQRunPreAccessCommandCommand (code 25, "runSystemCommand"): sends the
// pre-access command of a source (its preAccCmd, a command line that the
// agent runs before it uses the source): of the step's source (7018 when it
// cannot be read), or of the resource of a resource list. An empty
// pre-access command gives no line: nothing is sent.
#pragma once

#include "ZQRunSystemCommandCommand.h"

class ZQRunPreAccessCommandCommand : public ZQRunSystemCommandCommand {
public:
    ZQRunPreAccessCommandCommand(int executionType, int isEssential);
    ~ZQRunPreAccessCommandCommand() override;

    ZQRC Build(BusinessView* step, ZQBusinessEdition* edition) override;
    ZQRC Build(InformationResource* resource) override;
};
