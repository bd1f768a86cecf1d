// ZQabsAliasCommand: what the create and delete alias commands share: the
// statements of a step's aliases (every alias, or the one named only), one
// request per statement with the statement as SQL text, and the number of
// requests. The subclass names the kind of statement and the agent's code.
#pragma once

#include <vector>

#include "ZQabsRepeatedCommand.h"
#include "aliasstatements.h"

class ZQabsAliasCommand : public ZQabsRepeatedCommand {
public:
    int GetNumberToExecute() const override;
    const std::vector<ZQSTRING>& GetStatements() const { return statements; }

protected:
    ZQabsAliasCommand(int executionType, int isEssential, AliasStatement which, int agentCode);

    // The statements of the step's aliases, or of the one named only.
    ZQRC collect(BusinessView* step, ZQBusinessEdition* edition, const char* method, const ZQSTRING* onlyName);
    // The base's header, the statement of the repetition and the agent's code.
    ZQRC formatStatement(ZQDBAgent& agent, ZQMessageQ& queue);

    std::vector<ZQSTRING> statements;

private:
    AliasStatement which_;
    int agentCode_;
};
