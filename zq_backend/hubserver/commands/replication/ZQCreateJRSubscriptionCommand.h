// ZQCreateJRSubscriptionCommand (code 40, "createJRSubscription"): creates
// the replication subscription of a step when the step is promoted:
// SQLStmt1 carries the statements that define the subscription in the
// replication control server's tables, SQLStmt2 those that register it at
// the source server.
//
// The server composes neither text: Build asks the step for both and keeps
// them as they come (an empty text is sent as it is). Nothing is read back
// from the reply but its return code.
#pragma once

#include "ZQabsCommand.h"

class ZQCreateJRSubscriptionCommand : public ZQabsCommand {
public:
    ZQCreateJRSubscriptionCommand(int executionType, int isEssential);
    ~ZQCreateJRSubscriptionCommand() override;

    ZQRC Build(BusinessView* step, ZQBusinessEdition* edition) override;
    int GetCommandType() const override;
    // The base's header, then the two texts and code 40.
    ZQRC FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) override;

    const ZQSTRING& GetFirstText() const { return firstText; }
    const ZQSTRING& GetSecondText() const { return secondText; }

protected:
    ZQSTRING firstText;
    ZQSTRING secondText;
};
