// ZQGrantBVPrivilegesCommand (code 16, "grantBVPrivilege"): has the agent
// run the GRANT statements of a step's target table (for the users of the
// step's programs, the targets of further steps and PUBLIC, as the metadata
// library gives them), one request per statement in order, on the
// connection an earlier command of its list opened to the step's target (a
// repeated command: every statement is sent, and the result is the first
// failure). 7030 when the statements cannot be produced; none sends
// nothing.
#pragma once

#include <vector>

#include "ZQabsRepeatedCommand.h"

class ZQGrantBVPrivilegesCommand : public ZQabsRepeatedCommand {
public:
    ZQGrantBVPrivilegesCommand(int executionType, int isEssential);
    ~ZQGrantBVPrivilegesCommand() override;

    ZQRC Build(BusinessView* step, ZQBusinessEdition* edition) override;
    int GetCommandType() const override;
    // The base's header, the statement of the repetition and code 16.
    ZQRC FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) override;
    int GetNumberToExecute() const override;

    const std::vector<ZQSTRING>& GetStatements() const { return statements; }

protected:
    std::vector<ZQSTRING> statements;
};
