// ZQActivateJRSubscriptionCommand (code 42, "activateJRSubscription"):
// activates the step's replication subscription set before a run: SQLStmt1
// carries the statements that activate the set, SQLStmt2 the query of the
// apply program's trail for that set, with which the agent learns the
// outcome of the apply program.
//
// The server composes neither text: Build asks the step for both and keeps
// them as they come (an empty text is sent as it is). Nothing is read back
// from the reply but its return code.
#pragma once

#include "ZQabsCommand.h"

class ZQActivateJRSubscriptionCommand : public ZQabsCommand {
public:
    ZQActivateJRSubscriptionCommand(int executionType, int isEssential);
    ~ZQActivateJRSubscriptionCommand() override;

    ZQRC Build(BusinessView* step, ZQBusinessEdition* edition) override;
    int GetCommandType() const override;
    // The base's header, then the two texts and code 42.
    ZQRC FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) override;

    const ZQSTRING& GetFirstText() const { return firstText; }
    const ZQSTRING& GetSecondText() const { return secondText; }

protected:
    ZQSTRING firstText;
    ZQSTRING secondText;
};
