// ZQCreateAliasCommand (code 6, "createAlias"): has the agent run the CREATE VIEW
// statement of every alias of a step (a view on the step's target table),
// one request per statement in the order of the step's aliases, on the
// connection an earlier command of its list opened to the step's target (a
// repeated command: every statement is sent, and the result is the first
// failure). The statements come from the metadata library; a step without
// aliases sends nothing. A failure of the build is reported as
// reportAliasWalk says (aliasstatements.h).
#pragma once

#include "ZQabsAliasCommand.h"

class ZQCreateAliasCommand : public ZQabsAliasCommand {
public:
    ZQCreateAliasCommand(int executionType, int isEssential);
    ~ZQCreateAliasCommand() override;

    ZQRC Build(BusinessView* step, ZQBusinessEdition* edition) override;
    int GetCommandType() const override;
    // The base's header, the statement of the repetition and code 6.
    ZQRC FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) override;
};
