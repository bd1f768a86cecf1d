// ZQDeleteFileCommand (code 10, "deleteFile"): has the agent delete the
// local copy that its list's copy command fetched. The lists run it always
// and let no failure of it fail them; the request is the code alone.
#pragma once

#include "ZQabsIRCommand.h"

class ZQDeleteFileCommand : public ZQabsIRCommand {
public:
    ZQDeleteFileCommand(int executionType, int isEssential);
    ~ZQDeleteFileCommand() override;

    int GetCommandType() const override;
    // The base's header and code 10.
    ZQRC FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) override;
};
